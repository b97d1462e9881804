#!/usr/bin/python3
"""End-to-end scenarios of what a screen reader finds in the Linux build: at-spi2-core's
accessibility bus and registry run on the session bus, and pyatspi, the library screen readers
read AT-SPI with, reads the timer's application, frame and words, hears its announcements and
its About box, and finds where they lie on the screen; with accessibility off, no library of it
may be mapped into the timer, and once the desktop turns it on, the running timer must be read.

    dbus-run-session -- tests/e2e/accessibility.py --launch build/linux-debug/ovenbell

Needs what tests/e2e/e2e.py needs, and at-spi2-core, python3-pyatspi, dbus-send and xrdb.
"""

import datetime
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import e2e  # noqa: E402
import high_dpi  # noqa: E402
import window_managers  # noqa: E402
from e2e import check, run, wait_for  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# What an accessibility module or its libraries would add to the timer's process.
ACCESSIBILITY_LIBRARIES = ("ovenbell-accessibility", "libatk", "libatspi", "libglib", "libgobject",
                           "libdbus")


class AccessibilityBus:
    """at-spi2-core's bus launcher on the session bus (which starts the accessibility bus, and
    the registry on it), with the desktop's accessibility status set as a desktop sets it."""

    def __init__(self):
        # Its socket in a runtime folder of its own: in the shared one (or ~/.cache without
        # one), another session's launcher may take the same name, or remove it as it ends. The
        # status it keeps in GSettings stays in memory, out of the user's dconf database.
        self.runtime = tempfile.mkdtemp(prefix="ovenbell-a11y-")
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                         env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime,
                                                  GSETTINGS_BACKEND="memory"),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.call("org.a11y.Bus.GetAddress"), 20,
                 "the accessibility bus did not start")

    def call(self, method, *args):
        command = ["dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                   "--dest=org.a11y.Bus", "/org/a11y/bus", method, *args]
        return run(command, timeout=10).returncode == 0

    def set_enabled(self, enabled, names=("IsEnabled", "ScreenReaderEnabled")):
        value = "true" if enabled else "false"
        for name in names:
            check(self.call("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            f"string:{name}", f"variant:boolean:{value}"),
                  f"could not set {name}")

    def close(self):
        self.launcher.terminate()
        try:
            self.launcher.wait(10)
        except subprocess.TimeoutExpired:
            self.launcher.kill()
            self.launcher.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class Reader:
    """A screen reader's view: pyatspi on the accessibility bus, with every event of the
    application under test recorded."""

    def __init__(self):
        # Imported once the bus is there: the library connects to it as it loads.
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.events = []
        self.pid = None
        self.kinds = ("object:", "window:")
        pyatspi.Registry.registerEventListener(self.heard, *self.kinds)

    def heard(self, event):
        try:
            if self.pid is None or event.host_application.get_process_id() != self.pid:
                return
            data = event.any_data
            if not isinstance(data, str):
                # A place, as (x, y, width, height); nothing else but text is kept.
                data = (tuple(getattr(data, n) for n in ("x", "y", "width", "height"))
                        if all(hasattr(data, n) for n in ("x", "y", "width", "height"))
                        else None)
            self.events.append((event.type, event.source.getRoleName(), event.detail1, data,
                                event.source.name))
        except Exception:  # an object gone before its event was read
            pass

    def pump(self, seconds):
        """Lets events come in for a while."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.context.iteration(False):
                pass
            time.sleep(0.05)

    def wait(self, predicate, seconds, message):
        def probe():
            self.pump(0.1)
            return predicate()
        return wait_for(probe, seconds, message)

    def application(self, pid):
        """The application object of the process, as the registry lists it."""
        def find():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid:
                    return app
            return None
        return self.wait(find, 20, f"the registry lists no application of process {pid}")

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self.heard, *self.kinds)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def child(node, role):
    found = [c for c in children(node) if c.getRoleName() == role]
    check(len(found) == 1, f"{len(found)} children of role {role} in {node.getRoleName()} "
          f"{node.name!r}: {[(c.getRoleName(), c.name) for c in children(node)]}")
    return found[0]


def text_of(node):
    return node.queryText().getText(0, -1)


def clock(at):
    return datetime.datetime.fromtimestamp(at).strftime("%H:%M")


def end_times(seconds, before, after):
    """The end times, to the minute, that a reading between the two moments may give."""
    return {clock(before + seconds), clock(after + seconds)}


def mapped_accessibility(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return sorted({line.split()[-1] for line in maps
                       if any(name in line for name in ACCESSIBILITY_LIBRARIES)})


def check_left_out(s, program, when):
    """Nothing of accessibility is mapped into the program, and the registry does not list it."""
    mapped = mapped_accessibility(program.process.pid)
    check(mapped == [], f"mapped {when}: {mapped}")
    listed = [a for a in s.reader.pyatspi.Registry.getDesktop(0)
              if a is not None and a.get_process_id() == program.process.pid]
    check(listed == [], "the registry lists the timer")


class Scenario(e2e.Scenario):
    def __init__(self, name, options, desktop, bus, reader, environment=None):
        super().__init__(name, options, desktop)
        self.bus = bus
        self.reader = reader
        self.desktop = EnvironmentDesktop(desktop, environment or {})

    def launch(self, argument):
        program = super().launch(argument)
        self.reader.pid = program.process.pid
        self.reader.events.clear()
        return program


class EnvironmentDesktop:
    """The shared desktop, with variables of the scenario's own in the programs' environment."""

    def __init__(self, desktop, environment):
        self.desktop = desktop
        self.environment = environment

    def __getattr__(self, name):
        return getattr(self.desktop, name)

    def env(self):
        return dict(self.desktop.env(), **self.environment)


def frame_and_timer(s, program):
    app = s.reader.application(program.process.pid)
    check(app.name == "Ovenbell" and app.getRoleName() == "application",
          f"the application reads as {app.getRoleName()} {app.name!r}")
    frame = child(app, "frame")
    check(frame.name == "Ovenbell", f"the frame is named {frame.name!r}")
    return app, frame, child(frame, "timer")


def announcements(s):
    return [text for kind, role, _, text, _ in s.reader.events
            if kind.startswith("object:text-changed:insert") and role == "status bar"]


def notifications(s):
    """What the status's notification showed, for readers that follow no live region."""
    return [name for kind, role, shown, _, name in s.reader.events
            if kind == "object:state-changed:showing" and role == "notification" and shown]


def announcing(event):
    """An event of an announcement: the status's text or its notification changing."""
    kind, role = event[0], event[1]
    return (role == "status bar" and "text-changed" in kind) or role == "notification"


def scenario_words_after_keys_and_a_start(s):
    """Started with 90: the application, its frame and the timer's words; Up changes them; Space
    starts the countdown, announced once, and its seconds go by without a single event."""
    s.bus.set_enabled(True)
    before = time.time()
    program = s.launch("90")
    app, frame, timer = frame_and_timer(s, program)
    words = text_of(timer)
    after = time.time()
    check(timer.name == words, f"the timer's name {timer.name!r} is not its text {words!r}")
    match = re.fullmatch(r"1:30 left, stopped, would end at (\d\d:\d\d)", words)
    check(match and match.group(1) in end_times(90, before, after), f"stopped: {words!r}")
    check(any("ovenbell-accessibility" in p for p in mapped_accessibility(program.process.pid)),
          "the accessibility module is not mapped")

    program.keys("Up")
    s.reader.wait(lambda: text_of(timer).startswith("1:40 left, stopped, "), s.seconds(5),
                  f"Up did not change the words: {text_of(timer)!r}")

    s.reader.events.clear()
    started = time.time()
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    s.reader.pump(s.seconds(3.5))
    words = text_of(timer)
    match = re.fullmatch(r"1:(3\d|40) left, running, ends at (\d\d:\d\d)", words)
    check(match and match.group(2) in end_times(100, started, time.time()), f"running: {words!r}")
    heard = announcements(s)
    check(len(heard) == 1 and re.fullmatch(r"Started, 1:40 left, ends at \d\d:\d\d", heard[0]),
          f"the start was announced as {heard}")
    check(notifications(s) == heard, f"the notification showed {notifications(s)}")
    # Three seconds of countdown: no event but the announcement's own.
    others = [e for e in s.reader.events if not announcing(e)]
    check(others == [], f"the running countdown sent events: {others}")

    program.keys("space")
    s.reader.wait(lambda: len(announcements(s)) == 2, s.seconds(5), "the stop was not announced")
    s.reader.pump(1)
    heard = announcements(s)
    check(len(heard) == 2 and re.fullmatch(r"Stopped, 1:3\d left", heard[1]),
          f"the stop was announced as {heard}")
    check(notifications(s) == heard, f"the notification showed {notifications(s)}")
    check(text_of(timer).startswith(heard[1][len("Stopped, "):] + ", stopped, would end at "),
          f"after the stop: {text_of(timer)!r}")
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_expiry_announced_once(s):
    """Started with 2 and Space: the expiry is announced once, and the words say the overtime
    and when the countdown ended."""
    s.bus.set_enabled(True)
    program = s.launch("2")
    _, _, timer = frame_and_timer(s, program)
    started = time.time()
    program.keys("space")
    s.reader.wait(lambda: "overtime" in text_of(timer), s.seconds(10),
                  f"the words never said overtime: {text_of(timer)!r}")
    s.reader.pump(s.seconds(3))
    heard = announcements(s)
    check(len(heard) == 2 and heard[0].startswith("Started, 0:02 left")
          and re.fullmatch(r"Time is up, 0:0\d overtime", heard[1]),
          f"announced: {heard}")
    check(notifications(s) == heard, f"the notification showed {notifications(s)}")
    words = text_of(timer)
    match = re.fullmatch(r"0:0\d overtime, running, ended at (\d\d:\d\d)", words)
    check(match and match.group(1) in end_times(2, started, time.time() - 3),
          f"overtime: {words!r}")
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_focus_reads_the_words(s):
    """The window gets the focus from another: the frame is activated and the timer is focused,
    with its words as its name, as a reader reads it then; losing the focus deactivates it."""
    s.bus.set_enabled(True)
    program = s.launch("90")
    frame_and_timer(s, program)

    def heard(kind, role, detail=None):
        return [e for e in s.reader.events
                if e[0] == kind and e[1] == role and (detail is None or e[2] == detail)]
    other, other_window = e2e.start_other_window(s.desktop, s.seconds)
    try:
        s.reader.pump(0.5)
        s.reader.events.clear()
        program.focus()
        focused = s.reader.wait(lambda: heard("object:state-changed:focused", "timer", 1),
                                s.seconds(5), f"no focus event: {s.reader.events}")
        name = focused[0][4]
        check(re.fullmatch(r"1:30 left, stopped, would end at \d\d:\d\d", name),
              f"the focused timer is named {name!r}")
        check(heard("window:activate", "frame"), f"the frame was not activated: {s.reader.events}")

        s.reader.events.clear()
        s.desktop.xdotool("windowactivate", "--sync", other_window)
        s.reader.wait(lambda: heard("window:deactivate", "frame"), s.seconds(5),
                      f"the frame was not deactivated: {s.reader.events}")
        check(heard("object:state-changed:focused", "timer", 0),
              f"the timer kept the focus: {s.reader.events}")
    finally:
        other.terminate()
        other.wait()
    program.keys("Escape")
    program.expect_exit("Escape")


def open_about_box(s, program):
    program.keys("F1")
    wait_for(lambda: s.desktop.find_window("Ovenbell - About"), s.seconds(10),
             "F1 showed no About window")


def read_and_press_about_box(s, program, app, opened=False):
    """Opens the About box with F1 unless `opened`: it must read as a dialog with its text and
    its OK button, which a reader can press to close it, and the timer runs on."""
    if not opened:
        program.keys("F1")

    def dialog():
        found = [c for c in children(app) if c.getRoleName() == "dialog"]
        return found[0] if found else None
    box = s.reader.wait(dialog, s.seconds(10), "F1 showed no dialog")
    check(box.name == "Ovenbell - About", f"the dialog is named {box.name!r}")
    label = child(box, "label")
    check(text_of(label).startswith("Ovenbell countdown timer") and label.name == text_of(label),
          f"the box's text reads {text_of(label)!r}")
    button = child(box, "push button")
    check(button.name == "OK", f"the button is named {button.name!r}")
    action = button.queryAction()
    check(action.nActions == 1 and action.getName(0) == "click", "the button has no click action")
    action.doAction(0)
    s.reader.wait(lambda: dialog() is None, s.seconds(10), "pressing OK did not close the box")
    wait_for(lambda: not s.desktop.find_window("Ovenbell - About"), s.seconds(10),
             "the About window stayed")
    check(program.process.poll() is None, "closing the About box ended the program")


def scenario_about_box_is_a_dialog(s):
    """F1: the About box reads as a dialog with its text and its OK button, which a reader can
    press to close it; the timer runs on."""
    s.bus.set_enabled(True)
    program = s.launch("90")
    app, _, _ = frame_and_timer(s, program)
    read_and_press_about_box(s, program, app)
    program.keys("Escape")
    program.expect_exit("Escape")


def extents(node, coordinates):
    box = node.queryComponent().getExtents(coordinates)
    return (box.x, box.y, box.width, box.height)


def inset(rectangle, by):
    x, y, width, height = rectangle
    return (x + by, y + by, width - 2 * by, height - 2 * by)


def inside(inner, outer):
    (x, y, width, height), (left, top, outer_width, outer_height) = inner, outer
    return (left <= x and top <= y and x + width <= left + outer_width
            and y + height <= top + outer_height)


def centre(rectangle):
    return (rectangle[0] + rectangle[2] // 2, rectangle[1] + rectangle[3] // 2)


def check_places(s, origin, parts):
    """Each of `parts`, (node, its rectangle on the screen), the frame or dialog first, must read
    there on the desktop and, from `origin` (the X window's top-left corner, inside the window
    manager's frame), in the window; and a reader's point at the centre of each of the others,
    asked of the frame or dialog, must find it."""
    window, _ = parts[0]
    left, top = origin
    for node, want in parts:
        what = f"the {node.getRoleName()}"
        got = extents(node, s.reader.pyatspi.DESKTOP_COORDS)
        check(got == want, f"{what} lies at {got} on the screen, the display has it at {want}")
        in_window = (want[0] - left, want[1] - top, want[2], want[3])
        got = extents(node, s.reader.pyatspi.WINDOW_COORDS)
        check(got == in_window, f"{what} lies at {got} in the window, not at {in_window}")
    for node, want in parts[1:]:
        x, y = centre(want)
        found = window.queryComponent().getAccessibleAtPoint(x, y,
                                                             s.reader.pyatspi.DESKTOP_COORDS)
        check(found is not None and found.getRoleName() == node.getRoleName(),
              f"at {(x, y)} a reader finds {found and found.getRoleName()}, not the "
              f"{node.getRoleName()}")


def frame_rectangle(s, window):
    """The rectangle on the screen of the window manager's frame around `window` (its border
    included), where the frame or dialog must lie: as GTK and Windows give a window's, with its
    title bar."""
    holder = window_managers.frame(s.desktop, window)
    out = run(["xwininfo", "-id", str(holder)], env=s.desktop.env()).stdout
    fields = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
    border = int(fields["Border width"])
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]) + 2 * border, int(fields["Height"]) + 2 * border)


def geometry_now(s, window, moved_from=None):
    """The X window's rectangle on the screen, once it is no longer `moved_from`."""
    def moved():
        where = s.desktop.geometry(window)
        return where if where != moved_from else None
    return wait_for(moved, s.seconds(5), f"the window {window} did not move from {moved_from}")


def check_button_frame(s, button):
    """The OK button's rectangle is where its blue frame is drawn: on its border, not beside."""
    screen = s.desktop.grab()
    x, y, width, height = button
    mid_x, mid_y = centre(button)
    for on, off in (((x, mid_y), (x - 1, mid_y)), ((x + width - 1, mid_y), (x + width, mid_y)),
                    ((mid_x, y), (mid_x, y - 1)), ((mid_x, y + height - 1), (mid_x, y + height))):
        check(screen.getpixel(on) == BUTTON_FRAME and screen.getpixel(off) != BUTTON_FRAME,
              f"the button's rectangle {button} is not on its frame: {screen.getpixel(on)} at "
              f"{on}, {screen.getpixel(off)} at {off}")


BUTTON_FRAME = (0, 120, 215)


def told_places(s, role):
    """The places that objects of `role` said they moved to, in order."""
    return [data for kind, heard_role, _, data, _ in s.reader.events
            if kind == "object:bounds-changed" and heard_role == role]


def extents_scenario(dpi):
    """At Xft.dpi `dpi`: the frame lies where the window manager's frame around its X window is,
    title bar included, and the timer on the client area inside the sunken edge, in the display's
    device pixels, on the screen and in the window (from the X window's corner); the window
    moved, they follow it; in the About box, the dialog lies where its window manager's frame is
    and its text and OK button inside its X window, apart, the button where its frame is drawn,
    and a reader's point finds each."""
    def play(s):
        s.bus.set_enabled(True)
        high_dpi.set_dpi(s.desktop, dpi)
        try:
            s.scale = dpi / 96
            program = s.launch("90")
            app, frame, timer = frame_and_timer(s, program)
            layers = (frame.queryComponent().getLayer(), timer.queryComponent().getLayer())
            check(layers == (s.reader.pyatspi.LAYER_WINDOW, s.reader.pyatspi.LAYER_WIDGET),
                  f"the frame and the timer are on layers {layers}")
            edge = high_dpi.device(high_dpi.EDGE, s.scale)
            where = geometry_now(s, program.window)
            check(where[2:] == tuple(high_dpi.device(n, s.scale) + 2 * edge
                                     for n in high_dpi.CLIENT),
                  f"the window is {where[2:]} at scale {s.scale}")
            framed = frame_rectangle(s, program.window)
            check(inside(where, framed) and framed[1] < where[1],
                  f"the window manager's frame {framed} does not hold the window {where} under "
                  "a title bar")
            check_places(s, where[:2], [(frame, framed), (timer, inset(where, edge))])

            s.desktop.xdotool("windowmove", "--sync", program.window, where[0] + 37,
                              where[1] + 23)
            moved = geometry_now(s, program.window, where)
            framed = frame_rectangle(s, program.window)
            check_places(s, moved[:2], [(frame, framed), (timer, inset(moved, edge))])
            s.reader.wait(lambda: framed in told_places(s, "frame"), s.seconds(5),
                          f"the frame moved to {framed} told the places "
                          f"{told_places(s, 'frame')}")

            open_about_box(s, program)
            about = s.desktop.find_window("Ovenbell - About")[0]
            box = s.reader.wait(lambda: [c for c in children(app) if c.getRoleName() == "dialog"],
                                s.seconds(10), "F1 showed no dialog")[0]
            label, button = child(box, "label"), child(box, "push button")
            # The box has no sunken edge: its client area is all of its X window.
            box_where = geometry_now(s, about)
            label_where = extents(label, s.reader.pyatspi.DESKTOP_COORDS)
            button_where = extents(button, s.reader.pyatspi.DESKTOP_COORDS)
            check(inside(label_where, box_where) and inside(button_where, box_where)
                  and label_where[1] + label_where[3] <= button_where[1],
                  f"in the box at {box_where} the text lies at {label_where} and the "
                  f"button at {button_where}")
            check_button_frame(s, button_where)
            check_places(s, box_where[:2], [(box, frame_rectangle(s, about)),
                                            (label, label_where), (button, button_where)])
            button.queryAction().doAction(0)
            wait_for(lambda: not s.desktop.find_window("Ovenbell - About"), s.seconds(10),
                     "the About window stayed")
            program.keys("Escape")
            program.expect_exit("Escape")
        finally:
            high_dpi.set_dpi(s.desktop, 96)
    return play


def scenario_silent_accessibility_bus(s):
    """An accessibility bus that takes the connection and never answers: the timer never waits
    for it, counts down into overtime as ever, and loads nothing."""
    s.bus.set_enabled(True)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bus")
        silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            silent.bind(path)
            silent.listen(8)
            s.desktop.environment["AT_SPI_BUS_ADDRESS"] = f"unix:path={path}"
            program = s.launch("3")
            program.keys("space")
            program.wait_face(e2e.is_red_text_face, "the countdown did not reach overtime",
                              seconds=10)
            mapped = mapped_accessibility(program.process.pid)
            check(mapped == [], f"mapped with a silent accessibility bus: {mapped}")
            program.keys("Escape")
            program.expect_exit("Escape")
        finally:
            silent.close()


def scenario_no_launcher_started(s):
    """A session bus where no accessibility bus runs (though one could be started on it): the
    timer starts none to ask it, and loads nothing."""
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        address = daemon.stdout.readline().strip()
        check(address.startswith("unix:"), f"no bus address: {address!r}")
        s.desktop.environment["DBUS_SESSION_BUS_ADDRESS"] = address
        program = s.launch("90")
        s.reader.pump(s.seconds(2))
        program.keys("space")
        program.wait_face(e2e.is_running_face, "Space did not start the countdown")
        owner = run(["dbus-send", f"--bus={address}", "--print-reply",
                     "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"]).stdout
        check(owner.strip().endswith("boolean false"),
              f"the accessibility bus was started: {owner}")
        mapped = mapped_accessibility(program.process.pid)
        check(mapped == [], f"mapped without an accessibility bus: {mapped}")
        program.keys("Escape")
        program.expect_exit("Escape")
    finally:
        daemon.terminate()
        daemon.wait(10)


def off_scenario(enabled, environment):
    def play(s):
        s.bus.set_enabled(enabled)
        program = s.launch("90")
        # Long enough for the status to be asked and answered.
        s.reader.pump(s.seconds(2))
        program.keys("space")
        program.wait_face(e2e.is_running_face, "Space did not start the countdown")
        s.reader.pump(1)
        check_left_out(s, program, "with accessibility off")
        program.keys("Escape")
        program.expect_exit("Escape")
    play.environment = environment
    return play


def turned_on_later_scenario(names, environment, loads, about_open=False):
    """Started with the desktop's accessibility off and counting down: nothing of it is mapped.
    Then the desktop turns it on, setting `names` on the bus launcher (with `about_open`, while
    the About box is up): with `loads`, the application turns up in the registry, the running
    countdown's words read and the About box is a dialog; without, it stays as it was."""
    def play(s):
        s.bus.set_enabled(False)
        program = s.launch("90")
        before = time.time()
        program.keys("space")
        program.wait_face(e2e.is_running_face, "Space did not start the countdown")
        after = time.time()
        # Long enough for the status to be asked and answered.
        s.reader.pump(s.seconds(2))
        mapped = mapped_accessibility(program.process.pid)
        check(mapped == [], f"mapped before accessibility was turned on: {mapped}")
        if about_open:
            open_about_box(s, program)

        s.bus.set_enabled(True, names)
        if loads:
            app, _, timer = frame_and_timer(s, program)
            words = text_of(timer)
            match = re.fullmatch(r"[01]:\d\d left, running, ends at (\d\d:\d\d)", words)
            check(match and match.group(1) in end_times(90, before, after),
                  f"read once turned on: {words!r}")
            read_and_press_about_box(s, program, app, opened=about_open)
        else:
            s.reader.pump(s.seconds(2))
            check_left_out(s, program, "once turned on")
        program.keys("Escape")
        program.expect_exit("Escape")
    play.environment = environment
    return play


SCENARIOS = {
    "words_after_keys_and_a_start": scenario_words_after_keys_and_a_start,
    "expiry_announced_once": scenario_expiry_announced_once,
    "focus_reads_the_words": scenario_focus_reads_the_words,
    "about_box_is_a_dialog": scenario_about_box_is_a_dialog,
    "extents_at_96_dpi": extents_scenario(96),
    "extents_at_192_dpi": extents_scenario(192),
    "silent_accessibility_bus": scenario_silent_accessibility_bus,
    "no_launcher_started": scenario_no_launcher_started,
    "off_by_the_desktop": off_scenario(False, {}),
    "off_by_NO_AT_BRIDGE": off_scenario(True, {"NO_AT_BRIDGE": "1"}),
    "off_by_GTK_A11Y": off_scenario(True, {"GTK_A11Y": "none"}),
    "turned_on_later": turned_on_later_scenario(("IsEnabled",), {}, True),
    "screen_reader_turned_on_later": turned_on_later_scenario(("ScreenReaderEnabled",), {}, True),
    "turned_on_later_under_the_about_box": turned_on_later_scenario(
        ("IsEnabled",), {}, True, about_open=True),
    "turned_on_later_NO_AT_BRIDGE": turned_on_later_scenario(
        ("IsEnabled", "ScreenReaderEnabled"), {"NO_AT_BRIDGE": "1"}, False),
}


def main():
    options, names = e2e.scenario_options(__doc__, "e2e-accessibility", SCENARIOS)

    bus = AccessibilityBus()
    desktop = None
    reader = None
    try:
        reader = Reader()
        desktop = e2e.Desktop(None)
        passed, failed = e2e.run_scenarios(
            names, desktop,
            lambda name: (Scenario(name, options, desktop, bus, reader,
                                   getattr(SCENARIOS[name], "environment", None)),
                          SCENARIOS[name]),
            failure_screens=options.out)
    finally:
        if reader is not None:
            reader.close()
        if desktop is not None:
            desktop.close()
        bus.close()
    print(f"accessibility: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
