#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints their figures as one table. The watcher's, the watching
# and the start-up benchmarks need an X display: without DISPLAY, an Xvfb display of its own is started for
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_TEST_PACKAGES[@]}"
Benches=(pavlok_bench pishock_bench watcher_bench watching_bench startup_bench)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target "${Benches[@]}" wayland_title_bench wayland_match_bench >/dev/null

# The Wayland figure comes from a headless sway of its own, which refuses root: as root, the benchmark runs
# as NUDGEKIT_BENCH_USER (nudgekit-ci unless set) when that user exists, and is left out otherwise.
as_ordinary_user() {
    local Run=("$@")
    if [ "$(id -u)" -ne 0 ]; then
        "${Run[@]}"
    elif id "${NUDGEKIT_BENCH_USER:-nudgekit-ci}" >/dev/null 2>&1; then
        runuser -u "${NUDGEKIT_BENCH_USER:-nudgekit-ci}" -- "${Run[@]}"
    else
        echo "Left out: the Wayland benchmark needs an ordinary user to run sway as." >&2
    fi
}
wayland_title_bench() {
    as_ordinary_user tests/platform/wayland/with_sway.sh build-bench/bench/wayland_title_bench
}
# A native Qt window's title change to the engine's match, under sway (as above) and a headless KWin.
MatchWindow=$PWD/build-bench/tests/platform/wayland/wayland_titled_window
wayland_match_bench() {
    as_ordinary_user tests/platform/wayland/with_sway.sh "$PWD/build-bench/bench/wayland_match_bench" \
        "$MatchWindow" sway
    # Its figure without a second header line.
    tests/platform/kwin/with_kwin.sh build-bench/bench/wayland_match_bench "$MatchWindow" KWin | tail -n 1
}

XvfbPid=""
trap '[ -n "$XvfbPid" ] && kill "$XvfbPid" 2>/dev/null; true' EXIT
if [ -z "${DISPLAY:-}" ]; then
    Number=90
    while [ -e "/tmp/.X11-unix/X$Number" ] || [ -e "/tmp/.X$Number-lock" ]; do Number=$((Number + 1)); done
    Xvfb ":$Number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XvfbPid=$!
    export DISPLAY=":$Number"
    for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

# Each benchmark prints a header line, then rows of: figure, median, p99, unit (columns separated by two or
# more blanks, or a run of blanks before the numbers).
rows() { tail -n +2 | sed -E 's/^(.*[^ ]) +([^ ]+) +([^ ]+) +([^ ]+)$/\1\t\2\t\3\t\4/'; }
{
    printf '%s\t%s\t%s\t%s\n' figure median p99 unit
    for Bench in "${Benches[@]}"; do
        "build-bench/bench/$Bench" | rows
    done
    wayland_title_bench | rows
    wayland_match_bench | rows
} | column -t -s $'\t'
