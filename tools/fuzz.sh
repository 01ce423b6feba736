#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for the given
# number of seconds (default 60). On demand only; never part of the tests.
#   bash tools/fuzz.sh [seconds] [target...]   (FUZZ_JOBS=N: build jobs)
# Without targets every one the build defines runs (build/fuzz/fuzz-targets.txt,
# written by cmake/NordaFuzz.cmake).
#
# Each target <t> may bring, besides its growing corpus in build/fuzz/corpus/<t>:
#   - a dictionary bench/fuzz/**/<t>.dict (libFuzzer -dict), marker words of
#     its format, so that mutations get past headers and tags;
#   - seeds, kept beside its source or written by a function
#     (tools/fuzz-seeds.sh, shared with the test that replays them).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/install-deps.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNORDA_FUZZ=ON -DNORDA_SANITIZE=ON -DNORDA_BUILD_TESTS=OFF
mapfile -t targets <build/fuzz/fuzz-targets.txt
if [ $# -gt 1 ]; then targets=("${@:2}"); fi
# Programs the seed functions use.
seed_tools=(norda-package-writer)
cmake --build build/fuzz -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}" "${seed_tools[@]}"

tool() { find build/fuzz -type f -name "$1" -perm -u+x | head -n 1; }

package_writer=$(tool norda-package-writer)
source tools/fuzz-seeds.sh

mkdir -p build/fuzz/logs
failed=()
for t in "${targets[@]}"; do
  bin=$(tool "$t")
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -print_final_stats=1)
  dict=$(find bench/fuzz -type f -name "$t.dict" | head -n 1)
  if [ -n "$dict" ]; then args+=(-dict="$dict"); fi
  dirs=("$corpus")
  while IFS= read -r folder; do dirs+=("$folder"); done < <(fuzz_seed_folders "$t" build/fuzz/seeds)
  echo "== $t for ${seconds}s${dict:+ (dictionary $dict)}"
  log="build/fuzz/logs/$t.log"
  status=0
  "$bin" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status=$?
  # The seed count, the first and last coverage lines and the final stats.
  grep -E 'seed corpus|^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "!! $t failed (status $status); full log: $log"
    tail -n 40 "$log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
