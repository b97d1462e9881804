#!/usr/bin/python3
"""End-to-end scenarios of the Linux build under a desktop's settings manager (XSETTINGS), the
one GTK programs follow: Xfce's xfsettingsd, with its settings in its own store (xfconf), and
GNOME's gsd-xsettings, with its settings in GSettings, each on a session bus of the scenario's
own, as a session has them (GNOME's at 200% with its window manager, mutter, which tells it the
scale). The window scaling factor and text resolution scale the timer, the double-click time and
distance make its double-clicks; at the start and, in Xfce, as the user changes them while it
runs. Built from the shared driver (tests/e2e/e2e.py), whose options it takes; needs xrdb, xprop,
xdotool, wmctrl, dbus-daemon, xfsettingsd, xfconf-query, gsd-xsettings and mutter besides.

    tests/e2e/desktop_settings.py --launch build/linux-debug/ovenbell
"""

import ctypes
import pathlib
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the driver's folder belongs to the other stages
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import e2e  # noqa: E402
from e2e import check, wait_for  # noqa: E402
from high_dpi import check_scaled_as_started, faces_at, set_dpi  # noqa: E402


def settings_manager_owner(desktop):
    """The window of the display's XSETTINGS manager (screen 0), 0 without one."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(desktop.display.encode())
    check(display, f"cannot open {desktop.display}")
    try:
        return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, b"_XSETTINGS_S0", 0))
    finally:
        xlib.XCloseDisplay(display)


class SettingsManager:
    """A desktop's settings manager on the scenario's display, with a private home and a session
    bus of its own, whose services (the settings' stores) take the private folders. Ended with
    the scenario."""

    def __init__(self, s, command, name, window_manager=None):
        self.s = s
        home = s.options.out / f"{s.name}-home"
        shutil.rmtree(home, ignore_errors=True)
        (home / "config").mkdir(parents=True)
        (home / "runtime").mkdir(mode=0o700)
        self.write_settings(home / "config")
        self.env = dict(s.desktop.env(), HOME=str(home), XDG_CONFIG_HOME=str(home / "config"),
                        XDG_CACHE_HOME=str(home / "cache"), XDG_DATA_HOME=str(home / "data"),
                        XDG_RUNTIME_DIR=str(home / "runtime"), NO_AT_BRIDGE="1",
                        GSETTINGS_BACKEND="keyfile")
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        s.others.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        with open(s.options.out / f"{s.name}-{name}.log", "w") as log:
            if window_manager:
                self.start_window_manager(window_manager, log)
            self.manager = subprocess.Popen(command, env=self.env, stdout=log, stderr=log)
        s.others.append(self.manager)
        wait_for(lambda: settings_manager_owner(s.desktop), s.seconds(15),
                 f"{name} did not become the display's settings manager")

    def start_window_manager(self, command, log):
        """The desktop's own window manager in the place of the display's, on the same bus, as a
        session has it: the manager may ask it for the scale. Ended with the scenario."""
        desktop = self.s.desktop
        window_manager = subprocess.Popen(command, env=self.env, stdout=log, stderr=log)
        self.s.others.append(window_manager)
        name = pathlib.Path(command[0]).name
        wait_for(lambda: name in e2e.run(["wmctrl", "-m"], env=desktop.env()).stdout.lower(),
                 self.s.seconds(20), f"{name} did not take the display's window manager's place")

    def write_settings(self, config):
        """The user's settings as the desktop keeps them, under the configuration folder."""

    def stop(self):
        self.manager.terminate()
        self.manager.wait(10)
        wait_for(lambda: not settings_manager_owner(self.s.desktop), self.s.seconds(5),
                 "the display still has a settings manager")


class XfceSettings(SettingsManager):
    """xfsettingsd, started with `settings` ({"Group/Name": int}) in the user's xfconf store,
    whose daemon the session bus starts."""

    def __init__(self, s, settings):
        self.settings = settings
        super().__init__(s, ["xfsettingsd", "--no-daemon", "--disable-wm-check"], "xfsettingsd")

    def write_settings(self, config):
        channel = config / "xfce4/xfconf/xfce-perchannel-xml/xsettings.xml"
        channel.parent.mkdir(parents=True)
        groups = {}
        for key, value in self.settings.items():
            group, name = key.split("/")
            groups.setdefault(group, []).append(
                f'    <property name="{name}" type="int" value="{value}"/>')
        channel.write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n<channel name="xsettings" version="1.0">\n'
            + "".join(f'  <property name="{group}" type="empty">\n' + "\n".join(lines)
                      + "\n  </property>\n" for group, lines in groups.items())
            + "</channel>\n")

    def set(self, key, value):
        """Changes a setting as Xfce's settings dialogs do, through the store."""
        result = subprocess.run(["xfconf-query", "-c", "xsettings", "-p", f"/{key}", "-n", "-t",
                                 "int", "-s", str(value)], env=self.env, capture_output=True,
                                text=True, timeout=10)
        check(result.returncode == 0, f"xfconf-query {key} {value}: {result.stderr.strip()}")


class GnomeSettings(SettingsManager):
    """GNOME's settings daemon for X programs (gsd-xsettings), with `keyfile` as the user's
    GSettings (GLib's keyfile backend)."""

    def __init__(self, s, keyfile, window_manager=None):
        self.keyfile = keyfile
        super().__init__(s, ["/usr/libexec/gsd-xsettings"], "gsd-xsettings", window_manager)

    def write_settings(self, config):
        (config / "glib-2.0/settings").mkdir(parents=True)
        (config / "glib-2.0/settings/keyfile").write_text(self.keyfile)


def xfce_scale_followed(s):
    """Xfce scales GTK's windows through its settings manager alone (Gdk/WindowScalingFactor);
    its Xft.dpi stays 96. The timer starts at the manager's scale, follows the user's changes of
    it while it runs, and the manager's end, as GTK programs do."""
    digits = faces_at(s, (192, 240, 120))
    set_dpi(s.desktop, 96)
    settings = XfceSettings(s, {"Gdk/WindowScalingFactor": 2})
    s.scale = 2
    program = s.launch("90")
    check_scaled_as_started(s, program, 192, digits[192], "started at Xfce's 2x")
    # Text at 120 dpi within each of the two pixels, as GTK draws it there.
    settings.set("Xft/DPI", 120)
    check_scaled_as_started(s, program, 240, digits[240], "at 2x with 120 dpi text")
    settings.set("Gdk/WindowScalingFactor", 1)
    check_scaled_as_started(s, program, 120, digits[120], "back at 1x with 120 dpi text")
    settings.set("Gdk/WindowScalingFactor", 2)
    check_scaled_as_started(s, program, 240, digits[240], "at 2x again")
    # Without a manager, GTK and the timer go by the display's X resources (120 dpi, written by
    # xfsettingsd).
    settings.stop()
    check_scaled_as_started(s, program, 120, digits[120], "once xfsettingsd has ended")
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown after the changes")
    program.keys("Escape")
    program.expect_exit("Escape")


def two_clicks(s, program, apart_ms, dx=0):
    """Two clicks on the face, `apart_ms` and `dx` device pixels apart."""
    x, y = program.client_point(110, 25)
    s.desktop.xdotool("mousemove", x, y, "sleep", 0.2, "click", 1, "sleep", apart_ms / 1000,
                      "mousemove", x + dx, y, "click", 1)


def check_stays_stopped(s, program, what):
    time.sleep(s.seconds(1))
    check(e2e.is_stopped_face(program.face()), f"{what} started the countdown")


def xfce_double_click(s):
    """The double-click time and distance the user set in Xfce's mouse settings (the manager's
    Net/DoubleClickTime and Net/DoubleClickDistance) make the timer's double-clicks, as they make
    GTK's, at the start and as they change; without a manager, the system's 500 ms and 2 pixels
    hold."""
    program = s.launch("90")
    program.wait_face(e2e.is_stopped_face, "no stopped face")
    two_clicks(s, program, 800)
    check_stays_stopped(s, program, "without a settings manager, two clicks 800 ms apart")
    program.keys("Escape")
    program.expect_exit("Escape")

    # A user who clicks slowly: 1.2 s, and 6 pixels.
    settings = XfceSettings(s, {"Net/DoubleClickTime": 1200, "Net/DoubleClickDistance": 6})
    program = s.launch("90")
    program.wait_face(e2e.is_stopped_face, "no stopped face under the settings manager")
    two_clicks(s, program, 800, dx=5)
    program.wait_face(e2e.is_running_face, "two clicks 800 ms and 5 pixels apart did not start "
                      "the countdown with a double-click time of 1.2 s and distance of 6")
    two_clicks(s, program, 800)
    program.wait_face(e2e.is_stopped_face, "two more clicks 800 ms apart did not stop it")

    # Changed while it runs: a quick hand's 250 ms.
    settings.set("Net/DoubleClickTime", 250)
    time.sleep(s.seconds(1.5))
    two_clicks(s, program, 500)
    check_stays_stopped(s, program, "with a double-click time of 250 ms, two clicks 500 ms apart")
    # Past the last click's pair.
    time.sleep(0.5)
    two_clicks(s, program, 50)
    program.wait_face(e2e.is_running_face,
                      "two clicks 50 ms apart did not start it with a double-click time of 250 ms")
    program.keys("Escape")
    program.expect_exit("Escape")


def gnome_settings(s):
    """GNOME's settings daemon tells GTK the user's text scale as the text's resolution
    (Gdk/UnscaledDPI) and the X resources' Xft.dpi both: the timer takes the scale once, as a
    start by Xft.dpi alone does, not twice; and the double-click time the user set in GNOME's
    mouse settings makes its double-clicks."""
    digits = faces_at(s, (120,))
    set_dpi(s.desktop, 96)
    GnomeSettings(s, "[org/gnome/desktop/interface]\ntext-scaling-factor=1.25\n"
                     "[org/gnome/desktop/peripherals/mouse]\ndouble-click=1200\n")
    s.scale = 1.25
    program = s.launch("90")
    check_scaled_as_started(s, program, 120, digits[120], "with GNOME's text scaled by 1.25")
    two_clicks(s, program, 800)
    program.wait_face(e2e.is_running_face, "two clicks 800 ms apart did not start the countdown "
                      "with GNOME's double-click time of 1.2 s")
    program.keys("Escape")
    program.expect_exit("Escape")


def gnome_at_2x(s):
    """GNOME on X11 at 200%: its window manager, mutter, scales by the user's scaling factor and
    tells it to GNOME's settings daemon, which tells GTK's programs a window scaling factor of 2
    (with the text's resolution within each scaled pixel) and writes Xft.dpi 192. The timer
    starts at 2x, as a start by Xft.dpi 192 alone, not at 4x."""
    digits = faces_at(s, (192,))
    set_dpi(s.desktop, 96)
    try:
        GnomeSettings(s, "[org/gnome/desktop/interface]\nscaling-factor=uint32 2\n",
                      window_manager=["mutter", "--x11", "--replace", "--sm-disable"])
        s.scale = 2
        program = s.launch("90")
        check_scaled_as_started(s, program, 192, digits[192], "in GNOME at 200%")
        program.keys("space")
        program.wait_face(e2e.is_running_face, "Space did not start the countdown")
        program.keys("Escape")
        program.expect_exit("Escape")
    finally:
        # mutter ends with the scenario's other programs; the display's own window manager
        # comes back for the scenarios after it.
        s.cleanup()
        s.desktop.start_jwm()


if __name__ == "__main__":
    e2e.SCENARIOS = {"xfce_scale_followed": xfce_scale_followed,
                     "xfce_double_click": xfce_double_click,
                     "gnome_settings": gnome_settings,
                     "gnome_at_2x": gnome_at_2x}
    sys.exit(e2e.main())
