#!/usr/bin/env bash
# Window-manager stage: the linux-release build (which the package stage has built) under real
# window managers from Debian's packages, one table of checks under each: the fixed size after
# fullscreen, maximise and resize requests, staying above a newly activated window, keys once it
# has the focus, the About boxes above it, close and Escape, and attention at expiry. Some of the
# window managers want a session bus, so the whole table runs on one of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=linux-release
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2

# The bus daemon's own notes (its descriptor limit) and the settings daemon's farewell are
# left out.
timeout 900 dbus-run-session -- /usr/bin/python3 tests/e2e/window_managers.py \
    --launch "build/$preset/ovenbell" --out build/e2e-window-managers --least 3 \
    2> >(grep -v -e '^dbus-daemon\[' -e 'xfconfd-CRITICAL' -e '^$' >&2)
