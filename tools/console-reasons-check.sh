#!/usr/bin/env bash
# Unattended runs of the demo package that fail, and what they say: the
# fixed ending line and, after it, each failure with its reason.
#
#   console-reasons-check.sh [BUILD_FOLDER]   (default build/asan)
#
# Against a temporary state directory and product root:
#   1. the disk runs full (the folder is a tmpfs of one page): after "The
#      automatic installer has encountered an ERROR!" a "FAILED to create"
#      line names the file and the system's reason; nothing is installed;
#   2. the folder answered "rel dir" and "/tmp/..": refused with the line
#      that says why, nothing installed;
#   3. a relative folder that reaches the file step (a description without
#      the folder field): its "FAILED to create" line carries the reason;
#   4. a file where a folder is needed on the way (past the question, made
#      after it was answered): the line names that file;
#   5. the registered uninstall command on a damaged action log with no
#      protected copy: the reason follows the ending line.
# Exit 77 (a skip for ctest) when not run as root or when a tmpfs cannot be
# mounted.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
build=$(cd "$build" && pwd)
source tools/demo/sandbox.sh
[[ $(id -u) -eq 0 ]] || { echo "the installer runs as root only: skipped"; exit 77; }
demo_tools console-reasons-check "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}"/norda-console-reasons-XXXXXX)
mounted=""
cleanup() {
    [[ -n $mounted ]] && umount -l "$mounted" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
demo_sandbox "$work" "$platform"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$work/setup"
"$writer" --dir1 tools/demo/package --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
cp "$installer" "$work/setup/installer"
setup=("$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

failures=0
fail() { echo "console-reasons-check: $*"; failures=$((failures + 1)); }
nothing_installed() {
    [[ -z $(find "$NORDA_DEMO_ROOT" -mindepth 1 -print -quit) ]] ||
        fail "$1: left $(find "$NORDA_DEMO_ROOT" -mindepth 1 | head -n 5 | tr '\n' ' ')"
    if "$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1; then fail "$1: the product is registered"; fi
}
# The lines after the ending line.
after_error() { sed -n '/has encountered an ERROR!/,$p' <<<"$1" | tail -n +2; }
run() { status=0; output=$("$@" 2>&1) || status=$?; }

# 1. The disk runs full.
mkdir -p "$work/full"
if mount -t tmpfs -o size=4k,mode=0755 tmpfs "$work/full" 2>/dev/null; then
    mounted=$work/full
    run "${setup[@]}" "-VARIABLE_INSTALLDIR=$work/full/demo"
    [[ $status -ne 0 ]] || fail "disk full: the run ended with 0"
    summary=$(after_error "$output")
    grep -q "^FAILED to create $work/full/demo/[^:]*: .*[Ss]pace.*" <<<"$summary" ||
        fail "disk full: no failure line with its reason after the ending line:"$'\n'"$output"
    nothing_installed "disk full"
    umount -l "$work/full"
    mounted=""
else
    echo "a tmpfs cannot be mounted here: the disk-full run is not checked"
fi

# 2. Folders the field refuses, answered from the command line.
for folder in "rel dir" "/tmp/.." "/."; do
    run "${setup[@]}" "-VARIABLE_INSTALLDIR=$folder"
    [[ $status -ne 0 ]] || fail "folder \"$folder\": the run ended with 0"
    grep -q "has encountered an ERROR!" <<<"$output" || fail "folder \"$folder\": no ending line:"$'\n'"$output"
    case $folder in
        "rel dir") want='"rel dir" is not a full path' ;;
        *) want='not installed into the root folder' ;;
    esac
    grep -qF "$want" <<<"$output" || fail "folder \"$folder\": the refusal does not say why:"$'\n'"$output"
    nothing_installed "folder \"$folder\""
done

# 3. A relative folder past the question (a description without the field).
cp -r tools/demo/package "$work/nofield"
sed -i '/<Field Type="Directory"/d' "$work/nofield/install.xml"
"$writer" --dir1 "$work/nofield" --file1 "uninstaller=$installer" -o "$work/nofield.bin" >/dev/null
(
    cd "$work/tmp"
    run "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/nofield.bin" "-VARIABLE_INSTALLDIR=rel dir"
    grep -q '^FAILED to create rel dir/[^:]*: .*full path' <<<"$(after_error "$output")" ||
        { echo "console-reasons-check: relative folder: no reason on the failure line:"; echo "$output"; exit 1; }
    [[ ! -e "rel dir" ]] || { echo "console-reasons-check: relative folder: something was made"; exit 1; }
) || failures=$((failures + 1))
nothing_installed "relative folder"

# 4. A file where a folder is needed, on the way to a folder the field took.
mkdir -p "$work/blocked"
touch "$work/blocked/file"
run "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/nofield.bin" \
    "-VARIABLE_INSTALLDIR=$work/blocked/file/demo"
grep -qF "FAILED to create $work/blocked/file/demo/bin/norda-demo: \"$work/blocked/file\" is a file, not a folder" \
    <<<"$(after_error "$output")" || fail "file in the way: the failure line does not name the file:"$'\n'"$output"
nothing_installed "file in the way"

# 5. A damaged action log with no protected copy.
run "${setup[@]}"
[[ $status -eq 0 ]] || fail "the installation ended with $status:"$'\n'"$output"
log=$NORDA_DEMO_ROOT/opt/norda-demo/uninstall/install.log
if [[ -f $log ]]; then
    rm -rf "$NORDA_INSTALLER_PLATFORM_DIR"/protected* 2>/dev/null || true
    printf '\x01garbage\r\n' > "$log"
    command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
              sed -n 's/^ *UninstallString *REG_SZ *//p')
    eval "set -- $command"
    run "$@" -gui=0 -auto
    [[ $status -ne 0 ]] || fail "damaged log: the uninstallation ended with 0"
    grep -q "has encountered an ERROR!" <<<"$output" || fail "damaged log: no ending line:"$'\n'"$output"
    grep -qF "The action log" <<<"$output" || fail "damaged log: the reason is not printed:"$'\n'"$output"
else
    fail "the installation left no action log"
fi
[[ $failures -eq 0 ]] || exit 1
echo "console-reasons-check: every failed unattended run said why"
