#!/usr/bin/env bash
# Builds the Windows SDK that scripts/build-windows.sh links Nudgekit against, from Debian 12's own source
# packages, so that the Windows program uses the same Qt and OpenSSL versions as the Linux one:
#   - OpenSSL 3.0, static libraries and headers, no command-line tools;
#   - Qt 6.4.2 qtbase as DLLs: Core, Gui, Widgets, Test, the windows platform plugin, the WindowsVista style
#     (no Network, SQL, D-Bus, OpenGL or print support: Nudgekit uses none of them);
#   - the mingw-w64 C++ runtime DLLs (POSIX thread model) and the toolchain file.
# About an hour on 2 cores. Writes build-sdk/nudgekit-mingw-sdk.tar.xz (a folder nudgekit-mingw-sdk inside).
#
# Usage: scripts/windows-sdk.sh [WORK_FOLDER]      (as the user who builds; apt-get goes through sudo)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
Project=$PWD
Work=$(realpath -m "${1:-build-sdk}")
Sdk=$Work/nudgekit-mingw-sdk
Jobs=$(nproc)
Cross=x86_64-w64-mingw32

step() { echo "--- $*"; }

Sudo=()
[ "$(id -u)" -eq 0 ] || Sudo=(sudo)

step "Build tools"
nudgekit_install_packages g++-mingw-w64-x86-64-posix cmake ninja-build perl xz-utils dpkg-dev qt6-base-dev \
    qt6-base-dev-tools >/dev/null

step "Debian's sources of Qt and OpenSSL"
mkdir -p "$Work/src"
cd "$Work/src"
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    # Source packages come from the same mirrors as the binary ones.
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        "${Sudo[@]}" tee /etc/apt/sources.list.d/nudgekit-sources.sources >/dev/null
    "${Sudo[@]}" apt-get update -q >/dev/null
fi
apt-get source --download-only qt6-base openssl >/dev/null
tar -xf openssl_*.orig.tar.gz
tar -xf qt6-base_*.orig.tar.xz
rm -rf "$Sdk"
mkdir -p "$Sdk"

step "OpenSSL (static)"
(cd openssl-3.*/ &&
    ./Configure mingw64 --cross-compile-prefix=$Cross- --prefix="$Sdk" --libdir=lib no-shared no-tests \
        >/dev/null &&
    make -j"$Jobs" build_libs >/dev/null &&
    make install_dev >/dev/null)

step "Qt base (DLLs)"
Qt=$Work/src/qtbase-everywhere-src-6.4.2
Windows=$Qt/src/plugins/platforms/windows
# Debian's tarball has no Wintab headers (src/3rdparty/wintab): build the platform plugin without pen-tablet
# support; mouse, touch and Windows Ink input do not need it.
sed -i 's|QT_CONFIG(tabletevent)|0 /* without Wintab */|' \
    "$Windows/qwindowscontext.cpp" "$Windows/qwindowspointerhandler.cpp" "$Windows/qwindowspointerhandler.h"
sed -i 's|CONDITION QT_FEATURE_tabletevent|CONDITION FALSE|' "$Windows/CMakeLists.txt"
# With Direct2D off there is no DirectWrite font database, which the plugin still asks for; it falls back
# to its default GDI one.
sed -i 's|#if QT_CONFIG(directwrite3)|#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)|' \
    "$Windows/qwindowsintegration.cpp"
Off=(sql network dbus opengl printsupport concurrent xml vulkan icu direct2d freetype fontconfig jpeg
     system_zlib system_pcre2 system_png system_harfbuzz system_doubleconversion sql_sqlite)
Features=()
for Feature in "${Off[@]}"; do Features+=("-DFEATURE_$Feature=OFF"); done
cmake -S "$Qt" -B "$Work/build-qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$Project/cmake/MingwToolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$Sdk" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DINPUT_opengl=no \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_testlib=ON \
    "${Features[@]}" >"$Work/qt-configure.log"
cmake --build "$Work/build-qt" -j"$Jobs" >"$Work/qt-build.log"
cmake --install "$Work/build-qt" >/dev/null
rm -rf "$Sdk/doc"

step "The C++ runtime DLLs"
for Dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    Found=$($Cross-g++-posix -print-file-name=$Dll)
    [ -f "$Found" ] || Found=$(find /usr/lib/gcc/$Cross /usr/$Cross -name $Dll -not -path '*win32*' | head -n 1)
    cp "$Found" "$Sdk/bin/"
done
$Cross-strip --strip-unneeded "$Sdk"/bin/*.dll "$Sdk"/plugins/*/*.dll
cp "$Project/cmake/MingwToolchain.cmake" "$Sdk/mingw-toolchain.cmake"

step "Packing"
tar -C "$Work" -cJf "$Work/nudgekit-mingw-sdk.tar.xz" nudgekit-mingw-sdk
echo "Built $Work/nudgekit-mingw-sdk.tar.xz"
