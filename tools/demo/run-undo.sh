#!/usr/bin/env bash
# The installer executable on the demo product when others have changed
# the system since the installation, or when its package cannot be
# recorded. One scenario per run:
#   deleted-variable  someone deleted the variable the installation appended
#                     to: the registered uninstall still runs to its end
#                     (exit 0, registration gone, nothing left);
#   foreign-subkey    someone added a key below a key the installation
#                     created: that key stays (with its foreign key and a
#                     line naming it), everything else goes, exit 0;
#   tab-name, lf-name a packaged file whose name holds a TAB or a line
#                     break: the package is refused before anything is
#                     installed, and nothing of it is left;
#   tab-rule, lf-value the same for a firewall rule name with a TAB and a
#                     registry value name with a line break;
#   failed-uninstall  an uninstall that fails (an installed file made
#                     immutable, so that not even root may delete it),
#                     followed by an UnregisterApplication dialog: the
#                     registration stays, and once the cause is mended the
#                     registered command removes everything. (A folder of
#                     the user's at an installed file's path no longer fails
#                     it: the uninstall keeps such a folder.) Skipped (77)
#                     where the file system has no immutable files.
# Everything happens under one temporary folder that goes at the end.
#
# usage: tools/demo/run-undo.sh SCENARIO [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
scenario=${1:?usage: run-undo.sh SCENARIO [BUILD_FOLDER]}
build=${2:-build/release}
source tools/demo/sandbox.sh
demo_tools run-undo "$build"

work=$(demo_work_folder norda-undo)
immutable=()
trap 'for f in "${immutable[@]}"; do chattr -i "$f" 2>/dev/null || true; done; rm -rf "$work"' EXIT
demo_sandbox "$work" "$platform"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
product_key="$uninstall_key\\Norda Demo Tools"
env_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

fail() {
    echo "run-undo $scenario: $*" >&2
    exit 1
}
registered() { "$platform" reg query "$product_key" >/dev/null 2>&1; }
left_under_root() { find "$NORDA_DEMO_ROOT" -mindepth 1 -print; }
# The stores' entries, without the tool's headings.
firewall_rules() { "$platform" firewall | grep -v '^service:' || true; }
machine_environment() { "$platform" env machine | grep -v '^\[' || true; }
# (grep reads all its input: an early exit could end the writer with
# SIGPIPE, which pipefail would count as no match.)
has_value() { "$platform" reg query "$1" /v "$2" 2>/dev/null | grep -F "$2" >/dev/null; }

cp -r tools/demo/package "$work/package"
xml=$work/package/install.xml
# The package's description with one more line before the line that holds
# the marker.
add_before() {
    local marker=$1 text=$2
    MARKER=$marker TEXT=$text perl -0pi -e 's/^(.*\Q$ENV{MARKER}\E)/$ENV{TEXT}\n$1/m' "$xml"
    grep -qF -- "$text" "$xml" || fail "the package description was not changed"
}

case $scenario in
deleted-variable)
    add_before '</Environment>' '    <Append VarName="NORDA_DEMO_PATH" IsPath="1">[INSTALLDIR]/bin</Append>'
    "$platform" reg add "$env_key" /v NORDA_DEMO_PATH /t REG_SZ /d /usr/local/bin >/dev/null
    ;;
foreign-subkey) ;;
tab-name | lf-name)
    if [[ $scenario == tab-name ]]; then odd=$'odd\tname.txt'; else odd=$'odd\nname.txt'; fi
    printf 'x\n' > "$work/odd.txt"
    add_before '<FN Alias="share/doc/readme.txt"' "    <FN Alias=\"odd\" Dest=\"[INSTALLDIR]/share/doc\">$odd</FN>"
    ;;
tab-rule)
    add_before '</Firewall>' $'    <Port Port="8766" Protocol="TCP">Odd\trule</Port>'
    ;;
lf-value)
    add_before '</Registry>' $'      <AddValue Place="HKEY_LOCAL_MACHINE" Path="Software\\Norda\\Demo" Value="odd\nname">1</AddValue>'
    ;;
failed-uninstall)
    # No page ends the run on the failure: the registration dialog comes
    # right after the removal.
    perl -0pi -e 's/<UninstallDialogs>.*<\/UninstallDialogs>/<UninstallDialogs><CopyProgress\/><UnregisterApplication Special="AutoNext"\/><Finish Special="Finish"\/><\/UninstallDialogs>/s' "$xml"
    grep -qF '<UninstallDialogs><CopyProgress/><UnregisterApplication' "$xml" || fail "the package description was not changed"
    ;;
*) fail "no such scenario" ;;
esac

extra=()
[[ $scenario == tab-name || $scenario == lf-name ]] && extra=(--file1 "odd=$work/odd.txt")
"$writer" --dir1 "$work/package" --file1 "uninstaller=$installer" "${extra[@]}" -o "$work/demo.bin" >/dev/null
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"

status=0
"$work/setup/installer" -gui=0 -auto -debug=1 -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" > "$work/install.txt" 2>&1 ||
    status=$?
echo "installer exit code: $status"

if [[ $scenario == tab-name || $scenario == lf-name || $scenario == tab-rule || $scenario == lf-value ]]; then
    cat "$work/install.txt"
    [[ $status -ne 0 ]] || fail "a name the action log cannot hold was installed"
    grep -qF 'cannot be recorded' "$work/install.txt" || fail "the refusal does not say why"
    [[ -z $(left_under_root) ]] || { left_under_root; fail "the refused installation left files"; }
    registered && fail "the refused installation is registered"
    [[ -z $(machine_environment) ]] || fail "the refused installation changed the environment"
    [[ -z $(firewall_rules) ]] || fail "the refused installation added a firewall exception"
    [[ -z $("$platform" shortcuts) ]] || fail "the refused installation made a shortcut"
    [[ -z $(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'norda-run-*' -print -quit) ]] ||
        fail "the refused installation left its run folder"
    echo "run-undo $scenario: refused before anything was installed; nothing is left."
    exit 0
fi

[[ $status -eq 0 ]] || { cat "$work/install.txt"; fail "the installation failed"; }
registered || fail "the installation is not registered"
log=$NORDA_DEMO_ROOT/opt/norda-demo/uninstall/install.log

# Runs the registered uninstall command; its output goes to $1, its exit
# code to `status`.
uninstall() {
    local command
    command=$("$platform" reg query "$product_key" /v UninstallString | sed -n 's/^ *UninstallString *REG_SZ *//p')
    [[ -n $command ]] || fail "no uninstall command registered"
    eval "set -- $command"
    status=0
    "$@" -gui=0 -auto -debug=1 > "$out" 2>&1 || status=$?
    for _ in $(seq 1 100); do
        [[ -z $(find "$TMPDIR" -maxdepth 1 -name 'norda-run-*' -print -quit) ]] && break
        sleep 0.1
    done
    echo "uninstaller exit code: $status"
}

# Nothing of the product is left but what `keep` names (a find pattern
# below the product root, or nothing).
nothing_left() {
    local left
    left=$(find "$NORDA_DEMO_ROOT" -mindepth 1 -print)
    [[ -z $left ]] || { echo "$left"; fail "the uninstallation left files behind"; }
    registered && fail "the uninstallation left its registration"
    [[ -z $(firewall_rules) ]] || fail "the uninstallation left the firewall exception"
    [[ -z $("$platform" shortcuts) ]] || fail "the uninstallation left the shortcut"
    return 0
}

case $scenario in
deleted-variable)
    grep -q $'^ENV\tADD\tNORDA_DEMO_PATH\t' "$log" || fail "the append was not recorded"
    "$platform" reg delete "$env_key" /v NORDA_DEMO_PATH >/dev/null
    out=$work/uninstall.txt
    uninstall
    cat "$out"
    [[ $status -eq 0 ]] || fail "the uninstallation failed on a variable someone deleted"
    nothing_left
    machine_environment | grep NORDA_DEMO_PATH >/dev/null && fail "the deleted variable came back"
    ;;
foreign-subkey)
    grep -q $'^REGKEY\t' "$log" || fail "the created key was not recorded"
    "$platform" reg add 'HKLM\Software\Norda\Demo\Theirs' /v Owner /t REG_SZ /d them >/dev/null
    out=$work/uninstall.txt
    uninstall
    cat "$out"
    [[ $status -eq 0 ]] || fail "the uninstallation failed on a key someone added"
    cat "$TMPDIR"/installer_debug* > "$work/debug.txt" 2>/dev/null || true
    grep -qF 'Kept registry key HKEY_LOCAL_MACHINE\Software\Norda\Demo' "$work/debug.txt" ||
        fail "no line names the key that is left"
    has_value 'HKLM\Software\Norda\Demo\Theirs' Owner || fail "the foreign key is gone"
    has_value 'HKLM\Software\Norda\Demo' Version && fail "the installation's value is left"
    nothing_left
    ;;
failed-uninstall)
    conf=$NORDA_DEMO_ROOT/opt/norda-demo/etc/demo.conf
    chattr +i "$conf" 2>/dev/null || { echo "run-undo $scenario: no immutable files here: skipped"; exit 77; }
    immutable+=("$conf")
    out=$work/uninstall.txt
    uninstall
    cat "$out"
    [[ $status -ne 0 ]] || fail "the failed uninstallation reported success"
    registered || fail "the UnregisterApplication dialog removed the registration of a failed uninstallation"
    [[ -e $log ]] || fail "the log of the failed uninstallation is gone"
    # Mended: the registered command finishes the removal.
    chattr -i "$conf"
    out=$work/again.txt
    uninstall
    cat "$out"
    [[ $status -eq 0 ]] || fail "the second uninstallation failed"
    nothing_left
    ;;
esac
echo "run-undo $scenario: passed."
