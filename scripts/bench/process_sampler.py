#!/usr/bin/python3
"""Watches running programs for the Linux benchmark: the CPU time of each second, the wake-ups a
second, and at the end their memory, read for all of them at the same moments.

    process_sampler.py NAME SECONDS TICKS LABEL=PID...

TICKS lists the fractions of the wall-clock second at which the programs do their second's work
(comma-separated, or "-"). Prints, for each program, the lines
    LABEL NAME_cpu MS MS ...        CPU milliseconds of each second
    LABEL NAME_wake N               wake-ups a second over the whole time
    LABEL NAME_memory RSS PSS USS   in kB
    machine NAME_cairo_users N      other processes on the machine mapping cairo, at that moment
"""

import ctypes
import glob
import os
import sys
import time

libc = ctypes.CDLL(None, use_errno=True)


def cpu_clock(pid):
    """The clock of the process's CPU time, all its threads, ended ones too, in nanoseconds: the
    scheduler's own count. The clock ticks of /proc/PID/stat (10 ms) are far coarser than the
    fraction of a millisecond that these programs spend in a second."""
    clock = ctypes.c_int()
    error = libc.clock_getcpuclockid(pid, ctypes.byref(clock))
    if error:
        raise OSError(error, f"no CPU clock for {pid}: {os.strerror(error)}")
    return clock.value


def wakeups(pid):
    """A thread that blocks and is woken again counts one voluntary switch; summed over threads."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        with open(status) as lines:
            total += sum(int(line.split()[1]) for line in lines
                         if line.startswith("voluntary_ctxt_switches:"))
    return total


def memory(pid):
    """Resident, proportional (shared pages divided among their users) and unique set sizes."""
    with open(f"/proc/{pid}/smaps_rollup") as lines:
        fields = {key.rstrip(":"): int(value)
                  for key, value, *_ in (line.split() for line in lines) if value.isdigit()}
    return fields["Rss"], fields["Pss"], fields["Private_Clean"] + fields["Private_Dirty"]


def cairo_users():
    """The processes on the machine that map cairo's library: its pages are shared with them all,
    whichever display they are on, so they lower the measured programs' PSS and USS."""
    users = set()
    for maps in glob.glob("/proc/[0-9]*/maps"):
        try:
            with open(maps) as lines:
                if any("libcairo.so" in line for line in lines):
                    users.add(int(maps.split("/")[2]))
        except OSError:
            pass
    return users


def cut_phase(ticks):
    """The fraction of the second farthest from every tick: seconds cut there hold one tick each,
    where a cut close to a tick would leave two in one second and none in the next."""
    ticks = sorted({tick % 1 for tick in ticks})
    if not ticks:
        return 0.0
    gaps = [((ticks[(i + 1) % len(ticks)] - tick) % 1 or 1.0, tick) for i, tick in enumerate(ticks)]
    width, start = max(gaps)
    return (start + width / 2) % 1


def main():
    name, seconds, ticks, *named = sys.argv[1:]
    programs = [(label, int(pid)) for label, pid in (item.split("=") for item in named)]
    clocks = [cpu_clock(pid) for _, pid in programs]

    def look():
        return (time.monotonic(), [time.clock_gettime_ns(clock) for clock in clocks],
                [wakeups(pid) for _, pid in programs])

    time.sleep((cut_phase([] if ticks == "-" else map(float, ticks.split(","))) - time.time()) % 1)
    first = previous = look()
    per_second = [[] for _ in programs]
    for second in range(1, int(seconds) + 1):
        time.sleep(max(0.0, first[0] + second - time.monotonic()))
        now = look()
        for i, (before, after) in enumerate(zip(previous[1], now[1])):
            per_second[i].append((after - before) / 1e6 / (now[0] - previous[0]))
        previous = now
    sizes = [memory(pid) for _, pid in programs]
    others = cairo_users() - {pid for _, pid in programs}
    for i, (label, _) in enumerate(programs):
        print(f"{label} {name}_cpu", *(f"{ms:.4f}" for ms in per_second[i]))
        rate = (previous[2][i] - first[2][i]) / (previous[0] - first[0])
        print(f"{label} {name}_wake {rate:.3f}")
        print(f"{label} {name}_memory", *sizes[i])
    print(f"machine {name}_cairo_users {len(others)}")


if __name__ == "__main__":
    main()
