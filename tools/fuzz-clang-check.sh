#!/usr/bin/env bash
# The test fuzz_targets_compile_with_clang (cmake/NordaFuzz.cmake,
# norda_fuzz_clang_check): every source tools/fuzz.sh builds is compiled
# for syntax and meaning by clang, the compiler that script uses, with the
# include folders and definitions of its target. The test build itself uses
# gcc, which accepts some code clang refuses; without this check such code
# stops tools/fuzz.sh before it fuzzes anything.
#   bash tools/fuzz-clang-check.sh FOLDER
# FOLDER holds, per target, <target>.args (a response file) and
# <target>.sources (one source a line). Exit 77 (the test is skipped) where
# clang++ is not installed.
set -euo pipefail
folder=$1
compiler=$(command -v clang++ || true)
if [ -z "$compiler" ]; then
  echo "clang++ is not installed (tools/install-deps.sh installs it): nothing checked"
  exit 77
fi
jobs=$(nproc)
log=$(mktemp -d "${TMPDIR:-/tmp}/norda-fuzz-clang-XXXXXX")
trap 'rm -rf "$log"' EXIT
# One line per source: the target's response file, then the source.
for sources in "$folder"/*.sources; do
  args=${sources%.sources}.args
  while IFS= read -r source; do
    [ -n "$source" ] && printf '%s\t%s\n' "$args" "$source"
  done <"$sources"
done | sort -u -t $'\t' -k2,2 >"$log/units"
count=$(wc -l <"$log/units")
if [ "$count" -eq 0 ]; then
  echo "no sources listed in $folder"
  exit 1
fi
# Warnings are the gcc build's business; only what clang refuses counts.
export compiler log
tr '\t' '\n' <"$log/units" | xargs -d '\n' -n 2 -P "$jobs" sh -c '
  out="$log/$(printf %s "$2" | tr / _).err"
  "$compiler" "@$1" -fsyntax-only -w "$2" >"$out" 2>&1 || { echo "clang refuses $2"; cat "$out"; exit 1; }
' check || {
  echo "some sources the fuzz build compiles do not compile with clang (above)"
  exit 1
}
echo "$count sources compile with clang"
