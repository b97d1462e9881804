#!/usr/bin/python3
"""What the running timer costs the docks that show its progress: the CPU time a second of the
processes that do a dock's work (the dock, the window manager or compositor it draws through, the
X server and the bus daemons) and of the timer itself, with the timer stopped and then with its
countdown running, in the docks stage's desktops: KDE Plasma's task manager, Dash to Dock in GNOME
Shell and Plank. An earlier build can be measured in the same run, each build on a desktop of its
own, one after the other. Prints the figures; judges nothing.

    dbus-run-session -- scripts/bench/dock_cost.py --launch PREFIX/bin/ovenbell
        [--before OTHER/bin/ovenbell] [--seconds 45] [--countdown 3600]

PREFIX is where `cmake --install` put the program (see tests/e2e/docks.py). Meant for a quiet
machine: every process of those names is counted.
"""

import argparse
import os
import pathlib
import shutil
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests/e2e"))
import docks  # noqa: E402
import e2e  # noqa: E402

# Each dock: its scenario's name in the docks stage (which gives its desktop), and the processes
# that do its work.
DOCKS = {
    "Plasma": ("plasma-taskmanager", ("plasmashell", "kwin_x11", "Xvfb", "dbus-daemon")),
    "Dash to Dock": ("dash-to-dock", ("gnome-shell", "Xvfb", "dbus-daemon")),
    "Plank": ("plank", ("plank", "bamfdaemon", "Xvfb", "dbus-daemon")),
}


def cpu_ms(pid):
    """The process's CPU time so far, user and system, in milliseconds; 0 once it is gone."""
    try:
        fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def processes(names):
    """The pids of the running processes of these names, each with its name."""
    found = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                name = (entry / "comm").read_text().strip()
            except OSError:
                continue
            if name in names:
                found[int(entry.name)] = name
    return found


def per_second(named, seconds):
    """The CPU each name's processes (and the timer's, named so) take a second over `seconds`."""
    before = {pid: cpu_ms(pid) for pid in named}
    time.sleep(seconds)
    costs = {}
    for pid, name in named.items():
        costs[name] = costs.get(name, 0) + (cpu_ms(pid) - before[pid]) / seconds
    return costs


def measure(dock, launch, options):
    """The costs a second in the dock's desktop, stopped and running, by process name."""
    scenario_name, names = DOCKS[dock]
    home = pathlib.Path(tempfile.mkdtemp(prefix="ovenbell-dock-cost-"))
    prefix = pathlib.Path(launch).resolve().parent.parent
    run_options = argparse.Namespace(launch=launch, slow=1, out=options.out)
    desktop = docks.DESKTOPS.get(scenario_name, docks.DockDesktop)(prefix, home)
    scenario = e2e.Scenario(scenario_name, run_options, desktop)
    try:
        if scenario_name == "plank":
            docks.start_plank(desktop, 20)
        program = scenario.launch(str(options.countdown))
        # The dock's own start-up over.
        time.sleep(5)
        named = processes(names) | {program.process.pid: "the timer"}
        stopped = per_second(named, options.seconds)
        program.keys("space")
        program.wait_face(e2e.is_running_face, "Space did not start the countdown")
        time.sleep(2)
        running = per_second(named, options.seconds)
    finally:
        scenario.cleanup()
        desktop.close()
        shutil.rmtree(home, ignore_errors=True)
    return stopped, running


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--launch", required=True, help="the installed program measured")
    parser.add_argument("--before", help="an earlier installed build, measured too")
    parser.add_argument("--seconds", type=float, default=45, help="each measurement's length")
    parser.add_argument("--countdown", type=int, default=3600, help="the countdown's seconds")
    options = parser.parse_args()
    options.out = pathlib.Path(tempfile.mkdtemp(prefix="ovenbell-dock-cost-out-"))
    builds = [("before", options.before), ("after", options.launch)] if options.before else [
        ("timer", options.launch)]

    print(f"CPU ms a second, a countdown of {options.countdown} s, {options.seconds:g} s stopped "
          f"and {options.seconds:g} s running")
    print(f"{'dock':14} {'build':7} {'process':12} {'stopped':>8} {'running':>8}")
    try:
        for dock in DOCKS:
            for label, launch in builds:
                stopped, running = measure(dock, launch, options)
                for name in sorted(running, key=lambda n: (n == "the timer", n)):
                    print(f"{dock:14} {label:7} {name:12} {stopped.get(name, 0):8.2f} "
                          f"{running[name]:8.2f}", flush=True)
    finally:
        shutil.rmtree(options.out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
