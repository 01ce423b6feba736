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
targets=(fuzz_xml_parser fuzz_ini_files fuzz_package fuzz_markdown fuzz_rtf_reader)
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"
# Seeds of the markup readers (their first bytes choose options).
for t in fuzz_markdown fuzz_rtf_reader; do
  mkdir -p "build/fuzz/corpus/$t"
  cp -n bench/fuzz/markup/seeds/"${t#fuzz_}"/* "build/fuzz/corpus/$t/"
done
for t in "${targets[@]}"; do
  bin=$(find build/fuzz -type f -name "$t" -perm -u+x | head -n 1)
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  "$bin" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
done
