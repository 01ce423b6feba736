#!/usr/bin/env bash
# Builds everything with ThreadSanitizer into build/tsan and runs the
# non-graphical tests under it (the window tests need a display and are
# left to tools/test.sh). On demand only; never part of tools/test.sh.
#   bash tools/tsan.sh [ctest arguments...]   (TSAN_JOBS=N: build and test jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=${TSAN_JOBS:-$(nproc)}
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORDA_TSAN=ON -DNORDA_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs"
# The graphical suites, by their test names' first part.
graphical=$(for dir in build/tsan/tests/installer_ui_gui/display build/tsan/tests/installer_ui_gui/wizard; do
  [ -d "$dir" ] && ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: \([^.]*\)\..*/\1/p'
done | sort -u | paste -sd'|')
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:history_size=4}
# A kernel that spreads mappings widely confuses the sanitizer's memory
# layout: the tests run without address randomisation.
env -u DISPLAY -u WAYLAND_DISPLAY setarch "$(uname -m)" -R \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 1800 \
  ${graphical:+-E "^(${graphical})\\."} "$@"
