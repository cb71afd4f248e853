#!/usr/bin/env bash
# The Windows packages end to end, under Wine: the installer installs silently into a fresh prefix with its
# Start-menu shortcut and "Apps & features" entry; the installed program, driven from the keyboard as a user
# would, shows its welcome once and saves that in settings.dat, sends a test stimulus to the Pavlok service
# and, while watching, a stimulus to the PiShock broker when another program's title comes to contain the
# text; it closes leaving shockers.dat as it was and its last choices in settings.dat; an install over the
# install keeps the data, and the uninstaller removes the program, its shortcut and its entry and keeps the
# data, and removes the start at login that names the program it removes; an install into a folder that
# holds other files goes into a "Nudgekit" folder inside it and leaves those files alone, also when it is
# uninstalled; last, the portable zip's program starts from a folder of its own.
#
# The services are stand-ins (StandInServices.exe) on 127.0.0.2 and 127.0.0.3, port 443, with a certificate
# for the real host names from a CA made for this run and trusted through the prefix's Root store. The real
# host names reach them through a hosts file bind-mounted over /etc/hosts. The test runs in namespaces of
# its own, which any user may make where the kernel allows unprivileged user namespaces: a user namespace
# where the user is root, for the mounts; a mount namespace, so that the machine's /etc/hosts is never
# touched; a network namespace with only its loopback, so that the stand-ins take port 443 without meeting
# the machine's services and nothing reaches the outside network; and a /tmp of its own, so that Wine's
# server folder (/tmp/.wine-0 for the namespace's root) is not the machine's. The X display is reached
# through its socket in /tmp/.X11-unix, which is brought into that /tmp. Where user namespaces are not
# allowed, the test says so and is skipped.
#
# Usage: tests/installer/check_installed_program.sh [OUTPUT_DIR]
#   Needs DISPLAY (an X server with a window manager, as scripts/test.sh starts), dist/ from
#   scripts/package-windows.sh and the helpers from scripts/build-windows.sh --tests. Screenshots and logs go
#   to OUTPUT_DIR (build-windows/installed-program/ by default).
#   Exits non-zero when a check fails.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
Root=$PWD

if [ -z "${NUDGEKIT_PRIVATE_TMP:-}" ]; then
    if [ -z "${DISPLAY:-}" ]; then
        echo "The installed program's test needs an X display (DISPLAY)." >&2
        exit 1
    fi
    Namespaces=(unshare --user --map-root-user --mount --propagation private --net)
    if ! "${Namespaces[@]}" true >/dev/null 2>&1; then
        echo "skipped: the installed program's test needs namespaces of its own (unshare --user), which" \
            "this machine does not allow."
        exit 0
    fi
    # The namespace's /tmp lives here, and goes once the namespace has ended.
    PrivateTmp=$(mktemp -d -t nudgekit-installed-tmp.XXXXXX) || exit 1
    Status=0
    NUDGEKIT_PRIVATE_TMP=$PrivateTmp "${Namespaces[@]}" bash "$0" "$@" || Status=$?
    rm -rf "$PrivateTmp"
    exit "$Status"
fi

# --- Inside the namespaces ------------------------------------------------------------------------------
# A new network namespace starts with its loopback down; the stand-ins and the program need nothing else.
PATH=$PATH:/usr/sbin:/sbin
ip link set lo up || { echo "The test's network namespace could not bring up its loopback." >&2; exit 1; }
# The X server's socket comes along into the private /tmp; its abstract socket stays in the machine's
# network namespace.
# So do the checkout, the output folder and the user's folders where they live in /tmp themselves (a CI
# clone may).
bring_into_private_tmp() { # path
    case "$1" in
    /tmp/?*)
        mkdir -p "$NUDGEKIT_PRIVATE_TMP${1#/tmp}"
        mount --bind "$1" "$NUDGEKIT_PRIVATE_TMP${1#/tmp}" || exit 1
        ;;
    esac
}
[ -d /tmp/.X11-unix ] && bring_into_private_tmp /tmp/.X11-unix
Out=$(realpath -m "${1:-build-windows/installed-program}")
mkdir -p "$Out"
for Place in "$Root" "$Out" "$HOME" "${XDG_RUNTIME_DIR:-}"; do
    [ -d "$Place" ] && bring_into_private_tmp "$(realpath "$Place")"
done
mount --rbind "$NUDGEKIT_PRIVATE_TMP" /tmp || {
    echo "The test's private /tmp could not be mounted." >&2
    exit 1
}
export TMPDIR=/tmp
xdotool getdisplaygeometry >/dev/null 2>&1 || {
    echo "The installed program's test cannot reach the X display $DISPLAY from its own network namespace:" \
        "it needs a display with a socket in /tmp/.X11-unix." >&2
    exit 1
}

rm -rf "${Out:?}"/*
Version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
Setup=$Root/dist/Nudgekit-$Version-setup.exe
Zip=$Root/dist/Nudgekit-$Version-win64.zip
for File in "$Setup" "$Zip" build-windows/StandInServices.exe build-windows/TitleFlipper.exe; do
    [ -f "$File" ] || { echo "$File is missing: run scripts/package-windows.sh --tests first." >&2; exit 1; }
done
Title="Nudgekit $Version"
Blocked="Example - Blocked by Cold Turkey - Browser"

Work=$(mktemp -d -t nudgekit-installed.XXXXXX)
export WINEPREFIX="$Work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
Pids=()
cleanup() {
    for Pid in "${Pids[@]}"; do kill "$Pid" 2>/dev/null; done
    timeout 30 wineserver -k >/dev/null 2>&1
    rm -rf "$Work"
}
trap cleanup EXIT

Failures=()
fail() { echo "FAILED: $*"; Failures+=("$*"); }
step() { echo "--- $*"; }
Shot=0
screenshot() { # name
    Shot=$((Shot + 1))
    import -window root "$Out/$(printf '%02d' $Shot)-$1.png" 2>/dev/null || true
}
# Runs the command every 0.2 s until it succeeds, for at most Seconds; fails the check when it never does.
wait_for() { # seconds, what, command...
    local Seconds=$1 What=$2
    shift 2
    local End=$((SECONDS + Seconds))
    while [ $SECONDS -lt $End ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    fail "$What (waited $Seconds s)"
    return 1
}
finish() {
    screenshot end
    echo "Screenshots and logs: $Out"
    if [ ${#Failures[@]} -gt 0 ]; then
        echo "The installed program's test failed:"
        printf '  %s\n' "${Failures[@]}"
        exit 1
    fi
    echo "The installed program's test passed."
    exit 0
}

# --- Host names and certificates ------------------------------------------------------------------------
step "A private hosts file and a CA for this run"
printf '127.0.0.1 localhost\n127.0.0.2 api.pavlok.com\n127.0.0.3 broker.pishock.com\n' >"$Work/hosts"
mount --bind "$Work/hosts" /etc/hosts || { fail "the private hosts file could not be mounted"; finish; }
getent hosts api.pavlok.com | grep -q '^127\.0\.0\.2 ' || fail "api.pavlok.com does not resolve to 127.0.0.2"
(
    cd "$Work"
    # RSA, as the test CA in tests/support/certs, which Wine's chain engine is known to check.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Nudgekit run CA" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        -keyout ca.key -out ca.pem
    openssl req -newkey rsa:2048 -nodes -subj "/CN=api.pavlok.com" -keyout server.key -out server.csr
    printf '%s\n' subjectAltName=DNS:api.pavlok.com,DNS:broker.pishock.com basicConstraints=CA:FALSE \
        keyUsage=digitalSignature,keyEncipherment extendedKeyUsage=serverAuth subjectKeyIdentifier=hash \
        authorityKeyIdentifier=keyid >ext.cnf
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf \
        -out server.pem
) >"$Out/certificates.log" 2>&1 || { fail "the run's certificates could not be made"; finish; }

# --- The prefix -----------------------------------------------------------------------------------------
step "A fresh Wine prefix"
timeout 300 wineboot --init >"$Out/wineboot.log" 2>&1 || { fail "wineboot failed"; finish; }
# Kept running between the steps: its helper processes start once, and "wine" returns when its program ends.
wineserver -p
win_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
AppData=$(win_path '%APPDATA%')
LocalAppData=$(win_path '%LOCALAPPDATA%')
[ -d "$AppData" ] && [ -d "$LocalAppData" ] || { fail "the prefix has no APPDATA or LOCALAPPDATA"; finish; }
InstallDir=$LocalAppData/Programs/Nudgekit
DataDir=$AppData/Nudgekit
Shortcut="$AppData/Microsoft/Windows/Start Menu/Programs/Nudgekit.lnk"
UninstallKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Nudgekit'
RunKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# The start at login as the program writes it, for the program at a Windows path.
set_run_value() { wine reg add "$RunKey" /v Nudgekit /t REG_SZ /d "\"$1\" --minimized" /f >/dev/null 2>&1; }
run_value() { wine reg query "$RunKey" /v Nudgekit 2>/dev/null | tr -d '\r' | grep -o '".*'; }

# The user's shockers, as the configure dialogs would have saved them; no settings yet, so the program
# starts with its welcome.
mkdir -p "$DataDir"
printf '%s\r\n' '[{5E0B1C2A-7F3D-4E8B-9A21-0C6D4F1E2B3A}]' Type=Pavlok Name=Wrist ApiToken=pk_e2e-T0ken '' \
    '[{A7C4E2D0-3B19-4F65-8D7E-1F2A3B4C5D6E}]' Type=PiShock Name=Collar Username=ann ApiKey=0a1b-key \
    UserId=1001 ClientId=42 ShockerId=7 >"$DataDir/shockers.dat"
cp "$DataDir/shockers.dat" "$Work/"

keys() { xdotool key --delay 150 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 100 "$1"; sleep 0.3; }
main_window() { xdotool search --onlyvisible --name "^$Title\$" | head -n 1 | grep .; }
# Starts a Windows program in the background; its process id in StartedPid.
start_program() { # log file, program, arguments...
    local Log=$1
    shift
    wine "$@" </dev/null >"$Log" 2>&1 &
    StartedPid=$!
    Pids+=("$StartedPid")
}
# Closes the main window as its close button does and waits for the program to end.
close_program() { # pid
    wmctrl -c "$Title"
    local End=$((SECONDS + 30))
    while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $End ]; do sleep 0.2; done
    if kill -0 "$1" 2>/dev/null; then
        fail "the program did not end within 30 s of closing its window"
        kill "$1" 2>/dev/null
    fi
}

# --- Installing -----------------------------------------------------------------------------------------
step "Installing silently"
Size=$(stat -c %s "$Setup")
[ "$Size" -lt $((30 * 1024 * 1024)) ] || fail "the installer is $Size bytes, more than 30 MiB"
timeout 120 wine "$Setup" /S >"$Out/setup.log" 2>&1 || fail "the silent install failed"
for File in $(unzip -Z1 "$Zip" | sed 's|^Nudgekit/||') "Uninstall Nudgekit.exe"; do
    [ -f "$InstallDir/$File" ] || fail "the install has no $File"
done
[ -f "$Shortcut" ] || fail "the install made no Start-menu shortcut"
wine reg query "$UninstallKey" >"$Out/uninstall-entry.txt" 2>&1
for Value in "DisplayName    REG_SZ    Nudgekit" "DisplayVersion    REG_SZ    $Version" \
    "Publisher    REG_SZ    The Nudgekit developers" "DisplayIcon    REG_SZ    .*nudgekit.exe,0" \
    "UninstallString    REG_SZ    \".*Uninstall Nudgekit.exe\""; do
    grep -q "^ *$Value" "$Out/uninstall-entry.txt" || fail "the \"Apps & features\" entry lacks $Value"
done

# --- The installed program, driven --------------------------------------------------------------------
step "Stand-in services"
start_program "$Out/services.log" build-windows/StandInServices.exe "$Work/ca.pem" "$Work/server.pem" \
    "$Work/server.key" 127.0.0.2 127.0.0.3
ServicesPid=$StartedPid
# What the services received, one line each, without the line ends of Windows.
received() { tr -d '\r' <"$Out/services.log"; }
services_ready() { received | grep -qx ready; }
wait_for 60 "the stand-in services did not start" services_ready || finish

step "The installed program"
start_program "$Out/program.log" "$InstallDir/nudgekit.exe"
ProgramPid=$StartedPid
wait_for 60 "the installed program showed no main window" main_window || finish
welcome() { xdotool search --onlyvisible --name '^Welcome to Nudgekit$' | head -n 1 | grep .; }
if wait_for 30 "the first start showed no welcome" welcome; then
    xdotool windowactivate --sync "$(welcome)" 2>/dev/null
    screenshot welcome
    keys Return
    no_welcome() { ! welcome; }
    wait_for 15 "Enter did not close the welcome" no_welcome
fi
settings_saved() { grep -q '^ShowWelcomeMessage=0' "$DataDir/settings.dat"; }
wait_for 15 "settings.dat does not say that the welcome was seen" settings_saved
cp "$DataDir/settings.dat" "$Work/"
Window=$(main_window)
xdotool windowactivate --sync "$Window" 2>/dev/null || xdotool windowfocus --sync "$Window"
sleep 1
screenshot started

# The shocker list has the focus first; a letter picks the shocker whose name starts with it, as it picks
# the stimulus type. The tab order: shocker, Configure shockers, stimulus type, intensity, Send, the text,
# Start watching, the log.
step "A test stimulus to the Pavlok"
type_text W
keys Tab Tab
type_text B
keys Tab ctrl+a
type_text 35
keys Tab
screenshot pavlok-chosen
keys space
Body='{ "stimulus" : { "stimulusType" : "beep", "stimulusValue" : 35 } }'
PavlokRequest='POST /api/v5/stimulus/send HTTP/1.1\r\nHost: api.pavlok.com'
PavlokRequest+='\r\nAuthorization: Bearer pk_e2e-T0ken\r\nContent-Type: application/json'
PavlokRequest+='\r\nContent-Length: '${#Body}'\r\nConnection: close\r\n\r\n'$Body
pavlok_reached() { received | grep -q '^pavlok: '; }
wait_for 30 "the Pavlok service never received the test stimulus" pavlok_reached
received | grep -qxF "pavlok: $PavlokRequest" ||
    fail "the Pavlok service received another request than the Beep at 35"
sleep 1
screenshot pavlok-sent

step "Watching, with the PiShock"
keys shift+Tab shift+Tab shift+Tab shift+Tab
type_text C
keys Tab Tab
type_text V
keys Tab ctrl+a
type_text 20
keys Tab Tab Tab
screenshot pishock-chosen
keys space
sleep 2
start_program "$Out/title-flipper.log" build-windows/TitleFlipper.exe "$Blocked" 40
FlipperPid=$StartedPid
Publish='{ "Operation" : "PUBLISH", "PublishCommands" : [{ "Target" : "c42-ops", "Body" : { "id" : 7, '
Publish+='"m" : "v", "i" : 20, "d" : 1000, "r" : true, "l" : { "u" : 1001, "ty" : "api", "w" : false, '
Publish+='"h" : false, "o" : "Nudgekit" } } }] }'
publishes() { received | grep -cF '"Operation" : "PUBLISH"'; }
published() { [ "$(publishes)" -gt 0 ]; }
if wait_for 60 "the broker never received a PUBLISH while watching" published; then
    received | grep -F '"Operation" : "PUBLISH"' | grep -qvxF "pishock: $Publish" &&
        fail "the broker received another PUBLISH than the Vibrate at 20 for shocker 7"
fi
screenshot watching

step "Stopping"
keys space
sleep 3
Before=$(publishes)
sleep 6
[ "$(publishes)" -eq "$Before" ] || fail "the broker still received PUBLISHes after watching stopped"
kill "$FlipperPid" 2>/dev/null
screenshot stopped

step "The log"
keys Tab ctrl+a ctrl+c
sleep 1
xclip -o -selection clipboard 2>/dev/null | tr -d '\r' >"$Out/log.txt"
for Line in "Triggered Beep at intensity 35" "Triggered Vibrate at intensity 20"; do
    grep -q "^\[[0-9: -]*\] $Line\$" "$Out/log.txt" || fail "the log has no line \"$Line\""
done

step "Closing"
close_program "$ProgramPid"
kill "$ServicesPid" 2>/dev/null
cmp -s "$DataDir/shockers.dat" "$Work/shockers.dat" || fail "shockers.dat changed while the program ran"
# Beside the welcome, the window keeps the choices it was left with: the collar's vibrate at 20.
tr -d '\r' <"$DataDir/settings.dat" >"$Out/settings.dat"
for Line in ShowWelcomeMessage=0 '[MainWindow]' 'ShockerId={A7C4E2D0-3B19-4F65-8D7E-1F2A3B4C5D6E}' \
    Intensity=20; do
    grep -qxF "$Line" "$Out/settings.dat" || fail "settings.dat has no line \"$Line\" after closing"
done
cp "$DataDir/settings.dat" "$Work/"

# --- Upgrading and uninstalling -------------------------------------------------------------------------
step "Installing over the install"
WinInstallDir=$(winepath -w "$InstallDir" 2>/dev/null)
set_run_value "$WinInstallDir\nudgekit.exe"
timeout 120 wine "$Setup" /S >>"$Out/setup.log" 2>&1 || fail "installing over the install failed"
[ "$(run_value)" = "\"$WinInstallDir\\nudgekit.exe\" --minimized" ] ||
    fail "installing over the install removed the start at login"
[ -f "$InstallDir/nudgekit.exe" ] || fail "installing over the install left no nudgekit.exe"
cmp -s "$DataDir/shockers.dat" "$Work/shockers.dat" || fail "installing over the install changed shockers.dat"

step "Upgrading into another folder and back"
# The start at login named the program of the folder the upgrade empties: it follows the program there.
timeout 120 wine "$Setup" /S '/D=C:\Moved' >>"$Out/setup.log" 2>&1 || fail "the upgrade into C:\Moved failed"
[ -f "$Work/prefix/drive_c/Moved/nudgekit.exe" ] || fail "the upgrade into C:\Moved left no nudgekit.exe there"
[ "$(run_value)" = '"C:\Moved\nudgekit.exe" --minimized' ] ||
    fail "the upgrade into C:\Moved left the start at login as it was: $(run_value)"
timeout 120 wine "$Setup" /S "/D=$WinInstallDir" >>"$Out/setup.log" 2>&1 || fail "the upgrade back failed"
[ "$(run_value)" = "\"$WinInstallDir\\nudgekit.exe\" --minimized" ] ||
    fail "the upgrade back left the start at login as it was: $(run_value)"

step "Uninstalling silently"
# The uninstaller copies itself away and returns at once; the copy does the work.
timeout 120 wine "$InstallDir/Uninstall Nudgekit.exe" /S >"$Out/uninstall.log" 2>&1 ||
    fail "the silent uninstall failed"
uninstalled() { [ ! -e "$InstallDir" ]; }
wait_for 60 "the uninstaller left the program's folder" uninstalled
[ -e "$Shortcut" ] && fail "the uninstaller left the Start-menu shortcut"
wine reg query "$UninstallKey" >/dev/null 2>&1 && fail "the uninstaller left the \"Apps & features\" entry"
cmp -s "$DataDir/shockers.dat" "$Work/shockers.dat" || fail "the uninstaller did not keep shockers.dat"
cmp -s "$DataDir/settings.dat" "$Work/settings.dat" || fail "the uninstaller did not keep settings.dat"
[ -z "$(run_value)" ] || fail "the uninstaller left the start at login: $(run_value)"

step "Installing into a folder that holds other files"
# Another program's DLL of the same name as one of ours: neither overwritten nor removed.
Picked=$Work/prefix/drive_c/Tools
mkdir -p "$Picked"
echo "another program's Qt" >"$Picked/Qt6Core.dll"
timeout 120 wine "$Setup" /S '/D=C:\Tools' >>"$Out/setup.log" 2>&1 || fail "the install into C:\Tools failed"
[ -f "$Picked/Nudgekit/nudgekit.exe" ] || fail "the install into C:\Tools did not go into C:\Tools\Nudgekit"
grep -qx "another program's Qt" "$Picked/Qt6Core.dll" || fail "the install into C:\Tools overwrote its Qt6Core.dll"
# A start at login of another copy is not this uninstaller's to remove.
set_run_value 'C:\Elsewhere\nudgekit.exe'
timeout 120 wine "$Picked/Nudgekit/Uninstall Nudgekit.exe" /S >>"$Out/uninstall.log" 2>&1 ||
    fail "the silent uninstall from C:\Tools\Nudgekit failed"
uninstalled_picked() { [ ! -e "$Picked/Nudgekit" ]; }
wait_for 60 "the uninstaller left C:\Tools\Nudgekit" uninstalled_picked
grep -qx "another program's Qt" "$Picked/Qt6Core.dll" || fail "the uninstaller removed C:\Tools\Qt6Core.dll"
[ "$(run_value)" = '"C:\Elsewhere\nudgekit.exe" --minimized' ] ||
    fail "the uninstaller removed the start at login of another copy"
wine reg delete "$RunKey" /v Nudgekit /f >/dev/null 2>&1

# --- The portable zip -----------------------------------------------------------------------------------
# With nothing installed any more, and the welcome seen.
step "The zipped program, from a folder of its own"
Portable=$Work/prefix/drive_c/portable
mkdir -p "$Portable"
unzip -q "$Zip" -d "$Portable"
start_program "$Out/portable.log" "$Portable/Nudgekit/nudgekit.exe"
if wait_for 60 "the zipped program showed no main window" main_window; then
    screenshot portable
    close_program "$StartedPid"
fi
no_window() { ! xdotool search --name "^$Title\$"; }
wait_for 30 "a window of the zipped program stayed open" no_window

finish
