#!/usr/bin/env bash
# Installs what is needed, builds the plug-in and runs the main job: load the
# built plug-in through the hosting kit, print its classes and buses, and render
# a block.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux -j"$(nproc)"
build/linux/out/korvel-info build/linux/out/VST3/Korvel.vst3
