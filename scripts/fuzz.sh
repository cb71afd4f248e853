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

for Name in "${Selected[@]}"; do
    mkdir -p "build-fuzz/corpus/$Name" "build-fuzz/findings/$Name"
    echo "=== $Name for $Seconds s"
    # A single input must not take long either: a hang is a finding too.
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
        "build-fuzz/tests/fuzz/$Name" -max_total_time="$Seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$Name/" \
        "build-fuzz/corpus/$Name" "tests/fuzz/corpus/$Name"
done
