#!/usr/bin/python3
"""The installed timer in real docks and taskbars, checked on what they show: Plank (with
bamfdaemon, which matches windows to desktop entries) and the tint2 panel, each on a virtual X
display of its own with i3, which neither activates a window that asks for it nor marks it, so
that what the dock shows at expiry is the timer's own request for attention; Xfce's panel with
xfwm4; KDE Plasma's task manager (also with the timer's launcher pinned to it) and Latte with
kwin; Cinnamon's window list; and Dash to Dock, in GNOME Shell on a display of its own, on X11
and on Wayland (the timer on its Xwayland).

    dbus-run-session -- tests/e2e/docks.py --launch PREFIX/bin/ovenbell [--only plank]

PREFIX is where `cmake --install` put the program: its share/ holds the desktop entry and the
icons the docks look for. Every dock and helper runs with a private home, configuration, cache
and runtime folder. Uses tests/e2e/e2e.py's display and driver; needs i3, plank, bamfdaemon,
tint2, xfwm4, xfce4-panel, kwin_x11, plasmashell, latte-dock, cinnamon, gnome-shell with its
Dash to Dock extension, gdbus and xmessage besides.
"""

import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image

import e2e
import window_managers
from e2e import Failure, check, run, wait_for

# No bar; a window that asks to be activated is neither focused nor marked urgent by i3; the busy
# window floats where it is put, as the timer does.
I3_CONFIG = """# i3 config file (v4)
font pango:monospace 8
focus_on_window_activation none
for_window [title="^Busy window$"] floating enable
"""

# Plank's settings (GLib's keyfile backend): the dock always shown, so its items stay in sight, and
# at the screen's left end, where i3 puts a dock whatever it asks, so that the places Plank gives
# for its items are where they are.
PLANK_SETTINGS = "[net/launchpad/plank/docks/dock1]\nhide-mode='none'\nalignment='start'\n"

# GNOME Shell's: Dash to Dock on, as Ubuntu's dock (its fork) is on there, and no welcome tour.
# The dock always shown, its items only the running and favourite programs (no trash or
# volumes), none of them favourite, and the desktop, not the overview, at start.
GNOME_SHELL_SETTINGS = """[org/gnome/shell]
enabled-extensions=['dash-to-dock@micxgx.gmail.com']
favorite-apps=@as []
welcome-dialog-last-shown-version='999'
[org/gnome/shell/extensions/dash-to-dock]
dock-fixed=true
show-trash=false
show-mounts=false
disable-overview-on-startup=true
[org/gnome/desktop/background]
picture-options='none'
color-shading-type='solid'
primary-color='#204a87'
"""

# A panel of task buttons only, 40 pixels high at the bottom: each button 160 wide, its icon
# 32 pixels (the size of the window's own icon, drawn unscaled), its title in white; a normal
# and a focused button look alike, an urgent one is red and blinks for as long as it asks.
TINT2_HEIGHT = 40
TINT2_BUTTON_WIDTH = 160
TINT2_BUTTON = (0x40, 0x40, 0x40)
TINT2_URGENT = (0xC0, 0x00, 0x00)
TINT2_CONFIG = f"""# panel
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #000000 0
# task button
rounded = 0
border_width = 0
background_color = #404040 100
border_color = #000000 0
# urgent task button
rounded = 0
border_width = 0
background_color = #c00000 100
border_color = #000000 0

panel_items = T
panel_size = 100% {TINT2_HEIGHT}
panel_margin = 0 0
panel_padding = 0 0 0
panel_background_id = 1
panel_position = bottom center horizontal
panel_layer = top
wm_menu = 0
panel_dock = 0
autohide = 0
strut_policy = follow_size
disable_transparency = 1
taskbar_mode = single_desktop
taskbar_padding = 0 0 0
taskbar_background_id = 0
taskbar_name = 0
task_text = 1
task_icon = 1
task_centered = 0
urgent_nb_of_blink = 100000
task_maximum_size = {TINT2_BUTTON_WIDTH} {TINT2_HEIGHT}
task_padding = 4 4 4
task_font = sans 10
task_font_color = #ffffff 100
task_active_font_color = #ffffff 100
task_urgent_font_color = #ffffff 100
task_background_id = 2
task_active_background_id = 2
task_urgent_background_id = 3
task_iconified_background_id = 2
tooltip = 0
"""
TINT2_ICON = 32

# Xfce's panel with its window buttons only (its tasklist plugin, a button for each window, where
# Xfce's default panel groups a program's windows in one: the scenario's other windows are all
# one program's), at the bottom, 40 pixels high with icons of 32 pixels (the size
# of the window's own icon). In Xfce 4.18's default look a button is 200 pixels wide, after the
# panel's 8-pixel handle.
XFCE_PANEL_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="40"/>
      <property name="icon-size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist">
      <property name="grouping" type="uint" value="0"/>
    </property>
  </property>
</channel>
"""
XFCE_HEIGHT = 40
XFCE_HANDLE = 8
XFCE_BUTTON_WIDTH = 200
XFCE_ICON = 32

# KDE Plasma's desktop on a plain wallpaper, and its panel at the bottom, 44 pixels high (its
# default), holding the icons-only task manager alone, no launcher pinned, so that the timer's
# item is the first one. Plasma keeps a desktop per activity: the activity manager is given the
# one the desktop names, as it would have made on the first login.
PLASMA_ACTIVITY = "9d4c5c4e-0f1e-4b4e-9b1a-0b7e11ba0001"
PLASMA_ACTIVITIES = f"""[activities]
{PLASMA_ACTIVITY}=Default

[main]
currentActivity={PLASMA_ACTIVITY}
"""
PLASMA_WALLPAPER = (32, 74, 135)
PLASMA_APPLETS = f"""[Containments][1]
activityId={PLASMA_ACTIVITY}
formfactor=0
immutability=1
lastScreen=0
location=0
plugin=org.kde.desktopcontainment
wallpaperplugin=org.kde.color

[Containments][1][Wallpaper][org.kde.color][General]
Color={",".join(map(str, PLASMA_WALLPAPER))}

[Containments][2]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][2][Applets][3]
immutability=1
plugin=org.kde.plasma.icontasks

[Containments][2][Applets][3][Configuration][General]
launchers={{launchers}}

[Containments][2][General]
AppletOrder=3
"""
PLASMA_HEIGHT = 44
PLASMA_SHELL = f"[PlasmaViews][Panel 2][Defaults]\nthickness={PLASMA_HEIGHT}\n"
PLASMA_ICON = 32

# Latte with one dock at the bottom holding its task manager alone, no launcher pinned and no
# zoom under the pointer, in a layout of its own, its first-run window not shown. Its icons are
# 64 pixels, drawn over the black root window that kwin leaves bare.
# Cinnamon's panel at the bottom, as by default, holding only its default window list, with the
# file manager pinned to it, as it is by default.
CINNAMON_SETTINGS = """[org/cinnamon]
enabled-applets=['panel1:left:0:grouped-window-list@cinnamon.org:1']
panels-enabled=['1:0:bottom']
panels-height=['1:40']
"""
CINNAMON_HEIGHT = 40
CINNAMON_ICON = 32

LATTE_LAYOUT = """[Containments][1]
activityId=
formfactor=2
immutability=1
lastScreen=-1
location=4
onPrimary=true
plugin=org.kde.latte.containment
viewType=0
visibility=0
wallpaperplugin=org.kde.image

[Containments][1][Applets][2]
immutability=1
plugin=org.kde.latte.plasmoid

[Containments][1][Applets][2][Configuration][General]
isInLatteDock=true
launchers59=

[Containments][1][General]
appletOrder=2
zoomLevel=0

[LayoutSettings]
activities=
launchers=
version=2
"""
LATTE_SETTINGS = """[UniversalSettings]
singleModeLayoutName=Timer
showInfoWindow=false
version=2
"""
LATTE_ICON = 64
# The rows of the items' icons and badges, above the dock's background and indicators.
LATTE_ROWS = 100
LATTE_BACKGROUND = 10


class DockDesktop(e2e.Desktop):
    """Xvfb with i3, and a private home for everything started on it: the program finds its
    installed prefix first on the PATH and in XDG_DATA_DIRS, as the docks do."""

    def __init__(self, prefix, home):
        # Buses of the display's own, by the variable that names them, and their process groups.
        self.buses = {}
        self.bus_groups = []
        self.prefix = prefix
        self.home = home
        for name in ("home", "config", "cache", "runtime", "config/glib-2.0/settings"):
            (home / name).mkdir(parents=True, exist_ok=True)
        os.chmod(home / "runtime", 0o700)
        (home / "i3config").write_text(I3_CONFIG)
        (home / "config/glib-2.0/settings/keyfile").write_text(PLANK_SETTINGS
                                                              + GNOME_SHELL_SETTINGS)
        self.log = open(home / "helpers.log", "w")
        super().__init__(None, start_window_manager=type(self).start_shell)

    def env(self):
        home = self.home
        data_dirs = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
        return dict(super().env(), HOME=str(home / "home"), XDG_CONFIG_HOME=str(home / "config"),
                    XDG_CACHE_HOME=str(home / "cache"), XDG_RUNTIME_DIR=str(home / "runtime"),
                    XDG_DATA_DIRS=f"{self.prefix / 'share'}:{data_dirs}",
                    PATH=f"{self.prefix / 'bin'}:{os.environ['PATH']}",
                    # Settings in the private keyfile, no accessibility bus started by a toolkit.
                    GSETTINGS_BACKEND="keyfile", NO_AT_BRIDGE="1", **self.buses)

    def start_shell(self):
        self.start_helper(["i3", "-c", str(self.home / "i3config")])
        wait_for(lambda: run(["wmctrl", "-m"], env=self.env()).returncode == 0, 20,
                 "i3 did not start")

    def start_bus(self, variable, name):
        """A bus of the display's own, named by `variable` to everything started after it; the
        services it starts take the private folders."""
        socket = self.home / "runtime" / name
        # In a process group of its own, which the services it starts join: some outlive it
        # (Plasma's, waiting for a name), so the group is ended with the display.
        bus = self.start_helper(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 f"--address=unix:path={socket}"], start_new_session=True)
        self.bus_groups.append(bus.pid)
        wait_for(socket.exists, 10, f"the {name.replace('_', ' ')} did not start")
        self.buses[variable] = f"unix:path={socket}"

    def start_helper(self, command, start_new_session=False):
        """A dock or its helper, ended with the display."""
        check(shutil.which(command[0]) is not None, f"{command[0]} is not installed")
        process = subprocess.Popen(command, env=self.env(), stdout=self.log, stderr=self.log,
                                   start_new_session=start_new_session)
        self.processes.append(process)
        return process

    def close(self):
        super().close()
        for group in self.bus_groups:
            try:
                os.killpg(group, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.log.close()


class GnomeShellDesktop(DockDesktop):
    """GNOME Shell on X11 instead of i3: the window manager and the dock's host."""

    def start_shell(self):
        self.prepare_gnome_shell()
        self.start_helper(["gnome-shell", "--x11", "--sm-disable"])
        wait_for(lambda: "GNOME Shell" in run(["wmctrl", "-m"], env=self.env()).stdout, 30,
                 "GNOME Shell did not start")

    def prepare_gnome_shell(self):
        """Buses of the display's own, as in a GNOME session: on the session bus the services
        GNOME Shell starts write to the helpers' log, and the timer's progress reaches it. It
        asks logind for the session on the system bus: another bus, where no logind answers,
        stands in."""
        self.start_bus("DBUS_SYSTEM_BUS_ADDRESS", "system_bus")
        self.start_bus("DBUS_SESSION_BUS_ADDRESS", "session_bus")
        # Its one-time warning that there is no lock screen without GDM, as seen once before.
        shown = self.home / "home/.local/share/gnome-shell/lock-warning-shown"
        shown.parent.mkdir(parents=True, exist_ok=True)
        shown.touch()


class GnomeShellWaylandDesktop(GnomeShellDesktop, window_managers.GnomeShellWaylandDesktop):
    """GNOME Shell as the Wayland compositor, as Ubuntu's and GNOME's sessions run by default,
    nested in the Xvfb: the timer and the busy window on its Xwayland, the dock in what it
    composes."""

    def start_shell(self):
        self.prepare_gnome_shell()
        log = self.home / "compositor.log"
        command, extra_env = self.command(self.home, self.grab().size, log)
        env = {k: v for k, v in self.env().items() if not k.startswith("WAYLAND_")}
        check(shutil.which(command[0]) and shutil.which("Xwayland"),
              "gnome-shell or Xwayland is not installed")
        try:
            with open(log, "w") as output:
                self.start_compositor("GNOME Shell", command, dict(env, **extra_env), output,
                                      log, self.home)
        except window_managers.Skipped as why:
            raise Failure(str(why))


class XfceDesktop(DockDesktop):
    """Xfce's window manager and panel instead of i3, on a session bus of the display's own,
    where the panel's settings store (xfconfd) starts."""

    def start_shell(self):
        self.start_bus("DBUS_SESSION_BUS_ADDRESS", "session_bus")
        channel = self.home / "config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
        channel.parent.mkdir(parents=True, exist_ok=True)
        channel.write_text(XFCE_PANEL_CHANNEL)
        self.start_helper(["xfwm4", "--compositor=off", "--sm-client-disable"])
        wait_for(lambda: run(["wmctrl", "-m"], env=self.env()).returncode == 0, 20,
                 "xfwm4 did not start")
        self.start_helper(["xfce4-panel", "--disable-wm-check"])
        wait_for(lambda: self.xdotool("search", "--classname", "xfce4-panel").strip(), 20,
                 "xfce4-panel showed no panel")


class KwinDesktop(DockDesktop):
    """kwin instead of i3, composited as Plasma has it by default, on a session bus of the
    display's own, where the services that it and the dock start (the activity manager, kded,
    kwin's global shortcuts) take the private folders."""

    def env(self):
        # Qt's X11 platform, whatever the calling session names.
        return dict(super().env(), QT_QPA_PLATFORM="xcb")

    def start_shell(self):
        self.start_bus("DBUS_SESSION_BUS_ADDRESS", "session_bus")
        self.start_helper(["kwin_x11"])
        wait_for(lambda: "KWin" in run(["wmctrl", "-m"], env=self.env()).stdout, 20,
                 "kwin did not start")


class PlasmaDesktop(KwinDesktop):
    """KDE Plasma: kwin and the Plasma shell with its panel."""

    # The launchers pinned to the task manager: none.
    launchers = ""

    def start_shell(self):
        config = self.home / "config"
        (config / "kactivitymanagerdrc").write_text(PLASMA_ACTIVITIES)
        (config / "plasma-org.kde.plasma.desktop-appletsrc").write_text(
            PLASMA_APPLETS.format(launchers=self.launchers))
        (config / "plasmashellrc").write_text(PLASMA_SHELL)
        super().start_shell()
        self.start_helper(["plasmashell"])

        def panel_shown():
            screen = self.grab()
            return (screen.getpixel((screen.width // 2, 0)) == PLASMA_WALLPAPER
                    and screen.getpixel((screen.width // 2, screen.height - 1))
                    != PLASMA_WALLPAPER)

        wait_for(panel_shown, 30, "Plasma showed no wallpaper and panel")


class CinnamonDesktop(DockDesktop):
    """Cinnamon: its window manager (muffin) and its panel, with the grouped window list, on a
    session bus of the display's own, and another standing in for the system bus."""

    def start_shell(self):
        self.start_bus("DBUS_SYSTEM_BUS_ADDRESS", "system_bus")
        self.start_bus("DBUS_SESSION_BUS_ADDRESS", "session_bus")
        keyfile = self.home / "config/glib-2.0/settings/keyfile"
        keyfile.write_text(keyfile.read_text() + CINNAMON_SETTINGS)
        # Where the window list looks for the programs that start with the session.
        (self.home / "home/.config/autostart").mkdir(parents=True)
        self.start_helper(["cinnamon", "--replace"])

        def panel_shown():
            screen = self.grab()
            return screen.getpixel((screen.width // 2, screen.height - 1)) != (0, 0, 0)

        wait_for(panel_shown, 30, "Cinnamon showed no panel")


class PlasmaPinnedDesktop(PlasmaDesktop):
    """KDE Plasma, the timer's launcher pinned to its task manager by the user."""

    launchers = "applications:ovenbell.desktop"


class LatteDesktop(KwinDesktop):
    """Latte, the dock on Plasma's frameworks, with kwin on the bare root window."""

    def start_shell(self):
        config = self.home / "config"
        (config / "latte").mkdir()
        (config / "latte/Timer.layout.latte").write_text(LATTE_LAYOUT)
        (config / "lattedockrc").write_text(LATTE_SETTINGS)
        super().start_shell()
        self.start_helper(["latte-dock"])
        wait_for(lambda: self.xdotool("search", "--classname", "latte-dock").strip(), 30,
                 "Latte showed no dock")


def bus_call(desktop, destination, path, method, *arguments):
    """A method call on the session bus; its answer as gdbus prints it, or None on an error."""
    result = run(["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
                  "--method", method, *arguments], env=desktop.env())
    return result.stdout.strip() if result.returncode == 0 else None


def has_owner(desktop, name):
    answer = bus_call(desktop, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus.NameHasOwner", name)
    return answer == "(true,)"


def crop_saved(scenario, image, name):
    image.resize((image.width * 4, image.height * 4), Image.NEAREST).save(
        scenario.options.out / f"{scenario.name}-{name}.png")


def open_busy_window(scenario):
    """Another program's window, activated as the user would: the timer loses the focus."""
    scenario.open_other_window("Busy window", "200x100+600+100")


# --- Plank -----------------------------------------------------------------------------------

PLANK = ("net.launchpad.plank", "/net/launchpad/plank/dock1", "net.launchpad.plank.Items")


def plank_call(desktop, method, *arguments):
    destination, path, interface = PLANK
    return bus_call(desktop, destination, path, f"{interface}.{method}", *arguments)


def plank_uris(desktop, method):
    return re.findall(r"'([^']*)'", plank_call(desktop, method) or "")


def plank_item(s, uri):
    """The screen pixels of the dock item for `uri`: its icon, what is drawn on it and its
    indicator below, between its neighbours."""
    answer = plank_call(s.desktop, "GetHoverPosition", uri)
    check(answer is not None, f"Plank has no item for {uri}")
    x, y = (int(v) for v in answer.strip("()").split(",")[:2])
    screen = s.desktop.grab()
    # Icons of 48 pixels, with a gap between neighbours: 56 pixels about the middle are ours.
    return screen.crop((x - 28, y, x + 28, screen.height))


def plank_item_when(s, uri, predicate, seconds, message):
    """The dock item's pixels once `predicate` holds for them."""
    def probe():
        item = plank_item(s, uri)
        return predicate(item) and item
    return wait_for(probe, s.seconds(seconds), message)


def settled(probe, seconds, message):
    """The first value `probe` gives twice in a row, animations over."""
    last = [None]

    def same_twice():
        now = probe()
        same = now is not None and last[0] is not None and list(now.getdata()) == list(
            last[0].getdata())
        last[0] = now
        return same and now

    return wait_for(same_twice, seconds, message, interval=0.3)


def differing(image, other):
    return [(i % image.width, i // image.width) for i, (a, b) in
            enumerate(zip(image.getdata(), other.getdata())) if a != b]


def icon_distance(image, size, lefts=None):
    """How far the image is from showing the timer's installed icon of `size` pixels, drawn
    unscaled: the least mean channel difference over the icon's opaque pixels, at any place
    (with `lefts`, at those left edges only)."""
    icon = Image.open(e2e.REPO / f"resources/hicolor/{size}x{size}/apps/ovenbell.png")
    icon = icon.convert("RGBA")
    opaque = [(x, y, icon.getpixel((x, y))[:3]) for y in range(size) for x in range(size)
              if icon.getpixel((x, y))[3] == 255]
    best = None
    for top in range(image.height - size + 1):
        for left in lefts or range(image.width - size + 1):
            total = sum(abs(a - b) for x, y, colour in opaque
                        for a, b in zip(image.getpixel((left + x, top + y)), colour))
            best = total if best is None else min(best, total)
    return best / (len(opaque) * 3)


def light_changes(image, stopped):
    """Pixels drawn light where the stopped item has something else: the filled part of
    Plank's progress bar."""
    return sum(1 for x, y in differing(image, stopped) if min(image.getpixel((x, y))) >= 190)


def check_progress_moves_on(s, item, stopped, first):
    """A quarter of a 12 s countdown after the `first` progress was drawn, more of the bar is
    filled on the dock's `item`, and nothing else on it changed."""
    # Not stretched with the other waits: the countdown is not.
    time.sleep(3)
    later = item()
    crop_saved(s, later, "running-later")
    check(light_changes(later, stopped) > light_changes(first, stopped),
          "the progress on the dock item did not move on with the countdown")
    changed_rows = {y for _, y in differing(later, first)}
    check(max(changed_rows) - min(changed_rows) < 10,
          f"more than the progress changed on the dock item: rows {sorted(changed_rows)}")


def launched_as_one_item(s, strip_of, bare, height, icon, what):
    """The timer, launched with 12 s and focused, changes the panel (`strip_of` the scenario,
    `bare` before the timer) over one item's width at most, which shows its installed icon of
    `icon` pixels unscaled. Returns the program, what gives the item's image now, the item as
    it is while stopped, and the column right of it."""
    program = s.launch("12")
    wait_for(lambda: differing(strip_of(s), bare), s.seconds(10),
             f"the timer's window did not become a {what}")
    program.focus()
    strip = settled(lambda: strip_of(s), s.seconds(5), f"the {what} never settled")
    columns = sorted({x for x, _ in differing(strip, bare)})
    left, right = columns[0], columns[-1] + 1
    check(right - left <= height + 12,
          f"the timer made the panel change over {right - left} pixels: more than one item")

    def item():
        return strip_of(s).crop((left, 0, right, height))

    stopped = item()
    crop_saved(s, stopped, "stopped")
    distance = icon_distance(stopped, icon)
    check(distance < 4, f"the {what} does not show the timer's icon (off by {distance:.1f})")
    return program, item, stopped, right


def check_progress_grows_from_left(s, item, progress, first):
    """A quarter of a 12 s countdown after the `first` progress was drawn, the `progress`
    columns of the panel's `item` are more, from its left edge. Returns the item then."""
    # Not stretched with the other waits: the countdown is not.
    time.sleep(3)
    later = item()
    crop_saved(s, later, "running-later")
    check(len(progress(later)) > len(progress(first)) and min(progress(later)) <= 2,
          f"the progress did not grow from the item's left: columns {sorted(progress(first))}, "
          f"then {sorted(progress(later))}")
    return later


def check_stop_clears_progress(s, program, item, stopped, what="dock item"):
    """Space stops the countdown, and the dock's `item` is again as it was `stopped`, before the
    countdown ran."""
    program.keys("space")
    program.wait_face(e2e.is_stopped_face, "Space did not stop the countdown")
    wait_for(lambda: not differing(item(), stopped), s.seconds(5),
             f"the stopped timer's {what} still shows progress")


def check_started_again_without_progress(s, program, item, stopped, gone, shown,
                                         what="dock item"):
    """Ended while its progress shows, the timer leaves the dock (`gone` holds, the scenario's
    other windows ended too); a timer started again is shown (`shown` holds) in an item as it
    was `stopped`, without the progress of the one before."""
    program.keys("Escape")
    program.expect_exit("Escape")
    s.cleanup()
    wait_for(gone, s.seconds(10), f"the ended timer's or the busy window's {what} stayed")
    program = s.launch("12")
    wait_for(shown, s.seconds(10), f"the timer started again is no {what}")
    program.focus()
    again = settled(item, s.seconds(5), f"the {what} never settled")
    crop_saved(s, again, "started-again")
    check(not differing(again, stopped),
          "the item of a timer started again shows the progress of the one that ended")
    program.keys("Escape")
    program.expect_exit("Escape")


def warmth(image):
    """How much redder than blue the item's background is, in a column inside its left edge:
    Plasma's and Cinnamon's panels draw an item that asks for attention in warm colours."""
    column = [image.getpixel((2, y)) for y in range(4, image.height - 4)]
    return sum(r - b for r, _, b in column) / len(column)


def check_marked_until_focused(s, program, item, refusing, busy_shown, what, blinking=0):
    """With about 8 s left, the timer started again and the focus taken by a busy window (shown
    on the panel once `busy_shown` holds, where given): at expiry `refusing` keeps the focus
    where it is, the timer asks for attention, and the dock's `item` is drawn in warm colours
    (after `blinking` seconds of animation), unchanged 6 s later, until the timer has the
    focus."""
    desktop = s.desktop
    program.keys("space")
    open_busy_window(s)
    if busy_shown is not None:
        wait_for(busy_shown, s.seconds(10), f"the busy window did not become a {what}")
    program.wait_face(lambda f: e2e.is_flash_face(f) or e2e.is_red_text_face(f),
                      "the countdown did not reach its end", seconds=12)
    wait_for(lambda: e2e.asks_for_attention(desktop, program.window), s.seconds(3),
             "at expiry the timer did not ask for attention")
    check(desktop.active_window() != program.window,
          f"at expiry the timer got the focus, which {refusing} refuses it")
    time.sleep(s.seconds(blinking))
    asking = settled(item, s.seconds(5), f"the {what} never settled at expiry")
    crop_saved(s, asking, "expired")
    time.sleep(s.seconds(6))
    check(not differing(item(), asking), f"6 s after expiry the {what} changed")
    program.focus()
    wait_for(lambda: not e2e.asks_for_attention(desktop, program.window), s.seconds(5),
             "the timer still asks for attention once it has the focus")
    desktop.activate(desktop.find_window("Busy window")[0])
    calm = settled(item, s.seconds(5), f"the {what} never settled")
    crop_saved(s, calm, "expired-seen")
    check(warmth(asking) > warmth(calm) + 30,
          f"at expiry the {what} was not drawn asking for attention: its colours "
          f"{warmth(asking):.0f} warm, {warmth(calm):.0f} once the timer was seen")


def start_titled_like_the_timer(s):
    """Another window titled "Ovenbell", with no icon of its own: its button's title is drawn as
    the timer's must be. Ended with `end_other`, or with the scenario."""
    other = subprocess.Popen(["xmessage", "-title", "Ovenbell", "reference"],
                             env=s.desktop.env(), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    s.others.append(other)
    return other


def end_other(s, other):
    other.terminate()
    other.wait()
    s.others.remove(other)


def check_title_and_icon(ours, theirs, title_part, icon_size, lefts, distance, what):
    """The timer's button (`ours`) shows a title drawn as that of the other window titled
    "Ovenbell" (`theirs`), whose button does not show the timer's icon as well as ours does (at
    `distance`)."""
    check(len({colour for _, colour in title_part(ours).getcolors(1 << 16)}) > 2,
          f"the {what} shows no title")
    check(list(title_part(ours).getdata()) == list(title_part(theirs).getdata()),
          f"the {what}'s title is not drawn as the title 'Ovenbell' is")
    check(icon_distance(theirs, icon_size, lefts=lefts) > distance,
          "a window without the timer's icon shows it as well")


def red_indicator(image):
    """Pixels of a red indicator in the rows under the icon: Plank shifts the hue of the
    running indicator of an urgent item, blue in its default theme, to red."""
    rows = image.crop((0, image.height - 8, image.width, image.height))
    return sum(1 for r, g, b in rows.getdata() if r >= 150 and r - max(g, b) >= 80)


def start_plank(desktop, seconds):
    """Plank and bamfdaemon, which matches windows to desktop entries for it, on the desktop's
    session bus."""
    desktop.start_helper(["/usr/libexec/bamf/bamfdaemon"])
    wait_for(lambda: has_owner(desktop, "org.ayatana.bamf"), seconds,
             "bamfdaemon did not take its name on the bus")
    desktop.start_helper(["plank"])
    wait_for(lambda: plank_call(desktop, "GetCount"), seconds, "Plank did not answer on the bus")


def scenario_plank(s):
    """The running timer is one dock item, matched to the installed desktop entry; while the
    countdown runs Plank draws its progress on the item, moving on with the time; stopped, the
    item is as before; at expiry, unfocused, the item's indicator turns urgent and stays so."""
    desktop = s.desktop
    start_plank(desktop, s.seconds(20))
    uri = (desktop.prefix / "share/applications/ovenbell.desktop").resolve().as_uri()

    program = s.launch("12")

    def one_matched_item(when):
        transient = plank_uris(desktop, "GetTransientApplications")
        persistent = plank_uris(desktop, "GetPersistentApplications")
        count = int((plank_call(desktop, "GetCount") or "(0,)").strip("(,)"))
        check(transient.count(uri) == 1,
              f"{when}: Plank's running items are {transient}, not one for {uri}")
        # A window not matched to any desktop entry is an item of its own that no list names;
        # the progress would then come as a second item, for the desktop entry.
        check(count == len(transient) + len(persistent),
              f"{when}: {count} dock items, of which only {len(transient) + len(persistent)} "
              "are matched to a desktop entry")

    wait_for(lambda: uri in plank_uris(desktop, "GetTransientApplications"), s.seconds(10),
             f"the timer's window did not become a dock item for {uri}")
    one_matched_item("stopped")
    program.focus()
    stopped = settled(lambda: plank_item(s, uri), s.seconds(5), "the dock item never settled")
    crop_saved(s, stopped, "stopped")
    # The desktop entry's icon from the installed icon theme, at Plank's default size.
    distance = icon_distance(stopped, 48)
    check(distance < 4, f"the dock item does not show the timer's icon (off by {distance:.1f})")

    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    first = plank_item_when(s, uri, lambda item: light_changes(item, stopped), 5,
                            "no progress drawn on the dock item while running")
    crop_saved(s, first, "running")
    one_matched_item("running")
    check_progress_moves_on(s, lambda: plank_item(s, uri), stopped, first)

    check_stop_clears_progress(s, program, lambda: plank_item(s, uri), stopped)
    check(red_indicator(stopped) == 0, "the indicator is red before expiry")

    # About 7 s left: started again, the focus goes elsewhere before it runs out.
    program.keys("space")
    open_busy_window(s)
    check(red_indicator(plank_item(s, uri)) == 0, "the indicator is red before expiry")
    program.wait_face(lambda f: e2e.is_flash_face(f) or e2e.is_red_text_face(f),
                      "the countdown did not reach its end", seconds=12)
    urgent = plank_item_when(s, uri, red_indicator, 3,
                             "at expiry the dock item's indicator did not turn urgent")
    crop_saved(s, urgent, "expired")
    check(desktop.active_window() != program.window,
          "the timer has the focus: i3 activated it")
    time.sleep(s.seconds(6))
    check(red_indicator(plank_item(s, uri)) > 0,
          "6 s after expiry the unseen timer's dock item is no longer urgent")
    program.focus()
    plank_item_when(s, uri, lambda item: red_indicator(item) == 0, 5,
                    "the dock item stays urgent once the timer has the focus")
    # Ended while its progress shows: the next timer's item starts without it.
    program.keys("Escape")
    program.expect_exit("Escape")
    wait_for(lambda: uri not in plank_uris(desktop, "GetTransientApplications")
             and not desktop.find_window("Ovenbell"), s.seconds(10),
             "the ended timer's window or dock item stayed")
    program = s.launch("12")
    wait_for(lambda: uri in plank_uris(desktop, "GetTransientApplications"), s.seconds(10),
             "the timer started again is no dock item")
    program.focus()
    again = settled(lambda: plank_item(s, uri), s.seconds(5), "the dock item never settled")
    crop_saved(s, again, "started-again")
    check(not differing(again, stopped),
          "the item of a timer started again shows the progress of the one that ended")
    program.keys("Escape")
    program.expect_exit("Escape")


# --- tint2 -----------------------------------------------------------------------------------


def tint2_button(s, index):
    """The index-th task button of the panel, in the order the windows came."""
    screen = s.desktop.grab()
    left, top = index * TINT2_BUTTON_WIDTH, screen.height - TINT2_HEIGHT
    return screen.crop((left, top, left + TINT2_BUTTON_WIDTH, screen.height))


def title_part(button):
    return button.crop((TINT2_ICON + 8, 0, TINT2_BUTTON_WIDTH, TINT2_HEIGHT))


def background(button):
    """The button's colour right of its title."""
    return button.getpixel((TINT2_BUTTON_WIDTH - 3, TINT2_HEIGHT // 2))


def colours_seen(s, seconds):
    """The colours the timer's button takes over `seconds`, which the panel's own blinking
    paces: not stretched with the other waits."""
    seen = set()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        seen.add(background(tint2_button(s, 0)))
        time.sleep(0.2)
    return seen


def scenario_tint2(s):
    """The timer's task button shows its icon and the title "Ovenbell" (drawn as for another
    window of that title), and the About box's its icon too; at expiry, unfocused, it blinks
    urgent, and still does 6 s later, until the timer has the focus."""
    desktop = s.desktop
    config = desktop.home / "tint2rc"
    config.write_text(TINT2_CONFIG)
    desktop.start_helper(["tint2", "-c", str(config)])
    wait_for(lambda: desktop.xdotool("search", "--classname", "tint2").strip(), s.seconds(20),
             "tint2 showed no panel")

    program = s.launch("8")
    program.focus()
    ours = settled(lambda: tint2_button(s, 0), s.seconds(5), "the task button never settled")
    crop_saved(s, ours, "button")
    check(background(ours) == TINT2_BUTTON, f"the first task button is {background(ours)}")
    distance = icon_distance(ours, TINT2_ICON, lefts=range(12))
    check(distance < 4, f"the task button does not show the timer's icon (off by {distance:.1f})")

    reference = start_titled_like_the_timer(s)

    def reference_button():
        button = tint2_button(s, 1)
        return button if background(button) == TINT2_BUTTON else None

    theirs = settled(reference_button, s.seconds(10), "no task button for a second window")
    crop_saved(s, theirs, "reference-button")
    check_title_and_icon(ours, theirs, title_part, TINT2_ICON, range(12), distance, "task button")
    end_other(s, reference)

    # The About box, a window of its own on the panel, shows the timer's icon too.
    program.keys("F1")
    box = wait_for(lambda: desktop.find_window("Ovenbell - About"), s.seconds(10),
                   "F1 did not open the About box")[0]
    boxes = settled(lambda: tint2_button(s, 1), s.seconds(5), "the box's button never settled")
    crop_saved(s, boxes, "about-button")
    check(icon_distance(boxes, TINT2_ICON, lefts=range(12)) < 4,
          "the About box's task button does not show the timer's icon")
    desktop.activate(box)
    desktop.xdotool("key", "Return")
    wait_for(lambda: not desktop.find_window("Ovenbell - About"), s.seconds(10),
             "Enter did not close the About box")

    program.keys("space")
    open_busy_window(s)
    check(colours_seen(s, 2) == {TINT2_BUTTON}, "the task button changed before expiry")
    program.wait_face(lambda f: e2e.is_flash_face(f) or e2e.is_red_text_face(f),
                      "the countdown did not reach its end", seconds=10)
    check(desktop.active_window() != program.window, "the timer has the focus: i3 activated it")
    seen = colours_seen(s, 3)
    crop_saved(s, tint2_button(s, 0), "expired")
    check(seen == {TINT2_BUTTON, TINT2_URGENT},
          f"at expiry the task button did not blink urgent: its colours {sorted(seen)}")
    time.sleep(s.seconds(6))
    check(TINT2_URGENT in colours_seen(s, 3),
          "6 s after expiry the unseen timer's task button no longer blinks")
    program.focus()
    time.sleep(s.seconds(1.5))
    check(colours_seen(s, 2.5) == {TINT2_BUTTON},
          "the task button still blinks once the timer has the focus")
    program.keys("Escape")
    program.expect_exit("Escape")


# --- Xfce's panel ----------------------------------------------------------------------------

def xfce_button(s, index):
    """The index-th window button of Xfce's panel, in the order the windows came, without its
    right edge, which a button beside it shades."""
    screen = s.desktop.grab()
    left = XFCE_HANDLE + index * XFCE_BUTTON_WIDTH
    return screen.crop((left, screen.height - XFCE_HEIGHT, left + XFCE_BUTTON_WIDTH - 4,
                        screen.height))


def xfce_title(button):
    return button.crop((XFCE_ICON + 12, 0, button.width, XFCE_HEIGHT))


def scenario_xfce_panel(s):
    """In Xfce (xfwm4 and the panel's window buttons), the timer's button shows its icon and the
    title "Ovenbell" (drawn as for another window of that title); the countdown running behind
    another window leaves it as it is; at expiry xfwm4 brings the timer to the front, and its
    button shows it active, as when the user focused it."""
    desktop = s.desktop
    program = s.launch("8")
    program.focus()
    focused = settled(lambda: xfce_button(s, 0), s.seconds(10), "the window button never settled")
    crop_saved(s, focused, "focused")
    distance = icon_distance(focused, XFCE_ICON, lefts=range(16))
    check(distance < 4,
          f"the window button does not show the timer's icon (off by {distance:.1f})")

    # Another window titled "Ovenbell", and a third one with the focus: both buttons unfocused.
    reference = start_titled_like_the_timer(s)
    settled(lambda: xfce_button(s, 1), s.seconds(10), "no window button for a second window")
    open_busy_window(s)
    settled(lambda: xfce_button(s, 2), s.seconds(10), "no window button for the busy window")
    ours, theirs = xfce_button(s, 0), xfce_button(s, 1)
    crop_saved(s, ours, "unfocused")
    crop_saved(s, theirs, "reference")
    check(ours != focused, "the window button looks the same focused and unfocused")
    check_title_and_icon(ours, theirs, xfce_title, XFCE_ICON, range(16), distance,
                         "window button")
    end_other(s, reference)
    unfocused = settled(lambda: xfce_button(s, 0), s.seconds(5), "the window button never settled")

    program.keys("space")
    desktop.activate(desktop.find_window("Busy window")[0])
    time.sleep(s.seconds(1))
    check(desktop.active_window() != program.window, "the busy window did not take the focus")
    check(list(xfce_button(s, 0).getdata()) == list(unfocused.getdata()),
          "the running countdown changed the unfocused window button")
    program.wait_face(lambda f: e2e.is_flash_face(f) or e2e.is_red_text_face(f),
                      "the countdown did not reach its end", seconds=12)
    wait_for(lambda: desktop.active_window() == program.window, s.seconds(5),
             "at expiry xfwm4 did not bring the timer to the front")
    expired = settled(lambda: xfce_button(s, 0), s.seconds(5), "the window button never settled")
    crop_saved(s, expired, "expired")
    check(list(expired.getdata()) == list(focused.getdata()),
          "at expiry the window button does not show the timer active")
    program.keys("Escape")
    program.expect_exit("Escape")


# --- KDE Plasma's task manager -------------------------------------------------------------

def plasma_strip(s):
    """The panel's left part, where the task manager's first items are."""
    screen = s.desktop.grab()
    return screen.crop((0, screen.height - PLASMA_HEIGHT, screen.width // 2, screen.height))


def scenario_plasma_taskmanager(s):
    """In KDE Plasma (kwin and the panel's icons-only task manager), the running timer is one
    task item showing its icon; while the countdown runs the task manager draws its progress on
    the item, which shows that it matched the window to the installed desktop entry (the
    progress is sent for the entry), moving on with the time under the icon; stopped, the item
    is as before; at expiry, unfocused, kwin lets the timer ask for attention and the item shows
    it until the timer has the focus; a timer started again shows no progress of the one
    before."""
    bare = settled(lambda: plasma_strip(s), s.seconds(10), "Plasma's panel never settled")
    program, item, stopped, right = launched_as_one_item(s, plasma_strip, bare, PLASMA_HEIGHT,
                                                         PLASMA_ICON, "task item")

    def rest_of_panel_bare():
        """No other item beside the timer's: the panel right of it as before the timer."""
        strip = plasma_strip(s)
        return not differing(strip.crop((right, 0, strip.width, PLASMA_HEIGHT)),
                             bare.crop((right, 0, bare.width, PLASMA_HEIGHT)))

    def progress(image):
        """The columns of the item's bottom rows that the progress changed, from the left."""
        return {x for x, y in differing(image, stopped) if y >= PLASMA_HEIGHT - 6}

    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    first = wait_for(lambda: progress(item()) and item(), s.seconds(5),
                     "no progress drawn on the task item while running")
    crop_saved(s, first, "running")
    check(rest_of_panel_bare(), "the progress made another item on the panel")
    later = check_progress_grows_from_left(s, item, progress, first)
    distance = icon_distance(later, PLASMA_ICON)
    check(distance < 4, f"the icon is not drawn over the progress (off by {distance:.1f})")

    check_stop_clears_progress(s, program, item, stopped, "task item")

    check_marked_until_focused(s, program, item, "kwin's focus stealing prevention",
                               lambda: not rest_of_panel_bare(), "task item")

    check_started_again_without_progress(
        s, program, item, stopped, lambda: not differing(plasma_strip(s), bare),
        lambda: differing(plasma_strip(s), bare), "task item")


def scenario_plasma_pinned(s):
    """In KDE Plasma with the timer's launcher pinned to the task manager, as its users pin it,
    the launcher shows the timer's icon; the running timer takes the launcher's place rather
    than making an item beside it, which shows that Plasma matched the window to the entry;
    while the countdown runs the progress is drawn there; once the timer has ended, the
    launcher is back as it was."""
    bare = settled(lambda: plasma_strip(s), s.seconds(10), "Plasma's panel never settled")
    slot = (0, 0, PLASMA_HEIGHT + 12, PLASMA_HEIGHT)
    crop_saved(s, bare.crop(slot), "launcher")
    distance = icon_distance(bare.crop(slot), PLASMA_ICON)
    check(distance < 4, f"the pinned launcher does not show the timer's icon (off by "
          f"{distance:.1f})")

    program = s.launch("12")
    wait_for(lambda: differing(plasma_strip(s), bare), s.seconds(10),
             "the timer's window changed nothing on the panel")
    program.focus()
    strip = settled(lambda: plasma_strip(s), s.seconds(5), "the task item never settled")
    outside = sorted({x for x, _ in differing(strip, bare) if x >= slot[2]})
    check(not outside, f"the timer made an item beside its pinned launcher (the panel changed "
          f"from column {outside[:1]} on)")

    def item():
        return plasma_strip(s).crop(slot)

    stopped = item()
    crop_saved(s, stopped, "stopped")
    distance = icon_distance(stopped, PLASMA_ICON)
    check(distance < 4, f"the task item does not show the timer's icon (off by {distance:.1f})")

    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    first = wait_for(lambda: differing(item(), stopped) and item(), s.seconds(5),
                     "no progress drawn on the pinned item while running")
    crop_saved(s, first, "running")
    check_stop_clears_progress(s, program, item, stopped, "pinned item")
    program.keys("Escape")
    program.expect_exit("Escape")
    wait_for(lambda: not differing(plasma_strip(s), bare), s.seconds(10),
             "once the timer ended its launcher was not back as it was")


# --- Cinnamon ------------------------------------------------------------------------------

def cinnamon_strip(s):
    """The panel's left part, where the window list's items are."""
    screen = s.desktop.grab()
    return screen.crop((0, screen.height - CINNAMON_HEIGHT, screen.width // 2, screen.height))


def scenario_cinnamon(s):
    """In Cinnamon's panel, the running timer is one item of its window list, showing its icon;
    while the countdown runs the item shows the progress the window carries, drawn from its
    left and growing with the time (Cinnamon does not read the launcher's progress from the
    bus); stopped, the item is as before; at expiry, unfocused, the timer asks for attention and
    the item, after blinking, stays marked in red until the timer has the focus; a timer started
    again shows no progress of the one before."""
    bare = settled(lambda: cinnamon_strip(s), s.seconds(10), "Cinnamon's panel never settled")
    program, item, stopped, _ = launched_as_one_item(s, cinnamon_strip, bare, CINNAMON_HEIGHT,
                                                     CINNAMON_ICON, "window list's item")

    def progress(image):
        """The item's columns that the progress changed, from the left."""
        return {x for x, _ in differing(image, stopped)}

    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    first = wait_for(lambda: progress(item()) and item(), s.seconds(5),
                     "no progress drawn on the window list's item while running")
    crop_saved(s, first, "running")
    check_progress_grows_from_left(s, item, progress, first)

    check_stop_clears_progress(s, program, item, stopped, "window list's item")

    # Cinnamon's window list blinks the item five times, then keeps it marked.
    check_marked_until_focused(s, program, item, "Cinnamon", None, "window list's item",
                               blinking=4)

    check_started_again_without_progress(
        s, program, item, stopped, lambda: not differing(cinnamon_strip(s), bare),
        lambda: differing(cinnamon_strip(s), bare), "window list's item")


# --- Latte ---------------------------------------------------------------------------------

def latte_items(s):
    """The rows of the dock's items, above its background: black but for the items."""
    screen = s.desktop.grab()
    bottom = screen.height - LATTE_BACKGROUND
    return screen.crop((0, bottom - LATTE_ROWS, screen.width, bottom))


def latte_first_item(s):
    """The leftmost item, the timer's: its icon, whose image has clear margins, and the badge on
    it."""
    rows = latte_items(s)
    box = rows.getbbox()
    return box and rows.crop((box[0] - 8, 0, box[0] + LATTE_ICON + 8, LATTE_ROWS))


def badge(image, stopped):
    """Pixels the progress badge, a pie in the icon's top right corner, drew in blue."""
    return sum(1 for x, y in differing(image, stopped)
               if image.getpixel((x, y))[2] > 200 and image.getpixel((x, y))[0] < 100)


def scenario_latte(s):
    """In Latte, under kwin, the running timer is one dock item showing its icon; while the
    countdown runs Latte draws its progress as a badge on the item, a pie that grows with the
    time, which shows that it matched the window to the installed desktop entry (the progress
    is sent for the entry); stopped, the item is as before; at expiry, unfocused, kwin lets the
    timer ask for attention, at which Latte bounces the item; a timer started again shows no
    progress of the one before."""
    desktop = s.desktop
    program = s.launch("12")
    wait_for(lambda: latte_first_item(s), s.seconds(10),
             "the timer's window did not become a dock item")
    program.focus()
    stopped = settled(lambda: latte_first_item(s), s.seconds(5), "the dock item never settled")
    crop_saved(s, stopped, "stopped")
    distance = icon_distance(stopped, LATTE_ICON)
    check(distance < 4, f"the dock item does not show the timer's icon (off by {distance:.1f})")

    def one_item():
        box = latte_items(s).getbbox()
        return box and box[2] - box[0] < LATTE_ICON + 24

    check(one_item(), f"the dock shows more than one item: {latte_items(s).getbbox()}")

    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    first = wait_for(lambda: badge(latte_first_item(s), stopped) and latte_first_item(s),
                     s.seconds(5), "no progress badge on the dock item while running")
    crop_saved(s, first, "running")
    check(one_item(), "the progress made another dock item")
    # Not stretched with the other waits: the countdown is not.
    time.sleep(3)
    later = latte_first_item(s)
    crop_saved(s, later, "running-later")
    check(badge(later, stopped) > badge(first, stopped),
          "the progress badge did not grow with the countdown")

    check_stop_clears_progress(s, program, lambda: latte_first_item(s), stopped)

    # About 8 s left: started again, the focus goes elsewhere before it runs out. Latte bounces
    # an item for a moment when its window asks for attention: the item is watched from before
    # the expiry until 3 s after it, once the busy window's item has come and settled.
    program.keys("space")
    open_busy_window(s)
    settled(lambda: latte_items(s), s.seconds(10), "the dock never settled with the busy window")
    resting = latte_items(s).getbbox()[1]
    asked, highest_before, highest_after = None, resting, resting
    deadline = time.monotonic() + 12
    while time.monotonic() < deadline and (asked is None or time.monotonic() < asked + 3):
        frame = latte_items(s)
        top = frame.getbbox()[1]
        if asked is None:
            highest_before = min(highest_before, top)
            if e2e.asks_for_attention(desktop, program.window):
                asked = time.monotonic()
        elif top < highest_after:
            highest_after = top
            crop_saved(s, frame.crop(frame.getbbox()), "expired-bouncing")
    check(asked is not None, "at expiry the timer did not ask for attention")
    check(desktop.active_window() != program.window,
          "kwin gave the timer the focus at expiry, where its focus stealing prevention refuses")
    check(highest_before == resting and highest_after < resting - 5,
          f"Latte did not bounce the timer's item when it asked for attention: the items' top "
          f"at rest {resting}, before it asked as high as {highest_before}, after "
          f"{highest_after}")

    check_started_again_without_progress(
        s, program, lambda: latte_first_item(s), stopped, lambda: not latte_items(s).getbbox(),
        lambda: latte_first_item(s))


# --- Dash to Dock, in GNOME Shell ----------------------------------------------------------

# Where the dock's first item shows its icon (of the theme's 48-pixel size, drawn unscaled),
# from the dock's top left corner.
DASH_ICON_OFFSET = 18
DASH_ICON = 48


def dash_place(s):
    """The dock's left edge, width and top on the screen, with the screen: it is the one thing at
    the bottom centre of the plain wallpaper; None while it is not shown."""
    screen = s.desktop.grab()
    wallpaper = screen.getpixel((0, screen.height - 1))
    y = screen.height - 40
    xs = [x for x in range(screen.width) if screen.getpixel((x, y)) != wallpaper]
    if not xs:
        return None
    top = y
    while top > 0 and screen.getpixel((xs[0] + 40, top - 1)) != wallpaper:
        top -= 1
    return xs[0], xs[-1] + 1 - xs[0], top, screen


def dash_width(s):
    place = dash_place(s)
    return place and place[1]


def dash_first_item(s):
    """The screen pixels of the dock's first item: its icon, what is drawn on it and its
    running dots below."""
    place = dash_place(s)
    if place is None:
        return None
    left, _, top, screen = place
    return screen.crop((left, top, left + 2 * DASH_ICON_OFFSET + DASH_ICON, screen.height))


def activated_or_asking(desktop, window):
    if desktop.active_window() == window:
        return "activated"
    return e2e.asks_for_attention(desktop, window) and "asking"


def banner_shown(s):
    """Whether a banner covers the wallpaper under the middle of GNOME Shell's top bar."""
    screen = s.desktop.grab()
    wallpaper = screen.getpixel((0, screen.height - 1))
    middle = screen.width // 2
    area = screen.crop((middle - 100, 50, middle + 100, 90))
    return sum(1 for colour in area.getdata() if colour != wallpaper) > area.width * area.height // 2


def scenario_dash_to_dock(s):
    """In GNOME Shell, Dash to Dock (of which Ubuntu's dock is a fork) shows the running timer as
    one item, matched to the installed desktop entry and showing its icon; while the countdown
    runs it draws the progress on the item, moving on with the time; stopped, the item is as
    before; at expiry, unfocused, the timer comes to the front or asks for attention; a timer
    started again shows no progress of the one before."""
    desktop = s.desktop
    bare = settled(lambda: dash_width(s) and dash_first_item(s), s.seconds(30),
                   "Dash to Dock never showed")
    alone = dash_width(s)
    crop_saved(s, bare, "no-timer")

    program = s.launch("12")
    wait_for(lambda: dash_width(s) > alone, s.seconds(10),
             "the timer's window did not become a dock item")
    program.focus()
    stopped = settled(lambda: dash_first_item(s), s.seconds(5), "the dock item never settled")
    with_timer = dash_width(s)
    crop_saved(s, stopped, "stopped")
    # The desktop entry's icon from the installed icon theme: a window that no entry matched
    # would show its own, smaller icon scaled up.
    distance = icon_distance(stopped, DASH_ICON, lefts=range(DASH_ICON_OFFSET - 2,
                                                               DASH_ICON_OFFSET + 3))
    check(distance < 4, f"the dock item does not show the timer's icon (off by {distance:.1f})")

    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")

    def progress_drawn():
        item = dash_first_item(s)
        return item is not None and light_changes(item, stopped) and item

    first = wait_for(progress_drawn, s.seconds(5),
                     "no progress drawn on the dock item while running")
    crop_saved(s, first, "running")
    # The progress goes to the window's item: the entry makes no item of its own.
    check(dash_width(s) == with_timer, "the progress made the dock grow by another item")
    check_progress_moves_on(s, lambda: dash_first_item(s), stopped, first)

    check_stop_clears_progress(s, program, lambda: dash_first_item(s), stopped)

    # About 7 s left: started again, the focus goes elsewhere before it runs out. The other
    # program's window is one item: the timer added no more than that to the dock.
    program.keys("space")
    open_busy_window(s)
    wait_for(lambda: dash_width(s) > with_timer, s.seconds(10),
             "the busy window did not become a dock item")
    with_both = dash_width(s)
    check(with_timer - alone <= with_both - with_timer,
          f"the timer added more than one item to the dock: {alone}, {with_timer} and with "
          f"another program {with_both} pixels wide")
    check(not banner_shown(s), "a banner shows before expiry")
    program.wait_face(lambda f: e2e.is_flash_face(f) or e2e.is_red_text_face(f),
                      "the countdown did not reach its end", seconds=12)
    how = wait_for(lambda: activated_or_asking(desktop, program.window), s.seconds(3),
                   "at expiry the timer was neither activated nor asked for attention")
    crop_saved(s, dash_first_item(s), f"expired-{how}")
    if how == "asking":
        # GNOME Shell tells it in a banner at the top: "Ovenbell" is ready.
        wait_for(lambda: banner_shown(s), s.seconds(3),
                 "GNOME Shell showed no banner for the timer that asks for attention")
        s.desktop.grab().crop((0, 0, s.desktop.grab().width, 120)).save(
            s.options.out / f"{s.name}-banner.png")

    check_started_again_without_progress(
        s, program, lambda: dash_first_item(s), stopped, lambda: dash_width(s) == alone,
        lambda: dash_width(s) == with_timer)


DOCKS = {"plank": scenario_plank, "tint2": scenario_tint2, "xfce4-panel": scenario_xfce_panel,
         "plasma-taskmanager": scenario_plasma_taskmanager,
         "plasma-pinned": scenario_plasma_pinned, "latte": scenario_latte,
         "cinnamon": scenario_cinnamon, "dash-to-dock": scenario_dash_to_dock,
         "dash-to-dock (Wayland)": scenario_dash_to_dock}
# The desktop each dock is shown on.
DESKTOPS = {"xfce4-panel": XfceDesktop, "plasma-taskmanager": PlasmaDesktop,
            "plasma-pinned": PlasmaPinnedDesktop, "latte": LatteDesktop,
            "cinnamon": CinnamonDesktop,
            "dash-to-dock": GnomeShellDesktop,
            "dash-to-dock (Wayland)": GnomeShellWaylandDesktop}


def main():
    options, names = e2e.scenario_options(__doc__, "e2e-docks", DOCKS, what="docks")
    prefix = pathlib.Path(options.launch).resolve().parent.parent
    if not (prefix / "share/applications/ovenbell.desktop").is_file():
        print(f"no desktop entry under {prefix}: --launch names an installed ovenbell")
        return 1

    passed = failed = 0
    for name in names:
        home = pathlib.Path(tempfile.mkdtemp(prefix="ovenbell-docks-"))
        desktop = None
        try:
            desktop = DESKTOPS.get(name, DockDesktop)(prefix, home)
            one = e2e.run_scenarios([name], desktop, lambda n: (e2e.Scenario(n, options, desktop),
                                                                DOCKS[n]), options.out)
        except Failure as error:
            one = (0, 1)
            print(f"FAIL {name}: {error}", flush=True)
        finally:
            if desktop is not None:
                desktop.close()
                for log in ("helpers", "compositor"):
                    if (home / f"{log}.log").exists():
                        shutil.copy(home / f"{log}.log", options.out / f"{name}-{log}.log")
            shutil.rmtree(home, ignore_errors=True)
        passed, failed = passed + one[0], failed + one[1]
    print(f"screenshots in {options.out}")
    print(f"docks: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
