#!/usr/bin/env bash
# The installer executable going over the demo product and stopped or
# failing, after which the rollback gives the earlier installation back as
# it was, and "as it was" includes every attribute: each file's content,
# owner, group, mode and modification time (with nanoseconds), and each
# folder's modification time. Before the second run, every file and folder
# of the earlier installation is given an old time of its own, the person's
# etc/demo.ini (written by the INI step, not a packaged file; the product
# rewrites it) mode 0640, and the documentation another owner.
#   move     the product reinstalled into another folder, stopped after the
#            copy (SIGTERM while the installation step's program runs, as
#            an unattended run is stopped);
#   upgrade  a newer version installed over it in its folder, failing on a
#            program that cannot be started, and reverted.
# Everything happens under one temporary folder that goes at the end.
#
# usage: tools/demo/run-reinstall-times.sh [move|upgrade] [BUILD_FOLDER]   (default move, build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
scenario=move
case ${1:-} in move | upgrade) scenario=$1; shift ;; esac
build=${1:-build/release}
source tools/demo/sandbox.sh
demo_tools run-reinstall-times "$build"
[[ $(id -u) -eq 0 ]] || { echo "the installer runs as root only: skipped"; exit 77; }

work=$(demo_work_folder norda-reinstall-times)
trap "${KEEP_WORK:+:} rm -rf \"$work\"" EXIT
demo_sandbox "$work" "$platform"

fail() {
    echo "run-reinstall-times ($scenario): $*" >&2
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

# Old times that no run would give a file or folder, each its own, the
# folders' last (a name made in a folder gives it a new time).
n=0
while IFS= read -r -d '' entry; do
    n=$((n + 1))
    touch -h -m -d "@$((1000000000 + n)).$(printf '%09d' $((123456789 + n)))" "$entry"
done < <(find "$first" -type f -print0 | sort -z; find "$first" -depth -type d -print0)
# What the person made of their files: a configuration only its group may
# read, documentation of another owner (given to nobody by the
# administrator).
chmod 0640 "$first/etc/demo.ini"
chown 65534:65534 "$first/share/doc/readme.txt"
# Each entry: its type and path, owner, mode and modification time
# (nanoseconds); a file's size and content too.
times_dump() {
    (cd "$first" && find . -printf '%y %p %u:%g %m %T@\n' | sort -k2 | while read -r type path rest; do
        if [[ $type == f ]]; then
            echo "$type $path $rest $(stat -c %s "$path") $(md5sum < "$path" | cut -d' ' -f1)"
        else
            echo "$type $path $rest"
        fi
    done)
}
before=$(times_dump)
grep -q '^f ./etc/demo.ini root:root 640 1000000' <<<"$before" ||
    fail "demo.ini did not take its mode and old time:"$'\n'"$before"
grep -q '^d ./etc root:root [0-7]* 1000000' <<<"$before" || fail "etc did not take its old time:"$'\n'"$before"

if [[ $scenario == move ]]; then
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
else
    # A newer version that fails on a program that cannot be started.
    cp -r tools/demo/package "$work/v2"
    echo "configuration of version 2" >"$work/v2/etc/demo.conf"
    sed -i -e 's|<MinorVersion>2</MinorVersion>|<MinorVersion>3</MinorVersion>|' \
        -e "s|  <UninstallWildcards>|  <AdditionalInstall>\n    <RunProgram Wait=\"1\">[INSTALLDIR]/bin/no-such-program</RunProgram>\n  </AdditionalInstall>\n  <UninstallWildcards>|" \
        "$work/v2/install.xml"
    grep -q no-such-program "$work/v2/install.xml" || fail "version 2's package not changed"
    "$writer" --dir1 "$work/v2" --file1 "uninstaller=$installer" -o "$work/v2.bin" >/dev/null
    status=0
    "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-VARIABLE_INSTALLDIR=$first" "-bin=$work/v2.bin" \
        >"$work/v2.txt" 2>&1 || status=$?
    [[ $status -ne 0 ]] || { cat "$work/v2.txt" >&2; fail "the failed upgrade ended with 0"; }
fi
after=$(times_dump)
[[ "$after" == "$before" ]] ||
    fail "the earlier installation is not back as it was:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
echo "run-reinstall-times ($scenario): the rollback gave back every file and folder of the earlier installation as it was"
