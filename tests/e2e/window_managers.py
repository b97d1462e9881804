#!/usr/bin/python3
"""The timer under real window managers: one table of checks, run under each window manager in a
virtual X display of its own, one row of results per window manager. Wayland compositors have
rows too: the timer on the compositor's Xwayland, under its own X window manager.

    tests/e2e/window_managers.py --launch build/linux-release/ovenbell [--only i3,openbox]

Some window managers want a session bus: run it under dbus-run-session. A window manager that
is not installed or does not start is reported as skipped with its reason; fewer than --least
that run is a failure, as is any failed check. Uses tests/e2e/e2e.py's display and driver.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

import e2e
from e2e import Failure, WHITE, check, run, wait_for

HERE = pathlib.Path(__file__).resolve().parent

# No bar, no wizard: only the window manager.
I3_CONFIG = "# i3 config file (v4)\nfont pango:monospace 8\n"
# A layout that insists on its own size: the timer tiled, not floating as its fixed size asks.
I3_TILED_CONFIG = I3_CONFIG + 'for_window [title="^Ovenbell$"] floating disable\n'

# How each window manager is started headless: its command, given a home of its own, which is
# where some of them write their settings.
WINDOW_MANAGERS = {
    "i3": lambda home: ["i3", "-c", str(home / "i3config")],
    "i3 (tiled)": lambda home: ["i3", "-c", str(home / "i3tiled")],
    "openbox": lambda home: ["openbox", "--sm-disable"],
    "xfwm4": lambda home: ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "metacity": lambda home: ["metacity", "--sm-disable", "--no-composite"],
    "marco": lambda home: ["marco", "--sm-disable", "--no-composite"],
    "mutter": lambda home: ["mutter", "--x11", "--sm-disable"],
    "fluxbox": lambda home: ["fluxbox", "-rc", str(home / "fluxbox-init")],
    "icewm": lambda home: ["icewm"],
    # Its default rc.lua, which it finds under /etc/xdg as the private config dir has none.
    "awesome": lambda home: ["awesome"],
    # With no xmonad.hs in its private config dir it runs its stock configuration, unbuilt.
    "xmonad": lambda home: ["xmonad"],
    # KDE Plasma's, on X11.
    "kwin": lambda home: ["kwin_x11"],
    # GNOME's desktop on X11: mutter with the shell's own policies, as its users have it.
    "gnome-shell": lambda home: ["gnome-shell", "--x11", "--sm-disable"],
}

# What some of them want besides a home: kwin, Qt's X11 platform whatever the calling session
# names, and a runtime dir of its own. It composites, as Plasma does by default (OpenGL, on Mesa's
# software renderer in the Xvfb).
WINDOW_MANAGER_ENV = {
    "kwin": lambda home: {"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": str(home / "runtime")},
}

# Window managers whose session's services the bus starts (kwin's global shortcuts, kglobalaccel;
# xfwm4's settings store, xfconfd): a service takes the bus's environment, so on the stage's
# shared bus it would find no display, or another's, and keep its files in the real home. Their
# row has a bus of its own, started on its display with the row's private folders, as a Plasma
# or Xfce session has: the timer is on it too, and what it started ends with the display.
OWN_BUS = {"kwin", "xfwm4"}


class OwnBusDesktop(e2e.Desktop):
    """A display whose programs are on a bus of the row's own, once `bus` is its address."""

    bus = None

    def env(self):
        env = super().env()
        return dict(env, DBUS_SESSION_BUS_ADDRESS=self.bus) if self.bus else env


def start_bus(desktop, env, home, log, name="bus"):
    """A bus in the window manager's environment `env`, one of the desktop's processes; its
    address."""
    socket = home / name
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            f"--address=unix:path={socket}"], env=env, stdout=log, stderr=log)
    desktop.processes.append(bus)
    try:
        wait_for(lambda: socket.exists() or bus.poll() is not None, 10, "")
    except Failure:
        raise Skipped("its session bus did not start within 10 s")
    if bus.poll() is not None:
        raise Skipped(f"its session bus ended with code {bus.returncode} on start")
    return f"unix:path={socket}"


# GNOME Shell's settings: no welcome tour, and a plain wallpaper, which tells that its overview
# (where it starts) is closed.
GNOME_SHELL_SETTINGS = """[org/gnome/shell]
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/background]
picture-options='none'
color-shading-type='solid'
primary-color='#204a87'
"""
GNOME_SHELL_WALLPAPER = (0x20, 0x4A, 0x87)


def prepare_gnome_shell(desktop, env, home, log):
    """What GNOME Shell needs besides its command, as in a session where its user has logged in
    before, put in its environment `env`: its settings (in GLib's keyfile backend), its one-time
    warning that there is no lock screen without GDM seen, a session bus of its own for the
    services it starts (which write to the row's log), and, as it asks logind for the session on
    the system bus, another bus, where no logind answers, standing in for that."""
    settings = home / ".config/glib-2.0/settings"
    settings.mkdir(parents=True, exist_ok=True)
    (settings / "keyfile").write_text(GNOME_SHELL_SETTINGS)
    shown = home / ".local/share/gnome-shell/lock-warning-shown"
    shown.parent.mkdir(parents=True, exist_ok=True)
    shown.touch()
    env.update(GSETTINGS_BACKEND="keyfile",
               DBUS_SESSION_BUS_ADDRESS=start_bus(desktop, env, home, log, "session_bus"),
               DBUS_SYSTEM_BUS_ADDRESS=start_bus(desktop, env, home, log, "system_bus"))


def leave_overview(desktop, name):
    """GNOME Shell starts in its overview: its user leaves it with Escape."""
    def wallpaper_shown():
        screen = desktop.grab()
        return screen.getpixel((5, screen.height // 2)) == GNOME_SHELL_WALLPAPER

    for _ in range(3):
        desktop.xdotool("key", "Escape")
        try:
            wait_for(wallpaper_shown, 5, "")
            return
        except Failure:
            pass
    raise Skipped(f"{name}'s overview did not close")


class KeyDriven:
    """A window manager of the older conventions (ICCCM) only, not the desktop's (EWMH): it takes
    no activation, state, size or close request from a pager or wmctrl, so its user works it with
    the pointer (the focus follows it) and its own key bindings, and so does the table."""

    def __init__(self, close, size_changes, newest_box_on_top):
        # The binding that closes the focused window.
        self.close = close
        # (name, binding): what its user can do to the focused window's size.
        self.size_changes = size_changes
        # Whether a newer box of ours can come above an older one.
        self.newest_box_on_top = newest_box_on_top


KEY_DRIVEN = {
    # Stock: Alt is its modifier. The timer floats, as a window of fixed size does there; Alt+T
    # sinks it into the tiled layout, which gives it the screen whatever it asks: the face and a
    # clean background must show then. Alt+Shift+C closes. It stacks its windows in the order of
    # its own window list, where a new window goes in above the focused one and no raise or
    # restack request moves it: a box asked for from the timer opens above the timer, but below
    # a box that was above the timer already.
    "xmonad": KeyDriven(close="alt+shift+c", size_changes=[("tiled", "alt+t")],
                        newest_box_on_top=False),
}


class KeyDrivenDesktop(e2e.Desktop):
    """A display whose window manager takes the focus only from the pointer."""

    def activate(self, window):
        if self.active_window() == window:
            return
        # Into the window from outside it, where there is an outside: the enter gives the focus.
        x, y, width, height = self.geometry(window)
        screen_width, screen_height = self.grab().size
        outside = [(x - 3, y + 3), (x + width + 3, y + 3), (x + 3, y - 3),
                   (x + 3, y + height + 3)]
        for px, py in outside:
            if 0 <= px < screen_width and 0 <= py < screen_height:
                self.xdotool("mousemove", "--sync", px, py)
                break
        self.xdotool("mousemove", "--sync", "--window", window, 3, 3)
        try:
            wait_for(lambda: self.active_window() == window, 3, "")
        except Failure:
            # A window that fills the screen is entered by no move: a click focuses it and is
            # not passed on.
            self.xdotool("click", 1)

    def active_window(self):
        out = self.xdotool("getwindowfocus").strip()
        return int(out) if out.isdigit() else None


# What a desktop's X window manager ignores, as its _NET_SUPPORTED says too: the table checks
# that it does, and marks it so, instead of a pass.
IGNORES = {
    # Every window in one layer, no above state; no close request from a pager.
    "weston": {"above", "close"},
}


class CompositorDesktop(e2e.Desktop):
    """A Wayland compositor with Xwayland for X programs: they run on its Xwayland (`display`),
    which draws no root; it runs in the Xvfb (`screen`) as a window (its X11 backend), whose seat
    (the Xvfb's keyboard and pointer) it hands to the window it has activated, and whose screen
    shows what it composes. A headless backend has no seat: no X window gets the focus there, and
    the first XTEST key brings Xwayland 22 down."""

    # Until the compositor runs, the Xvfb is the display.
    screen = None

    # The line of its log that names its Xwayland's display, and whether it writes that log
    # itself, to the file its command names.
    DISPLAY_LINE = None
    WRITES_LOG = False

    def seat(self, *args):
        return run(["xdotool", *map(str, args)], env=dict(self.env(), DISPLAY=self.screen)).stdout

    def xdotool(self, *args):
        # Keys take its user's way: the compositor's seat, which hands them on to the window it
        # has activated, through Xwayland.
        if args and args[0] == "key":
            return self.seat(*args)
        return super().xdotool(*args)

    def grab(self):
        return ImageGrab.grab(xdisplay=self.screen or self.display).convert("RGB")

    def click(self, x, y):
        # Its pointer moves by the steps of the Xvfb's, held at the screen's edges, so it drifts
        # from it: two opposite corners first bring both to one place.
        width, height = self.grab().size
        self.seat("mousemove", 0, 0, "sleep", 0.1, "mousemove", width - 1, height - 1, "sleep",
                  0.1, "mousemove", x, y, "sleep", 0.1, "click", 1)

    @staticmethod
    def command(home, size, log):
        """Its command, on a screen of `size`, and what its environment needs besides."""
        raise NotImplementedError

    def xwayland_ready(self, home):
        """Called once its Xwayland's display is known."""

    def start_compositor(self, name, command, env, output, log, home):
        """Runs the compositor's `command` in `env`, writing to `output` (an open file), and once
        `log` names its Xwayland, makes that the desktop's display; returns when its X window
        manager answers there. Why it did not is raised as Skipped."""
        process = subprocess.Popen(command, env=env, stdout=output, stderr=output)
        self.processes.append(process)

        def xwayland_display():
            if process.poll() is not None:
                raise Skipped(f"{name} ended with code {process.returncode} on start")
            text = log.read_text() if log.exists() else ""
            found = re.search(self.DISPLAY_LINE, text)
            return found and found.group(1)

        try:
            display = wait_for(xwayland_display, 20, "")
        except Failure:
            raise Skipped(f"{name} opened no Xwayland display within 20 s")
        self.screen, self.display = self.display, display
        self.xwayland_ready(home)
        # The first X client starts Xwayland, and with it the compositor's X window manager.
        try:
            wait_for(lambda: run(["wmctrl", "-m"], env=self.env()).returncode == 0, 20, "")
        except Failure:
            raise Skipped(f"{name}'s X window manager did not answer within 20 s")


class WestonDesktop(CompositorDesktop):
    """Weston. Its X window manager takes no activation or close request: its user clicks the
    title bar (or, where that is covered, goes through the windows with its switcher), or the
    close button."""

    # No panel: nothing but the windows to click (its launcher would start a terminal).
    CONFIG = "[shell]\npanel-position=none\n"
    DISPLAY_LINE = r"xserver listening on display (:\d+)"
    WRITES_LOG = True

    @staticmethod
    def command(home, size, log):
        (home / "weston.ini").write_text(WestonDesktop.CONFIG)
        return ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={size[0]}",
                f"--height={size[1]}", "--xwayland", f"--config={home / 'weston.ini'}",
                "--socket=ovenbell", f"--log={log}"], {}

    # The middle of the title bar, and its close button, from the window's own area's top left
    # and top right corners.
    TITLE_BAR = 14
    CLOSE_BUTTON = (-14, -14)

    def activate(self, window):
        if self.active_window() == window:
            return
        x, y, width, _ = self.geometry(window)
        self.click(x + width // 2, y - self.TITLE_BAR)
        if self.becomes_active(window):
            return
        # Its title bar is covered: the switcher goes through the windows while Super is held,
        # from the one below the active one down.
        for steps in range(1, 6):
            self.seat("keydown", "super", *["key", "Tab"] * steps, "keyup", "super")
            if self.becomes_active(window):
                return

    def becomes_active(self, window):
        try:
            return wait_for(lambda: self.active_window() == window, 1, "")
        except Failure:
            return False

    def close_window(self, window):
        x, y, width, _ = self.geometry(window)
        self.click(x + width + self.CLOSE_BUTTON[0], y + self.CLOSE_BUTTON[1])


class MutterWaylandDesktop(CompositorDesktop):
    """GNOME's mutter as the Wayland compositor, as GNOME Shell runs it; its X window manager is
    the one it is on X11. Its Xwayland lets in only the clients that hold the key it writes into
    the runtime dir, as GNOME hands it to the session's programs in XAUTHORITY."""

    DISPLAY_LINE = r"Using public X11 display (:\d+)"
    xauthority = None

    @staticmethod
    def command(home, size, log):
        # The size is its one virtual monitor's.
        return ["mutter", "--wayland", "--nested", "--sm-disable"], {
            "MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{size[0]}x{size[1]}"}

    def xwayland_ready(self, home):
        keys = sorted((home / "runtime").glob(".mutter-Xwaylandauth.*"))
        check(len(keys) == 1, f"mutter wrote {len(keys)} keys for its Xwayland, not one")
        self.xauthority = str(keys[0])

    def env(self):
        env = super().env()
        return dict(env, XAUTHORITY=self.xauthority) if self.xauthority else env


class GnomeShellWaylandDesktop(MutterWaylandDesktop):
    """GNOME's desktop on Wayland, the shell on mutter, as its users have it."""

    @staticmethod
    def command(home, size, log):
        command, env = MutterWaylandDesktop.command(home, size, log)
        return ["gnome-shell", *command[1:]], env


class KwinWaylandDesktop(CompositorDesktop):
    """KDE's kwin as the Wayland compositor, as Plasma on Wayland runs it."""

    # Its Xwayland's display is told only in its own category's debug messages.
    DISPLAY_LINE = r'Xwayland server started on display "(:\d+)"'

    @staticmethod
    def command(home, size, log):
        # The package gives it a file capability (real-time scheduling), which makes a container
        # refuse to run it: a copy has none, and runs as it does on a desktop without it.
        installed = shutil.which("kwin_wayland")
        if installed is None:
            raise Skipped("kwin_wayland is not installed")
        program = home / "kwin_wayland"
        shutil.copy(installed, program)
        return [str(program), "--xwayland", "--no-lockscreen", "--width", str(size[0]),
                "--height", str(size[1]), "--socket", "ovenbell"], {
            "QT_LOGGING_RULES": "kwin_xwl*=true"}


# Wayland compositors, by the desktop each runs as.
COMPOSITORS = {"weston": WestonDesktop, "mutter (Wayland)": MutterWaylandDesktop,
               "gnome-shell (Wayland)": GnomeShellWaylandDesktop,
               "kwin (Wayland)": KwinWaylandDesktop}

# GNOME Shell, on X11 and on Wayland.
GNOME_SHELL = {"gnome-shell", "gnome-shell (Wayland)"}


class Skipped(Exception):
    pass


def window_manager_starter(name, home, log):
    def start(desktop):
        command = WINDOW_MANAGERS[name](home)
        if shutil.which(command[0]) is None:
            raise Skipped(f"{command[0]} is not installed")
        env = dict(desktop.env(), HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
        if name in WINDOW_MANAGER_ENV:
            env.update(WINDOW_MANAGER_ENV[name](home))
        if name in OWN_BUS:
            desktop.bus = env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(desktop, env, home, log)
        if name in GNOME_SHELL:
            prepare_gnome_shell(desktop, env, home, log)
        process = subprocess.Popen(command, env=env, stdout=log, stderr=log)
        desktop.processes.append(process)

        def ready():
            if process.poll() is not None:
                raise Skipped(f"{name} ended with code {process.returncode} on start")
            if name in KEY_DRIVEN:
                # It sets nothing on the root; it holds the root's redirection, as only a window
                # manager can.
                out = run(["xwininfo", "-root", "-events"], env=desktop.env()).stdout
                return "SubstructureRedirect" in out
            return run(["wmctrl", "-m"], env=desktop.env()).returncode == 0

        try:
            wait_for(ready, 20, "")
        except Failure:
            raise Skipped(f"{name} did not answer as a window manager within 20 s")
        # Its first moments go to setting itself up: panels, themes, key bindings.
        time.sleep(1)
        if name in GNOME_SHELL:
            leave_overview(desktop, name)

    return start


def compositor_starter(name, home, log):
    """Starts the compositor on the Xvfb, then makes its Xwayland the desktop's display."""
    def start(desktop):
        runtime = home / "runtime"
        compositor_log = pathlib.Path(log.name).with_suffix(".compositor.log")
        # It appends: an earlier run's display must not be read as this one's.
        compositor_log.unlink(missing_ok=True)
        command, extra_env = desktop.command(home, desktop.grab().size, compositor_log)
        for program in (command[0], "Xwayland"):
            if shutil.which(program) is None:
                raise Skipped(f"{program} is not installed")
        env = {k: v for k, v in desktop.env().items() if not k.startswith("WAYLAND_")}
        env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_RUNTIME_DIR=str(runtime), **extra_env)
        if name in GNOME_SHELL:
            prepare_gnome_shell(desktop, env, home, log)
        # A compositor that writes no log file of its own logs to its standard error.
        if desktop.WRITES_LOG:
            desktop.start_compositor(name, command, env, log, compositor_log, home)
        else:
            with open(compositor_log, "w") as output:
                desktop.start_compositor(name, command, env, output, compositor_log, home)
        if name in GNOME_SHELL:
            leave_overview(desktop, name)

    return start


# --- What the window manager shows -----------------------------------------------------------


def frame(desktop, window):
    """The root's child that holds the window: its frame, or the window itself."""
    while True:
        out = run(["xwininfo", "-tree", "-id", str(window)], env=desktop.env()).stdout
        fields = dict(line.strip().split(": ", 1) for line in out.splitlines()
                      if line.strip().startswith(("Root window id", "Parent window id")))
        root = int(fields["Root window id"].split()[0], 16)
        parent = int(fields["Parent window id"].split()[0], 16)
        if parent == root:
            return window
        window = parent


def stacking(desktop):
    """The root's children, bottom first."""
    out = run(["xwininfo", "-root", "-children"], env=desktop.env()).stdout
    ids = [int(line.split()[0], 16) for line in out.splitlines()
           if line.strip().startswith("0x")]
    # xwininfo lists them top first.
    return list(reversed(ids))


def above(desktop, upper, lower):
    order = stacking(desktop)
    return order.index(frame(desktop, upper)) > order.index(frame(desktop, lower))


def fixed_size(desktop, window):
    """The size the window asks to keep: its minimum size, which is its maximum too."""
    out = run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"], env=desktop.env()).stdout
    for line in out.splitlines():
        if "minimum size:" in line:
            width, _, height = line.split(":")[1].split()
            return int(width), int(height)
    raise Failure("the window asks for no minimum size")


def whole_window(desktop, window):
    x, y, width, height = desktop.geometry(window)
    return desktop.grab().crop((x, y, x + width, y + height))


class SizesGiven:
    """The sizes a window is given while it is watched (xev on its structure): a request the
    window manager refuses gives it none but its own."""

    # A property of our own whose change tells that xev listens.
    MARK = "_OVENBELL_WATCHED"

    def __init__(self, desktop, window):
        self.xev = subprocess.Popen(["xev", "-id", str(window), "-event", "structure", "-event",
                                     "property"], env=desktop.env(), stdout=subprocess.PIPE)
        os.set_blocking(self.xev.stdout.fileno(), False)
        self.text = ""

        def heard():
            # Set until heard: xev may not listen yet.
            run(["xprop", "-id", str(window), "-f", self.MARK, "8s", "-set", self.MARK, "1"],
                env=desktop.env())
            return self.MARK in self.read()

        try:
            wait_for(heard, 5, "xev did not start watching the window", interval=0.05)
        except BaseException:
            self.stop()
            raise

    def read(self):
        try:
            while chunk := os.read(self.xev.stdout.fileno(), 65536):
                self.text += chunk.decode(errors="replace")
        except BlockingIOError:
            pass
        return self.text

    def stop(self):
        """The sizes given, in order."""
        self.xev.terminate()
        self.xev.wait(10)
        os.set_blocking(self.xev.stdout.fileno(), True)
        self.read()
        self.xev.stdout.close()
        return [(int(w), int(h)) for w, h in re.findall(
            r"ConfigureNotify event[^\n]*\n[^\n]*width (\d+), height (\d+)", self.text)]


class Program(e2e.Program):
    """The program, whose face is at its window's top left, whatever size a window manager that
    insists on its own gives the window."""

    def window_image(self):
        image, origin = super().window_image()
        width, height = fixed_size(self.desktop, self.window)
        return image.crop((0, 0, min(width, image.width), min(height, image.height))), origin


# --- The checks --------------------------------------------------------------------------------


def same_face(image, before, label):
    """Whether the window's image shows the face as `before` did: the same pixels but in the
    end-time label, which moves on with the clock, and there only the label's greys on white."""
    if image.size != before.size:
        return False
    for j in range(image.height):
        for i in range(image.width):
            now, then = image.getpixel((i, j)), before.getpixel((i, j))
            if label[0] <= i < label[2] and label[1] <= j < label[3]:
                if not (now[0] == now[1] == now[2] >= 100):
                    return False
            elif now != then:
                return False
    return True


def check_fixed_size(s, program):
    """Fullscreen, maximise and a resize asked of the window manager: the window goes back to
    its size and every pixel of it is the face as before."""
    desktop = s.desktop
    x, y, _, _ = desktop.geometry(program.window)
    width, height = fixed_size(desktop, program.window)
    before = whole_window(desktop, program.window).crop((0, 0, width, height))
    # The label's cell in the window's pixels.
    left, top = program.client[0] - x, program.client[1] - y
    label = (left + e2e.DIAL_RIGHT, top + e2e.LABEL_TOP, program.client[2] - x,
             program.client[3] - y)
    requests = [
        ("fullscreen", ["-b", "add,fullscreen"]),
        ("maximise", ["-b", "add,maximized_vert,maximized_horz"]),
        ("resize", ["-e", f"0,-1,-1,{width * 2},{height * 3}"]),
    ]
    key_driven = KEY_DRIVEN.get(s.name)
    if key_driven:
        requests = key_driven.size_changes
    refused = []
    for name, arguments in requests:
        watch = SizesGiven(desktop, program.window)
        try:
            check_restored(s, program, name, arguments, before, label)
        finally:
            given = watch.stop()
        if all(size == (width, height) for size in given):
            refused.append(name)
    # The window manager may have put it elsewhere.
    program.client = program.find_client()
    if not refused:
        return None
    # The window manager kept the size itself, by its own rule for a window of fixed size: the
    # timer's refusal was not put to the test, and the mark says so.
    carried_out = [name for name, _ in requests if name not in refused]
    marks = [f"{', '.join(carried_out)}: pass"] if carried_out else []
    return "; ".join(marks + [f"refused: {', '.join(refused)}"])


def check_restored(s, program, name, arguments, before, label):
    """One request to change the size: the window goes back to its size and face."""
    desktop = s.desktop
    width, height = before.size
    if KEY_DRIVEN.get(s.name):
        program.keys(arguments)
    else:
        run(["wmctrl", "-i", "-r", hex(program.window), *arguments], env=desktop.env())
    # Time for the window manager to act on it before the window is judged.
    time.sleep(s.seconds(1))

    def restored():
        image = whole_window(desktop, program.window)
        if image.size == before.size:
            return same_face(image, before, label)
        # A layout that insists on its own size: the face at the top left, the face's
        # background everywhere else.
        if image.width < before.width or image.height < before.height:
            return False
        beyond = [image.crop((before.width, 0, image.width, image.height)),
                  image.crop((0, before.height, before.width, image.height))]
        return (same_face(image.crop((0, 0, before.width, before.height)), before, label)
                and all(colour == WHITE for part in beyond if part.width and part.height
                        for _, colour in part.getcolors(1 << 24))
                and "insisted")

    def last_seen():
        image = whole_window(desktop, program.window)
        image.save(s.options.out / f"{s.name}-{name}.png".replace(" ", "-"))
        return f"{image.width}x{image.height}"

    try:
        # A nested compositor drawing in software can take seconds to show the repaint.
        how = wait_for(restored, s.seconds(10), "")
    except Failure:
        raise Failure(f"after {name} the window is {last_seen()}, not {width}x{height} "
                      "showing only its face")
    if how == "insisted":
        s.notes.append(f"{name}: kept at {last_seen()}, clean")


def overlap(desktop, one, other):
    x1, y1, w1, h1 = desktop.geometry(frame(desktop, one))
    x2, y2, w2, h2 = desktop.geometry(frame(desktop, other))
    return x1 < x2 + w2 and x2 < x1 + w1 and y1 < y2 + h2 and y2 < y1 + h1


def check_stays_above(s, program):
    """A window activated over the timer's place does not cover it: the face stays in sight."""
    x, y, _, _ = s.desktop.geometry(frame(s.desktop, program.window))
    other = s.open_other_window("Other window", f"500x300+{x}+{y}")
    time.sleep(s.seconds(0.5))
    if "above" in IGNORES.get(s.name, ()):
        check(overlap(s.desktop, program.window, other)
              and above(s.desktop, other, program.window)
              and not e2e.is_stopped_face(program.face()),
              f"{s.name} now keeps the timer above: the table's row says it does not")
        return "covered (no above state)"
    check(not overlap(s.desktop, program.window, other)
          or above(s.desktop, program.window, other), "a newly activated window covers the timer")
    program.client = program.find_client()
    check(e2e.is_stopped_face(program.face()), "the face is not in sight")


def check_keys(s, program):
    """Once it has the focus, Up changes the setting."""
    before = program.face().time_region()
    program.keys("Up")
    program.wait_face(lambda f: e2e.is_stopped_face(f) and f.time_region() != before,
                      "Up did not change the setting once the timer had the focus")


def box_type(s, box):
    return e2e.property_values(s.desktop, box, "_NET_WM_WINDOW_TYPE", "32a")


def check_about_boxes(s, program):
    """F1's box opens above the timer, as a dialog; a second one, asked for from the timer once
    it has the focus again, opens above it and the first. Enter closes each."""
    desktop = s.desktop
    title = "Ovenbell - About"
    program.keys("F1")
    first = wait_for(lambda: desktop.find_window(title), s.seconds(10),
                     "F1 did not open the About box")[0]
    wait_for(lambda: above(desktop, first, program.window), s.seconds(3),
             "the About box opened below the timer")
    # Activated, the timer may come above the first box, as its activation would bring it above
    # any other window.
    program.keys("F1")
    boxes = wait_for(lambda: len(desktop.find_window(title)) == 2 and desktop.find_window(title),
                     s.seconds(10), "F1 on the timer did not open a second About box")
    second = next(b for b in boxes if b != first)
    wait_for(lambda: above(desktop, second, program.window), s.seconds(3),
             "the second About box opened below the timer")
    key_driven = KEY_DRIVEN.get(s.name)
    if not key_driven or key_driven.newest_box_on_top:
        wait_for(lambda: above(desktop, second, first), s.seconds(3),
                 "the newer About box is below the older one")
    for box in (first, second):
        check(box_type(s, box) == ["_NET_WM_WINDOW_TYPE_DIALOG"],
              f"an About box's type is {box_type(s, box) or 'not set'}")
    for box in (second, first):
        desktop.activate(box)
        desktop.xdotool("key", "Return")
        wait_for(lambda: box not in desktop.find_window(title), s.seconds(10),
                 "Enter did not close an About box")
    check(program.process.poll() is None, "closing the About boxes ended the program")


def check_escape(s, program):
    program.keys("Escape")
    program.expect_exit("Escape")


def check_close_box(s):
    program = s.launch("90")
    if s.name in KEY_DRIVEN:
        program.keys(KEY_DRIVEN[s.name].close)
        program.expect_exit("the close key")
        return
    run(["wmctrl", "-i", "-c", hex(program.window)], env=s.desktop.env())
    if "close" not in IGNORES.get(s.name, ()):
        program.expect_exit("the close request")
        return
    # The program must still be there, and the window's close button must end it.
    time.sleep(s.seconds(1))
    check(program.process.poll() is None, f"{s.name} now takes the close request: the table's "
          "row says it ignores it")
    s.desktop.close_window(program.window)
    program.expect_exit("its close button")
    return "its close button (ignores the close request)"


def check_attention(s):
    """Started with 3 while another window takes the focus: at expiry the timer is activated, or
    it asks for attention and still asks 6 s later."""
    program = s.launch("3")
    program.keys("space")
    s.open_other_window("Busy window")
    program.wait_face(lambda f: e2e.is_flash_face(f) or e2e.is_red_text_face(f),
                      "the countdown did not reach its end", seconds=8)

    def activated_or_asking():
        if s.desktop.active_window() == program.window:
            return "activated"
        return e2e.asks_for_attention(s.desktop, program.window) and "asking"

    how = wait_for(activated_or_asking, s.seconds(3),
                   "at expiry the timer was neither activated nor asked for attention")
    if how == "asking":
        s.notes.append("expiry: not activated, asks for attention")
        time.sleep(s.seconds(6))
        check(s.desktop.active_window() == program.window
              or e2e.asks_for_attention(s.desktop, program.window),
              "6 s after expiry the unseen timer no longer asks for attention")
        program.focus()
        wait_for(lambda: not e2e.asks_for_attention(s.desktop, program.window), s.seconds(3),
                 "the timer still asks for attention once it has the focus")
    program.keys("Escape")
    program.expect_exit("Escape")


def play_one_run(s):
    program = s.launch("90")
    for name, step in [("fixed size", check_fixed_size), ("keys", check_keys),
                       ("above others", check_stays_above), ("About boxes", check_about_boxes),
                       ("Escape", check_escape)]:
        s.step(name, lambda: step(s, program))


# The table's columns, each a check of its own run or of the shared one.
CHECKS = [
    ("one run", play_one_run),
    ("close box", lambda s: s.step("close box", lambda: check_close_box(s))),
    ("attention", lambda s: s.step("attention", lambda: check_attention(s))),
]


class Scenario(e2e.Scenario):
    def __init__(self, name, options, desktop):
        super().__init__(name, options, desktop)
        self.notes = []
        self.results = []

    def launch(self, argument):
        program = Program(self, argument)
        self.programs.append(program)
        return program

    def step(self, name, act):
        """Runs one check; what it returns, if anything, is its mark in the table instead of
        "pass": what the desktop does instead, checked."""
        started = time.monotonic()
        try:
            mark = act() or "pass"
            self.results.append((name, True, mark))
            print(f"  PASS {name}: {mark} ({time.monotonic() - started:.1f} s)", flush=True)
        except Exception as error:  # one check's failure must not hide the others'
            self.results.append((name, False, str(error)))
            print(f"  FAIL {name}: {error}", flush=True)
            try:
                self.desktop.grab().save(self.options.out / f"{self.name}-{name}-failure.png"
                                         .replace(" ", "-"))
            except Exception:
                pass


def run_window_manager(name, options):
    """Runs every check under one window manager: (results, notes), or the reason it skipped."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="ovenbell-wm-"))
    # Where a Wayland compositor or a Qt program keeps its sockets.
    (home / "runtime").mkdir(mode=0o700)
    (home / "i3config").write_text(I3_CONFIG)
    (home / "i3tiled").write_text(I3_TILED_CONFIG)
    # No wallpaper: a failed one is told in a window of its own, at any moment.
    (home / "fluxbox-overlay").write_text("background: none\n")
    (home / "fluxbox-init").write_text(f"session.styleOverlay: {home / 'fluxbox-overlay'}\n")
    log = open(options.out / f"{name.replace(' ', '-')}.log", "w")
    desktop = None
    try:
        try:
            if name in COMPOSITORS:
                desktop = COMPOSITORS[name](None, start_window_manager=compositor_starter(
                    name, home, log))
            else:
                kind = (KeyDrivenDesktop if name in KEY_DRIVEN
                        else OwnBusDesktop if name in OWN_BUS else e2e.Desktop)
                desktop = kind(None, start_window_manager=window_manager_starter(name, home, log))
        except Skipped as reason:
            return None, str(reason)
        scenario = Scenario(name, options, desktop)
        try:
            for _, play in CHECKS:
                play(scenario)
                scenario.cleanup()
        finally:
            scenario.cleanup()
        return scenario.results, "; ".join(scenario.notes)
    finally:
        if desktop is not None:
            desktop.close()
        log.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    def more(parser):
        parser.add_argument("--least", type=int, default=3,
                            help="how many window managers must run")
    options, names = e2e.scenario_options(__doc__, "e2e-window-managers",
                                          [*WINDOW_MANAGERS, *COMPOSITORS],
                                          what="window managers", more=more)

    rows = []
    for name in names:
        started = time.monotonic()
        print(f"--- {name}", flush=True)
        results, notes = run_window_manager(name, options)
        rows.append((name, results, notes, time.monotonic() - started))

    # The table: one row per window manager, one column per check.
    columns = next(([check_name for check_name, _, _ in results]
                    for _, results, _, _ in rows if results), [])
    print()
    print("| window manager | " + " | ".join(columns) + " | notes |")
    print("| --- | " + " | ".join("---" for _ in columns) + " | --- |")
    ran = failed = 0
    for name, results, notes, seconds in rows:
        if results is None:
            print(f"| {name} | " + " | ".join("skipped" for _ in columns) + f" | {notes} |")
            continue
        ran += 1
        marks = {check_name: mark if ok else "FAIL" for check_name, ok, mark in results}
        failed += sum(1 for _, ok, _ in results if not ok)
        print(f"| {name} | " + " | ".join(marks.get(c, "FAIL") for c in columns)
              + f" | {notes or '-'} ({seconds:.0f} s) |")
    print()
    print(f"window managers: {ran} ran, {len(rows) - ran} skipped, {failed} failed checks")
    if ran < min(options.least, len(names)):
        print(f"FAIL: fewer than {options.least} window managers ran")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
