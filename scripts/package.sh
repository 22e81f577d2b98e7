#!/usr/bin/env bash
# Builds Korvel and makes its package from the install rules:
#   scripts/package.sh [linux|windows] [BUILD_DIR]
# linux (the default) makes build/<...>/package/korvel_<version>_amd64.deb,
# windows the zip Korvel-<version>-win64.zip (cross-built with MinGW-w64).
# A BUILD_DIR that is already configured is used as it is (the test script hands
# in its own release build); otherwise a Release build without tests is made in
# build/package-<platform>. Prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
platform=${1:-linux}
case "$platform" in
  linux)   generator_options=(); scripts/install-deps.sh ;;
  # The MinGW-w64 cross compiler comes with the test set.
  windows) generator_options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"); scripts/install-deps.sh --test ;;
  *) echo "usage: $0 [linux|windows] [BUILD_DIR]" >&2; exit 2 ;;
esac
build=${2:-build/package-$platform}

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF \
    "${generator_options[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)"

rm -rf "$build/package"
(cd "$build" && cpack -B package >/dev/null)
find "$build/package" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \) -print -quit
