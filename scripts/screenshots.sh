#!/usr/bin/env bash
# Renders the main window and the dialogs at 96 DPI on an Xvfb display with a window manager, into
# docs/screenshots/ (PNG), for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_TEST_PACKAGES[@]}"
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
