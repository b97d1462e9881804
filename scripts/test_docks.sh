#!/usr/bin/env bash
# Docks stage: the linux-release build installed into a scratch prefix, shown in real docks and
# taskbars from Debian's packages, checked on what they draw: Plank (with bamfdaemon matching the
# window to the installed desktop entry) and the tint2 panel, each in an Xvfb of its own with i3,
# all on one session bus of their own, Xfce's panel with xfwm4, KDE Plasma's task manager (alone
# and with the timer's launcher pinned to it) and Latte with kwin, Cinnamon's window list, and
# Dash to Dock in GNOME Shell on X11 and on Wayland, these on buses of their display's own.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/background_jobs.sh
require_tools plank /usr/libexec/bamf/bamfdaemon tint2 i3 xfce4-panel xfwm4 plasmashell kwin_x11 \
    latte-dock cinnamon gnome-shell Xwayland gdbus xmessage dbus-run-session

preset=linux-release
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2
# Installed as a user installs it, so the docks find the desktop entry and the icons under the
# prefix's share/, and the entry's command on the PATH.
cmake --install "build/$preset" --prefix "$scratch/prefix" >/dev/null

# The bus daemon's own notes (its descriptor limit) are left out.
timeout 300 dbus-run-session -- /usr/bin/python3 tests/e2e/docks.py \
    --launch "$scratch/prefix/bin/ovenbell" --out build/e2e-docks \
    2> >(grep -v -e '^dbus-daemon\[' >&2)
