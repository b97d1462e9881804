#!/usr/bin/env bash
# The 32-bit Windows stage: cross-builds the shipped exe and its unit tests, boots a fresh win32
# prefix of the 32-bit Wine (under user-mode emulation where the kernel runs no i386 code), runs the
# unit tests there, makes the download zip and runs the end-to-end smoke scenario on the exe
# unpacked from it, in a virtual display. Prints each step's time; exits non-zero on a failure.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

export OVENBELL_WINEPREFIX=$PWD/build/mingw-i686/wine32-prefix
exe=build/mingw-i686/ovenbell.exe
screenshots=$PWD/build/mingw-i686/e2e32-screenshots
# shellcheck source=SCRIPTDIR/stage_steps.sh
source scripts/stage_steps.sh windows32

build() {
    timeout 300 cmake --preset mingw-i686 >/dev/null &&
        timeout 900 cmake --build --preset mingw-i686 &&
        [[ -f $exe ]]
}

# The platform-free code built as the shipped exe is (same compiler, flags and C runtime), but with
# posix threads, which GoogleTest needs.
build_unit_tests() {
    timeout 300 cmake --preset mingw-i686-tests >/dev/null &&
        timeout 900 cmake --build --preset mingw-i686-tests
}

# Each binary runs once as a whole: under emulation every Wine start costs seconds. There a binary
# also ends at its first failure (after printing it): GoogleTest passes each failure message to
# OutputDebugStringA, and the exception Wine raises for that cannot be unwound under qemu.
# Through a file, not a pipe: Wine's services inherit the output, and a wedged one would keep a
# pipe open, so reading it would wait for ever after the test itself has ended.
run_unit_test() {
    local log=build/mingw-i686-tests/$1.log code=0
    DISPLAY='' OVENBELL_WINE_TIMEOUT=120 scripts/wine/run 32 \
        "build/mingw-i686-tests/tests/$1.exe" --gtest_brief=1 >"$log" 2>&1 || code=$?
    cat "$log"
    return "$code"
}

unit_tests() {
    local test output code failed=0
    for test in core_tests start_seconds_tests face_model_tests; do
        echo "$test:"
        output=$(run_unit_test "$test") && code=0 || code=$?
        # Emulated Wine has been seen to wedge a prefix service and leave the test hanging before
        # it printed anything. Such a run says nothing about the tests: start Wine afresh and run
        # it once more. A run that printed a failure is never repeated.
        if ! grep -q '^\[  \(PASSED\|FAILED\)  \]' <<<"$output"; then
            grep -v '^qemu: uncaught target signal' <<<"$output"
            echo "$test: cut short before its summary; Wine restarted, one more run"
            wine_down
            output=$(run_unit_test "$test") && code=0 || code=$?
        fi
        grep -v '^qemu: uncaught target signal' <<<"$output"
        ((code == 0)) || failed=1
        # A run cut short on a busy machine has been seen to exit with 0: only GoogleTest's own
        # summary, with no failure, counts as a pass.
        if ! grep -Eq '^\[  PASSED  \] [0-9]+ tests?\.' <<<"$output" ||
            grep -q '^\[  FAILED  \]' <<<"$output"; then
            echo "$test: no passing summary"
            failed=1
        fi
    done
    ((failed == 0))
}

# Says how i386 code runs here, and that the 32-bit Wine loader does run that way.
i386_code() {
    if timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1; then
        echo "i386 code runs natively"
    else
        echo "the kernel runs no i386 code: qemu-i386-static in a private binfmt_misc"
    fi
    timeout 120 scripts/wine/with-i386 /usr/lib/wine/wine --version
}

# What a Windows user downloads: the zip that CPack makes of the build, holding the exe, the
# read-me and the licence in one folder. The smoke scenarios then run the exe from the unpacked
# zip, after checking that it is byte for byte the exe whose imports and resources were checked.
unpacked=$PWD/build/mingw-i686/download-unpacked
download() {
    local version zip folder listing
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/mingw-i686/CMakeCache.txt)
    zip=build/mingw-i686/ovenbell-$version-win32.zip
    rm -f "$zip" && rm -rf "$unpacked" && mkdir -p "$unpacked" || return 1
    (cd build/mingw-i686 && timeout 120 cpack >/dev/null) && [[ -f $zip ]] || return 1
    (cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip") || return 1
    folder=$unpacked/ovenbell-$version-win32
    listing=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
    if [[ $listing != "./ovenbell-$version-win32/LICENSE.txt ./ovenbell-$version-win32/README.txt ./ovenbell-$version-win32/ovenbell.exe " ]]; then
        echo "the zip holds: $listing"
        return 1
    fi
    cmp "$folder/ovenbell.exe" "$exe" || return 1
    # Plain text for Windows: every line ends in CR LF.
    ! grep -q $'[^\r]$' "$folder/README.txt" "$folder/LICENSE.txt" || {
        echo "a text in the zip has lines without CR LF"
        return 1
    }
    echo "$(basename "$zip"): $(stat -c %s "$zip") bytes; $(cd "$unpacked" && find . -type f | wc -l) files"
    exe=$folder/ovenbell.exe
}

run_smoke() {
    rm -rf "$screenshots"
    # Emulated Wine starts slowly (first paint in 6-30 s), hence the driver's waits times three.
    timeout 420 /usr/bin/python3 tests/e2e/smoke.py \
        --launch "scripts/wine/run 32 $exe" --slow 3 --out "$screenshots" 2>&1 | tee "$1"
    return "${PIPESTATUS[0]}"
}

smoke() {
    local log
    log=$(mktemp)
    run_smoke "$log" && { rm -f "$log"; return 0; }
    # Emulated Wine has been seen never to bring up a program's window at all, its services
    # wedged. That says nothing about the program: start Wine afresh and run the scenarios once
    # more. Any other failure is never repeated. With Wine's error channel on, such a start shows
    # the desktop process (explorer.exe, started by the program's first window) dying of a fault
    # that Wine cannot tell apart ("unexpected trap -1": qemu passes no trap number); it dies so
    # in most starts, and the window shows only where the desktop was up before. Without a
    # desktop the window cannot be made, and the program ends, as on a failed creation, with
    # exit code 0; or it waits for the desktop and shows nothing.
    if grep -q "no window titled 'Ovenbell'\|the program ended (code 0) instead of showing its window" "$log"; then
        echo "smoke: Wine never showed the program's window; Wine restarted, one more run"
        rm -f "$log"
        wine_down
        log=$(mktemp)
        run_smoke "$log" && { rm -f "$log"; return 0; }
    fi
    rm -f "$log"
    return 1
}

wine_down() {
    # shellcheck source=SCRIPTDIR/wine/env.sh
    source scripts/wine/env.sh 32
    ovenbell_wine_shutdown
}

step "build mingw-i686" build || finish_stage
step "the download zip" download || finish_stage
step "build the unit tests for i686" build_unit_tests && unit_tests_built=1
step "i386 code" i386_code || finish_stage
step "fresh win32 prefix" timeout 300 scripts/wine/new-prefix 32 || finish_stage
[[ -n ${unit_tests_built-} ]] &&
    step "unit tests of the shipped build under 32-bit Wine" unit_tests
step "e2e smoke on the 32-bit exe under 32-bit Wine" smoke
step "wine32 shutdown" wine_down
finish_stage
