#!/usr/bin/python3
"""SMTP server that misbehaves on purpose, for the mail worker's hostile-peer tests, on 127.0.0.1.

    smtp_hostile.py --mode MODE [--interval SECONDS]

Prints "READY <port>" once it listens, then one JSON line per event: {"line": ...} for every line
received, {"trickled": n} or {"flooded": bytes} when such a connection ends.

Modes (each answers a normal banner and normal replies except where said):
    data250      answers "250 OK" to DATA instead of "354", as if the message were taken
    trickle      answers EHLO with one "250-" line every --interval seconds, never a last line
    flood_lines  answers EHLO with 100 MB of 1000-character "250-" lines
    flood_bytes  answers EHLO with "250-" and then 100 MB without any line end
"""
import argparse
import asyncio
import json
import sys

FLOOD_BYTES = 100 * 1024 * 1024


def out(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def serve(reader, writer, mode, interval):
    writer.write(b"220 hostile.test ESMTP\r\n")
    await writer.drain()
    in_data = False
    try:
        while True:
            raw = await reader.readline()
            if not raw:
                return
            line = raw.rstrip(b"\r\n").decode("utf-8", "replace")
            out({"line": line})
            if in_data:
                if line == ".":
                    in_data = False
                    writer.write(b"250 OK queued\r\n")
                continue
            verb = line.split(" ", 1)[0].split(":", 1)[0].upper()
            if verb == "EHLO" and mode == "trickle":
                n = 0
                try:
                    while True:
                        n += 1
                        writer.write(b"250-still thinking %d\r\n" % n)
                        await writer.drain()
                        await asyncio.sleep(interval)
                finally:
                    out({"trickled": n})
            elif verb == "EHLO" and mode in ("flood_lines", "flood_bytes"):
                sent = 0
                piece = b"250-" + b"x" * 996 + b"\r\n" if mode == "flood_lines" else b"x" * 1000
                try:
                    if mode == "flood_bytes":
                        writer.write(b"250-")
                    while sent < FLOOD_BYTES:
                        writer.write(piece * 64)
                        sent += len(piece) * 64
                        await writer.drain()
                finally:
                    out({"flooded": sent})
                return
            elif verb == "EHLO":
                writer.write(b"250-hostile.test\r\n250 8BITMIME\r\n")
            elif verb == "DATA" and mode == "data250":
                writer.write(b"250 OK\r\n")
            elif verb == "DATA":
                in_data = True
                writer.write(b"354 go ahead\r\n")
            elif verb == "QUIT":
                writer.write(b"221 Bye\r\n")
                await writer.drain()
                return
            else:
                writer.write(b"250 OK\r\n")
            await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        writer.close()


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", required=True, choices=["data250", "trickle", "flood_lines", "flood_bytes"])
    p.add_argument("--interval", type=float, default=0.5)
    a = p.parse_args()
    server = await asyncio.start_server(lambda r, w: serve(r, w, a.mode, a.interval), "127.0.0.1", 0,
                                        limit=1 << 20)
    out_line = "READY %d" % server.sockets[0].getsockname()[1]
    sys.stdout.write(out_line + "\n")
    sys.stdout.flush()
    loop = asyncio.get_running_loop()
    stdin = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(stdin), sys.stdin)
    await stdin.read()  # until the test closes our input
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
