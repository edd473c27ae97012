#!/usr/bin/python3
"""A virtual USB HID gateway for the tests, on umockdev.

Builds a umockdev testbed holding one hidraw device (the gateway, or another product) and answers
what the program under test does with it through hidapi's hidraw backend: the report-descriptor
ioctls, the written reports (appended, in hex, to --write-log) and the reads (one reply per read
request written, taken in order from --replies: "full" gives the 64-byte reply, "short" 10 bytes,
"none" nothing, and the bad replies of BAD_REPLIES 64 bytes each; --write-sizes gives, in order,
how many bytes each write of network settings moved: "full", or a number). Then runs the command after "--" inside the testbed (with HID_PEER_WRITE_LOG naming the log) and exits with its status.

Exits 77 (skip) with a line saying why when umockdev cannot run here.
"""
import argparse
import errno
import os
import subprocess
import sys

SKIP = 77


def skip(why):
    print("SKIP: umockdev cannot run here: %s" % why, flush=True)
    sys.exit(SKIP)


try:
    import gi
    gi.require_version("UMockdev", "1.0")
    from gi.repository import GLib, UMockdev
except Exception as e:  # noqa: BLE001 - any import failure means no umockdev here
    skip("no GObject bindings for umockdev (%s)" % e)

HID = "/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/0003:0362:0060.0001"
USB = "/devices/pci0000:00/0000:00:14.0/usb1/1-4"

# 10.0.0.5 / gateway 10.0.0.1 / mask 255.0.0.0 at bytes 5 to 16.
FULL_REPLY = bytes([1, 2, 3, 4, 5, 10, 0, 0, 5, 10, 0, 0, 1, 255, 0, 0, 0]) + bytes(64 - 17)


def with_addresses(ip, router, mask):
    return bytes([1, 2, 3, 4, 5] + ip + router + mask) + bytes(64 - 17)


# Replies a gateway should never give: each has 64 bytes and must be refused.
BAD_REPLIES = {
    "garbage": bytes((i * 151 + 89) % 256 for i in range(64)),
    "numbered": bytes([0]) + FULL_REPLY[:63],  # the same reply behind a report number: all shifted
    "ff": bytes([0xFF] * 64),
    "ip0": with_addresses([0, 0, 0, 0], [10, 0, 0, 1], [255, 0, 0, 0]),
    "ipff": with_addresses([255, 255, 255, 255], [10, 0, 0, 1], [255, 0, 0, 0]),
    "mask": with_addresses([10, 0, 0, 5], [10, 0, 0, 1], [255, 0, 255, 0]),
    "outside": with_addresses([10, 0, 0, 5], [10, 1, 0, 1], [255, 255, 0, 0]),
}

# A report descriptor of one vendor-defined 64-byte input and output report.
DESCRIPTOR = bytes([0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                    0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01,
                    0x91, 0x02, 0xC0])
HIDIOCGRDESCSIZE = 0x80044801
HIDIOCGRDESC = 0x90044802


def device_description(product):
    uevent = ("DRIVER=hid-generic\\nHID_ID=0003:00000362:00000060\\nHID_NAME=%s\\n"
              "HID_PHYS=usb-0000:00:14.0-4/input0\\nHID_UNIQ=0001\\n"
              "MODALIAS=hid:b0003g0001v00000362p00000060" % product)
    return "\n".join([
        "P: %s/hidraw/hidraw0" % HID,
        "N: hidraw0",
        "E: DEVNAME=/dev/hidraw0",
        "E: MAJOR=243",
        "E: MINOR=0",
        "E: SUBSYSTEM=hidraw",
        "A: dev=243:0",
        "L: device=../../../0003:0362:0060.0001",
        "",
        "P: %s" % HID,
        "E: DRIVER=hid-generic",
        "E: HID_ID=0003:00000362:00000060",
        "E: HID_NAME=%s" % product,
        "E: HID_UNIQ=0001",
        "E: SUBSYSTEM=hid",
        "A: uevent=%s" % uevent,
        "",
        "P: %s/1-4:1.0" % USB,
        "E: DEVTYPE=usb_interface",
        "E: DRIVER=usbhid",
        "E: SUBSYSTEM=usb",
        "A: bInterfaceNumber=00",
        "",
        "P: %s" % USB,
        "N: bus/usb/001/005",
        "E: DEVTYPE=usb_device",
        "E: DRIVER=usb",
        "E: SUBSYSTEM=usb",
        "A: idVendor=0362",
        "A: idProduct=0060",
        "A: manufacturer=NXG",
        "A: product=%s" % product,
        "A: serial=0001",
        "",
    ])


class Gateway:
    def __init__(self, replies, write_sizes, write_log):
        self.replies = list(replies)
        self.write_sizes = list(write_sizes)
        self.write_log = write_log
        self.device_fd = -1  # our side of the device node's pty

    def on_ioctl(self, handler, client):
        request = client.get_request()
        arg = client.get_arg()
        if request == HIDIOCGRDESCSIZE:
            arg.resolve(0, 4).update(0, list(len(DESCRIPTOR).to_bytes(4, "little")))
            client.complete(0, 0)
        elif request == HIDIOCGRDESC:
            arg.resolve(4, len(DESCRIPTOR)).update(0, list(DESCRIPTOR))
            client.complete(0, 0)
        else:
            client.complete(-1, errno.ENOTTY)
        return True

    def on_write(self, handler, client):
        data = bytes(client.get_arg().retrieve())
        with open(self.write_log, "a") as f:
            f.write(data.hex() + "\n")
        if len(data) > 2 and data[2] == 0x02:
            # The reply goes through the node itself, so the program's poll() sees it.
            kind = self.replies.pop(0) if self.replies else "none"
            reply = dict(BAD_REPLIES, full=FULL_REPLY, short=FULL_REPLY[:10], none=b"")[kind]
            if reply:
                os.write(self.device_fd, reply)
        moved = len(data)
        if len(data) > 2 and data[2] == 0x01 and self.write_sizes:
            size = self.write_sizes.pop(0)
            moved = moved if size == "full" else int(size)
        client.complete(moved, 0)
        return True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--product", help="product string of the HID device; none: no device at all")
    p.add_argument("--replies", default="", help="comma-separated: full, short or none per read")
    p.add_argument("--write-sizes", default="", help="comma-separated: full or a byte count per write")
    p.add_argument("--write-log", required=True)
    p.add_argument("command", nargs=argparse.REMAINDER)
    a = p.parse_args()
    command = a.command[1:] if a.command[:1] == ["--"] else a.command

    try:
        testbed = UMockdev.Testbed.new()
    except Exception as e:  # noqa: BLE001
        skip("no testbed (%s)" % e)
    gateway = Gateway([r for r in a.replies.split(",") if r], [w for w in a.write_sizes.split(",") if w],
                      a.write_log)
    open(a.write_log, "w").close()
    if a.product:
        testbed.add_from_string(device_description(a.product))
        handler = UMockdev.IoctlBase()
        handler.connect("handle-ioctl", gateway.on_ioctl)
        handler.connect("handle-write", gateway.on_write)
        if not testbed.attach_ioctl("/dev/hidraw0", handler):
            skip("cannot attach to /dev/hidraw0")
        gateway.device_fd = testbed.get_dev_fd("/dev/hidraw0")
        if gateway.device_fd < 0:
            skip("no pty behind /dev/hidraw0")

    env = dict(os.environ)
    env["UMOCKDEV_DIR"] = testbed.get_root_dir()
    env["HID_PEER_WRITE_LOG"] = a.write_log
    env["LD_PRELOAD"] = " ".join(x for x in ["libumockdev-preload.so.0", env.get("LD_PRELOAD", "")] if x)
    # A sanitizer runtime must otherwise come first among the preloaded libraries.
    env["ASAN_OPTIONS"] = ":".join(x for x in [env.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0"] if x)

    loop = GLib.MainLoop()
    child = subprocess.Popen(command, env=env)
    status = {}

    def reap():
        code = child.poll()
        if code is None:
            return True
        status["code"] = code
        loop.quit()
        return False

    GLib.timeout_add(20, reap)
    loop.run()
    sys.exit(status["code"] if status["code"] >= 0 else 128 - status["code"])


if __name__ == "__main__":
    main()
