#!/usr/bin/env bash
# The installer executable upgrading the demo product to a version that
# fails during its installation: version 1 (files and folders, an INI file,
# an environment variable, a firewall port, a registry value, a shortcut)
# is installed; version 2 removes it (with its backup), installs more and
# other things (a new folder among them), then fails on a program that
# cannot be started, and its RevertInstallation page undoes it. Afterwards
# the installed tree, the protected copies and every store are as version 1
# left them, and version 1's registered uninstall command leaves nothing.
# Everything happens under one temporary folder that goes at the end.
#
# usage: tools/demo/run-upgrade-revert.sh [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
source tools/demo/sandbox.sh
demo_tools run-upgrade-revert "$build"

work=$(demo_work_folder norda-upgrade-revert)
trap "${KEEP_WORK:+:} rm -rf \"$work\"" EXIT
demo_sandbox "$work" "$platform"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

fail() {
    echo "run-upgrade-revert: $*" >&2
    exit 1
}

# Every folder, file and link below the product root, the well-known
# folders and the protected copies: type, mode, size and content.
tree_dump() {
    local top
    for top in "$NORDA_DEMO_ROOT" "$work/folders" "$NORDA_INSTALLER_PLATFORM_DIR/protected"; do
        [[ -d $top ]] || continue
        (cd "$top" && find . -mindepth 1 -printf '%y %M %s %p\n' | sort -k4 | while read -r type mode size path; do
            if [[ $type == f ]]; then
                echo "$top $type $mode $size $path $(md5sum < "$path" | cut -d' ' -f1)"
            else
                echo "$top $type $mode $path"
            fi
        done)
    done
}
stores_dump() { "$platform" export; }

# Version 1: the demo product as it is. Version 2: another configuration,
# another INI value, one more environment variable, INI key and firewall
# port, a file in a folder of its own, and a program among its additional
# installations that cannot be started.
cp -r tools/demo/package "$work/v1"
cp -r tools/demo/package "$work/v2"
echo "configuration of version 2" > "$work/v2/etc/demo.conf"
mkdir -p "$work/v2/lib/plugins"
echo "a plug-in of version 2" > "$work/v2/lib/plugins/extra.txt"
xml=$work/v2/install.xml
sed -i \
    -e 's|<MinorVersion>2</MinorVersion>|<MinorVersion>3</MinorVersion>|' \
    -e "s|  </FileSet>|    <FN Alias=\"lib/plugins/extra.txt\" Dest=\"[INSTALLDIR]/lib/plugins/v2\">extra.txt</FN>\n  </FileSet>|" \
    -e "s|  </Environment>|    <Replace VarName=\"NORDA_DEMO_V2\">2</Replace>\n  </Environment>|" \
    -e 's|Key="home">\[INSTALLDIR\]</Add>|Key="home">[INSTALLDIR]/v2</Add>\n    <Add FileName="[INSTALLDIR]/etc/demo.ini" Section="Paths" Key="plugins">[INSTALLDIR]/lib/plugins</Add>|' \
    -e "s|  </Firewall>|    <Port Port=\"8766\" Protocol=\"UDP\">Norda Demo 2</Port>\n  </Firewall>|" \
    -e "s|  <UninstallWildcards>|  <AdditionalInstall>\n    <RunProgram Wait=\"1\">[INSTALLDIR]/bin/no-such-program</RunProgram>\n  </AdditionalInstall>\n  <UninstallWildcards>|" \
    "$xml"
for added in '<MinorVersion>3' 'lib/plugins/v2' NORDA_DEMO_V2 'Key="plugins"' 'Port="8766"' no-such-program; do
    grep -q "$added" "$xml" || fail "version 2's package not changed ($added)"
done
for version in v1 v2; do
    "$writer" --dir1 "$work/$version" --file1 "uninstaller=$installer" -o "$work/$version.bin" >/dev/null
done
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"

empty_stores=$(stores_dump)
status=0
(cd "$work/setup" && ./installer -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/v1.bin") > "$work/v1-output.txt" 2>&1 ||
    status=$?
[[ $status -eq 0 ]] || { cat "$work/v1-output.txt"; fail "version 1 was not installed ($status)"; }
v1_tree=$(tree_dump)
v1_stores=$(stores_dump)
for expected in NORDA_DEMO_HOME 8765 'Software\\Norda\\Demo' 'Norda Demo.desktop'; do
    grep -qF "$expected" <<< "$v1_stores" || fail "version 1's stores lack $expected"
done

status=0
(cd "$work/setup" && ./installer -gui=0 -auto -debug=1 -VARIABLE_ACCEPT=1 "-bin=$work/v2.bin") \
    > "$work/v2-output.txt" 2>&1 || status=$?
echo "version 2's installer exit code: $status"
[[ $status -ne 0 ]] || { cat "$work/v2-output.txt"; fail "version 2's failed installation was reported a success"; }
debug_log=$(sed -n '/^\t/{s/^\t//p;q}' "$work/v2-output.txt")
said() { cat "$work/v2-output.txt"; [[ -f $debug_log ]] && tr -d '\r' < "$debug_log"; }
# Searched in a file: `said | grep -q` lets grep leave at the first match,
# and the writer still writing then ends with SIGPIPE, which pipefail
# reports as a failed search (under load, now and then).
said > "$work/v2-said.txt" || true
grep -q 'Reverting installation!' "$work/v2-said.txt" || { cat "$work/v2-said.txt"; fail "version 2 was not reverted"; }

after_tree=$(tree_dump)
after_stores=$(stores_dump)
differs=
if [[ $after_tree != "$v1_tree" ]]; then
    diff <(echo "$v1_tree") <(echo "$after_tree") || true
    differs="files, folders and protected copies"
fi
if [[ $after_stores != "$v1_stores" ]]; then
    diff <(echo "$v1_stores") <(echo "$after_stores") || true
    differs="${differs:+$differs and }stores"
fi
[[ -z $differs ]] || { said > "$work/v2-said.txt"; fail "the revert did not give back version 1's $differs (see $work/v2-said.txt)"; }

# Version 1's registered uninstall command removes everything again.
command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
          sed -n 's/^ *UninstallString *REG_SZ *//p')
[[ -n $command ]] || fail "no uninstall command registered after the revert"
eval "set -- $command"
status=0
"$@" -gui=0 -auto > "$work/uninstall-output.txt" 2>&1 || status=$?
[[ $status -eq 0 ]] || { cat "$work/uninstall-output.txt"; fail "version 1's uninstallation failed ($status)"; }
# In the console the registered command waits for its copy; its run
# folder may take a moment to go.
for _ in $(seq 1 100); do
    [[ -z $(find "$TMPDIR" -maxdepth 1 -name 'norda-run-*' -print -quit) ]] && break
    sleep 0.1
done
left=$(find "$NORDA_DEMO_ROOT" "$NORDA_INSTALLER_PLATFORM_DIR/protected" -mindepth 1 2>/dev/null || true)
[[ -z $left ]] || { cat "$work/uninstall-output.txt"; fail "version 1's uninstallation left: $left"; }
final_stores=$(stores_dump)
if [[ $final_stores != "$empty_stores" ]]; then
    diff <(echo "$empty_stores") <(echo "$final_stores") || true
    fail "version 1's uninstallation left entries in the stores"
fi
echo "run-upgrade-revert: the failed upgrade gave version 1 back whole, and its uninstallation left nothing."
