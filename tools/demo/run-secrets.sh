#!/usr/bin/env bash
# The installer executable on the demo product with secrets: a password
# field and a temporary variable, both given as VARIABLE_ options, that the
# installation writes into an INI file and an environment variable and
# hands to a program in its arguments. After the installation and the
# uninstallation (debug level 4 both), no file the runs wrote holds either
# secret, except the INI file, the environment store and the program's own
# record of its arguments, which carry it by design. Everything happens
# under one temporary folder that goes at the end.
#
# usage: tools/demo/run-secrets.sh [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
source tools/demo/sandbox.sh
demo_tools run-secrets "$build"

work=$(demo_work_folder norda-secrets)
trap "${KEEP_WORK:+:} rm -rf \"$work\"" EXIT
demo_sandbox "$work" "$platform"

password='Pw-7f3Q-secret-91'
token='Tk-28xv-secret-04'
cp -r tools/demo/package "$work/package"
xml=$work/package/install.xml
record=$work/argv.txt
sed -i \
    -e "s|  </DefValues>|    <Value Name=\"KEY\" DataType=\"value\"></Value>\n    <Value Name=\"TOKEN\" DataType=\"value\" Flags=\"temporary\"></Value>\n  </DefValues>|" \
    -e "s|\(DOCS</Field>\)|\1\n      <Field Type=\"Password\" x=\"25\" y=\"200\" w=\"-25\" Label=\"Licence key:\">KEY</Field>|" \
    -e "s|  </Environment>|    <Replace VarName=\"NORDA_DEMO_KEY\">[KEY]</Replace>\n    <Append VarName=\"NORDA_DEMO_TOKENS\">[TOKEN]</Append>\n  </Environment>|" \
    -e "s|  </IniFiles>|    <Add FileName=\"[INSTALLDIR]/etc/demo.ini\" Section=\"Licence\" Key=\"key\">[KEY]</Add>\n    <Add FileName=\"[INSTALLDIR]/etc/demo.ini\" Section=\"Licence\" Key=\"token\">[TOKEN]</Add>\n  </IniFiles>|" \
    -e "s|  </PostInstall>|    <RunProgram Wait=\"1\" Arguments=\"-c \&quot;echo \\\$* \&gt; $record\&quot; record --key=[KEY] --token=[TOKEN]\">/bin/sh</RunProgram>\n  </PostInstall>|" \
    "$xml"
for added in 'Type="Password"' NORDA_DEMO_KEY 'Key="token"' '/bin/sh<'; do
    grep -q "$added" "$xml" || { echo "run-secrets: package not changed ($added)" >&2; exit 1; }
done
"$writer" --dir1 "$work/package" --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"

status=0
(cd "$work/setup" && ./installer -gui=0 -auto -debug=4 -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" "-VARIABLE_KEY=$password" \
     "-VARIABLE_TOKEN=$token") > "$work/install-output.txt" 2>&1 || status=$?
[[ $status -eq 0 ]] || { cat "$work/install-output.txt"; echo "run-secrets: the installation failed ($status)" >&2; exit 1; }
grep -qx "key=$password" "$NORDA_DEMO_ROOT/opt/norda-demo/etc/demo.ini" ||
    { echo "run-secrets: the INI file lacks the key" >&2; exit 1; }
grep -q -- "--key=$password --token=$token" "$record" ||
    { echo "run-secrets: the program did not get the secrets" >&2; exit 1; }
[[ $("$platform" env machine | grep -c "$password") -ge 1 ]] ||
    { echo "run-secrets: the environment lacks the key" >&2; exit 1; }
# Every file the runs wrote, but the ones that carry the secrets by design:
# the INI file, the program's record of its arguments and the environment
# store.
leaks() {
    grep -rlF -e "$password" -e "$token" "$work" --exclude-dir=package --exclude=demo.bin --exclude=argv.txt \
         --exclude=demo.ini --exclude='machine.db*' || true
}
check() {
    local found
    found=$(leaks)
    if [[ -n $found ]]; then
        echo "run-secrets: secrets written to ($1):" >&2
        for file in $found; do echo "  $file" >&2; grep -aF -m 3 -e "$password" -e "$token" "$file" >&2 || true; done
        exit 1
    fi
}
check "after the installation"
debug_logs=("$TMPDIR"/installer_debug*.log)
debug_log=${debug_logs[0]}
grep -q 'RunProgram was started' "$debug_log" || { echo "run-secrets: no program start in the debug log" >&2; exit 1; }

command=$("$platform" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norda Demo Tools' \
          /v UninstallString | sed -n 's/^ *UninstallString *REG_SZ *//p')
eval "set -- $command"
"$@" -gui=0 -auto -debug=4 > "$work/uninstall-output.txt" 2>&1 || true
for _ in $(seq 1 600); do
    [[ ! -e $NORDA_DEMO_ROOT/opt ]] && [[ -z $(find "$TMPDIR" -maxdepth 1 -name 'norda-run-*' -print -quit) ]] && break
    sleep 0.1
done
[[ ! -e $NORDA_DEMO_ROOT/opt ]] || { echo "run-secrets: the uninstallation left files behind" >&2; exit 1; }

check "after the uninstallation"
echo "run-secrets: no file the runs wrote holds a secret."
