#!/usr/bin/env bash
# Sets up a Debian 12 machine for Nudgekit, builds it and runs every test: the Windows build with its tests
# under Wine, a ThreadSanitizer build of the threaded core, an AddressSanitizer + UndefinedBehaviorSanitizer
# build, a normal build, all with warnings as errors, and every fuzz target for a bounded time
# (NUDGEKIT_FUZZ_SECONDS, 30 by default). Tests that need X (and the Windows ones) run on an Xvfb display
# started here, with a window manager and a notification area. Ends with CTest's summary of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_TEST_PACKAGES[@]}" \
    "${NUDGEKIT_WINDOWS_PACKAGES[@]}" "${NUDGEKIT_FUZZ_PACKAGES[@]}"

Jobs=$(nproc)
Failed=0

# --- An X display of our own for the tests that need one ------------------------------------------------
XvfbPid=""
HelperPids=()
stop_display() {
    for Pid in "${HelperPids[@]}" $XvfbPid; do kill "$Pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap stop_display EXIT

start_display() {
    local Number=99
    while [ -e "/tmp/.X11-unix/X$Number" ] || [ -e "/tmp/.X$Number-lock" ]; do Number=$((Number + 1)); done
    Xvfb ":$Number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XvfbPid=$!
    export DISPLAY=":$Number"
    for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 1; }
    openbox >/dev/null 2>&1 &
    HelperPids+=($!)
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
    HelperPids+=($!)
    echo "Tests that need X use $DISPLAY (Xvfb, openbox, trayer)."
}
start_display

# --- Builds ---------------------------------------------------------------------------------------------
configure_and_build() { # dir, extra cmake arguments...
    local Dir=$1
    shift
    # Every option is given, so a folder that scripts/run.sh configured without tests gets them back.
    cmake -S . -B "$Dir" -G Ninja -DNUDGEKIT_WARNINGS_AS_ERRORS=ON -DNUDGEKIT_BUILD_TESTS=ON -DNUDGEKIT_SANITIZE= \
        -DNUDGEKIT_BUILD_GUI=ON -DNUDGEKIT_BUILD_BENCH=ON "$@" >/dev/null
    cmake --build "$Dir" -j "$Jobs"
}

run_ctest() { # dir, extra ctest arguments...
    local Dir=$1
    shift
    (cd "$Dir" && ctest --output-on-failure -j "$Jobs" "$@") || Failed=1
}

echo "=== Windows build, tests under Wine"
bash scripts/wine-test.sh || Failed=1

echo "=== ThreadSanitizer build (threaded core)"
configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DNUDGEKIT_SANITIZE=thread \
    -DNUDGEKIT_BUILD_GUI=OFF -DNUDGEKIT_BUILD_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -L tsan

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DNUDGEKIT_SANITIZE=address,undefined \
    -DNUDGEKIT_BUILD_BENCH=OFF
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" run_ctest build-asan

echo "=== Fuzz targets (clang, libFuzzer, ASan + UBSan), ${NUDGEKIT_FUZZ_SECONDS:-30} s each"
bash scripts/fuzz.sh all "${NUDGEKIT_FUZZ_SECONDS:-30}" || Failed=1

echo "=== Normal build"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest build

exit $Failed
