#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
# The installer end to end: a demo product installed unattended in console
# mode against a temporary state directory, shown, and uninstalled through
# its registered uninstall command.
bash tools/demo/run-demo.sh build/release
# The plug-in catalogue as the host library sees it.
./build/release/tindra/tindra-host ./build/release/blankmods/blankmods.so
