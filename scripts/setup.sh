#!/usr/bin/env bash
# Installs the Debian packages that the build and every test stage need (scripts/packages/*.txt),
# adding the foreign architectures they name. Given list names, installs only those lists:
# `scripts/setup.sh release` installs what scripts/release.sh needs (packages/release.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

lists=(scripts/packages/*.txt)
if [ "$#" -gt 0 ]; then
    lists=()
    for name in "$@"; do
        [ -f "scripts/packages/$name.txt" ] || { echo "no package list scripts/packages/$name.txt" >&2; exit 1; }
        lists+=("scripts/packages/$name.txt")
    done
fi
mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${packages[@]}"; do
    # A library installed for two architectures (amd64 and Wine's i386) reports a line for each.
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qx "install ok installed" ||
        missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "installing: ${missing[*]}"
    # Packages of a foreign architecture (the 32-bit Wine's :i386) need it added before the update.
    for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
        dpkg --print-foreign-architectures | grep -qx "$arch" || $SUDO dpkg --add-architecture "$arch"
    done
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    # The machine's own packages first, then the foreign ones, which bring the native libraries
    # they share up to their version.
    native=() foreign=()
    for p in "${missing[@]}"; do
        if [[ $p == *:* ]]; then foreign+=("$p"); else native+=("$p"); fi
    done
    for batch in native foreign; do
        declare -n list=$batch
        [ "${#list[@]}" -gt 0 ] || continue
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            --no-install-recommends "${list[@]}" >/dev/null
    done
fi
echo "packages ready (${#packages[@]})"
