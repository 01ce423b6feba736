#!/usr/bin/env bash
# The installer end to end on a small demo product: writes the package
# (tools/demo/package plus a copy of the installer as the product's
# uninstaller), installs it unattended in console mode against a temporary
# state directory, shows the stores and the installed tree, uninstalls it
# through the uninstall command it registered, and shows that nothing is
# left. Everything happens under one temporary folder that goes at the end.
#
# usage: tools/demo/run-demo.sh [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
source tools/demo/sandbox.sh
demo_tools run-demo "$build"

work=$(demo_work_folder norda-demo)
trap 'rm -rf "$work"' EXIT
demo_sandbox "$work" "$platform"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

section() { printf '\n== %s\n' "$*"; }
tree() {
    if [[ -d $NORDA_DEMO_ROOT ]] && [[ -n $(find "$NORDA_DEMO_ROOT" -mindepth 1 -print -quit) ]]; then
        find "$NORDA_DEMO_ROOT" -mindepth 1 -printf '%M %8s  %P\n' | sort -k3
    else
        echo "(empty)"
    fi
}

section "Writing the demo package"
"$writer" --dir1 tools/demo/package --file1 "uninstaller=$installer" -o "$work/demo.bin"
ls -l "$work/demo.bin"
# The installer runs from the work folder: the answer file of a console
# installation ("config.xml") goes beside it.
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"

section "Installing (console, unattended)"
status=0
# Unattended, the licence is accepted on the command line: the default
# answer refuses it, and a refused licence installs nothing.
"$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" >"$work/install.out" 2>&1 || status=$?
cat "$work/install.out"
echo "installer exit code: $status"
[[ $status -eq 0 ]] || { echo "run-demo: the installation failed" >&2; exit 1; }
# The installation's PostInstall runs the demo program, a script that says
# the folder it lies in: root runs it under its own path.
ran_from="norda-demo running from $(realpath "$NORDA_DEMO_ROOT/opt/norda-demo/bin")"
grep -qxF "$ran_from" "$work/install.out" ||
    { echo "run-demo: the installation's run of the program did not say \"$ran_from\"" >&2; exit 1; }

section "Installed tree under $NORDA_DEMO_ROOT"
tree
section "The demo program runs"
"$NORDA_DEMO_ROOT/opt/norda-demo/bin/norda-demo"
section "demo.conf (variables expanded at installation)"
cat "$NORDA_DEMO_ROOT/opt/norda-demo/etc/demo.conf"
section "Action log"
tr -d '\r' < "$NORDA_DEMO_ROOT/opt/norda-demo/uninstall/install.log"
section "Stores: norda-platform env machine / firewall / shortcuts / reg query HKLM\\Software\\Norda /s"
"$platform" env machine
"$platform" firewall
"$platform" shortcuts
"$platform" reg query 'HKLM\Software\Norda' /s 2>/dev/null || echo "(no key HKLM\Software\Norda)"
section "Answer file written for repeating the installation (config.xml)"
cat "$work/setup/config.xml" 2>/dev/null || echo "(none)"
section "Uninstall registration: norda-platform reg query $uninstall_key /s"
"$platform" reg query "$uninstall_key" /s

section "Uninstalling through the registered uninstall command"
command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
          sed -n 's/^ *UninstallString *REG_SZ *//p')
[[ -n $command ]] || { echo "run-demo: no uninstall command registered" >&2; exit 1; }
echo "$command -gui=0 -auto"
# The command is the one this demo's installation registered in its own
# temporary store; it is split like a command line, not run by a shell.
eval "set -- $command"
status=0
"$@" -gui=0 -auto || status=$?
echo "uninstaller exit code: $status (its copy's: in the console it waits for the copy)"
# The copy in the temporary folder does the work; make sure it has finished.
for _ in $(seq 1 600); do
    if [[ ! -e $NORDA_DEMO_ROOT/opt ]] &&
       ! "$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done
for _ in $(seq 1 100); do
    [[ -z $(find "$TMPDIR" -maxdepth 1 -name 'norda-run-*' -print -quit) ]] && break
    sleep 0.1
done

section "What is left under $NORDA_DEMO_ROOT"
tree
section "Stores after the uninstallation"
"$platform" env machine
"$platform" firewall
"$platform" shortcuts
"$platform" reg query 'HKLM\Software\Norda' /s 2>/dev/null || echo "(no key HKLM\Software\Norda)"
section "Uninstall registration after the uninstallation"
"$platform" reg query "$uninstall_key" /s
if [[ -e $NORDA_DEMO_ROOT/opt ]]; then
    echo "run-demo: the uninstallation left files behind" >&2
    exit 1
fi
if "$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1; then
    echo "run-demo: the uninstallation left its registration behind" >&2
    exit 1
fi
echo
echo "run-demo: installed and uninstalled; nothing is left."
