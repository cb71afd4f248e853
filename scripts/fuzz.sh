#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer (in build-fuzz),
# then runs one of them for a while:  scripts/fuzz.sh TARGET SECONDS
# Targets: fuzz_ini_read fuzz_ini_write fuzz_text_decoding fuzz_whole_number fuzz_x11_title fuzz_broker_reply
# fuzz_schedule fuzz_rule_settings
# (or "all" to run each for SECONDS). New inputs that reach new code go to build-fuzz/corpus/TARGET; the
# seeds in tests/fuzz/corpus/TARGET are read, never written. A finding stops the run and leaves its input
# as build-fuzz/findings/TARGET/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

Target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
Seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}
Targets=(fuzz_ini_read fuzz_ini_write fuzz_text_decoding fuzz_whole_number fuzz_x11_title fuzz_broker_reply
         fuzz_schedule fuzz_rule_settings)

nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_FUZZ_PACKAGES[@]}"

cmake --preset fuzz >/dev/null
if [ "$Target" = all ]; then
    cmake --build build-fuzz -j "$(nproc)" --target "${Targets[@]}"
    Selected=("${Targets[@]}")
else
    cmake --build build-fuzz -j "$(nproc)" --target "$Target"
    Selected=("$Target")
fi

# One target to a core at a time: each runs a single process, and the whole set is the longest step CI waits
# for after the builds. Each one's output is printed whole once it ends, so that runs side by side do not
# interleave their lines.
fuzz_one() { # target
    local Name=$1
    mkdir -p "build-fuzz/corpus/$Name" "build-fuzz/findings/$Name"
    # A single input must not take long either: a hang is a finding too.
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
        "build-fuzz/tests/fuzz/$Name" -max_total_time="$Seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$Name/" \
        "build-fuzz/corpus/$Name" "tests/fuzz/corpus/$Name" >"build-fuzz/findings/$Name/run.log" 2>&1
}

Jobs=$(nproc)
Failed=()
Running=()
finish_first() {
    local Name=${Running[0]} Pid=${RunningPids[0]}
    Running=("${Running[@]:1}")
    RunningPids=("${RunningPids[@]:1}")
    local Status=0
    wait "$Pid" || Status=$?
    echo "=== $Name for $Seconds s"
    cat "build-fuzz/findings/$Name/run.log"
    [ "$Status" -eq 0 ] || Failed+=("$Name")
}
RunningPids=()
for Name in "${Selected[@]}"; do
    [ "${#Running[@]}" -lt "$Jobs" ] || finish_first
    fuzz_one "$Name" &
    Running+=("$Name")
    RunningPids+=($!)
done
while [ "${#Running[@]}" -gt 0 ]; do finish_first; done
if [ "${#Failed[@]}" -gt 0 ]; then
    echo "Fuzzing found something in: ${Failed[*]} (inputs in build-fuzz/findings)" >&2
    exit 1
fi
