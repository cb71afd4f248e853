#!/usr/bin/env bash
# Runs a test program beside a headless KWin of its own: a private session bus, KWin on a private Wayland
# socket and runtime folder, and the program's native windows on that socket.
# Usage: with_kwin.sh [--xwayland] PROGRAM [ARG...]
# With --xwayland, KWin also runs Xwayland and the program gets its DISPLAY.
# Exits 77 (the tests' skip code) when KWin is not installed, or cannot run Xwayland here.
set -euo pipefail

if [ -z "${NUDGEKIT_KWIN_BUS:-}" ]; then
    command -v kwin_wayland >/dev/null || { echo "kwin_wayland is not installed; skipping." >&2; exit 77; }
    command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed; skipping." >&2; exit 77; }
    # The bus ends when the program that it runs (this script, once more) ends.
    exec dbus-run-session -- env NUDGEKIT_KWIN_BUS=1 "$0" "$@"
fi

Xwayland=
if [ "${1:-}" = --xwayland ]; then
    Xwayland=1
    shift
fi

Work=$(mktemp -d)
KWin=
cleanup() {
    if [ -n "$KWin" ]; then
        kill "$KWin" 2>/dev/null || true
        wait "$KWin" 2>/dev/null || true
    fi
    rm -rf "$Work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$Work/runtime XDG_CONFIG_HOME=$Work/config XDG_CACHE_HOME=$Work/cache
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# The packaged binary carries a file capability that a container may refuse to grant; a copy has none.
cp "$(command -v kwin_wayland)" "$Work/kwin_wayland"
Options=(--virtual --socket nudgekit-kwin-test --no-lockscreen --no-global-shortcuts --no-kactivities)
if [ -n "$Xwayland" ]; then
    # KWin starts the programs it is given once Xwayland is up, with its DISPLAY.
    printf '#!/bin/sh\necho "$DISPLAY" >"%s/display.new" && mv "%s/display.new" "%s/display"\n' \
        "$Work" "$Work" "$Work" >"$Work/tell-display"
    chmod +x "$Work/tell-display"
    Options+=(--xwayland "$Work/tell-display")
fi
"$Work/kwin_wayland" "${Options[@]}" >"$Work/kwin.log" 2>&1 &
KWin=$!

# KWin takes its bus name before it has set up its scripting, so ready means the scripting answers.
HasKWin() {
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded \
        string:nudgekit-probe >/dev/null 2>&1
}
for _ in $(seq 600); do
    HasKWin && break
    kill -0 "$KWin" 2>/dev/null || break
    sleep 0.1
done
if ! HasKWin; then
    echo "KWin did not come up on the session bus:" >&2
    tail -n 30 "$Work/kwin.log" >&2
    # KWin ends when Xwayland cannot run, which says nothing about the tests.
    [ -n "$Xwayland" ] && grep -q 'X11 socket' "$Work/kwin.log" && exit 77
    exit 1
fi

if [ -n "$Xwayland" ]; then
    for _ in $(seq 600); do
        [ -f "$Work/display" ] && break
        kill -0 "$KWin" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -f "$Work/display" ]; then
        # Xwayland needs /tmp/.X11-unix owned by root or this user, which a shared machine may not offer.
        echo "KWin could not start Xwayland here; skipping:" >&2
        tail -n 5 "$Work/kwin.log" >&2
        exit 77
    fi
    DISPLAY=$(cat "$Work/display")
    export DISPLAY
fi

export WAYLAND_DISPLAY=nudgekit-kwin-test QT_QPA_PLATFORM=wayland
Status=0
"$@" || Status=$?
if [ "$Status" -ne 0 ]; then
    echo "--- the end of KWin's log:" >&2
    tail -n 30 "$Work/kwin.log" >&2
fi
exit "$Status"
