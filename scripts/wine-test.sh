#!/usr/bin/env bash
# Cross-builds the Windows backend of the window-title watcher with MinGW-w64 and runs its test under Wine,
# in a private Wine prefix that is thrown away afterwards. Ends with one PASS or FAIL line; exits non-zero on
# failure. Needs g++-mingw-w64-x86-64 and wine (scripts/deps.sh).
set -uo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "FAIL: Windows watcher under Wine: $*"
    exit 1
}

Cxx=x86_64-w64-mingw32-g++-posix # the posix thread model: std::thread
command -v "$Cxx" >/dev/null || fail "$Cxx is missing (package g++-mingw-w64-x86-64)"
command -v wine >/dev/null || fail "wine is missing (package wine)"

Work=$(mktemp -d -t nudgekit-wine.XXXXXX)
export WINEPREFIX="$Work/prefix"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$Work"
}
trap cleanup EXIT

# Static runtime libraries, so that Wine finds no missing DLL.
Flags=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -static -static-libgcc -static-libstdc++
       -Isrc -Itests/watch)
"$Cxx" "${Flags[@]}" -o "$Work/WatcherWineTest.exe" \
    src/watch/TitleMatcher.cpp src/watch/WindowTitleWatcher.cpp src/watch/win32/Win32TitleEventSource.cpp \
    tests/watch/win32/WatcherWineTest.cpp -luser32 >"$Work/build.log" 2>&1 ||
    { cat "$Work/build.log"; fail "the test does not build"; }
"$Cxx" "${Flags[@]}" -o "$Work/TitleChanger.exe" tests/watch/win32/TitleChanger.cpp -luser32 \
    >"$Work/build.log" 2>&1 || { cat "$Work/build.log"; fail "the title changer does not build"; }

# Quiet, no Mono or Gecko prompts, and Wine's null display driver: the test needs windows, not a screen.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wineboot --init >"$Work/wineboot.log" 2>&1 || { cat "$Work/wineboot.log"; fail "wineboot failed"; }
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
    fail "could not select Wine's null display driver"
wineserver -w

if timeout 300 wine "$Work/WatcherWineTest.exe" 2>"$Work/wine.log" | tr -d '\r' | tee "$Work/out.log" | sed '$d' &&
    [ "$(tail -n 1 "$Work/out.log")" = PASS ]; then
    echo "PASS: Windows watcher under Wine"
    exit 0
fi
sed 's/^/  wine: /' "$Work/wine.log" | tail -n 20
fail "see above"
