#!/usr/bin/python3
"""Holds a private virtual desktop for shell scripts, the same Xvfb with jwm that the end-to-end
driver starts: prints its display name (":N") on a line once the window manager answers, and ends
both when it is terminated.

    tests/e2e/virtual_desktop.py [WIDTHxHEIGHT]      default 1024x768
"""

import pathlib
import signal
import sys

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402


def main():
    size = sys.argv[1] if len(sys.argv) > 1 else "1024x768"
    # The caller ends the desktop with a signal; leaving through the `finally` closes it. Ctrl+C
    # reaches the whole process group: the caller ends its programs first, then the desktop.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda *_: sys.exit(0))
    desktop = e2e.Desktop(None, size)
    try:
        print(desktop.display, flush=True)
        while True:
            signal.pause()
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
