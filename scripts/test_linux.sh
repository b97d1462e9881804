#!/usr/bin/env bash
# Linux program stage: what only the whole program on a display can show, on the linux-debug
# build whose unit and headless tests the unit stage has run: the answers without a display,
# --help and --version, closed descriptors, the shared end-to-end scenarios in a virtual X display
# (also on a scaled desktop, on 15-, 16- and 30-bit screens, and the display lost while the timer
# counts), the launcher progress on a session bus, and a desktop's screen saver woken at expiry.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=linux-debug
build=build/$preset
# Nothing to do after the unit stage; run alone, this builds the tree.
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2

status=0

# Without a display the program says so and fails, whether none is named or the named one is
# not there.
no_display() {
    local output code=0
    output=$("$@" "$build/ovenbell" 2>&1 >/dev/null) || code=$?
    if [ "$code" -ne 1 ] || [[ "$output" != *"no display to show the timer on"* ]]; then
        echo "FAIL without a display ($*): exit $code, said: $output"
        return 1
    fi
    echo "PASS without a display ($*)"
}
no_display env -u DISPLAY -u WAYLAND_DISPLAY || status=1
no_display env DISPLAY=:4095 || status=1
# no_display_on WHAT HOST SERVER...: the same answer from a display that the server command
# starts and whose number it prints first.
no_display_on() {
    local what=$1 host=$2 server serverPid number
    shift 2
    exec {server}< <(exec "$@")
    serverPid=$!
    if read -r -t 30 number <&"$server"; then
        no_display timeout 60 env DISPLAY="$host:$number" || status=1
    else
        echo "FAIL: the $what did not start"
        status=1
    fi
    kill "$serverPid"
    exec {server}<&-
}
# A display that accepts the connection and never answers, after a bounded wait.
no_display_on "silent display" 127.0.0.1 /usr/bin/python3 tests/e2e/silent_display.py
# A screen of 8 bits a pixel, a palette and no true-colour visual to draw on.
no_display_on "8-bit display" "" sh -c \
    'exec Xvfb -displayfd 1 -screen 0 640x480x8 -nolisten tcp -noreset 2>/dev/null'

# Started with descriptors 0-2 closed (or only 2), while fontconfig complains on standard error,
# it still shows its face, runs and ends with exit code 0: the complaint must not reach the
# X connection.
for closed in "0 1 2" "2"; do
    timeout 300 /usr/bin/python3 tests/e2e/e2e.py --only running_face \
        --launch "tests/e2e/closed_descriptors.sh '$closed' $build/ovenbell" \
        --out "build/e2e-linux-closed-${closed// /}" || status=1
done

# -h, --help and --version answer on standard output with exit code 0, with or without a
# display; an unknown long option is refused on standard error with exit code 2 and one line.
answers() {
    local option="$1" want_code="$2" want_out="$3" want_err="$4" out err code=0
    err=$(mktemp)
    out=$(env -u DISPLAY "$build/ovenbell" "$option" 2>"$err") || code=$?
    if [ "$code" -ne "$want_code" ] || [[ "$out" != "$want_out"* ]] ||
        [ "$(cat "$err")" != "$want_err" ]; then
        echo "FAIL ovenbell $option: exit $code, said: $out, and on standard error: $(cat "$err")"
        rm -f "$err"
        return 1
    fi
    rm -f "$err"
    echo "PASS ovenbell $option"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
answers --help 0 "Usage: ovenbell [SECONDS]" "" || status=1
answers -h 0 "Usage: ovenbell [SECONDS]" "" || status=1
answers --version 0 "ovenbell $version" "" || status=1
answers --x 2 "" "ovenbell: unknown option '--x'; try 'ovenbell --help'" || status=1
answers --seconds=90 2 "" "ovenbell: unknown option '--seconds=90'; try 'ovenbell --help'" ||
    status=1

# The end-to-end driver needs the system Python with PIL, whatever python3 the PATH prefers.
timeout 900 /usr/bin/python3 tests/e2e/e2e.py --launch "$build/ovenbell" \
    --out build/e2e-linux || status=1
timeout 300 /usr/bin/python3 tests/e2e/outside_linux.py --launch "$build/ovenbell" \
    --out build/e2e-linux || status=1
# On a desktop scaled by its Xft.dpi resource (192 and 144), against the same program at 96.
timeout 300 /usr/bin/python3 tests/e2e/high_dpi.py --launch "$build/ovenbell" \
    --out build/e2e-linux || status=1
# Under Xfce's and GNOME's settings managers, which scale it and set its double-click, at the
# start and as the user changes them; GNOME's at 200%, with mutter.
timeout 300 /usr/bin/python3 tests/e2e/desktop_settings.py --launch "$build/ovenbell" \
    --out build/e2e-linux || status=1

# On 15-, 16- and 30-bit screens, which have no 24-bit visual: the face in its colours as far
# as the depth holds them, the countdown, and the end.
timeout 300 /usr/bin/python3 tests/e2e/colour_depths.py --launch "$build/ovenbell" \
    --out build/e2e-depths || status=1

# The X server ends under the running timer (with the About box open, too): the program ends
# with exit code 1 and one line, not a crash.
timeout 300 /usr/bin/python3 tests/e2e/display_loss.py --launch "$build/ovenbell" \
    --out build/e2e-linux || status=1

# Launcher progress on a session bus of its own, read back by a listener on that bus.
# (The bus daemon's own notes, on its descriptor limit and the listener, are left out.)
timeout 300 dbus-run-session -- /usr/bin/python3 tests/e2e/launcher_progress.py \
    --launch "$build/ovenbell" --out build/e2e-launcher \
    2> >(grep -v '^dbus-daemon\[' >&2) || status=1
# The expiry's tones through PipeWire and PulseAudio, recorded from a null sink: each in full and
# in order.
timeout 120 /usr/bin/python3 tests/e2e/sound_server.py --launch "$build/ovenbell" \
    --out build/e2e-sound-server || status=1
timeout 120 dbus-run-session -- /usr/bin/python3 tests/e2e/screen_saver.py \
    --launch "$build/ovenbell" --out build/e2e-screen-saver \
    2> >(grep -v '^dbus-daemon\[' >&2) || status=1
exit $status
