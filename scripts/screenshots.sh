#!/usr/bin/env bash
# Renders the main window and the dialogs at 96 DPI on an Xvfb display with a window manager, into
# docs/screenshots/ (PNG), for the README; with --windows, also the main window of the Windows build under
# Wine (scripts/build-windows.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

Windows=false
[ "${1:-}" = --windows ] && Windows=true
nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_TEST_PACKAGES[@]}"
$Windows && nudgekit_install_packages "${NUDGEKIT_WINDOWS_PACKAGES[@]}" imagemagick
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target nudgekit_screenshots >/dev/null

Number=80
while [ -e "/tmp/.X11-unix/X$Number" ] || [ -e "/tmp/.X$Number-lock" ]; do Number=$((Number + 1)); done
Xvfb ":$Number" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
XvfbPid=$!
trap 'kill $WmPid $XvfbPid 2>/dev/null; true' EXIT
export DISPLAY=":$Number"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
WmPid=$!
sleep 1

QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_SCALE_FACTOR=1 build/tools/nudgekit_screenshots docs/screenshots

if $Windows; then
    # A throw-away Wine prefix whose user has seen the welcome message already.
    Prefix=$(mktemp -d -t nudgekit-shot.XXXXXX)
    trap 'WINEPREFIX=$Prefix/prefix wineserver -k 2>/dev/null; rm -rf "$Prefix"; kill $WmPid $XvfbPid 2>/dev/null; true' EXIT
    export WINEPREFIX=$Prefix/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot --init >/dev/null 2>&1
    wineserver -w
    AppData=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -name Roaming | head -n 1)
    mkdir -p "$AppData/Nudgekit"
    printf '[General]\r\nShowWelcomeMessage=0\r\n' >"$AppData/Nudgekit/settings.dat"
    printf '[a]\r\nType=PiShock\r\nName=Collar\r\n' >"$AppData/Nudgekit/shockers.dat"
    wine build-windows/nudgekit.exe >/dev/null 2>&1 &
    Window=""
    for _ in $(seq 1 100); do
        Window=$(xdotool search --name '^Nudgekit 0' 2>/dev/null | head -n 1) && [ -n "$Window" ] && break
        sleep 0.2
    done
    [ -n "$Window" ] || { echo "The Windows build's window did not appear." >&2; exit 1; }
    sleep 2
    import -window "$Window" -frame docs/screenshots/main-window-windows.png
    echo "Wrote docs/screenshots/main-window-windows.png"
fi
