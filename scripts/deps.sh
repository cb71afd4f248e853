#!/usr/bin/env bash
# Installs the Debian 12 packages that Nudgekit needs to build, run and test, and only those missing.
# Sourced by run.sh and test.sh; works as root and through sudo.
set -euo pipefail

NUDGEKIT_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    libboost1.81-dev nlohmann-json3-dev libssl-dev ca-certificates
    libxcb1-dev
    libwayland-dev librust-wayland-protocols-dev
    libsdbus-c++-dev libsystemd-dev
)
NUDGEKIT_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openbox trayer x11-utils xdotool
    desktop-file-utils appstream lintian dpkg-dev file bsdextrautils
    sway wayland-protocols
    kwin-wayland qt6-wayland dbus
    gnome-shell gjs dbus-daemon libglib2.0-bin dconf-service
)
# The Windows cross build and its tests under Wine (scripts/build-windows.sh).
NUDGEKIT_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 qt6-base-dev-tools googletest xz-utils
    wine wine64
)

# Packing the Windows build (scripts/package-windows.sh) and driving the installed program under Wine.
NUDGEKIT_PACKAGING_PACKAGES=(
    nsis zip unzip openssl xdotool xclip wmctrl x11-utils imagemagick util-linux iproute2
)

# The fuzz targets: libFuzzer and the sanitizers come with clang's runtime libraries.
NUDGEKIT_FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)

# Everything scripts/test.sh needs; .ci/run installs these as root before running it as an ordinary user.
NUDGEKIT_ALL_TEST_PACKAGES=(
    "${NUDGEKIT_BUILD_PACKAGES[@]}" "${NUDGEKIT_TEST_PACKAGES[@]}" "${NUDGEKIT_WINDOWS_PACKAGES[@]}"
    "${NUDGEKIT_PACKAGING_PACKAGES[@]}" "${NUDGEKIT_FUZZ_PACKAGES[@]}"
)

nudgekit_missing_packages() {
    local Package
    for Package in "$@"; do
        dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q 'install ok installed' || echo "$Package"
    done
}

nudgekit_install_packages() {
    local Missing
    Missing=$(nudgekit_missing_packages "$@")
    [ -z "$Missing" ] && return 0
    local Sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Installing $Missing needs root or sudo." >&2; return 1; }
        Sudo=(sudo)
    fi
    echo "Installing missing packages:" $Missing
    "${Sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    "${Sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $Missing
}
