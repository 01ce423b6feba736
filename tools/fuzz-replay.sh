#!/usr/bin/env bash
# The test of one fuzz target in the test build: the target, linked with
# the replay driver (bench/fuzz/replay_main.cpp), runs once over each of the
# seed inputs tools/fuzz.sh starts from, in a sandbox of its own (state
# directory, TMPDIR, HOME and every well-known folder below one work
# folder, removed at the end).
#   bash tools/fuzz-replay.sh TARGET TARGET_PROGRAM PACKAGE_WRITER NORDA_PLATFORM
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1 program=$2 package_writer=$3 platform=$4
source tools/fuzz-seeds.sh
source tools/demo/sandbox.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/norda-fuzz-replay-XXXXXX")
trap 'rm -rf "$work"' EXIT
demo_sandbox "$work" "$platform"
folders=()
while IFS= read -r folder; do folders+=("$folder"); done < <(fuzz_seed_folders "$target" "$work/seeds")
"$program" "${folders[@]}"
