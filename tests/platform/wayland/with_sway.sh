#!/usr/bin/env bash
# Runs a program (a test, a benchmark) under a headless sway of its own: starts sway with a private runtime
# folder, waits for its Wayland socket, runs "$@" with WAYLAND_DISPLAY naming it, and stops sway again.
# sway refuses to run as root, so as root this exits with 77, which CTest reads as "skipped".
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    echo "Skipped: sway refuses to run as root; run this test as an ordinary user." >&2
    exit 77
fi
command -v sway >/dev/null || { echo "sway is not installed (scripts/deps.sh installs it)." >&2; exit 1; }

# mktemp makes the folder 0700 and ours, as a Wayland runtime folder must be.
Runtime=$(mktemp -d "${TMPDIR:-/tmp}/nudgekit-sway.XXXXXX")
SwayPid=

stop_sway() {
    if [ -n "$SwayPid" ] && kill -0 "$SwayPid" 2>/dev/null; then
        kill -TERM "$SwayPid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$SwayPid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$SwayPid" 2>/dev/null || true
        wait "$SwayPid" 2>/dev/null || true
    fi
    rm -rf "$Runtime"
}
trap stop_sway EXIT
trap 'exit 130' INT TERM

printf 'xwayland disable\n' >"$Runtime/config"
unset WAYLAND_SOCKET WAYLAND_DISPLAY
XDG_RUNTIME_DIR=$Runtime WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$Runtime/config" >"$Runtime/sway.log" 2>&1 &
SwayPid=$!

# sway makes its socket while it starts; a client that connects early waits until sway serves it.
Socket=
for _ in $(seq 1 400); do
    for Candidate in "$Runtime"/wayland-*; do
        [ -S "$Candidate" ] && Socket=$(basename "$Candidate") && break 2
    done
    if ! kill -0 "$SwayPid" 2>/dev/null; then
        echo "sway ended while starting:" >&2
        cat "$Runtime/sway.log" >&2
        exit 1
    fi
    sleep 0.05
done
if [ -z "$Socket" ]; then
    echo "sway made no Wayland socket within 20 seconds:" >&2
    cat "$Runtime/sway.log" >&2
    exit 1
fi

Status=0
XDG_RUNTIME_DIR=$Runtime WAYLAND_DISPLAY=$Socket "$@" || Status=$?
if [ "$Status" -ne 0 ]; then
    echo "--- sway's log ---" >&2
    tail -n 40 "$Runtime/sway.log" >&2
fi
exit "$Status"
