#!/usr/bin/env bash
# Compares the Linux build of the timer with `xclock -update 1` (a classic one-second X clock) in
# a private Xvfb with jwm and a private session bus, as a desktop pays for them: start to first
# frame over starts of the two taken in turn; memory, as resident (RSS), proportional (PSS: shared
# pages divided among their users) and unique (USS) set sizes, read at the same moments while both
# run, on the bare display and again with a GTK program (zenity: cairo and fontconfig) on it, as
# any desktop has one; the CPU time of the median running second, the timer's progress signal on
# the bus included; wake-ups a second, running and, for the timer, stopped. A second build of the
# timer (an earlier version, say) can be measured in the same run, each build running beside an
# xclock of its own. Prints the figures, the timer's ratios to xclock and the goals; judges
# nothing.
# Usage: scripts/bench_linux.sh [seconds running, default 60] [seconds stopped, default 10]
#                              [starts of each program, default 15] [rounds, default 1]
#   OVENBELL_BENCH_BUILD=folder    the build measured (default: the linux-release preset's, built)
#   OVENBELL_BENCH_BEFORE=folder   an earlier build, measured too and shown beside it as "before"
set -euo pipefail
build=$(realpath -m "${OVENBELL_BENCH_BUILD:-$(dirname "$0")/../build/linux-release}")
before_build=${OVENBELL_BENCH_BEFORE:+$(realpath "$OVENBELL_BENCH_BEFORE")}
cd "$(dirname "$0")/.."
period="${1:-60}"
idle_period="${2:-10}"
starts="${3:-15}"
rounds="${4:-1}"

if [ -z "${OVENBELL_BENCH_BUILD:-}" ]; then
    cmake --preset linux-release >/dev/null
    cmake --build --preset linux-release -j2 >/dev/null
fi
labels=(ovenbell) folders=("$build")
[ -z "$before_build" ] || labels=(before after) folders=("$before_build" "$build")
for folder in "${folders[@]}"; do
    [ -x "$folder/ovenbell" ] || { echo "no program at $folder/ovenbell" >&2; exit 1; }
done

# shellcheck source=background_jobs.sh
source "$(dirname "${BASH_SOURCE[0]}")/background_jobs.sh"
require_tools Xvfb jwm xclock xdotool zenity cc dbus-daemon

# Polling with xdotool and ImageMagick costs tens of milliseconds a look; this probe costs well
# under one, so the first frame is timed to the millisecond.
cc -O2 -o "$scratch/probe" scripts/bench/window_probe.c -lX11
results=$scratch/results

start_virtual_display 1024x768

# A session bus of the run's own, as every desktop has one: the timer connects to it once its
# window is up and sends its progress every running second, and the GTK neighbour uses it rather
# than start one through the display. Its daemon maps libsystemd and the libraries that come with
# it, as a desktop's bus does, so the timer's copies of those pages are shared as they would be.
dbus-daemon --session --nofork --nopidfile --print-address=1 >"$scratch/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q . "$scratch/bus" && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "the session bus did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS

# launch TITLE COMMAND...: starts the command; sets `launched` to its pid and `first` to the
# milliseconds from launch to its first painted frame. The probe is started and connected before
# the launch, and the launch time is the shell's own clock: the probe's start-up and a `date`
# process would otherwise fall inside the measured time, adding a few milliseconds to both
# programs alike and pulling their ratio towards one.
launch() {
    local title="$1" started shown=""
    shift
    coproc PROBE { "$scratch/probe" first-frame "$title"; }
    read -r _ <&"${PROBE[0]}"
    started=${EPOCHREALTIME/./}
    "$@" >/dev/null 2>&1 &
    launched=$!
    pids+=("$launched")
    read -r shown <&"${PROBE[0]}" || true
    wait "$PROBE_PID" 2>/dev/null || true
    first=$(awk -v s="$started" -v f="$shown" 'BEGIN {
        if (f ~ /^[0-9]+$/) printf "%.1f", (f - s) / 1000; else printf "never" }')
}

# Ends programs started here and forgets their pids, so that the exit trap never signals a
# process that has since taken one of them over.
stop() {
    local pid kept=()
    kill "$@" 2>/dev/null || true
    wait "$@" 2>/dev/null || true
    for pid in "${pids[@]}"; do [[ " $* " == *" $pid "* ]] || kept+=("$pid"); done
    pids=("${kept[@]}")
}

# Whether the window's pixels change over 1.5 s: a running countdown or clock must repaint.
changes() {
    local before after
    before=$("$scratch/probe" digest "$1")
    sleep 1.5
    after=$("$scratch/probe" digest "$1")
    [ "$before" != "$after" ] && echo yes || echo no
}

sample() { /usr/bin/python3 scripts/bench/process_sampler.py "$@" >>"$results"; }

# One start of a program to its first frame, ended again once its start-up work is surely over.
time_start() {
    local label=$1
    shift
    launch "$@"
    echo "$label first_frame $first" >>"$results"
    sleep 0.5
    stop "$launched"
}

# run_beside_xclock LABEL FOLDER: the timer stays stopped for a while, then runs beside an
# xclock, both watched over the same seconds so that whatever else the machine does weighs on
# both alike.
run_beside_xclock() {
    local label=$1 timer clock pressed neighbour
    launch Ovenbell "$2/ovenbell" 3600
    timer=$launched
    sleep 1
    sample stopped "$idle_period" - "$label=$timer"
    [ "$(changes Ovenbell)" = no ] && echo "$label still yes" >>"$results" ||
        echo "$label still no" >>"$results"
    # A title of its own, so that no other clock on the desktop is taken for it.
    launch xclock-bench xclock -update 1 -title xclock-bench
    clock=$launched
    xdotool search --onlyvisible --name '^Ovenbell$' windowactivate --sync key space
    # The timer's seconds now start about here and xclock's at the wall clock's: the sampler
    # cuts its seconds away from both.
    pressed=0.${EPOCHREALTIME#*.}
    sleep 1
    echo "$label moves $(changes Ovenbell)" >>"$results"
    echo "xclock:$label moves $(changes xclock-bench)" >>"$results"
    sample running "$period" "0,$pressed" "$label=$timer" "xclock:$label=$clock"
    grep -q ovenbell-session-bus "/proc/$timer/maps" && echo "$label on_bus yes" >>"$results" ||
        echo "$label on_bus no" >>"$results"
    # A neighbour that draws with cairo and matches fonts with fontconfig, as a desktop's panel or
    # any GTK program does: the library pages it maps too are then shared, and each program's
    # PSS and USS count them as a desktop does. Pages are counted as they are mapped at the
    # moment of reading, so it makes no difference that it came after the two.
    zenity --info --title=bench-neighbour --text="a GTK neighbour" >/dev/null 2>&1 &
    neighbour=$!
    pids+=("$neighbour")
    timeout 30 xdotool search --sync --onlyvisible --name '^bench-neighbour$' >/dev/null
    sample neighbour 3 "0,$pressed" "$label=$timer" "xclock:$label=$clock"
    stop "$timer" "$clock" "$neighbour"
}

echo "on $DISPLAY: $starts starts of each program in turn, then each build stopped" \
    "${idle_period} s and running ${period} s beside an xclock, $rounds round(s)"
for i in "${!labels[@]}"; do echo "  ${labels[i]}: ${folders[i]}/ovenbell"; done
for ((n = 1; n <= starts; n++)); do
    for i in "${!labels[@]}"; do
        time_start "${labels[i]}" Ovenbell "${folders[i]}/ovenbell" 3600
    done
    time_start xclock xclock-bench xclock -update 1 -title xclock-bench
done
for ((round = 1; round <= rounds; round++)); do
    for i in "${!labels[@]}"; do run_beside_xclock "${labels[i]}" "${folders[i]}"; done
done
/usr/bin/python3 scripts/bench/figures_table.py "$results" "${labels[@]}"
