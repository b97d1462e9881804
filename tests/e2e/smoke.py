#!/usr/bin/python3
"""Smoke scenarios for a slow target (the shipped 32-bit exe under emulated 32-bit Wine): one run
that goes from the stopped face through the countdown into the overtime flash and out by Escape,
and one that floods the timer with F1, built from the shared end-to-end driver
(tests/e2e/e2e.py), whose options it takes.

    tests/e2e/smoke.py --launch "scripts/wine/run 32 build/mingw-i686/ovenbell.exe"
"""

import pathlib
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402
from e2e import BAR_GREY, PALE_RING, WHITE, check, is_flash_face, is_running_face  # noqa: E402
from e2e import wait_for  # noqa: E402

START_SECONDS = 4  # long enough to see a bar, short enough to reach overtime soon


def scenario_smoke(s):
    """Started with 4: the setting in grey; Space starts the countdown (black text, the ring all
    round, the bar); the countdown runs into overtime and flashes red with white text; Escape
    ends the program with exit code 0. Prints how long each step took."""
    clock = time.monotonic()

    def lap(what):
        nonlocal clock
        now = time.monotonic()
        print(f"  {what}: {now - clock:.1f} s", flush=True)
        clock = now

    program = s.launch(str(START_SECONDS))
    stopped = program.face()
    check(e2e.is_stopped_face(stopped), "the first face is not a stopped face")
    program.save("stopped", stopped)
    lap("launch to the first stopped face")

    program.keys("space")
    running = program.wait_face(
        lambda f: is_running_face(f) and f.share(f.bar_row(), BAR_GREY) > 0.2,
        "Space did not start the countdown with black text and a bar", seconds=5)
    program.save("running", running)
    ring = running.ring_samples()
    check(all(p in (BAR_GREY, PALE_RING) for p in ring) and PALE_RING in ring,
          f"the seconds ring is not drawn all round: {sorted(set(ring))}")
    lap("Space to the running face")

    flash = program.wait_face(lambda f: is_flash_face(f) and WHITE in f.time_region(),
                              "no red flash with white text after expiry",
                              seconds=START_SECONDS + 8)
    program.save("flash", flash)
    lap("running face to the overtime flash")

    program.keys("Escape")
    program.expect_exit("Escape")
    lap("Escape to the exit")


F1_PRESSES = 300
ABOUT_BOXES_AT_MOST = 3
ABOUT_TITLE = "Ovenbell - About"


def scenario_about_flood(s):
    """F1 pressed a few hundred times at the timer, each time with the timer activated again as a
    user clicking it would, opens no more than a few About boxes (unbounded, every box ran its
    loop inside the one before, and the exe died of a stack overflow). The timer still answers:
    the boxes close with Enter, and Escape ends it with exit code 0."""
    started = time.monotonic()
    program = s.launch("90")
    # One xdotool run for all presses: a process per press would cost more than the presses.
    commands = []
    for _ in range(F1_PRESSES):
        commands += ["windowactivate", "--sync", str(program.window), "key", "F1"]
    subprocess.run(["xdotool", *commands], env=s.desktop.env(), capture_output=True,
                   timeout=s.seconds(100))
    check(program.process.poll() is None,
          f"the program ended (code {program.process.poll()}) under {F1_PRESSES} presses of F1")
    # The last presses may still be on their way through the queue.
    time.sleep(s.seconds(2))
    boxes = wait_for(lambda: s.desktop.find_window(ABOUT_TITLE), s.seconds(10),
                     "F1 opened no About box")
    print(f"  {F1_PRESSES} presses of F1 in {time.monotonic() - started:.1f} s: "
          f"{len(boxes)} About boxes open", flush=True)
    s.desktop.grab().save(s.options.out / f"{s.name}-screen.png")
    check(len(boxes) <= ABOUT_BOXES_AT_MOST,
          f"{len(boxes)} About boxes open after {F1_PRESSES} presses of F1")
    # One box at a time, the newest first. Presses still on their way can open a box again
    # once there is room, so the boxes are done with only when none has come back for a while.
    most = len(boxes)
    for _ in range(4 * ABOUT_BOXES_AT_MOST):
        open_boxes = s.desktop.find_window(ABOUT_TITLE)
        if not open_boxes:
            time.sleep(s.seconds(1))
            open_boxes = s.desktop.find_window(ABOUT_TITLE)
            if not open_boxes:
                break
        most = max(most, len(open_boxes))
        s.desktop.xdotool("windowactivate", "--sync", open_boxes[-1], "key", "Return")
        wait_for(lambda: len(s.desktop.find_window(ABOUT_TITLE)) != len(open_boxes),
                 s.seconds(10), "Enter did not close an About box")
    check(most <= ABOUT_BOXES_AT_MOST, f"{most} About boxes open at once")
    check(not s.desktop.find_window(ABOUT_TITLE), "About boxes are left after closing them")
    program.keys("Escape")
    program.expect_exit("Escape after the About boxes")


if __name__ == "__main__":
    e2e.SCENARIOS = {"smoke": scenario_smoke, "about_flood": scenario_about_flood}
    sys.exit(e2e.main())
