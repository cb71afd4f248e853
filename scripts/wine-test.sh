#!/usr/bin/env bash
# Cross-builds Nudgekit and its tests for Windows (scripts/build-windows.sh --tests) and runs the tests under
# Wine, in a private Wine prefix that is thrown away afterwards. The Qt tests draw on the X display in
# DISPLAY (scripts/test.sh starts one). Exits non-zero when the build or a test fails.
set -uo pipefail
cd "$(dirname "$0")/.."

[ -n "${DISPLAY:-}" ] || { echo "The tests under Wine need an X display (DISPLAY)." >&2; exit 1; }
bash scripts/build-windows.sh --tests || exit 1

Work=$(mktemp -d -t nudgekit-wine.XXXXXX)
export WINEPREFIX="$Work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs .NET or a browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$Work"
}
trap cleanup EXIT

wineboot --init >"$Work/wineboot.log" 2>&1 || { cat "$Work/wineboot.log"; exit 1; }
wineserver -w
# Wine starts its desktop and service processes with the first window, and they keep the standard output of
# whoever started them: started inside CTest, they would hold a test's output open long after it ended. So
# the prefix is kept alive and one window is shown and closed here first.
wineserver -p
timeout 120 wine build-windows/win32_program_test.exe --gtest_filter='*StartsToItsMainWindow*' \
    </dev/null >/dev/null 2>&1 || true

# Every test runs once: one that fails now and then is a fault to find, not one to run again.
(cd build-windows && ctest --output-on-failure -j "$(nproc)")
