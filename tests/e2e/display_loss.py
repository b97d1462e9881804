#!/usr/bin/python3
"""End-to-end scenarios of the Linux build losing its X display while it counts down (the session
ends, the server dies), each on a display of its own that it then ends. Built from the shared
driver (tests/e2e/e2e.py), whose options it takes.

    tests/e2e/display_loss.py --launch build/linux-debug/ovenbell
"""

import copy
import pathlib
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402
from e2e import Failure, check, wait_for  # noqa: E402

ABOUT_TITLE = "Ovenbell - About"


def display_lost(about_box, server_end, traced=False):
    """Counting down, with the About box open over the timer or not, the X server ends with
    `server_end`: the program ends by itself within a bound, with exit code 1 and not by a
    signal, after one line on standard error that names the display. Traced (OVENBELL_TRACE),
    and stopped, so that no paint can be under way, that line comes after the trace, whose last
    entry is the call that was waiting for the display, the message loop's, written without a
    result."""

    def play(s):
        desktop = e2e.Desktop(None)
        options = copy.copy(s.options)
        if traced:
            options.launch = f"env OVENBELL_TRACE=1 {options.launch}"
        lost = e2e.Scenario(s.name, options, desktop)
        try:
            with tempfile.TemporaryFile(mode="w+") as errors:
                program = lost.launch("3600", stderr=errors)
                if not traced:
                    program.keys("space")
                    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
                if about_box:
                    program.keys("F1")
                    wait_for(lambda: desktop.find_window(ABOUT_TITLE), s.seconds(10),
                             f"F1 did not open a window titled '{ABOUT_TITLE}'")
                xvfb = desktop.processes[0]
                xvfb.send_signal(server_end)
                try:
                    code = program.process.wait(s.seconds(10))
                except subprocess.TimeoutExpired:
                    raise Failure(f"the program was still running {s.seconds(10)} s after its "
                                  f"display was lost")
                errors.seek(0)
                said = errors.read().splitlines()
                if code < 0:
                    raise Failure(f"the program ended by {signal.Signals(-code).name} when its "
                                  f"display was lost; it said: {said}")
                check(code == 1, f"exit code {code} when the display was lost, expected 1")
                if traced:
                    check(len(said) > 2 and said[-2].startswith("GetMessageA(")
                          and "=" not in said[-2],
                          f"the trace does not end in the message loop's wait: {said[-3:]}")
                    said = said[-1:]
                check(len(said) == 1 and said[0].startswith("ovenbell: ") and
                      desktop.display in said[0].rstrip(".").split(),
                      f"on standard error, not one line naming {desktop.display}: {said}")
        finally:
            lost.cleanup()
            desktop.close()

    return play


if __name__ == "__main__":
    e2e.SCENARIOS = {
        "server_killed_while_counting": display_lost(False, signal.SIGKILL),
        "server_shut_down_under_about_box": display_lost(True, signal.SIGTERM),
        "server_killed_while_traced_and_stopped": display_lost(False, signal.SIGKILL,
                                                               traced=True),
    }
    sys.exit(e2e.main())
