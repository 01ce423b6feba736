#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (the graphical ones on a
# virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
# Debugging information of line tables only (-g1): the sanitizers' reports
# still name the file and line of every frame, and the build, which takes
# most of this script's time on a machine of few processors, is lighter.
# For the same reason the libraries and test programs are compiled a few
# sources at a time as one unit (NORDA_UNITY_BUILD, see
# cmake/NordaHelpers.cmake): this build is made from scratch, where that
# saves much of the compile time.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORDA_SANITIZE=ON -DNORDA_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DNORDA_UNITY_BUILD=ON
cmake --build build/asan -j "$jobs"
# The graphical tests run on a virtual display started here (and stopped
# when this script ends); they fail rather than skip when it is missing.
source tools/virtual-display.sh
start_virtual_display
export NORDA_REQUIRE_DISPLAY=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The tests keep to their sandbox: the machine's own state directory and
# common program files folder stay as they were; the tests get a temporary
# folder of their own (TMPDIR), and nothing of theirs is left in it.
source tools/machine-folders.sh
machine_folders_before
status=0
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 900 || status=$?
machine_folders_after || status=1
exit $status
