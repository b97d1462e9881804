#!/usr/bin/env bash
# Reproducibility stage: makes the release twice, with scripts/release.sh, and checks that every
# artifact has the same SHA-256. One release is made in this repository (whose linux-release and
# mingw-i686 trees the earlier stages have built, so it costs little more than the packing), under
# umask 0022 and one time zone; the other in a fresh clone elsewhere, under a longer path, umask
# 0002 and a time zone 13 h 45 min away, built from nothing. Where they differ, diffoscope says
# why. Uncommitted changes to tracked files are copied into the clone, so that both build the same
# sources (and both source archives hold the commit).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
repo=$PWD

# shellcheck source=SCRIPTDIR/background_jobs.sh
source scripts/background_jobs.sh
require_tools git sha256sum diffoscope
# shellcheck source=SCRIPTDIR/stage_steps.sh
source scripts/stage_steps.sh reproducible

clone=$scratch/a/much/longer/path/than/the/first/ovenbell-rebuilt

# POSIX time zone strings, so that no zone database is needed; release.sh must make both UTC.
release_here() {
    (umask 0022 && TZ=ABC+05 timeout 1200 scripts/release.sh)
}

release_in_clone() {
    git clone --quiet --no-hardlinks "$repo" "$clone" &&
        git -C "$clone" checkout --quiet --detach "$(git rev-parse HEAD)" || return 1
    if ! git diff --quiet HEAD; then
        echo "uncommitted changes to tracked files: copied into the clone"
        git diff --binary HEAD | (cd "$clone" && git apply) || return 1
    fi
    (cd "$clone" && umask 0002 && TZ=XYZ-08:45 timeout 1200 scripts/release.sh)
}

compare() {
    local here=$repo/dist there=$clone/dist name differ=0
    if [ "$(cd "$here" && ls)" != "$(cd "$there" && ls)" ]; then
        echo "different artifacts: $(cd "$here" && ls | tr '\n' ' ')/ $(cd "$there" && ls | tr '\n' ' ')"
        return 1
    fi
    for name in $(cd "$here" && ls); do
        local a b
        a=$(sha256sum <"$here/$name" | cut -d' ' -f1)
        b=$(sha256sum <"$there/$name" | cut -d' ' -f1)
        if [ "$a" = "$b" ]; then
            printf '  %-34s %s  same in both\n' "$name" "$a"
        else
            printf '  %-34s %s here, %s in the clone\n' "$name" "$a" "$b"
            differ=1
            [ "$name" = SHA256SUMS ] && continue
            echo "diffoscope $name (first 200 lines):"
            timeout 300 diffoscope --no-progress --text - "$here/$name" "$there/$name" 2>&1 | head -n 200
        fi
    done
    ((differ == 0))
}

step "release here (umask 0022, TZ five hours west)" release_here || finish_stage
step "release in a clone (umask 0002, TZ 8:45 east, another path)" release_in_clone ||
    finish_stage
step "every artifact the same" compare
finish_stage
