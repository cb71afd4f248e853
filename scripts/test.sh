#!/usr/bin/env bash
# Sets up a Debian 12 machine for Nudgekit, builds it and runs every test: the Windows build with its tests
# under Wine, its zip and installer with the installed program driven under Wine, a ThreadSanitizer build of
# the threaded core, an AddressSanitizer + UndefinedBehaviorSanitizer build, a normal build, all with
# warnings as errors, and every fuzz target for a bounded time
# (NUDGEKIT_FUZZ_SECONDS, 30 by default). Tests that need X (and the Windows ones) run on an Xvfb display
# started here, with a window manager and a notification area. Ends with CTest's summary of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

nudgekit_install_packages "${NUDGEKIT_ALL_TEST_PACKAGES[@]}"

Jobs=$(nproc)
# What failed before the normal build, named again just above its summary, where a short log still shows it.
FailedSteps=()

# Each step's wall time, printed as it ends and once more, with the total, before CTest's summary: where a
# run's time goes is the first question when it grows.
RunStart=$SECONDS
StepStart=$SECONDS
StepName=""
StepTimes=()
step() { # title of the step that starts now; none ends the last one
    if [ -n "$StepName" ]; then
        StepTimes+=("$(printf '%5d s  %s' $((SECONDS - StepStart)) "$StepName")")
        echo "--- $StepName took $((SECONDS - StepStart)) s"
    fi
    StepName=$1
    StepStart=$SECONDS
    [ -z "$StepName" ] || echo "=== $StepName"
}
print_step_times() {
    echo "Wall time of each step:"
    printf '  %s\n' "${StepTimes[@]}"
    printf '  %5d s  in all\n' $((SECONDS - RunStart))
}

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
configure_and_build() { # preset (CMakePresets.json), whose folder is build-<preset> or build for "normal"
    local Preset=$1 Dir=build-$1
    [ "$Preset" = normal ] && Dir=build
    # Every option comes from the preset, so a folder that scripts/run.sh configured without tests gets them
    # back.
    cmake --preset "$Preset" >/dev/null
    # The compiler's lines only matter when the build fails.
    cmake --build "$Dir" -j "$Jobs" >"$Dir/build.log" 2>&1 || { tail -n 100 "$Dir/build.log"; exit 1; }
    echo "Built $Dir."
}

# The tests a CTest run in Dir failed, on one line.
failed_tests() { # dir
    local Log="$1/Testing/Temporary/LastTestsFailed.log"
    [ -f "$Log" ] && cut -d: -f2- "$Log" | paste -sd ' ' || echo "(no test ran)"
}

run_ctest() { # step name, dir, environment ("NAME=value ..."), extra ctest arguments...
    local Step=$1 Dir=$2 Environment=$3
    shift 3
    rm -f "$Dir/Testing/Temporary/LastTestsFailed.log"
    # shellcheck disable=SC2086 # the environment is a list of words
    (cd "$Dir" && env $Environment ctest --output-on-failure -j "$Jobs" "$@") ||
        FailedSteps+=("$Step: $(failed_tests "$Dir")")
}

step "Windows build, tests under Wine"
rm -f build-windows/Testing/Temporary/LastTestsFailed.log
bash scripts/wine-test.sh || FailedSteps+=("Windows tests under Wine: $(failed_tests build-windows)")

step "Windows zip and installer, the installed program under Wine"
if bash scripts/package-windows.sh --tests >build-windows/package.log 2>&1; then
    tail -n 2 build-windows/package.log
    bash tests/installer/check_installed_program.sh ||
        FailedSteps+=("The installed program under Wine: see build-windows/installed-program")
else
    tail -n 50 build-windows/package.log
    FailedSteps+=("Windows packages: see build-windows/package.log")
fi

# The sanitizer builds: preset, title, the sanitizer's options and the tests each runs.
SanitizerSteps=(
    "tsan|ThreadSanitizer build (threaded core)|TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1|-L tsan"
    "asan|AddressSanitizer + UndefinedBehaviorSanitizer build|ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1|"
)
for Step in "${SanitizerSteps[@]}"; do
    IFS='|' read -r Preset Title Environment CtestArguments <<<"$Step"
    step "$Title"
    configure_and_build "$Preset"
    # shellcheck disable=SC2086 # the ctest arguments are a list of words
    run_ctest "$Title" "build-$Preset" "$Environment" $CtestArguments
done

step "Fuzz targets (clang, libFuzzer, ASan + UBSan), ${NUDGEKIT_FUZZ_SECONDS:-30} s each"
bash scripts/fuzz.sh all "${NUDGEKIT_FUZZ_SECONDS:-30}" || FailedSteps+=("Fuzzing: see build-fuzz/findings")

step "Normal build"
configure_and_build normal
if [ ${#FailedSteps[@]} -gt 0 ]; then
    echo "Earlier steps failed (their output is above):"
    printf '  %s\n' "${FailedSteps[@]}"
fi
# The times come before CTest's summary, which stays the run's last word; the normal build's tests are
# counted into the total by the summary's own "Total Test time".
step ""
print_step_times
run_ctest "Normal build" build ""
exit $((${#FailedSteps[@]} > 0))
