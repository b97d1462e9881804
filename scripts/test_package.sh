#!/usr/bin/env bash
# Package stage: builds the linux-release preset, checks what `cmake --install` puts in place,
# packs the Debian package with CPack, installs it on this machine with apt-get, runs `ovenbell`
# from the PATH in a virtual display and checks its face, its window class and its tones, then
# removes the package and checks that nothing of it is left. Needs root (or sudo) for apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/linux-release
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

# shellcheck source=background_jobs.sh
source "$(dirname "${BASH_SOURCE[0]}")/background_jobs.sh"
require_tools cmake cpack dpkg-deb desktop-file-validate appstreamcli xprop gzip lintian \
    hardening-check readelf dpkg-buildflags

status=0
fail() { echo "FAIL $*"; status=1; }
pass() { echo "PASS $*"; }

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j2

# What an install from source puts under its prefix (/usr/local unless given).
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$prefix" = /usr/local ] && pass "default prefix /usr/local" || fail "default prefix is $prefix"
DESTDIR="$scratch/root" cmake --install "$build" >/dev/null
expected="bin/ovenbell libexec/ovenbell-tones lib/ovenbell/modules/ovenbell-accessibility.so
lib/ovenbell/modules/ovenbell-session-bus.so
share/applications/ovenbell.desktop
share/metainfo/org.ovenbell.Ovenbell.metainfo.xml share/man/man1/ovenbell.1.gz
share/doc/ovenbell/copyright share/doc/ovenbell/changelog.gz share/lintian/overrides/ovenbell"
for size in 16 22 24 32 48 64 128 256; do
    expected+=" share/icons/hicolor/${size}x${size}/apps/ovenbell.png"
done
installed=$(cd "$scratch/root$prefix" && find . -type f | sed 's|^\./||' | sort)
if [ "$installed" = "$(tr ' ' '\n' <<<"$expected" | sort)" ]; then
    pass "cmake --install puts the program, tone player, modules, desktop entry, metainfo, man page, icons, copyright, changelog and lintian overrides in place"
else
    fail "cmake --install put: $installed"
fi

# The package, with the dependencies dpkg-shlibdeps found.
rm -f "$build"/ovenbell_*.deb
(cd "$build" && cpack >/dev/null)
deb=$(ls "$build"/ovenbell_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# The system's shared libraries, as dpkg-shlibdeps found them: the program's drawing, fonts,
# window, desktop settings, the tone player's audio, the accessibility module's ATK and bridge,
# and the session bus module's sd-bus.
for needed in libc6 libcairo2 libfontconfig1 libx11-6 libxtst6 libxsettings-client0 libsystemd0 \
    libsdl2-2.0-0 libatk1.0-0 libatk-bridge2.0-0; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
pass "package $(basename "$deb"), depends on: $depends"

# Debian's rules, as lintian reads them: no error and no warning, but those overridden in the
# package with their reason. (Its notes on running as root are not about the package.) Each
# override names its exact context, so none can hide another fault of its tag; lintian warns of
# an override that matches nothing, and notes one that is no longer used.
report=$(lintian --pedantic --show-overrides --fail-on none "$deb" 2>&1 |
    { grep -v 'running with root privileges' || true; })
if grep -q '^[EW]:' <<<"$report"; then
    fail "lintian:"$'\n'"$(grep '^[EW]:' <<<"$report")"
else
    pass "lintian --pedantic: no error or warning ($(grep -c '^[IPX]:' <<<"$report") info or pedantic notes)"
fi
grep -q 'unused-override' <<<"$report" && fail "lintian: $(grep 'unused-override' <<<"$report")"
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/ovenbell)
if grep -v '^#' <<<"$overrides" | grep -q '\*'; then
    fail "a lintian override with a wildcard: $(grep -v '^#' <<<"$overrides" | grep '\*')"
fi
# Every override in the package is one that lintian applied, shown with its reason.
echo "lintian's overridden hints:"
grep -E '^(N|O):' <<<"$report" | sed 's/^/    /'
while read -r line; do
    grep -qxF "O: $line" <<<"$report" || fail "the override '$line' matched no hint"
done < <(grep -v -e '^#' -e '^$' <<<"$overrides")

# The package's own figures. Installed-Size by dpkg-gencontrol's rule: regular files in whole KiB
# rounded up, 1 KiB for each other entry (folders, the root included, and short symlinks).
installed_size=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { kib += int(($3 + 1023) / 1024); next }
    { kib += 1 } END { print kib }')
[ "$(dpkg-deb -f "$deb" Installed-Size)" = "$installed_size" ] &&
    pass "Installed-Size $installed_size KiB, as dpkg counts it" ||
    fail "Installed-Size $(dpkg-deb -f "$deb" Installed-Size), dpkg's rule gives $installed_size"
# Built at the distribution's optimisation level: the last -O of every compile is dpkg's.
distribution_level=$(dpkg-buildflags --get CXXFLAGS | grep -o -- '-O[0-9sgz]*' | tail -n1)
/usr/bin/python3 - "$build/compile_commands.json" "$distribution_level" <<'PY' && pass "every file compiled at dpkg-buildflags' $distribution_level" || fail "a file compiled at another level than $distribution_level"
import json, re, sys
levels = {re.findall(r"(?<!\S)-O\w*", c["command"])[-1] for c in json.load(open(sys.argv[1]))}
print("optimisation levels:", " ".join(sorted(levels)))
sys.exit(levels != {sys.argv[2]})
PY
# The binaries are stripped as Debian strips them: no symbols, and no .comment of compilers.
unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for binary in usr/bin/ovenbell usr/libexec/ovenbell-tones \
    "$(cd "$unpacked" && find usr/lib -name ovenbell-accessibility.so)" \
    "$(cd "$unpacked" && find usr/lib -name ovenbell-session-bus.so)"; do
    sections=$(readelf -S --wide "$unpacked/$binary")
    if grep -qE ' \.(comment|symtab|debug_info) ' <<<"$sections"; then
        fail "$binary keeps: $(grep -oE ' \.(comment|symtab|debug_info) ' <<<"$sections" | tr -d '\n')"
    else
        pass "$binary stripped, without .comment"
    fi
done

# Software centres read the catalogue that appstreamcli composes from the package's files: it
# holds the component, its developer and release notes, and every keyword of the desktop entry.
if timeout 120 appstreamcli compose --no-color --origin=ovenbell --result-root="$scratch/catalogue" \
    --data-dir="$scratch/catalogue/data" --icons-dir="$scratch/catalogue/icons" \
    "$unpacked" >"$scratch/compose.log" 2>&1; then
    /usr/bin/python3 - "$scratch/catalogue/data/ovenbell.xml.gz" \
        "$unpacked/usr/share/applications/ovenbell.desktop" <<'PY' && pass "appstreamcli compose keeps the developer, the release notes and every keyword of the desktop entry" || fail "the composed catalogue"
import configparser, gzip, sys
import xml.etree.ElementTree as ET
component = ET.parse(gzip.open(sys.argv[1])).getroot().find("component")
entry = configparser.ConfigParser(interpolation=None)
entry.read(sys.argv[2])
wanted = [k for k in entry["Desktop Entry"]["Keywords"].split(";") if k]
kept = [k.text for k in component.iterfind("keywords/keyword")]
print("catalogue keywords:", " ".join(kept), "; desktop entry:", " ".join(wanted))
problems = [f"keyword {k} dropped" for k in wanted if k not in kept]
if not (component.findtext("developer_name") or "").strip():
    problems.append("no developer name")
if component.find("releases/release/description") is None:
    problems.append("no release notes")
for problem in problems:
    print(problem)
sys.exit(bool(problems))
PY
else
    fail "appstreamcli compose:"$'\n'"$(cat "$scratch/compose.log")"
fi

# A left-over install of an earlier run goes first, so that the test sees only this package.
if dpkg-query -W -f='${Status}' ovenbell 2>/dev/null | grep -q "ok installed"; then
    apt_get purge ovenbell >/dev/null
fi
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
apt_get install "./$deb" >/dev/null
[ "$(command -v ovenbell)" = /usr/bin/ovenbell ] && pass "ovenbell on the PATH" ||
    fail "ovenbell on the PATH is $(command -v ovenbell || echo nothing)"
[ "$(ovenbell --version)" = "ovenbell $(dpkg-deb -f "$deb" Version)" ] &&
    pass "ovenbell --version" || fail "ovenbell --version said $(ovenbell --version)"

# Both installed binaries carry Debian's hardening: PIE, stack protector, FORTIFY, full RELRO and
# BIND_NOW. (Control-flow protection is not among the flags Debian builds with here.) The tone
# player's few reads and polls all have sizes the compiler proves safe, so FORTIFY leaves them
# unchecked and hardening-check finds no checked call to see it by: there the build's own record
# shows that its source was compiled with FORTIFY.
hardening_check() {
    local binary="$1" report
    shift
    if report=$(hardening-check --nocfprotection "$@" "$binary"); then
        pass "hardening of $binary"
    else
        fail "hardening of $binary:"$'\n'"$report"
    fi
}
hardening_check /usr/bin/ovenbell
hardening_check /usr/libexec/ovenbell-tones --nofortify
/usr/bin/python3 - "$build/compile_commands.json" <<'PY' && pass "the tone player compiled with FORTIFY" || fail "the tone player compiled without FORTIFY"
import json, sys
commands = [c["command"] for c in json.load(open(sys.argv[1])) if c["file"].endswith("tones/tone_player.cpp")]
sys.exit(not commands or not all("-D_FORTIFY_SOURCE=" in c and "-fstack-protector-strong" in c for c in commands))
PY

desktop_file=/usr/share/applications/ovenbell.desktop
desktop-file-validate "$desktop_file" && pass "desktop entry valid" || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.ovenbell.Ovenbell.metainfo.xml >/dev/null &&
    pass "metainfo valid" || fail "metainfo: $(appstreamcli validate --no-net \
    /usr/share/metainfo/org.ovenbell.Ovenbell.metainfo.xml)"
gzip -dc /usr/share/man/man1/ovenbell.1.gz | grep -q '^\.TH OVENBELL 1' && pass "man page" ||
    fail "man page"
for size in 16 32 48 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/ovenbell.png
    /usr/bin/python3 -c "import sys; from PIL import Image; im = Image.open(sys.argv[1]);
sys.exit(im.size != ($size, $size) or im.mode != 'RGBA')" "$icon" ||
        fail "icon $icon is not ${size}x${size} with alpha"
done

# The installed program from the PATH: its face, and a window class that the desktop entry
# names, so that docks group the window with its launcher.
timeout 300 /usr/bin/python3 tests/e2e/e2e.py --launch ovenbell \
    --only stopped_face_and_adjustments --out build/e2e-package || status=1
# The installed program finds its accessibility module and a screen reader reads it.
timeout 300 dbus-run-session -- /usr/bin/python3 tests/e2e/accessibility.py --launch ovenbell \
    --only words_after_keys_and_a_start --out build/e2e-package \
    2> >(grep -v '^dbus-daemon\[' >&2) | \
    { grep -v '^SpiRegistry daemon' || true; } || status=1
# It finds its session bus module once its window is up, and the dock hears the progress.
timeout 300 dbus-run-session -- /usr/bin/python3 tests/e2e/launcher_progress.py --launch ovenbell \
    --only bus_loaded_after_first_frame --out build/e2e-package \
    2> >(grep -v '^dbus-daemon\[' >&2) || status=1
start_virtual_display 1024x768
tones_file="$scratch/tones.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tones_file" ovenbell 1 >/dev/null 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Ovenbell$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
done
wm_class=$(xprop -id "$window" WM_CLASS 2>/dev/null | sed -n 's/.*= "\(.*\)", "\(.*\)"/\2/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
if [ -n "$wm_class" ] && [ "$wm_class" = "$startup_class" ]; then
    pass "WM_CLASS $wm_class matches the desktop entry"
else
    fail "WM_CLASS '$wm_class', the desktop entry's StartupWMClass '$startup_class'"
fi

# Started, the installed program finds its tone player: at the end of its second the tones come
# out of SDL's disk driver into a file.
xdotool windowactivate --sync "$window" key space 2>/dev/null || true
heard=""
for _ in $(seq 100); do
    [ "$(tr -d '\0' 2>/dev/null <"$tones_file" | head -c1 | wc -c)" -gt 0 ] && heard=yes && break
    sleep 0.1
done
[ -n "$heard" ] && pass "the installed program plays its tones through its player" ||
    fail "no tones from the installed program"
kill "${pids[-1]}" 2>/dev/null || true

# Removed, nothing of it is left: no file, and no record of the package.
apt_get purge ovenbell >/dev/null
left=""
for file in $files; do
    [ -e "$file" ] && left+=" $file"
done
[ -z "$left" ] && pass "nothing left after removal" || fail "left after removal:$left"
dpkg-query -W -f='${Status}' ovenbell 2>/dev/null | grep -q "ok installed" &&
    fail "dpkg still knows ovenbell" || pass "dpkg no longer knows ovenbell"
[ -z "$(command -v ovenbell)" ] || fail "ovenbell still on the PATH"
exit $status
