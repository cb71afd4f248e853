#!/usr/bin/env bash
# Builds Nudgekit for Windows (scripts/build-windows.sh) and packs it two ways, into dist/:
#   Nudgekit-VERSION-win64.zip     the portable copy: nudgekit.exe, exactly what it loads and LICENSES/
#   Nudgekit-VERSION-setup.exe     a per-user installer made with NSIS (packaging/windows/nudgekit.nsi)
#
# What goes in is found by walking the import tables of the program and of the two Qt plugins it loads at
# run time (the Windows platform and the native style), so a DLL that a new Qt or compiler brings along is
# packed without anyone keeping a list. A DLL that is neither in the build nor a part of Windows stops the
# script, rather than making a package that will not start.
#
# Usage: scripts/package-windows.sh [--tests] [extra cmake arguments...]   (passed to build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

nudgekit_install_packages "${NUDGEKIT_WINDOWS_PACKAGES[@]}" "${NUDGEKIT_PACKAGING_PACKAGES[@]}"
bash scripts/build-windows.sh "$@"

Build=$PWD/build-windows
Version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$Build/CMakeCache.txt")
[ -n "$Version" ] || { echo "No project version in $Build/CMakeCache.txt." >&2; exit 1; }
# Qt loads these by name from beside the program; they import the rest.
Plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)

# DLLs that come with Windows: everything Wine provides as a Windows DLL, and the API sets.
WineDlls=$(find /usr/lib/x86_64-linux-gnu/wine /usr/lib/wine -name kernel32.dll -path '*x86_64-windows*' 2>/dev/null |
    head -n 1)
WineDlls=$(dirname "${WineDlls:-/nowhere/kernel32.dll}")
[ -d "$WineDlls" ] || { echo "Wine's Windows DLLs were not found; install wine64." >&2; exit 1; }
is_windows_dll() { # lower-case name
    [[ $1 == api-ms-win-* || $1 == ext-ms-win-* ]] || [ -e "$WineDlls/$1" ]
}

# The DLLs a PE file imports, one name a line, as written in the file.
imports_of() { # file
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# Where the DLLs are looked for: beside the program (where cmake/WindowsRuntime.cmake copies what it knows
# of), then the SDK's own, for one that a newer SDK brings and that list does not know yet.
QtDir=$(sed -n 's/^Qt6_DIR:PATH=//p' "$Build/CMakeCache.txt")
DllDirs=("$Build" "$(realpath -m "$QtDir/../../../bin")")

# Every file to pack, by its place in the package, and where it comes from: the program, the plugins and,
# transitively, the DLLs they import that are not a part of Windows.
declare -A Source=()
Queue=(nudgekit.exe "${Plugins[@]}")
for File in "${Queue[@]}"; do Source[$File]=$Build/$File; done
declare -A Walked=()
while [ ${#Queue[@]} -gt 0 ]; do
    File=${Queue[0]}
    Queue=("${Queue[@]:1}")
    [ -n "${Walked[$File]:-}" ] && continue
    Walked[$File]=1
    [ -f "${Source[$File]}" ] || { echo "${Source[$File]} is missing." >&2; exit 1; }
    while read -r Dll; do
        [ -n "$Dll" ] || continue
        # Windows finds DLLs whatever their case; they are packed as the SDK spells them.
        Found=$(find "${DllDirs[@]}" -maxdepth 1 -iname "$Dll" 2>/dev/null | head -n 1)
        if [ -z "$Found" ]; then
            is_windows_dll "${Dll,,}" && continue
            echo "$File imports $Dll, which is neither built nor a part of Windows." >&2
            exit 1
        fi
        Name=$(basename "$Found")
        [ -n "${Source[$Name]:-}" ] || Source[$Name]=$Found
        Queue+=("$Name")
    done < <(imports_of "${Source[$File]}")
done

Stage=$(mktemp -d -t nudgekit-package.XXXXXX)
trap 'rm -rf "$Stage"' EXIT

# --- The licences ---------------------------------------------------------------------------------------
# LICENSES/: NOTICES.txt (packaging/windows/NOTICES.txt) names the files each part of the package is in and
# its licence; the texts come from the Debian packages those parts were built from, which the Windows
# build installed.
QtVersion=$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' "$QtDir/Qt6ConfigVersionImpl.cmake" | head -n 1)
[ -n "$QtVersion" ] || { echo "No Qt version in $QtDir/Qt6ConfigVersionImpl.cmake." >&2; exit 1; }
Notices=$Stage/notices
mkdir -p "$Notices"
sed -e "s/@VERSION@/$Version/g" -e "s/@QT_VERSION@/$QtVersion/g" packaging/windows/NOTICES.txt >"$Notices/NOTICES.txt"
cp LICENSE "$Notices/GPL-3.0.txt"
cp /usr/share/common-licenses/LGPL-3 "$Notices/LGPL-3.0.txt"
cp /usr/share/common-licenses/Apache-2.0 "$Notices/Apache-2.0.txt"
cp /usr/share/doc/libqt6core6/copyright "$Notices/Qt.txt"
cp /usr/share/doc/libssl3/copyright "$Notices/OpenSSL.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$Notices/nlohmann-json.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$Notices/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$Notices/MinGW-w64.txt"
# Boost's copyright file is the size of a book: its licence is the one text it needs.
sed -n '/^ Boost Software License - Version 1.0/,/^$/{s/^ \.$//;s/^ //;p}' \
    /usr/share/doc/libboost1.81-dev/copyright >"$Notices/Boost.txt"
grep -q 'Boost Software License - Version 1.0' "$Notices/Boost.txt" || {
    echo "Boost's licence was not found in libboost1.81-dev's copyright file." >&2
    exit 1
}
for File in "$Notices"/*; do
    # Notepad and the installer's licence page read Windows line ends.
    sed -i 's/\r*$/\r/' "$File"
    Source[LICENSES/$(basename "$File")]=$File
done
mapfile -t Files < <(printf '%s\n' "${!Source[@]}" | sort)

# --- The portable zip -----------------------------------------------------------------------------------
mkdir -p dist
mkdir -p "$Stage/Nudgekit"
for File in "${Files[@]}"; do
    install -D -m 0644 "${Source[$File]}" "$Stage/Nudgekit/$File"
done
Zip=dist/Nudgekit-$Version-win64.zip
rm -f "$Zip"
# Files only (-D): the listing shows what the program loads and nothing else.
(cd "$Stage" && zip -q -X -D -r "$OLDPWD/$Zip" Nudgekit)
echo "Packed $Zip:"
printf '  %s\n' "${Files[@]}"
bash tests/packaging/check_windows_notices.sh "$Zip"

# --- The installer --------------------------------------------------------------------------------------
# The file lists the installer writes and its uninstaller removes, made from the same walk.
{
    for File in "${Files[@]}"; do
        Dir=$(dirname "$File")
        [ "$Dir" = . ] && Dir= || Dir="\\${Dir//\//\\}"
        echo "SetOutPath \"\$INSTDIR$Dir\""
        echo "File \"$Stage/Nudgekit/$File\""
    done
} >"$Stage/install-files.nsh"
{
    for File in "${Files[@]}"; do echo "Delete \"\$INSTDIR\\${File//\//\\}\""; done
    for File in "${Files[@]}"; do
        Dir=$(dirname "$File")
        [ "$Dir" = . ] || echo "RMDir \"\$INSTDIR\\${Dir//\//\\}\""
    done | sort -u
} >"$Stage/uninstall-files.nsh"
# The size "Apps & features" shows, in KiB.
SizeKb=$(du -sk "$Stage/Nudgekit" | cut -f1)

Setup=dist/Nudgekit-$Version-setup.exe
IFS=. read -r Major Minor Patch <<<"$Version"
makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$Version" "-DVERSION_QUAD=$Major.$Minor.$Patch.0" "-DSOURCE_DIR=$PWD" "-DFILES_DIR=$Stage" \
    "-DSIZE_KB=$SizeKb" "-DOUT_FILE=$PWD/$Setup" "-DLICENCE_FILE=$Stage/Nudgekit/LICENSES/GPL-3.0.txt" \
    packaging/windows/nudgekit.nsi
echo "Built $Setup ($(du -h "$Setup" | cut -f1))"
