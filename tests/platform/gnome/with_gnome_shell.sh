#!/usr/bin/env bash
# Runs a command inside a headless GNOME Shell session of its own:
#   with_gnome_shell.sh [--enable UUID]... [--install DIR]... -- COMMAND [ARG]...
# Each DIR is an extension folder (named after its uuid) put into the session's own extensions folder before
# the shell starts; the uuids given with --enable are enabled then. The command sees the session bus
# (DBUS_SESSION_BUS_ADDRESS), the shell's Wayland display (WAYLAND_DISPLAY) and the session's home
# (HOME, XDG_DATA_HOME). Exits with the command's status, or 77 (skipped) when no shell can run here.
set -euo pipefail

Here=$(cd "$(dirname "$0")" && pwd)
Skip=77

if [ "${1:-}" != --inside ]; then
    for Tool in gnome-shell dbus-run-session dbus-daemon gsettings gdbus; do
        command -v $Tool >/dev/null || { echo "$Tool is not installed: skipped."; exit $Skip; }
    done

    Session=$(mktemp -d "${TMPDIR:-/tmp}/nudgekit-gnome.XXXXXX")
    SystemBusPid=
    cleanup() {
        [ -n "$SystemBusPid" ] && kill "$SystemBusPid" 2>/dev/null
        rm -rf "$Session"
    }
    trap cleanup EXIT
    export HOME=$Session/home XDG_CONFIG_HOME=$Session/home/.config XDG_DATA_HOME=$Session/home/.local/share
    export XDG_CACHE_HOME=$Session/home/.cache XDG_RUNTIME_DIR=$Session/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CACHE_HOME"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

    # Without a system bus the shell aborts at start looking for logind; an empty one of our own is enough.
    exec 3< <(dbus-daemon --config-file="$Here/system-bus.conf" --nofork --print-address=1 --print-pid=1)
    read -r SystemBusAddress <&3
    read -r SystemBusPid <&3
    export DBUS_SYSTEM_BUS_ADDRESS=$SystemBusAddress

    set +e
    dbus-run-session -- "$0" --inside "$@"
    exit $?
fi
shift

Enabled=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case "$1" in
        --enable) Enabled+=("'$2'"); shift 2 ;;
        --install) cp -r "$2" "$XDG_DATA_HOME/gnome-shell/extensions/"; shift 2 ;;
        *) echo "Unknown option $1" >&2; exit 2 ;;
    esac
done
shift

# gsettings reaches dconf's writer over this session bus, which starts it on demand.
List=$(IFS=,; echo "[${Enabled[*]}]")
gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "$List"

export WAYLAND_DISPLAY=nudgekit-gnome-$$
gnome-shell --wayland --headless --no-x11 --virtual-monitor 1280x800 --wayland-display "$WAYLAND_DISPLAY" \
    >"$HOME/shell.log" 2>&1 &
ShellPid=$!
stop_shell() {
    kill "$ShellPid" 2>/dev/null
    wait "$ShellPid" 2>/dev/null
}
trap stop_shell EXIT

# Ready once the shell answers ShellVersion (it owns its name before its objects are there); the deadline
# only bounds a failure.
shell_version() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion >/dev/null 2>&1
}
Deadline=$((SECONDS + 120))
until shell_version; do
    if [ $SECONDS -ge $Deadline ] || ! kill -0 "$ShellPid" 2>/dev/null; then
        echo "The test shell did not start; its output:" >&2
        cat "$HOME/shell.log" >&2
        exit 1
    fi
    sleep 0.1
done

set +e
"$@"
Status=$?
if [ $Status -ne 0 ] && [ $Status -ne $Skip ]; then
    echo "The test shell's output:" >&2
    cat "$HOME/shell.log" >&2
fi
exit $Status
