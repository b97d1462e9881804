#!/usr/bin/env bash
# Compares the Linux build of the timer with `xclock -update 1` (a classic one-second X clock) in
# a private Xvfb with jwm: launch to first frame, resident memory (anonymous and file-backed), CPU
# time and wake-ups (voluntary context switches of all threads) while both run side by side, and
# the timer's wake-ups while stopped, where it should have none. Prints figures and the timer's
# ratios to xclock, in several rounds since a second's work is small beside the machine's noise;
# judges nothing.
# Usage: scripts/bench_linux.sh [seconds running, default 60] [seconds stopped, default 10]
#                              [rounds, default 3]
#        OVENBELL_BENCH_BUILD=folder scripts/bench_linux.sh ...   (the program of another build)
set -euo pipefail
cd "$(dirname "$0")/.."
period="${1:-60}"
idle_period="${2:-10}"
rounds="${3:-3}"

# Another build of the program (an earlier version, say) can be named in OVENBELL_BENCH_BUILD.
build=${OVENBELL_BENCH_BUILD:-build/linux-release}
if [ -z "${OVENBELL_BENCH_BUILD:-}" ]; then
    cmake --preset linux-release >/dev/null
    cmake --build --preset linux-release -j2 >/dev/null
fi

# shellcheck source=background_jobs.sh
source "$(dirname "${BASH_SOURCE[0]}")/background_jobs.sh"
require_tools Xvfb jwm xclock xdotool cc

# Polling with xdotool and ImageMagick costs tens of milliseconds a look; this probe costs well
# under one, so the first frame is timed to the millisecond.
cc -O2 -o "$scratch/probe" scripts/bench/window_probe.c -lX11

start_virtual_display 1024x768


# CPU time of all threads in nanoseconds (the scheduler's own count: clock ticks are too coarse
# for a process that runs a few milliseconds a minute).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d\n", n }'; }
# A thread that blocks and is woken again counts one voluntary switch; summed over the threads.
wakeups() { cat /proc/"$1"/task/*/status | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n }'; }
threads() { ls "/proc/$1/task" | wc -l; }
status_field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
rollup_field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/smaps_rollup"; }
per_second() { awk -v n="$1" -v p="$2" 'BEGIN { printf "%.2f", n / p }'; }

# Whether the window's pixels change over 1.5 s: a running countdown or clock must repaint.
changes() {
    local before after
    before=$("$scratch/probe" digest "$1")
    sleep 1.5
    after=$("$scratch/probe" digest "$1")
    [ "$before" != "$after" ] && echo yes || echo no
}

row() { printf '%-10s %8s %8s %8s %8s %8s %7s %8s %8s %8s %8s\n' "$@"; }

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

# report NAME PID FIRST CPU_NS WAKEUPS IDLE_PER_SECOND MOVES/STILL
report() {
    local rss anon hwm
    rss=$(status_field "$2" VmRSS)
    hwm=$(status_field "$2" VmHWM)
    anon=$(rollup_field "$2" Anonymous)
    row "$1" "$3" "$rss" "$anon" "$((rss - anon))" "$hwm" "$(threads "$2")" \
        "$(per_second "$4" 1000000)" "$(per_second "$5" "$period")" "$6" "$7"
}

# One round: the timer starts (first frame), stays stopped for a while, then runs; xclock starts
# (first frame); then both run side by side over the same period, so that whatever else the
# machine does weighs on both alike.
measure_round() {
    local timer clock timer_first clock_first idle=- frozen moving_timer moving_clock
    local timer_cpu timer_wake clock_cpu clock_wake wake0
    launch Ovenbell "$build/ovenbell" 3600
    timer=$launched timer_first=$first
    sleep 1
    wake0=$(wakeups "$timer")
    sleep "$idle_period"
    idle=$(per_second $(($(wakeups "$timer") - wake0)) "$idle_period")
    [ "$(changes Ovenbell)" = no ] && frozen=yes || frozen=no
    xdotool search --onlyvisible --name '^Ovenbell$' windowactivate --sync key space
    # A title of its own, so that no other clock on the desktop is taken for it.
    launch xclock-bench xclock -update 1 -title xclock-bench
    clock=$launched clock_first=$first
    sleep 1
    moving_timer=$(changes Ovenbell)
    moving_clock=$(changes xclock-bench)
    timer_cpu=$(cpu_ns "$timer") timer_wake=$(wakeups "$timer")
    clock_cpu=$(cpu_ns "$clock") clock_wake=$(wakeups "$clock")
    sleep "$period"
    timer_cpu=$(($(cpu_ns "$timer") - timer_cpu)) timer_wake=$(($(wakeups "$timer") - timer_wake))
    clock_cpu=$(($(cpu_ns "$clock") - clock_cpu)) clock_wake=$(($(wakeups "$clock") - clock_wake))
    report ovenbell "$timer" "$timer_first" "$timer_cpu" "$timer_wake" "$idle" \
        "$moving_timer/$frozen"
    report xclock "$clock" "$clock_first" "$clock_cpu" "$clock_wake" - "$moving_clock/-"
    echo "  CPU ratio $(awk -v a="$timer_cpu" -v b="$clock_cpu" 'BEGIN { printf "%.2f", a / b }')," \
        "RSS ratio $(awk -v a="$(status_field "$timer" VmRSS)" -v b="$(status_field "$clock" VmRSS)" \
        'BEGIN { printf "%.2f", a / b }')," \
        "first-frame ratio $(awk -v a="$timer_first" -v b="$clock_first" \
        'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else printf "-" }')"
    kill "$timer" "$clock" 2>/dev/null || true
    wait "$timer" "$clock" 2>/dev/null || true
}

echo "on $DISPLAY: $rounds rounds, running ${period} s side by side, the timer stopped" \
    "${idle_period} s first; memory in kB, CPU in ms over the running period, wake-ups per second"
row program "1stframe" RSS anon file peak threads CPU "wake/s" "idle/s" "moves/still"
for ((round = 1; round <= rounds; round++)); do
    measure_round
done
