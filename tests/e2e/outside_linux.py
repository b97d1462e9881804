#!/usr/bin/python3
"""End-to-end scenarios of the Linux build alone, where another X client acts on the timer's
window from outside, built from the shared driver (tests/e2e/e2e.py), whose options it takes.

    tests/e2e/outside_linux.py --launch build/linux-compat/ovenbell
"""

import ctypes
import pathlib
import sys

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402
from e2e import check  # noqa: E402


def destroy_x_window(display, window):
    """Destroys a window as any other client of the display may."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    check(connection, f"cannot open display {display}")
    xlib.XDestroyWindow(connection, window)
    xlib.XCloseDisplay(connection)  # sends the request


def scenario_destroyed_from_outside(s):
    """Another client destroys the timer's window while it counts: the program ends with exit
    code 0, as after a close, instead of counting on without a window."""
    program = s.launch("90")
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    destroy_x_window(s.desktop.display, program.window)
    program.expect_exit("the window's destruction by another client")


if __name__ == "__main__":
    e2e.SCENARIOS = {"destroyed_from_outside": scenario_destroyed_from_outside}
    sys.exit(e2e.main())
