#!/usr/bin/env bash
# What the running timer costs the docks that show its progress (scripts/bench/dock_cost.py): the
# linux-release build installed into a scratch prefix, as the docks stage installs it, in KDE
# Plasma's task manager, Dash to Dock in GNOME Shell and Plank; the CPU a second of each dock's
# processes and of the timer, stopped and running. Prints the figures; judges nothing.
# Usage: scripts/bench_docks.sh [seconds each, default 45] [countdown seconds, default 3600]
#   OVENBELL_BENCH_BEFORE=prefix   an earlier build installed under prefix, shown as "before"
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/background_jobs.sh
require_tools plank /usr/libexec/bamf/bamfdaemon plasmashell kwin_x11 gnome-shell \
    dbus-run-session

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j2 >/dev/null
cmake --install build/linux-release --prefix "$scratch/prefix" >/dev/null
before=()
[ -z "${OVENBELL_BENCH_BEFORE:-}" ] || before=(--before "$OVENBELL_BENCH_BEFORE/bin/ovenbell")

# The bus daemon's own notes (its descriptor limit) are left out.
timeout 900 dbus-run-session -- /usr/bin/python3 scripts/bench/dock_cost.py \
    --launch "$scratch/prefix/bin/ovenbell" "${before[@]}" --seconds "${1:-45}" \
    --countdown "${2:-3600}" 2> >(grep -v -e '^dbus-daemon\[' >&2)
