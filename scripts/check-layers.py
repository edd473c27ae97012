#!/usr/bin/env python3
"""Checks the layering of the sources; prints each breach and exits 1 when there is one.

- Outside gui/ and app/ no file includes a widget header (QtWidgets, QtPrintSupport, QtMultimedia,
  QCustomPlot) or a header of gui/ or app/. In tests this holds for tests/support (not
  tests/support/gui) and for every test marked "// test-layer: core".
- The folders include one another without a cycle.

Usage: check-layers.py [REPOSITORY]
"""
import os
import re
import subprocess
import sys

CORE = ["base", "acquisition", "storage", "notify", "gateway", "supervision", "ingest"]
UPPER = ["gui", "app"]
WIDGET_MODULES = {"QtWidgets", "QtPrintSupport", "QtMultimedia", "QtMultimediaWidgets"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def qt_headers():
    """Maps a Qt header name (QLabel) to its module (QtWidgets)."""
    try:
        root = subprocess.run(["pkg-config", "--variable=includedir", "Qt5Core"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        root = ""
    if not root or not os.path.isdir(root):
        sys.exit("check-layers: Qt's headers not found (pkg-config Qt5Core)")
    modules = {}
    for module in os.listdir(root):
        path = os.path.join(root, module)
        if module.startswith("Qt") and os.path.isdir(path):
            for name in os.listdir(path):
                modules.setdefault(name, module)
    return modules


def source_files():
    """The repository's own sources: git's list, or the tree without build folders outside a clone."""
    try:
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.cpp", "*.h"],
                                capture_output=True, text=True, check=True).stdout.split()
        if listed:
            return listed
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, subfolders, names in os.walk("."):
        subfolders[:] = [d for d in subfolders if not d.startswith((".", "build"))]
        found += [os.path.relpath(os.path.join(folder, n)) for n in names if n.endswith((".cpp", ".h"))]
    return found


def core_file(path):
    top = path.split("/")[0]
    if top in CORE:
        return True
    if path.startswith("tests/support/gui/"):
        return False
    if path.startswith("tests/support/"):
        return True
    return False


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    os.chdir(repo)
    files = [f for f in source_files() if os.path.isfile(f)]
    modules = qt_headers()
    breaches = []
    edges = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            lines = source.read().splitlines()
        core = core_file(path) or any(line.startswith("// test-layer: core") for line in lines)
        folder = os.path.dirname(path)
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            if quote == '"' and "/" not in name and not name.endswith(".moc"):
                breaches.append(f"{path}:{number}: include names no folder: {name}")
            if quote == '"' and "/" in name:
                target = os.path.dirname(name)
                if target != folder and not path.startswith(("tests/", "bench/", "tools/")):
                    edges.setdefault(folder, {}).setdefault(target, f"{path}:{number}")
            if not core:
                continue
            module = name.split("/")[0] if "/" in name else modules.get(name, "")
            if quote == "<" and (module in WIDGET_MODULES or name.lower().startswith("qcustomplot")):
                breaches.append(f"{path}:{number}: widget header in the widget-free layer: {name}")
            if quote == '"' and (name.split("/")[0] in UPPER or name.startswith("tests/support/gui/")):
                breaches.append(f"{path}:{number}: the widget-free layer includes the GUI: {name}")

    # A cycle between folders: a depth-first walk that meets a folder on its own path.
    state = {}

    def walk(folder, trail):
        state[folder] = "open"
        for target, where in sorted(edges.get(folder, {}).items()):
            if state.get(target) == "open":
                loop = trail[trail.index(target):] + [target]
                breaches.append("folders include one another in a cycle: " + " -> ".join(loop) +
                                f" (closed at {where})")
            elif target not in state:
                walk(target, trail + [target])
        state[folder] = "done"

    for folder in sorted(edges):
        if folder not in state:
            walk(folder, [folder])

    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
