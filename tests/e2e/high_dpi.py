#!/usr/bin/python3
"""End-to-end scenarios of the Linux build on a high-resolution desktop: the display's Xft.dpi
resource set to 192 and to 144 (as desktops that scale set it), read back from screenshots
against the same program at 96 dpi, and changed while it runs. Built from the shared driver
(tests/e2e/e2e.py), whose options it takes; needs xrdb and xprop besides.

    tests/e2e/high_dpi.py --launch build/linux-debug/ovenbell
"""

import math
import pathlib
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402
from e2e import STOPPED_TEXT, check, run, wait_for  # noqa: E402

CLIENT = (220, 51)  # the client area in the program's pixels
EDGE = 2  # the sunken client edge around it
ICON = 32
ABOUT_TITLE = "Ovenbell - About"


def device(length, scale):
    """Device pixels of a length in the program's pixels, as the stand-in rounds them: the pixels
    whose centres lie before length * scale."""
    return math.ceil(length * scale - 0.5)


def set_dpi(desktop, dpi):
    """Sets the display's Xft.dpi resource, which programs read as they connect."""
    result = subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True,
                            capture_output=True, env=desktop.env(), timeout=10)
    check(result.returncode == 0, f"xrdb -merge failed: {result.stderr.strip()}")


def ink_box(face, colour, top, bottom):
    """Bounds (left, top, right, bottom) of the pixels of `colour` right of the dial, between
    rows `top` and `bottom` of the client area."""
    left = face.device(e2e.DIAL_RIGHT)
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, face.width):
            if face.pixel(x, y) == colour:
                xs.append(x)
                ys.append(y)
    check(xs, "no text found")
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def text_boxes(face):
    """The boxes of the big digits and of the end-time label."""
    label_top = face.device(e2e.LABEL_TOP)
    return (ink_box(face, STOPPED_TEXT, 0, label_top),
            ink_box(face, STOPPED_TEXT, label_top, face.height - face.device(6)))


def icon_sizes(desktop, window):
    """The sizes of the icons that the window offers the window manager."""
    out = run(["xprop", "-id", str(window), "_NET_WM_ICON"], env=desktop.env()).stdout
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]


def about_box_size(s, program):
    """Opens the About box with F1, returns its window's size and closes it with Enter."""
    program.keys("F1")
    about = wait_for(lambda: s.desktop.find_window(ABOUT_TITLE), s.seconds(10),
                     f"F1 did not open a window titled '{ABOUT_TITLE}'")
    check(len(about) == 1, f"{len(about)} About windows")
    size = s.desktop.geometry(about[0])[2:]
    s.desktop.grab().save(s.options.out / f"{s.name}-about-{program.scale}x.png")
    s.desktop.xdotool("windowactivate", "--sync", about[0])
    s.desktop.xdotool("key", "Return")
    wait_for(lambda: not s.desktop.find_window(ABOUT_TITLE), s.seconds(10),
             "Enter did not close the About box")
    check(program.process.poll() is None, "closing the About box ended the program")
    return size


def launch_at(s, dpi, argument):
    set_dpi(s.desktop, dpi)
    s.scale = dpi / 96
    return s.launch(argument)


def scenario_at(dpi):
    scale = dpi / 96

    def play(s):
        # The same program at 96 dpi, for what the scaled one is compared with.
        program = launch_at(s, 96, "90")
        plain = program.face()
        check(e2e.is_stopped_face(plain), "no stopped face at 96 dpi")
        plain_boxes = text_boxes(plain)
        plain_about = about_box_size(s, program)
        check(icon_sizes(s.desktop, program.window) == [(ICON, ICON)],
              f"at 96 dpi the icons offered are {icon_sizes(s.desktop, program.window)}")
        program.keys("Escape")
        program.expect_exit("Escape")

        # What the setting shows after the drag below, from a fresh start with it.
        dragged = 90 + round(60 / scale)
        reference = launch_at(s, dpi, str(dragged))
        shown = reference.wait_face(e2e.is_stopped_face, f"no stopped face for {dragged}")
        reference.save(f"reference-{dragged}", shown)
        reference.keys("Escape")
        reference.expect_exit("Escape")

        program = launch_at(s, dpi, "90")
        width, height = s.desktop.geometry(program.window)[2:]
        want = tuple(device(n, scale) + 2 * device(EDGE, scale) for n in CLIENT)
        check((width, height) == want, f"the window is {width}x{height}, expected {want}")
        face = program.face()
        program.save("stopped-90", face)
        check((face.width, face.height) == tuple(device(n, scale) for n in CLIENT),
              f"the client area is {face.width}x{face.height}")
        check(e2e.is_stopped_face(face), "no stopped face at the scale")
        for what, box, plain_box in zip(("digits", "label"), text_boxes(face), plain_boxes):
            check(all(abs(b - p * scale) <= scale + 1 for b, p in zip(box, plain_box)),
                  f"the {what} lie at {box}, at 96 dpi at {plain_box}")
        want_icons = [(ICON, ICON), (device(ICON, scale), device(ICON, scale))]
        check(icon_sizes(s.desktop, program.window) == want_icons,
              f"the icons offered are {icon_sizes(s.desktop, program.window)}, not {want_icons}")
        about = about_box_size(s, program)
        want_about = tuple(device(n, scale) for n in plain_about)
        check(about == want_about, f"the About box is {about}, expected {want_about}")

        # A drag of 60 device pixels up moves 60 / scale of the program's pixels: as many seconds.
        px, py = program.client_point(120, 45)
        s.desktop.xdotool("mousemove", px, py, "sleep", 0.2, "mousedown", 1, "sleep", 0.2,
                          "mousemove", px, py - 60, "sleep", 0.2, "mouseup", 1)
        face = program.wait_face(
            lambda f: e2e.is_stopped_face(f) and f.time_region() == shown.time_region(),
            f"after a drag of 60 device pixels the time is not the one a start with {dragged} "
            f"shows")
        program.save(f"after-drag-{dragged}", face)

        # Two clicks two of the program's pixels apart, more device pixels than that, make a
        # double-click: the distance counts the program's pixels.
        apart = round(2 * scale)
        program.focus()
        x, y = program.client_point(110, 25)
        s.desktop.xdotool("mousemove", x, y, "sleep", 0.2, "click", 1, "mousemove", x + apart,
                          y + apart, "click", 1)
        face = program.wait_face(e2e.is_running_face,
                                 f"two clicks {apart} device pixels apart did not start it")
        program.save("running", face)
        ring = face.ring_samples()
        check(all(p in (e2e.BAR_GREY, e2e.PALE_RING) for p in ring),
              f"the seconds ring is not drawn all round: {sorted(set(ring))}")
        check(face.share(face.bar_row(), e2e.BAR_GREY) > 0.9, "the bar does not span the window")
        program.keys("Escape")
        program.expect_exit("Escape")

    return play


def faces_at(s, dpis):
    """The stopped faces that starts at each of the resolutions show, by Xft.dpi."""
    faces = {}
    for dpi in dpis:
        reference = launch_at(s, dpi, "90")
        faces[dpi] = reference.wait_face(e2e.is_stopped_face, f"no stopped face at {dpi} dpi")
        reference.keys("Escape")
        reference.expect_exit("Escape")
    return faces


def check_scaled_as_started(s, program, dpi, reference, what):
    """The running program's window, face and icons, now at `dpi`, are those of a fresh start
    at it (`reference`, its stopped face)."""
    scale = dpi / 96
    want = tuple(device(n, scale) + 2 * device(EDGE, scale) for n in CLIENT)
    wait_for(lambda: tuple(s.desktop.geometry(program.window)[2:]) == want, s.seconds(5),
             f"{what} the window did not become {want}: "
             f"{s.desktop.geometry(program.window)[2:]}")
    program.scale = scale
    program.client = wait_for(program.find_client, s.seconds(5),
                              f"{what} there is no stopped face in the window")
    face = program.wait_face(lambda f: f.time_region() == reference.time_region(),
                             f"{what} the digits are not those a start at {dpi} dpi shows")
    program.save(f"at-{dpi}", face)
    check((face.width, face.height) == tuple(device(n, scale) for n in CLIENT),
          f"{what} the client area is {face.width}x{face.height}")
    icons = sorted(set([(ICON, ICON), (device(ICON, scale), device(ICON, scale))]))
    check(sorted(icon_sizes(s.desktop, program.window)) == icons,
          f"{what} the icons offered are {icon_sizes(s.desktop, program.window)}")


def scale_followed_live(s):
    """The desktop changes its Xft.dpi while the timer runs, as GNOME and KDE do when their user
    picks another scale: the timer takes each new scale as a start at it would, and back."""
    digits = faces_at(s, (192, 144, 96))
    program = launch_at(s, 96, "90")
    for dpi in (192, 144, 96):
        set_dpi(s.desktop, dpi)
        check_scaled_as_started(s, program, dpi, digits[dpi], f"at {dpi} dpi")
    # Moved into the screen's bottom right corner, it grows into the screen, not out of it.
    screen_width, screen_height = s.desktop.grab().size
    _, _, width, height = s.desktop.geometry(program.window)
    s.desktop.xdotool("windowmove", program.window, screen_width - width - 8,
                      screen_height - height - 8)
    wait_for(lambda: sum(s.desktop.geometry(program.window)[:2]) > screen_width // 2,
             s.seconds(5), "the window did not move into the corner")
    set_dpi(s.desktop, 192)
    want = tuple(device(n, 2) + 2 * device(EDGE, 2) for n in CLIENT)
    wait_for(lambda: tuple(s.desktop.geometry(program.window)[2:]) == want, s.seconds(5),
             f"in the corner at 192 dpi the window did not become {want}")
    x, y, width, height = wait_for(lambda: s.desktop.geometry(program.window), s.seconds(1), "")
    check(0 <= x and x + width <= screen_width and 0 <= y and y + height <= screen_height,
          f"grown in the corner, the window lies at {x},{y} {width}x{height}, off the screen")
    program.scale = 2
    program.client = wait_for(program.find_client, s.seconds(5), "no stopped face in the corner")
    program.save("in-the-corner", program.face())
    # Still the keys' and the clock's.
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown after the changes")
    program.keys("Escape")
    program.expect_exit("Escape")


if __name__ == "__main__":
    e2e.SCENARIOS = {f"xft_dpi_{dpi}": scenario_at(dpi) for dpi in (192, 144)}
    e2e.SCENARIOS["scale_followed_live"] = scale_followed_live
    sys.exit(e2e.main())
