#!/usr/bin/env bash
# Cross-builds Nudgekit for 64-bit Windows with mingw-w64 into build-windows/: nudgekit.exe with the Qt
# DLLs, plugins and C++ runtime beside it, and (with --tests, as scripts/test.sh asks) the test programs.
#
# The Windows SDK (Qt 6.4.2 qtbase and OpenSSL 3.0, cross-built from Debian's sources) comes from
# NUDGEKIT_WINDOWS_SDK (its tarball or an unpacked folder), else from ../shared/windows-sdk/ beside this
# project. scripts/windows-sdk.sh builds one from Debian's source packages.
#
# Usage: scripts/build-windows.sh [--tests] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

BuildTests=OFF
if [ "${1:-}" = --tests ]; then
    BuildTests=ON
    shift
fi

nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_WINDOWS_PACKAGES[@]}"

# --- The SDK ---------------------------------------------------------------------------------------------
Sdk=${NUDGEKIT_WINDOWS_SDK:-}
if [ -z "$Sdk" ] && [ -f ../shared/windows-sdk/nudgekit-mingw-sdk.tar.xz ]; then
    Sdk=../shared/windows-sdk/nudgekit-mingw-sdk.tar.xz
fi
if [ -z "$Sdk" ] || [ ! -e "$Sdk" ]; then
    cat >&2 <<'EOF'
No Windows SDK found. Building for Windows needs Qt 6.4.2 and OpenSSL 3.0 cross-built with mingw-w64.
Either set NUDGEKIT_WINDOWS_SDK to the SDK's tarball (nudgekit-mingw-sdk.tar.xz) or unpacked folder, or
put the tarball at ../shared/windows-sdk/, or build it here (about an hour on 2 cores) with:
    scripts/windows-sdk.sh                 # writes build-sdk/nudgekit-mingw-sdk.tar.xz
    NUDGEKIT_WINDOWS_SDK=build-sdk/nudgekit-mingw-sdk.tar.xz scripts/build-windows.sh
EOF
    exit 1
fi
if [ -f "$Sdk" ]; then
    # Unpacked once into the build folder, again only when the tarball changes.
    Unpacked=build-windows/sdk
    Stamp="$(stat -c '%s %Y' "$Sdk") $(realpath "$Sdk")"
    if [ "$(cat "$Unpacked/.stamp" 2>/dev/null)" != "$Stamp" ]; then
        rm -rf "$Unpacked"
        mkdir -p "$Unpacked"
        tar -xJf "$Sdk" -C "$Unpacked" --strip-components=1
        echo "$Stamp" >"$Unpacked/.stamp"
    fi
    Sdk=$Unpacked
fi
Sdk=$(realpath "$Sdk")
[ -f "$Sdk/lib/cmake/Qt6/qt.toolchain.cmake" ] || { echo "$Sdk is not a Nudgekit Windows SDK." >&2; exit 1; }

# --- The build -------------------------------------------------------------------------------------------
NUDGEKIT_WINDOWS_SDK_DIR="$Sdk" cmake --preset windows -DNUDGEKIT_BUILD_TESTS=$BuildTests "$@" >/dev/null
cmake --build build-windows -j "$(nproc)"
echo "Built build-windows/nudgekit.exe"
