#!/usr/bin/env bash
# Sets up a Debian 12 machine for Nudgekit, builds it incrementally in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

nudgekit_install_packages "${NUDGEKIT_BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNUDGEKIT_BUILD_TESTS=OFF -DNUDGEKIT_BUILD_BENCH=OFF >/dev/null
cmake --build build --target nudgekit
exec build/nudgekit "$@"
