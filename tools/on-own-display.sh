#!/usr/bin/env bash
# Runs a program on a virtual X server of its own, started for it and
# stopped after it: for tests that drive windows with synthetic pointer and
# key input, which is global to a display and would reach other tests'
# windows (or theirs ours) on a shared one. Without Xvfb the program runs
# on whatever display there is (the tests then skip, or fail when
# NORDA_REQUIRE_DISPLAY=1 says a display was meant to be there).
#   tools/on-own-display.sh PROGRAM [ARGUMENT...]
set -uo pipefail
for argument in "$@"; do
  # Listing the tests needs no display.
  if [ "$argument" = "--gtest_list_tests" ]; then exec "$@"; fi
done
if command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1; then
  source "$(dirname "$0")/virtual-display.sh"
  start_virtual_display || exit 1
fi
"$@"
status=$?
exit "$status"
