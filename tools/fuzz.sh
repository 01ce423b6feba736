#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for the given
# number of seconds (default 60). On demand only; never part of the tests.
#   bash tools/fuzz.sh [seconds]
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
targets=(fuzz_xml_parser fuzz_ini_files fuzz_package fuzz_overrides)
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  bin=$(find build/fuzz -type f -name "$t" -perm -u+x | head -n 1)
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  if [ "$t" = fuzz_overrides ] && [ -z "$(ls -A "$corpus")" ]; then
    # Seeds: one rule without conditions, and one with a condition and two
    # implications.
    printf 'ICO1\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00gui=0\x00' > "$corpus/seed_plain"
    printf 'ICO1\x01\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00auto\x00quiet=1\x00backup=0\x00' \
      > "$corpus/seed_condition"
  fi
  echo "== $t for ${seconds}s"
  "$bin" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
done
