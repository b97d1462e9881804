#!/usr/bin/python3
"""Prints the Linux benchmark's figures as one table: for each build of the timer, its figures,
those of the xclock that ran beside it, their ratio, and the goal.

    figures_table.py RESULTS LABEL...

RESULTS holds lines "PROGRAM KEY VALUE...": the process sampler's, "first_frame MS" ("never" when
no frame came) and "moves"/"still"/"on_bus" yes or no. A build's xclock is "xclock:LABEL"; the starts of
xclock, made between those of the builds, are "xclock"'s.
"""

import statistics
import sys


def read(path):
    found = {}
    with open(path) as lines:
        for program, key, *values in (line.split() for line in lines if line.strip()):
            found.setdefault((program, key), []).append(values)
    return found


def main():
    found = read(sys.argv[1])
    builds = sys.argv[2:]

    def values(program, key, column=0):
        return [row[column] for row in found.get((program, key), [])]

    def starts(program):
        return [float(ms) for ms in values(program, "first_frame") if ms != "never"]

    def cpu_seconds(program):
        return [float(ms) for row in found.get((program, "running_cpu"), []) for ms in row]

    def numbers(program, key, column=0):
        return [float(value) for value in values(program, key, column)]

    def median(numbers):
        return statistics.median(numbers) if numbers else None

    def mean(numbers):
        return statistics.fmean(numbers) if numbers else None

    def checks(program, key):
        seen = set(values(program, key))
        return "/".join(sorted(seen)) if seen else None

    # (row, figure of one program, format, goal); a goal with "x" is a ratio to xclock's figure
    # ("x" alone: the ratio is shown, with no goal).
    # The starts of xclock are shared by the builds ("xclock"); its running figures are those of
    # the xclock that ran beside each build ("xclock:LABEL").
    start_rows = [
        ("start to first frame, median ms", lambda p: median(starts(p)), "{:.1f}", "<= 0.6x"),
        ("start to first frame, min ms", lambda p: min(starts(p), default=None), "{:.1f}", ""),
        ("start to first frame, max ms", lambda p: max(starts(p), default=None), "{:.1f}", ""),
    ]
    # Memory on the bare display, where no other program shares a library page with the timer,
    # and with a GTK program beside it ("neighbour"), as on a desktop; the goals are the latter's.
    running_rows = [
        ("PSS kB, a GTK program on the display",
         lambda p: median(numbers(p, "neighbour_memory", 1)), "{:.0f}", "<= 1.0x"),
        ("USS kB, a GTK program on the display",
         lambda p: median(numbers(p, "neighbour_memory", 2)), "{:.0f}", "<= 1.0x"),
        ("PSS kB, bare display", lambda p: median(numbers(p, "running_memory", 1)), "{:.0f}",
         "x"),
        ("USS kB, bare display", lambda p: median(numbers(p, "running_memory", 2)), "{:.0f}",
         "x"),
        ("RSS kB", lambda p: median(numbers(p, "running_memory", 0)), "{:.0f}", ""),
        ("CPU ms of the median running second", lambda p: median(cpu_seconds(p)), "{:.3f}",
         "<= 1.0x"),
        ("wake-ups a second, running", lambda p: mean(numbers(p, "running_wake")), "{:.2f}", "1"),
        ("wake-ups a second, stopped", lambda p: mean(numbers(p, "stopped_wake")), "{:.2f}", "0"),
        ("repaints while running", lambda p: checks(p, "moves"), "{}", "yes"),
        ("still while stopped", lambda p: checks(p, "still"), "{}", "yes"),
        ("on the session bus while running", lambda p: checks(p, "on_bus"), "{}", "yes"),
    ]
    rows = [(row, lambda _: "xclock") for row in start_rows]
    rows += [(row, lambda build: f"xclock:{build}") for row in running_rows]

    def shown(figure, form):
        return "-" if figure is None else form.format(figure)

    width = 40
    print(f"{'':{width}}" + "".join(f"{build:^27}" for build in builds))
    print(f"{'':{width}}" + f"{'timer':>9}{'xclock':>9}{'ratio':>9}" * len(builds) + "   goal")
    for (title, figure, form, goal), clock_of in rows:
        line = f"{title:{width}}"
        for build in builds:
            timer, clock = figure(build), figure(clock_of(build))
            ratio = (f"{timer / clock:.2f}x" if "x" in goal and timer is not None and clock
                     else "")
            line += f"{shown(timer, form):>9}{shown(clock, form):>9}{ratio:>9}"
        print(line + f"   {'' if goal == 'x' else goal}")
    users = [int(row[0]) for key in ("running_cairo_users", "neighbour_cairo_users")
             for row in found.get(("machine", key), [])]
    if users:
        print(f"other processes mapping cairo as memory was read: {min(users)} to {max(users)}"
              " (the GTK neighbour among them)")
    for program in ["xclock", *builds]:
        missed = values(program, "first_frame").count("never")
        if missed:
            print(f"{program}: {missed} of its starts never showed a frame")


if __name__ == "__main__":
    main()
