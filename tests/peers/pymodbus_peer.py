#!/usr/bin/python3
"""Modbus TCP server for the worker tests, built on pymodbus (an implementation we did not write).

    pymodbus_peer.py --config FILE --log FILE [--port N] [--frames] HOST [HOST ...]

The config is JSON: {"units": {"<unit>": {"<first register>": [values, ...], ...}, ...}}. Every
host listens on the same port (0 picks a free one); the port is printed as "PORT <n>" once all
listen. Registers not listed do not exist, so reading them gives pymodbus' exception reply
(function 0x83); a unit not listed is silently dropped. Each received request is logged as one
line "<host> <unit> <first register> <count>", and connections as "<host> connect" /
"<host> disconnect". With --frames, each request line ends with the request frame in hex,
from the protocol identifier on (the transaction identifier differs from run to run).
"""
import argparse
import asyncio
import json
import logging
import struct
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSparseDataBlock
from pymodbus.server.async_io import ModbusConnectedRequestHandler, ModbusTcpServer

# The exception replies and closed sessions the tests provoke are not errors here.
logging.disable(logging.CRITICAL)


def make_handler(host, log, frames=False):
    class LoggingHandler(ModbusConnectedRequestHandler):
        def connection_made(self, transport):
            log(f"{host} connect")
            super().connection_made(transport)

        def connection_lost(self, exc):
            log(f"{host} disconnect")
            super().connection_lost(exc)

        def data_received(self, data):
            buf = bytes(data)
            while len(buf) >= 12:
                length = struct.unpack(">H", buf[4:6])[0]
                frame, buf = buf[: 6 + length], buf[6 + length:]
                if len(frame) >= 12:
                    unit = frame[6]
                    first, count = struct.unpack(">HH", frame[8:12])
                    tail = f" {frame[2:].hex()}" if frames else ""
                    log(f"{host} {unit} {first} {count}{tail}")
            super().data_received(data)

    return LoggingHandler


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--config", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--frames", action="store_true")
    p.add_argument("hosts", nargs="+")
    a = p.parse_args()

    with open(a.config) as f:
        cfg = json.load(f)
    slaves = {}
    for unit, blocks in cfg["units"].items():
        values = {}
        for first, regs in blocks.items():
            for k, v in enumerate(regs):
                values[int(first) + k] = v
        slaves[int(unit)] = ModbusSlaveContext(hr=ModbusSparseDataBlock(values), zero_mode=True)
    context = ModbusServerContext(slaves=slaves, single=False)

    logfile = open(a.log, "a", buffering=1)

    def log(line):
        logfile.write(line + "\n")

    port = a.port
    servers = []
    for host in a.hosts:
        server = ModbusTcpServer(context, address=(host, port), handler=make_handler(host, log, a.frames),
                                 allow_reuse_address=True, ignore_missing_slaves=True)
        asyncio.ensure_future(server.serve_forever())
        await server.serving
        if port == 0:
            port = server.server.sockets[0].getsockname()[1]
        servers.append(server)
    print(f"PORT {port}", flush=True)
    # Runs until the test kills it (or closes stdin).
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    await reader.read()


if __name__ == "__main__":
    asyncio.run(main())
