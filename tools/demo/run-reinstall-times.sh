#!/usr/bin/env bash
# The installer executable reinstalling the demo product into another
# folder, stopped after the copy (SIGTERM while the installation step's
# program runs, as an unattended run is stopped): the rollback gives the
# earlier installation back as it was, and "as it was" includes the times.
# Every file of the earlier installation was given an old modification
# time (with nanoseconds) first; afterwards each one has that time again,
# etc/demo.ini (written by the INI step, not a packaged file) among them,
# as it has its owner, mode and content.
# Everything happens under one temporary folder that goes at the end.
#
# usage: tools/demo/run-reinstall-times.sh [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
source tools/demo/sandbox.sh
demo_tools run-reinstall-times "$build"
[[ $(id -u) -eq 0 ]] || { echo "the installer runs as root only: skipped"; exit 77; }

work=$(demo_work_folder norda-reinstall-times)
trap "${KEEP_WORK:+:} rm -rf \"$work\"" EXIT
demo_sandbox "$work" "$platform"

fail() {
    echo "run-reinstall-times: $*" >&2
    exit 1
}

first=$NORDA_DEMO_ROOT/opt/first
second=$NORDA_DEMO_ROOT/opt/second
"$writer" --dir1 tools/demo/package --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
# The reinstall is stopped while a program of its installation step waits,
# after the copy and the INI step.
demo_held_package "$work" "$writer" "$installer"
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"

"$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-VARIABLE_INSTALLDIR=$first" "-bin=$work/demo.bin" \
    >"$work/first.txt" 2>&1 || { cat "$work/first.txt" >&2; fail "the first installation failed"; }
[[ -f $first/etc/demo.ini ]] || fail "the first installation wrote no $first/etc/demo.ini"

# Old times that no run would give a file, each file its own.
n=0
while IFS= read -r -d '' file; do
    n=$((n + 1))
    touch -h -m -d "@$((1000000000 + n)).$(printf '%09d' $((123456789 + n)))" "$file"
done < <(find "$first" -type f -print0 | sort -z)
# Each file: its path, owner, mode, size, modification time (nanoseconds).
times_dump() { (cd "$first" && find . -type f -printf '%p %u:%g %M %s %T@\n' | sort); }
before=$(times_dump)
grep -q '^./etc/demo.ini .* 1000000' <<<"$before" || fail "demo.ini did not take its old time:"$'\n'"$before"

"$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-VARIABLE_INSTALLDIR=$second" "-bin=$work/held.bin" \
    >"$work/held.txt" 2>&1 &
run=$!
for _ in $(seq 1 1200); do [[ -e $work/held-started ]] && break; sleep 0.05; done
[[ -e $work/held-started ]] || { kill -TERM "$run"; wait "$run" || true; cat "$work/held.txt" >&2; fail "the installation step's program never started"; }
kill -TERM "$run"
status=0
wait "$run" || status=$?
touch "$work/held-go"
[[ $status -ne 0 ]] || { cat "$work/held.txt" >&2; fail "the stopped reinstall ended with 0"; }
grep -q "is restored as it was before" "$work/held.txt" ||
    { cat "$work/held.txt" >&2; fail "the stopped reinstall does not say that the earlier installation is restored"; }
[[ ! -e $second ]] || fail "the stopped reinstall left $second"
after=$(times_dump)
[[ "$after" == "$before" ]] ||
    fail "the earlier installation is not back with its times:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
echo "run-reinstall-times: the rollback gave back every file of the earlier installation with its time"
