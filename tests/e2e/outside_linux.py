#!/usr/bin/python3
"""End-to-end scenarios of the Linux build alone, where another X client acts on the timer's
window from outside, built from the shared driver (tests/e2e/e2e.py), whose options it takes.

    tests/e2e/outside_linux.py --launch build/linux-debug/ovenbell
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


def settled_time_text(s, seconds):
    """The stopped time text of a fresh run started with `seconds`, once two screenshots in a row
    agree: a frame goes to the display a strip of columns at a time, and a screenshot taken
    between two strips shows a face the program never painted."""
    program = s.launch(str(seconds))
    previous = None

    def settled():
        nonlocal previous
        face = program.face()
        shown = face.time_region() if e2e.is_stopped_face(face) else None
        agreed = shown is not None and shown == previous
        previous = shown
        return agreed and face

    face = e2e.wait_for(settled, s.seconds(10), f"no settled stopped face for {seconds}")
    program.save(f"reference-{seconds}", face)
    program.keys("Escape")
    program.expect_exit("Escape")
    return face.time_region()


def scenario_minimised_during_a_drag(s):
    """A drag moves the stopped setting; the desktop minimises the window while the button is
    still held, which ends the drag as on the platform. Restored, moves over it with the button
    still down change nothing more: Up, pressed after them, makes 5:10 into 5:20.

    Every check waits for the face a fresh run shows for the expected setting. A single
    screenshot is no check: one taken while the program is still sending a frame, or before it
    has handled the events sent to it, shows a face the setting does not explain."""
    shown = {seconds: settled_time_text(s, seconds) for seconds in (310, 320)}
    check(shown[310] != shown[320], "5:10 and 5:20 show the same text")
    program = s.launch("300")
    px, py = program.client_point(120, 45)
    s.desktop.xdotool("mousemove", px, py, "sleep", 0.2, "mousedown", 1, "sleep", 0.2,
                      "mousemove", px, py - 10)
    program.wait_face(lambda f: f.time_region() == shown[310],
                      "a drag of 10 pixels up did not make 5:00 into 5:10")
    s.desktop.xdotool("windowminimize", "--sync", program.window)
    s.desktop.xdotool("windowactivate", "--sync", program.window)
    s.desktop.xdotool("mousemove", px, py + 5, "sleep", 0.2, "mousemove", px, py - 30, "sleep",
                      0.2, "mouseup", 1)
    # The key reaches the program after the moves and the release, so once its effect shows,
    # they have all been handled.
    program.keys("Up")
    program.wait_face(lambda f: f.time_region() == shown[320],
                      "moves after the window was minimised during the drag changed the setting "
                      "(Up did not make 5:10 into 5:20)")
    program.keys("Escape")
    program.expect_exit("Escape")


if __name__ == "__main__":
    e2e.SCENARIOS = {"destroyed_from_outside": scenario_destroyed_from_outside,
                     "minimised_during_a_drag": scenario_minimised_during_a_drag}
    sys.exit(e2e.main())
