#!/usr/bin/python3
"""Device simulator: Modbus TCP devices on loopback for the demo and the tests.

    /usr/bin/python3 tools/device_simulator.py --config tools/demo_devices.json [--port 1502] [--log FILE]

Plays directly reached refrigerator controllers, RS485 gateways with several units behind them
and temperature probes, each on its own 127.0.0.x address, all on one port (default 1502; 0 picks
a free one). It prints "PORT <n>" once every address listens. Function 3 (read holding registers)
only. The configuration file is read again whenever it changes, so values and faults can be
edited while the program polls.

Configuration file (JSON):

    {"devices": [
      {"address": "127.0.0.11", "kind": "direct", "extended": true,
       "A": {"on": true, "temperature": 4.2, "setpoint": 4.0, "high": 8.0, "low": 2.0, "door": 0},
       "B": {"on": true, "temperature": -18.0, "setpoint": -20.0, "high": -15.0, "low": -25.0},
       "alarm_words": [3014], "registers": {"1033": 1}, "fault": "none"},
      {"address": "127.0.0.12", "kind": "gateway", "units": [
         {"unit": 5, "temperature": 3.5, "setpoint": 4.0, "door": 0, "word_9": 0, "word_10": 0,
          "word_11": 0, "fault": "none"}]},
      {"address": "127.0.0.13", "kind": "probe", "temperature": -10.0}
    ]}

direct   The three register blocks 3000..3040, 1999..2078 (compartment B) and 999..1078
         (compartment A); every other register reads 0.
         "extended": false puts 0xFFFF into word 3000 (the extended block is not available).
         "A"/"B": "on" (words 1078/2078), "temperature" (words 999/1999, and 3000/3001 in the
         extended block), "setpoint" (1003/2003), "high"/"low" limits (1007, 1008 / 2007, 2008 and
         3002, 3004 / 3003, 3005), "door" 0 closed, 1 open, 2 open with door alarm (1075/2075).
         Degrees are stored as signed tenths.
         "alarm_words": registers set to 1 (alarm words such as 3014, 3026, 1033, 2042).
         "registers": any register set to a raw value (applied last).
gateway  Answers for the units listed; a unit that is not listed never answers. Per unit:
         "temperature" and "setpoint" in degrees (register 4 and 3, coded (degrees + 152) * 10),
         "door" (bit 5 of word 11 when open, bit 6 too for a door alarm), raw "word_9",
         "word_10" and "word_11" (ORed with the door bits), "registers" for raw overrides.
probe    Register 10 = "temperature" in signed tenths, register 11 = 0.

Faults, on a device or on one gateway unit ("fault", optional "fault_count"):
    none        normal answers
    silent      accepts the connection and never answers
    refuse      closes every connection at once
    exception   answers with exception code 2 (function 0x83)
    wrong_unit  answers from the unit identifier + 1
    split       sends each reply in two TCP segments, "split_ms" apart (default 50)
    slow        answers after "delay_ms" (default 2000)
    bad_length  writes 6 into the MBAP length field of every reply, whatever its size
"fault_count": N applies the fault to the first N requests only (counted from the moment the file
was last read), then the device answers normally again.

--log FILE appends one line per request, "<address> <unit> <first register> <count>", and
"<address> connect" / "<address> disconnect" for connections, and "config reread" once a changed
file is in force.
"""
import argparse
import asyncio
import json
import os
import signal
import struct
import sys


def tenths(degrees):
    return int(round(float(degrees) * 10)) & 0xFFFF


def offset_code(degrees):
    return int(round((float(degrees) + 152.0) * 10)) & 0xFFFF


def direct_registers(dev):
    regs = {}
    for r in list(range(999, 1079)) + list(range(1999, 2079)) + list(range(3000, 3041)):
        regs[r] = 0
    a = dev.get("A", {})
    b = dev.get("B", {})
    for side, base, ext_temp, ext_high, ext_low in ((a, 999, 3000, 3002, 3004), (b, 1999, 3001, 3003, 3005)):
        regs[base + 79] = 1 if side.get("on", bool(side)) else 0
        regs[base] = tenths(side.get("temperature", 0))
        regs[base + 4] = tenths(side.get("setpoint", 0))
        regs[base + 8] = tenths(side.get("high", 0))
        regs[base + 9] = tenths(side.get("low", 0))
        regs[base + 76] = int(side.get("door", 0))
        regs[ext_temp] = tenths(side.get("temperature", 0))
        regs[ext_high] = tenths(side.get("high", 0))
        regs[ext_low] = tenths(side.get("low", 0))
    if not dev.get("extended", True):
        regs[3000] = 0xFFFF
    for r in dev.get("alarm_words", []):
        regs[int(r)] = 1
    for r, v in dev.get("registers", {}).items():
        regs[int(r)] = int(v) & 0xFFFF
    return regs


def gateway_unit_registers(u):
    door = int(u.get("door", 0))
    s = int(u.get("word_11", 0))
    if door >= 1:
        s |= 0x0020
    if door == 2:
        s |= 0x0040
    regs = {r: 0 for r in range(0, 20)}
    regs[3] = offset_code(u.get("setpoint", 0))
    regs[4] = offset_code(u.get("temperature", 0))
    regs[9] = int(u.get("word_9", 0)) & 0xFFFF
    regs[10] = int(u.get("word_10", 0)) & 0xFFFF
    regs[11] = s & 0xFFFF
    for r, v in u.get("registers", {}).items():
        regs[int(r)] = int(v) & 0xFFFF
    return regs


def probe_registers(dev):
    regs = {r: 0 for r in range(0, 20)}
    regs[10] = tenths(dev.get("temperature", 0))
    return regs


class Behaviour:
    """What one device (or one gateway unit) answers, rebuilt from the file on every change."""

    def __init__(self, settings, registers):
        self.registers = registers
        self.fault = settings.get("fault", "none")
        self.fault_left = settings.get("fault_count")
        self.split_ms = int(settings.get("split_ms", 50))
        self.delay_ms = int(settings.get("delay_ms", 2000))

    def take_fault(self):
        if self.fault == "none":
            return "none"
        if self.fault_left is None:
            return self.fault
        if self.fault_left <= 0:
            return "none"
        self.fault_left -= 1
        return self.fault


class Simulator:
    def __init__(self, config_path, port, log_path):
        self.config_path = config_path
        self.port = port
        self.log_file = open(log_path, "a", buffering=1) if log_path else None
        self.mtime = None
        self.devices = {}  # address -> {unit or None: Behaviour}
        self.servers = {}

    def log(self, line):
        if self.log_file:
            self.log_file.write(line + "\n")

    def load(self):
        try:
            mtime = os.stat(self.config_path).st_mtime_ns
        except OSError:
            return False
        if mtime == self.mtime:
            return False
        try:
            with open(self.config_path) as f:
                cfg = json.load(f)
        except (OSError, ValueError) as exc:
            print(f"device_simulator: cannot read {self.config_path}: {exc}", file=sys.stderr, flush=True)
            return False
        self.mtime = mtime
        devices = {}
        for dev in cfg.get("devices", []):
            kind = dev.get("kind")
            addr = dev["address"]
            if kind == "direct":
                devices[addr] = {None: Behaviour(dev, direct_registers(dev))}
            elif kind == "probe":
                devices[addr] = {None: Behaviour(dev, probe_registers(dev))}
            elif kind == "gateway":
                devices[addr] = {int(u["unit"]): Behaviour(u, gateway_unit_registers(u))
                                 for u in dev.get("units", [])}
            else:
                print(f"device_simulator: unknown kind {kind!r} for {addr}", file=sys.stderr, flush=True)
        self.devices = devices
        return True

    def behaviour(self, addr, unit):
        units = self.devices.get(addr)
        if units is None:
            return None
        if None in units:
            return units[None]
        return units.get(unit)

    def connection_fault(self, addr):
        units = self.devices.get(addr, {})
        b = units.get(None)
        return b is not None and b.fault == "refuse" and (b.fault_left is None or b.fault_left > 0)

    async def listen(self, addr):
        server = await asyncio.get_running_loop().create_server(
            lambda: Device_Connection(self, addr), addr, self.port, reuse_address=True)
        if self.port == 0:
            self.port = server.sockets[0].getsockname()[1]
        self.servers[addr] = server

    async def sync_listeners(self):
        for addr in list(self.devices):
            if addr not in self.servers:
                try:
                    await self.listen(addr)
                except OSError as exc:
                    print(f"device_simulator: cannot listen on {addr}:{self.port}: {exc}",
                          file=sys.stderr, flush=True)
        for addr in list(self.servers):
            if addr not in self.devices:
                self.servers.pop(addr).close()

    async def watch(self):
        while True:
            await asyncio.sleep(0.5)
            if self.load():
                await self.sync_listeners()
                self.log("config reread")


class Device_Connection(asyncio.Protocol):
    def __init__(self, sim, addr):
        self.sim = sim
        self.addr = addr
        self.buffer = b""
        self.transport = None

    def connection_made(self, transport):
        self.transport = transport
        self.sim.log(f"{self.addr} connect")
        if self.sim.connection_fault(self.addr):
            b = self.sim.devices[self.addr][None]
            b.take_fault()
            transport.close()

    def connection_lost(self, exc):
        self.sim.log(f"{self.addr} disconnect")

    def data_received(self, data):
        self.buffer += data
        while len(self.buffer) >= 6:
            length = struct.unpack(">H", self.buffer[4:6])[0]
            if length < 2 or length > 254:
                self.buffer = b""  # not Modbus: drop it
                return
            if len(self.buffer) < 6 + length:
                return
            frame, self.buffer = self.buffer[: 6 + length], self.buffer[6 + length:]
            self.handle(frame)

    def handle(self, frame):
        tid = frame[0:2]
        unit, function = frame[6], frame[7]
        first, count = struct.unpack(">HH", frame[8:12]) if len(frame) >= 12 else (0, 0)
        self.sim.log(f"{self.addr} {unit} {first} {count}")
        b = self.sim.behaviour(self.addr, unit)
        if b is None:
            return  # no such unit behind the gateway: no answer
        fault = b.take_fault()
        if fault == "silent":
            return
        reply_unit = (unit + 1) & 0xFF if fault == "wrong_unit" else unit
        if fault == "exception" or function != 3 or len(frame) < 12:
            code = 0x01 if function != 3 else 0x02
            pdu = bytes([reply_unit, function | 0x80, code])
        else:
            regs = [b.registers.get(first + k) for k in range(count)]
            if count < 1 or count > 125 or any(v is None for v in regs):
                pdu = bytes([reply_unit, 0x83, 0x02])
            else:
                pdu = bytes([reply_unit, 0x03, 2 * count]) + b"".join(struct.pack(">H", v) for v in regs)
        length = 6 if fault == "bad_length" else len(pdu)
        reply = tid + b"\x00\x00" + struct.pack(">H", length) + pdu
        loop = asyncio.get_running_loop()
        if fault == "split":
            cut = 7
            self.send(reply[:cut])
            loop.call_later(b.split_ms / 1000.0, self.send, reply[cut:])
        elif fault == "slow":
            loop.call_later(b.delay_ms / 1000.0, self.send, reply)
        else:
            self.send(reply)

    def send(self, data):
        if self.transport is not None and not self.transport.is_closing():
            self.transport.write(data)


async def main():
    p = argparse.ArgumentParser(description="Modbus TCP device simulator on loopback addresses")
    p.add_argument("--config", required=True, help="JSON file with the devices (re-read when it changes)")
    p.add_argument("--port", type=int, default=1502, help="TCP port of every address (0: a free one)")
    p.add_argument("--log", help="append every request received to this file")
    a = p.parse_args()

    sim = Simulator(a.config, a.port, a.log)
    if not sim.load():
        print(f"device_simulator: no usable configuration in {a.config}", file=sys.stderr)
        return 1
    await sim.sync_listeners()
    print(f"PORT {sim.port}", flush=True)
    for addr in sim.servers:
        print(f"listening on {addr}:{sim.port}", flush=True)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    watcher = asyncio.ensure_future(sim.watch())
    await stop.wait()
    watcher.cancel()
    for server in sim.servers.values():
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
