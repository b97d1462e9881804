#!/usr/bin/python3
"""Runs a command on a private Xvfb of its own (no window manager) and exits with its exit code:
for tests that draw on an X server but show no window.

    tests/e2e/with_display.py COMMAND [ARGUMENT...]
"""

import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402


def main():
    desktop = e2e.Desktop(None, start_window_manager=lambda desktop: None)
    try:
        result = subprocess.run(sys.argv[1:], env=desktop.env(), timeout=600)
    finally:
        desktop.close()
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
