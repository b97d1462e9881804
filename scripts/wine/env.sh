# shellcheck shell=bash
# Sourced by the Wine helpers with the width, 64 or 32: a quiet, offline Wine of that width in a
# prefix of its own (OVENBELL_WINEPREFIX, by default in the build folder of that width's exe).
#   64: Debian's `wine` starts the 32-bit loader, which a kernel without i386 support refuses, so
#       the 64-bit loader is run directly.
#   32: every Wine client runs through with-i386, so it also works where the kernel refuses i386
#       code.
#     source scripts/wine/env.sh 64|32

ovenbell_wine_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ovenbell_repo=$(cd "$ovenbell_wine_dir/../.." && pwd)
ovenbell_wine_bits=${1:?source env.sh with the width, 64 or 32}
case $ovenbell_wine_bits in
    64)
        OVENBELL_WINE64=${OVENBELL_WINE64:-/usr/lib/wine/wine64}
        ovenbell_wine=("$OVENBELL_WINE64")
        export WINEARCH=win64
        OVENBELL_WINEPREFIX=${OVENBELL_WINEPREFIX:-$ovenbell_repo/build/mingw-x64/wine-prefix}
        # A normal boot takes seconds; a busy machine has needed minutes.
        ovenbell_wine_boot_seconds=180
        ;;
    32)
        # with-i386 runs this loader too.
        export OVENBELL_WINE32=${OVENBELL_WINE32:-/usr/lib/wine/wine}
        ovenbell_wine=("$ovenbell_wine_dir/with-i386" "$OVENBELL_WINE32")
        export WINEARCH=win32
        OVENBELL_WINEPREFIX=${OVENBELL_WINEPREFIX:-$ovenbell_repo/build/mingw-i686/wine32-prefix}
        ovenbell_wine_boot_seconds=150
        ;;
    *)
        echo "wine: the width is 64 or 32, not '$ovenbell_wine_bits'" >&2
        return 2
        ;;
esac

export WINEPREFIX=$OVENBELL_WINEPREFIX
# The server is native code either way; the 64-bit one serves 32-bit clients at full speed.
if [[ -n ${OVENBELL_WINESERVER-} ]]; then
    export WINESERVER=$OVENBELL_WINESERVER
elif [[ -x /usr/lib/wine/wineserver64 ]]; then
    export WINESERVER=/usr/lib/wine/wineserver64
else
    export WINESERVER=/usr/lib/wine/wineserver32
fi
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or HTML, and there is no network to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Makes a new prefix in place of any old one, and waits until its boot has settled. Under
# emulation the server now and then dies during a boot and leaves its clients waiting for ever,
# so a boot that fails or hangs is tried once more.
ovenbell_wine_new_prefix() {
    local attempt started
    for attempt in 1 2; do
        rm -rf "$WINEPREFIX"
        mkdir -p "$(dirname "$WINEPREFIX")"
        started=$SECONDS
        # wineboot needs no display; keeping it away from one avoids any window during the boot.
        if DISPLAY='' timeout "$ovenbell_wine_boot_seconds" "${ovenbell_wine[@]}" \
            wineboot --init >"$WINEPREFIX.boot.log" 2>&1; then
            echo "wine$ovenbell_wine_bits: wineboot took $((SECONDS - started)) s"
            started=$SECONDS
            # A wineserver can vanish on a busy machine and leave clients waiting, hence timeouts.
            timeout 60 "$WINESERVER" -w || true
            echo "wine$ovenbell_wine_bits: the boot settled in $((SECONDS - started)) s"
            touch "$WINEPREFIX/.ovenbell-ready"
            return 0
        fi
        echo "wine$ovenbell_wine_bits: wineboot --init failed after $((SECONDS - started)) s" \
            "(attempt $attempt):" >&2
        sed 's/^/    /' "$WINEPREFIX.boot.log" >&2
        ovenbell_wine_shutdown
    done
    return 1
}

# Makes the prefix once; concurrent callers (ctest -j) wait for the first one to finish it.
ovenbell_wine_ensure_prefix() {
    [[ -f $WINEPREFIX/.ovenbell-ready ]] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock -w 300 9 || {
            echo "wine$ovenbell_wine_bits: timed out waiting for the prefix lock" >&2
            exit 1
        }
        [[ -f $WINEPREFIX/.ovenbell-ready ]] || ovenbell_wine_new_prefix
    ) 9>"$WINEPREFIX.lock"
}

# Waits for every Wine process of the prefix to end, and ends them if they do not. Clients of a
# server that died are out of the server's reach; they are found by their program (Wine's, or
# the emulator running it) and the prefix in their environment, and ended by their ids.
ovenbell_wine_shutdown() {
    timeout 30 "$WINESERVER" -w 2>/dev/null || timeout 30 "$WINESERVER" -k 2>/dev/null || true
    local environ pid exe strays=()
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        [[ $exe == /usr/lib/wine/* || $exe == */qemu-i386-static ]] || continue
        tr '\0' '\n' <"$environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            strays+=("$pid")
    done
    if ((${#strays[@]} > 0)); then
        echo "wine$ovenbell_wine_bits: ending stray Wine processes ${strays[*]}" >&2
        kill -KILL "${strays[@]}" 2>/dev/null || true
    fi
}
