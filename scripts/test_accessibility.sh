#!/usr/bin/env bash
# Accessibility stage: what a screen reader finds in the Linux build. On a session bus of its own
# (dbus-run-session), at-spi2-core's accessibility bus and registry run, and pyatspi reads the
# timer from them in a virtual X display: the application, its frame, the words of the face after
# a key, a start and the expiry, the announcements, the focus and the About box, and where they lie
# on the screen (at desktop scale 1 and 2, and after a move); an accessibility bus that never
# answers holds nothing up; with the desktop's accessibility off, or turned off by the
# environment, no library of it is mapped; turned on later by the desktop, the running timer is
# read then. Then Orca, the screen reader itself, speaks (through speech-dispatcher, into a
# file) the window and the timer's words at the focus, a start, a stop, the expiry once and the
# About box, as its debug log shows.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=linux-debug
# Nothing to do after the unit stage; run alone, this builds the tree.
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2

# (The bus daemons' own notes, on their descriptor limit and what they start, are left out.)
timeout 600 dbus-run-session -- /usr/bin/python3 tests/e2e/accessibility.py \
    --launch "build/$preset/ovenbell" --out build/e2e-accessibility \
    2> >(grep -v '^dbus-daemon\[' >&2) | { grep -v '^SpiRegistry daemon' || true; }
timeout 300 dbus-run-session -- /usr/bin/python3 tests/e2e/screen_reader.py \
    --launch "build/$preset/ovenbell" --out build/e2e-screen-reader \
    2> >(grep -v '^dbus-daemon\[' >&2) | { grep -v '^SpiRegistry daemon' || true; }
