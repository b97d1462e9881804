#!/usr/bin/python3
"""End-to-end scenarios of the wake-up at expiry on a desktop with a screen saver daemon, from
Debian: MATE's (mate-screensaver), which runs on the session bus, and xscreensaver, which
watches the display's input itself. Each blanks the screen when asked; the blank screen must
stay until the countdown expires and be gone then. The display's own screen-saver reset does
not reach such a daemon; the Shift press at expiry does, as a user's key would.

    dbus-run-session -- tests/e2e/screen_saver.py --launch build/linux-debug/ovenbell

Needs what tests/e2e/e2e.py needs, and mate-screensaver, xscreensaver and dbus-send.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import e2e  # noqa: E402
from e2e import check, wait_for  # noqa: E402

SAVER = "org.mate.ScreenSaver"


def bus_names():
    """The names on the session bus."""
    reply = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
        capture_output=True, text=True, timeout=10, check=True).stdout
    return [line.split('"')[1] for line in reply.splitlines() if line.strip().startswith("string")]


class SaverHome:
    """A home of the scenario's own for the saver: its settings there (unlocked, so that waking
    it ends it, and a blank screen, not a picture), nothing written to the real home."""

    def __init__(self, lock):
        self.folder = tempfile.TemporaryDirectory(prefix="ovenbell-saver-")
        home = pathlib.Path(self.folder.name)
        settings = home / "config" / "glib-2.0" / "settings"
        settings.mkdir(parents=True)
        (settings / "keyfile").write_text(
            f"[org/mate/screensaver]\nlock-enabled={'true' if lock else 'false'}\n")
        (home / ".xscreensaver").write_text(
            f"mode: blank\nlock: {'True' if lock else 'False'}\ntimeout: 0:30:00\n")
        runtime = home / "runtime"
        runtime.mkdir(mode=0o700)
        self.env = {"HOME": str(home), "XDG_CONFIG_HOME": str(home / "config"),
                    "XDG_CACHE_HOME": str(home / "cache"), "XDG_RUNTIME_DIR": str(runtime),
                    "GSETTINGS_BACKEND": "keyfile", "NO_AT_BRIDGE": "1"}

    def close(self):
        self.folder.cleanup()


class Saver:
    """A screen saver daemon on the scenario's display."""

    def __init__(self, desktop, home, command):
        self.env = dict(desktop.env(), **home.env)
        self.process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def command(self, *arguments):
        return subprocess.run(arguments, env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def activate(self):
        self.blank()
        wait_for(self.active, 10, "the saver did not blank the screen when asked")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class MateSaver(Saver):
    """mate-screensaver, on the session bus."""

    def __init__(self, desktop, home):
        super().__init__(desktop, home, ["mate-screensaver", "--no-daemon"])
        wait_for(lambda: SAVER in bus_names(), 20, "mate-screensaver did not start")

    def active(self):
        answer = self.command("mate-screensaver-command", "--query")
        check("is active" in answer or "is inactive" in answer, f"the saver said {answer!r}")
        return "is active" in answer

    def blank(self):
        self.command("mate-screensaver-command", "--activate")


class XScreenSaver(Saver):
    """xscreensaver, which tells its state on the display's root window."""

    def __init__(self, desktop, home):
        super().__init__(desktop, home, ["xscreensaver", "-no-splash"])
        wait_for(self.state, 20, "xscreensaver did not start")

    def state(self):
        found = re.search(r"screen (non-blanked|blanked)",
                          self.command("xscreensaver-command", "-time"))
        return found and found.group(1)

    def active(self):
        state = self.state()
        check(state, "xscreensaver no longer tells its state")
        return state == "blanked"

    def blank(self):
        self.command("xscreensaver-command", "-activate")


def woken_at_expiry(kind):
    """Under the saver `kind`: blanked during a countdown, the screen stays blank until the
    expiry and is woken then."""
    def scenario(s):
        home = SaverHome(lock=False)
        saver = kind(s.desktop, home)
        try:
            program = s.launch("4")
            program.keys("Return")
            started = time.monotonic()
            saver.activate()
            # Nothing before the expiry ends it: not the countdown's repaints nor its progress.
            while time.monotonic() - started < 3:
                check(saver.active(), "the saver went before the countdown expired")
                time.sleep(0.3)
            wait_for(lambda: not saver.active(), s.seconds(8),
                     "the screen saver was still active after the expiry")
            check(program.process.poll() is None, "the program ended")
            # A saver that grabbed the keyboard may hold it a moment after it woke the screen:
            # a key pressed then is its own, as a user's would be.
            deadline = time.monotonic() + s.seconds(5)
            while program.process.poll() is None and time.monotonic() < deadline:
                program.keys("Escape")
                time.sleep(0.5)
            program.expect_exit("Escape")
        finally:
            saver.close()
            home.close()
    return scenario


SCENARIOS = {
    "mate_screensaver_woken_at_expiry": woken_at_expiry(MateSaver),
    "xscreensaver_woken_at_expiry": woken_at_expiry(XScreenSaver),
}


def main():
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run under dbus-run-session")
    return e2e.main_on_one_desktop(__doc__, "e2e-screen-saver", SCENARIOS, "screen saver")


if __name__ == "__main__":
    sys.exit(main())
