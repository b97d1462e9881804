#!/usr/bin/python3
"""End-to-end scenarios of the Linux build's launcher progress: the countdown's progress reaches
the session bus as LauncherEntry signals, and the window as a percentage with or without a bus;
a bus that goes away or stops answering never stops or slows the countdown, nor does a missing
one, nor a peer that floods the program; nothing of sd-bus is loaded before the first frame, nor
ever without a bus. Runs the program in a virtual X display, on the session bus or on a private
one that a scenario stops, and listens with dbus-monitor.

    dbus-run-session -- tests/e2e/launcher_progress.py --launch build/linux-debug/ovenbell

Needs what tests/e2e/e2e.py needs, and dbus-daemon, dbus-monitor and xprop.
"""

import copy
import os
import pathlib
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import e2e  # noqa: E402
from e2e import check, wait_for  # noqa: E402

APP_URI = "application://ovenbell.desktop"
INTERFACE = "com.canonical.Unity.LauncherEntry"


class Bus:
    """A session bus, with a listener that records every LauncherEntry signal: the session's own
    (as dbus-run-session gives it), or with `private` one of our own, whose daemon we control."""

    def __init__(self, private):
        self.daemon = None
        if private:
            self.daemon = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.address = self.daemon.stdout.readline().strip()
        else:
            self.address = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
        check(self.address.startswith("unix:"), f"no bus address: {self.address!r}")
        self.log = tempfile.TemporaryFile(mode="w+")
        self.monitor = subprocess.Popen(
            ["dbus-monitor", "--address", self.address,
             f"type='signal',interface='{INTERFACE}'"],
            stdout=self.log, stderr=subprocess.DEVNULL)
        # The monitor is listening once its own greeting shows in its output.
        wait_for(lambda: "NameAcquired" in self.text() or "NameLost" in self.text(), 10,
                 "dbus-monitor did not start")

    def text(self):
        self.log.seek(0)
        return self.log.read()

    def signals(self):
        """Each Update signal as (app URI, {property: value}), in the order they came."""
        found = []
        for block in re.split(r"\n(?=\S)", self.text()):
            if f"interface={INTERFACE}; member=Update" not in block:
                continue
            uri = re.search(r'^\s+string "([^"]*)"', block, re.M).group(1)
            properties = {}
            for name, kind, value in re.findall(
                    r'string "([^"]+)"\s+variant\s+(double|boolean) (\S+)', block):
                properties[name] = float(value) if kind == "double" else value == "true"
            found.append((uri, properties))
        return found

    def env(self, desktop):
        return dict(desktop.env(), DBUS_SESSION_BUS_ADDRESS=self.address)

    def close(self):
        for process in (self.monitor, self.daemon):
            if process is not None and process.poll() is None:
                os.kill(process.pid, signal.SIGCONT)
                process.terminate()
                process.wait(10)
        self.log.close()


class NoBus:
    """No session bus at all: an address that names no socket, and no runtime folder to look for
    the per-user bus in."""

    def __init__(self):
        self.address = "unix:path=/nonexistent/ovenbell-test-bus"

    def env(self, desktop):
        env = dict(desktop.env(), DBUS_SESSION_BUS_ADDRESS=self.address)
        env.pop("XDG_RUNTIME_DIR", None)
        return env

    def close(self):
        pass


class NoBusAnywhere:
    """No session bus named anywhere: no address in the environment, no runtime folder."""

    def env(self, desktop):
        env = dict(desktop.env())
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("XDG_RUNTIME_DIR", None)
        return env

    def close(self):
        pass


class FloodingBus:
    """A bus at the session-bus address that never stops sending (flooding_bus.py)."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ovenbell-flood-")
        path = os.path.join(self.folder.name, "bus")
        self.address = f"unix:path={path}"
        self.log = tempfile.TemporaryFile(mode="w+")
        self.daemon = subprocess.Popen(
            [sys.executable, str(pathlib.Path(__file__).resolve().parent / "flooding_bus.py"),
             path], stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.DEVNULL)
        wait_for(lambda: "ready" in self.text(), 10, "the flooding bus did not start")

    def text(self):
        self.log.seek(0)
        return self.log.read()

    def env(self, desktop):
        return dict(desktop.env(), DBUS_SESSION_BUS_ADDRESS=self.address)

    def close(self):
        self.daemon.stdin.close()
        try:
            self.daemon.wait(10)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()
        self.log.close()
        self.folder.cleanup()


class BusScenario(e2e.Scenario):
    """A scenario whose program runs on a bus of its own."""

    def __init__(self, name, options, desktop, bus):
        super().__init__(name, options, desktop)
        self.bus = bus
        self.desktop = BusDesktop(desktop, self.bus)

    def cleanup(self):
        super().cleanup()
        self.bus.close()


class BusDesktop:
    """The shared desktop, with the scenario's bus in the environment it gives programs."""

    def __init__(self, desktop, bus):
        self.desktop = desktop
        self.bus = bus

    def __getattr__(self, name):
        return getattr(self.desktop, name)

    def env(self):
        return self.bus.env(self.desktop)


def progress_values(signals):
    return [p["progress"] for _, p in signals if "progress" in p]


def scenario_progress_of_a_short_countdown(s):
    """Started with 3 and Space: the progress goes 0, 1/3, 2/3, full, shown, for the program's
    desktop entry, each value once: overtime stays full without sending it again; Space hides it
    again."""
    program = s.launch("3")
    time.sleep(1)
    check(s.bus.signals() == [], f"signals before the start: {s.bus.signals()}")
    program.keys("space")
    program.wait_face(e2e.is_red_text_face, "the countdown did not reach overtime", seconds=10)
    wait_for(lambda: len(progress_values(s.bus.signals())) >= 4, s.seconds(4),
             f"too few progress signals: {s.bus.signals()}")
    # Two seconds of overtime, whose refreshes must send nothing.
    time.sleep(2)
    program.keys("space")
    program.wait_face(e2e.is_stopped_face, "Space did not stop the countdown")
    wait_for(lambda: s.bus.signals()[-1][1] == {"progress-visible": False}, s.seconds(4),
             f"the stop did not hide the progress: {s.bus.signals()}")
    signals = s.bus.signals()
    check(all(uri == APP_URI for uri, _ in signals), f"signals for another entry: {signals}")
    check(signals[0][1] == {"progress-visible": True},
          f"the start did not show the progress first: {signals[0]}")
    while_running = signals[1:-1]
    check(all(p.get("progress-visible") is True for _, p in while_running),
          f"the progress was hidden while running: {signals}")
    values = progress_values(while_running)
    expected = [0.0, 1 / 3, 2 / 3, 1.0]
    check(len(values) == len(expected)
          and all(abs(a - b) < 1e-6 for a, b in zip(values, expected)),
          f"progress went {values}, expected {expected} in order, each once")
    program.keys("Escape")
    program.expect_exit("Escape")


def window_percent(s, program):
    """The percentage on the timer's window that Cinnamon's window list shows, or None."""
    shown = e2e.run(["xprop", "-id", str(program.window), "_NET_WM_XAPP_PROGRESS"],
                    env=s.desktop.env()).stdout
    found = re.search(r"= (\d+)$", shown.strip())
    return int(found.group(1)) if found else None


def scenario_window_progress(s):
    """Started with 3 and Space: the window itself carries the progress in whole percents, 0,
    33, 66, then 100 through the overtime, in that order; none before the start, and none once
    stopped. With a bus or without one: the launcher's part joins it, nothing more."""
    program = s.launch("3")
    time.sleep(1)
    check(window_percent(s, program) is None, "a percentage on the window before the start")
    program.keys("space")
    # The countdown and two seconds of overtime.
    seen = []
    deadline = time.monotonic() + 5.5
    while time.monotonic() < deadline:
        percent = window_percent(s, program)
        if percent is not None and (not seen or seen[-1] != percent):
            seen.append(percent)
        time.sleep(0.05)
    check(seen == [0, 33, 66, 100], f"the window's percentage went {seen}, not 0, 33, 66, 100")
    program.keys("space")
    program.wait_face(e2e.is_stopped_face, "Space did not stop the countdown")
    wait_for(lambda: window_percent(s, program) is None, s.seconds(3),
             "the stop left the percentage on the window")
    program.keys("Escape")
    program.expect_exit("Escape")


def wakeups(process):
    """How often the program's threads have gone to sleep and been woken so far."""
    total = 0
    for status in pathlib.Path(f"/proc/{process.pid}/task").glob("*/status"):
        for line in status.read_text().splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


def scenario_stopped_timer_sleeps_on_a_bus(s):
    """Once the bus has answered, a stopped timer is not woken: the bus asks for no wake-up of its
    own while nothing is owed to us."""
    program = s.launch("600")
    program.wait_face(e2e.is_stopped_face, "no stopped face")
    time.sleep(1)
    before = wakeups(program.process)
    time.sleep(3)
    woken = wakeups(program.process) - before
    check(woken == 0, f"the stopped timer was woken {woken} times in 3 s")
    program.keys("Escape")
    program.expect_exit("Escape")


def time_texts_over(program, seconds):
    """The distinct time texts the face showed, looking every 0.2 s for `seconds`."""
    texts = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        text = program.face().time_region()
        if not texts or text != texts[-1]:
            texts.append(text)
        time.sleep(0.2)
    return texts


def check_counts_on(program, s, how):
    # Over 4.5 s a countdown shows at least four different values: one a second.
    shown = time_texts_over(program, 4.5)
    check(len(shown) >= 4, f"{how}: the face showed {len(shown)} values in 4.5 s")
    check(program.process.poll() is None, f"{how}: the program ended")
    program.keys("space")
    program.wait_face(e2e.is_stopped_face, f"{how}: Space did not stop the countdown")
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_bus_gone_mid_run(s):
    """The bus daemon dies while the countdown runs: it counts on at one value a second, stops
    and quits as usual."""
    # A minute's progress moves the bar every second.
    program = s.launch("60")
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    wait_for(lambda: len(progress_values(s.bus.signals())) >= 2, s.seconds(4),
             "no progress on the bus before it went away")
    s.bus.daemon.kill()
    s.bus.daemon.wait()
    check_counts_on(program, s, "after the bus went away")


def check_opens_soon_and_counts(s, condition):
    """The program opens its window soon and, started, counts at one value a second."""
    started = time.monotonic()
    program = s.launch("600")
    opened = time.monotonic() - started
    check(opened < s.seconds(5), f"the window took {opened:.1f} s {condition}")
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    check_counts_on(program, s, condition)


def scenario_bus_stops_answering(s):
    """The bus daemon is frozen before the program starts, and stays so: the program still opens
    its window soon and counts at one value a second, without progress."""
    os.kill(s.bus.daemon.pid, signal.SIGSTOP)
    check_opens_soon_and_counts(s, "with a frozen bus")


def scenario_no_bus(s):
    """No bus to connect to: the window opens soon and counts at one value a second."""
    check_opens_soon_and_counts(s, "without a bus")


def scenario_bus_floods(s):
    """A peer at the session-bus address greets the program and then sends without end: the
    window still opens soon, takes its keys and counts at one value a second."""
    started = time.monotonic()
    program = s.launch("600")
    check(time.monotonic() - started < s.seconds(5), "the window took too long with a flood")
    program.keys("space")
    wait_for(lambda: "greeted" in s.bus.text(), s.seconds(5), "the program never met the flood")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown during the flood")
    check_counts_on(program, s, "during the flood")


def launch_logged(s, argument):
    """The program with the dynamic loader's and its own call traces on standard error, in the
    order they happened (both write to the descriptor unbuffered); returns it and the log."""
    log = s.options.out / f"{s.name}.stderr"
    options = s.options
    s.options = copy.copy(options)
    s.options.launch = (f"env LD_DEBUG=files OVENBELL_TRACE=1 sh -c 'exec \"$0\" \"$@\" 2>{log}' "
                        + options.launch)
    try:
        return s.launch(argument), log
    finally:
        s.options = options


# The dynamic loader's note of libsystemd, by name or by path.
SD_BUS_LOADED = re.compile(r"file=\S*libsystemd\.so")


def maps_sd_bus(program):
    return "libsystemd.so" in pathlib.Path(f"/proc/{program.process.pid}/maps").read_text()


def scenario_bus_loaded_after_first_frame(s):
    """With a session bus, sd-bus is loaded only after the first frame is painted, and the taskbar
    offered then still carries the progress of a countdown."""
    program, log = launch_logged(s, "600")
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    wait_for(lambda: len(progress_values(s.bus.signals())) >= 2, s.seconds(4),
             f"no progress on the bus: {s.bus.signals()}")
    check(maps_sd_bus(program), "libsystemd is not mapped, yet progress reached the bus")
    lines = log.read_text().splitlines()
    painted = next((i for i, line in enumerate(lines) if line.startswith("EndPaint(")), None)
    loaded = next((i for i, line in enumerate(lines) if SD_BUS_LOADED.search(line)), None)
    check(painted is not None and loaded is not None,
          f"the log {log} shows no first paint ({painted}) or no loading of sd-bus ({loaded})")
    check(painted < loaded, f"sd-bus was loaded (line {loaded + 1} of {log}) before the first "
          f"frame was painted (line {painted + 1})")
    program.keys("Escape")
    program.expect_exit("Escape")


def scenario_no_bus_no_sd_bus(s):
    """Without any session bus to look for, sd-bus is never loaded, while the timer counts."""
    program, log = launch_logged(s, "600")
    program.keys("space")
    program.wait_face(e2e.is_running_face, "Space did not start the countdown")
    time_texts_over(program, 2)
    check(not maps_sd_bus(program), "libsystemd is mapped without a session bus")
    program.keys("Escape")
    program.expect_exit("Escape")
    text = log.read_text()
    check("EndPaint(" in text, f"the log {log} shows no paint")
    check(not SD_BUS_LOADED.search(text), f"sd-bus was loaded without a session bus: {log}")


def session_bus():
    return Bus(private=False)


def private_bus():
    return Bus(private=True)


# Each with what makes the bus it runs on: the session's, one of its own, or none.
SCENARIOS = {
    "progress_of_a_short_countdown": (scenario_progress_of_a_short_countdown, session_bus),
    "stopped_timer_sleeps_on_a_bus": (scenario_stopped_timer_sleeps_on_a_bus, session_bus),
    "bus_gone_mid_run": (scenario_bus_gone_mid_run, private_bus),
    "bus_stops_answering": (scenario_bus_stops_answering, private_bus),
    "no_bus": (scenario_no_bus, NoBus),
    "bus_floods": (scenario_bus_floods, FloodingBus),
    "bus_loaded_after_first_frame": (scenario_bus_loaded_after_first_frame, session_bus),
    "no_bus_no_sd_bus": (scenario_no_bus_no_sd_bus, NoBusAnywhere),
    "window_progress": (scenario_window_progress, session_bus),
    "window_progress_without_a_bus": (scenario_window_progress, NoBusAnywhere),
}


def main():
    def more(parser):
        parser.add_argument("--display", help="use this X display instead of a new Xvfb with jwm")
    options, names = e2e.scenario_options(__doc__, "e2e-launcher", SCENARIOS, more=more)

    def start(name):
        play, make_bus = SCENARIOS[name]
        return BusScenario(name, options, desktop, make_bus()), play

    desktop = e2e.Desktop(options.display)
    try:
        passed, failed = e2e.run_scenarios(names, desktop, start)
    finally:
        desktop.close()
    print(f"launcher progress: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
