#!/usr/bin/env bash
# The installer executable on the demo product with one more additional
# installation: a program that cannot be started. The unattended console
# installation must end with a failing exit code (and say why in its log),
# not report success. Everything happens under one temporary folder that
# goes at the end.
#
# usage: tools/demo/run-failed-start.sh [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
source tools/demo/sandbox.sh
demo_tools run-failed-start "$build"

work=$(demo_work_folder norda-failed-start)
trap 'rm -rf "$work"' EXIT
demo_sandbox "$work" "$platform"

# The demo package with a program that does not exist among its additional
# installations.
cp -r tools/demo/package "$work/package"
missing='[$NORDA_DEMO_ROOT]/opt/norda-demo/bin/no-such-program'
sed -i "s|  <UninstallWildcards>|  <AdditionalInstall>\n    <RunProgram Wait=\"1\">$missing</RunProgram>\n  </AdditionalInstall>\n  <UninstallWildcards>|" \
    "$work/package/install.xml"
grep -q 'no-such-program' "$work/package/install.xml" || { echo "run-failed-start: package not changed" >&2; exit 1; }
"$writer" --dir1 "$work/package" --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"

status=0
"$work/setup/installer" -gui=0 -auto -debug=1 -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" > "$work/output.txt" 2>&1 || status=$?
echo "installer exit code: $status"
if [[ $status -eq 0 ]]; then
    cat "$work/output.txt"
    echo "run-failed-start: a program that cannot be started was reported as a successful installation" >&2
    exit 1
fi
# The debug log names the program and the step that failed.
log=$(sed -n 's/^\t//p;T;q' "$work/output.txt")
for line in 'ERROR: RunProgram was NOT started' 'ERROR: Encountered an error during Running additional installations'; do
    if ! grep -qF "$line" "$log" 2>/dev/null; then
        cat "$work/output.txt"
        echo "run-failed-start: the installer's log lacks \"$line\"" >&2
        exit 1
    fi
done
grep -F 'was NOT started' "$log"
echo "run-failed-start: the failed program start failed the installation."
