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
#   4b. the same inside the tree the installation makes, for a file and
#      for a dangling link: each failure line names it (the INI file's with
#      that reason alone), and the undo that
#      follows is this run's own, not called an interrupted run's;
#   5. the registered uninstall command on a damaged action log with no
#      protected copy: the reason follows the ending line;
#   6. the folder rule holds for the folder written into: a root-owned link
#      to "/", "/usr" and "/bin", the shared top folders "/home", "/opt"
#      and "/media" themselves, and the shared folders of other programs'
#      files "/usr/local", "/usr/share", "/var/lib" and "/var/opt" however
#      written are refused by the demo's rule, a name of
#      300 bytes by the field itself, and a rule that cannot be evaluated
#      refuses with its fault; these run with the root folder seen through
#      an overlay (tools/overlay-root.sh), so that a regression writes
#      nothing into the machine's folders, and nothing may land there;
#   6b. a folder longer than a variable holds (1,559 bytes), given with
#      -VARIABLE_INSTALLDIR or in an answer file, is refused with the
#      reason instead of being cut; a 1,200-byte folder in the answer file's
#      value form (the form the installer writes) installs there;
#   7. a quote in the folder's name is just a name: the demo installs there,
#      its uninstaller, saved description and log below that folder (no
#      second folder at the default), and its registered uninstall removes
#      it;
#   8. actions after the installation that fail (a program that cannot be
#      started, one ending with code 3, a copy of a missing file) leave the
#      run a success, and each prints one line with its reason;
#   9. the licence not accepted: after the ending line, the page the run
#      ended on and the answer that led there; an installation over an
#      installed product names it and its version before it removes it.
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
# A line per step: a run takes minutes, and whoever waits sees where it is.
step() { echo "console-reasons-check: $*"; }
nothing_installed() {
    [[ -z $(find "$NORDA_DEMO_ROOT" -mindepth 1 -print -quit) ]] ||
        fail "$1: left $(find "$NORDA_DEMO_ROOT" -mindepth 1 | head -n 5 | tr '\n' ' ')"
    if "$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1; then fail "$1: the product is registered"; fi
}
# The lines after the ending line.
after_error() { sed -n '/has encountered an ERROR!/,$p' <<<"$1" | tail -n +2; }
run() { status=0; output=$("$@" 2>&1) || status=$?; }

# 1. The disk runs full.
step "1. The disk runs full"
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
step "2. Folders the field refuses, answered from the command line"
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
step "3. A relative folder past the question (a description without the field)"
cp -r tools/demo/package "$work/nofield"
sed -i '/<Field Type="Directory"/d' "$work/nofield/install.xml"
# Its log where no answer can lead it astray, so that the run reaches the
# file step whose failure lines these checks read.
sed -i 's|\[INSTALLDIR\]/uninstall|[$NORDA_DEMO_ROOT]/opt/norda-demo/uninstall|g' "$work/nofield/install.xml"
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
step "4. A file where a folder is needed, on the way to a folder the field took"
mkdir -p "$work/blocked"
touch "$work/blocked/file"
run "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/nofield.bin" \
    "-VARIABLE_INSTALLDIR=$work/blocked/file/demo"
grep -qF "FAILED to create $work/blocked/file/demo/bin/norda-demo: \"$work/blocked/file\" is a file, not a folder" \
    <<<"$(after_error "$output")" || fail "file in the way: the failure line does not name the file:"$'\n'"$output"
nothing_installed "file in the way"

# 4b. Inside the tree the installation makes: a file where its folder
# "share" goes and a dangling link where its folder "etc" goes, each named.
step "4b. Inside the tree the installation makes"
mkdir -p "$work/tree"
touch "$work/tree/share"
ln -s "$work/gone" "$work/tree/etc"
rm -f "$TMPDIR"/installer_debug*.log
run "${setup[@]}" "-VARIABLE_INSTALLDIR=$work/tree" -debug=1
summary=$(after_error "$output")
# The undo that follows is of this run's own failure, not of an
# interrupted run.
debug_log=$(cat "$TMPDIR"/installer_debug*.log 2>/dev/null || true)
grep -qF "Undoing the changes of this installation" <<<"$debug_log" &&
    ! grep -qF "interrupted" <<<"$debug_log" ||
    fail "the undo after the failure is not named as this run's own:"$'\n'"$(grep -i "interrupted\|undoing" <<<"$debug_log")"
grep -qF "FAILED to create $work/tree/share/doc/readme.txt: \"$work/tree/share\" is a file, not a folder" \
    <<<"$summary" || fail "file in the tree: the failure line does not name the file:"$'\n'"$output"
grep -qF "FAILED to create $work/tree/etc/demo.conf: \"$work/tree/etc\" is a link to \"$work/gone\", which is not there" \
    <<<"$summary" || fail "dangling link in the tree: the failure line does not say so:"$'\n'"$output"
# The INI file's line as well, with that one reason (not the system's
# "not found" after it).
grep -qxF "FAILED to create [Paths]/home in $work/tree/etc/demo.ini: \"$work/tree/etc\" is a link to \"$work/gone\", which is not there" \
    <<<"$summary" || fail "dangling link in the tree: the INI line does not give the one reason:"$'\n'"$output"
nothing_installed "in the way in the tree"
[[ -f $work/tree/share && -L $work/tree/etc ]] || fail "what stood in the way was changed"

# 6. The folder rule holds for the folder written into.
step "6. The folder rule holds for the folder written into"
overlaid() {
    local upper=$work/overlay-$1
    shift
    rm -rf "$upper"
    status=0
    output=$(bash tools/overlay-root.sh "$upper" "$work" -- "$@" 2>&1) || status=$?
    if [[ $status -eq 77 ]]; then
        echo "no overlay of the root folder can be mounted here: skipped"
        exit 77
    fi
    # Nothing may have been written outside the sandbox.
    written=$(cd "$upper/upper" && find . -mindepth 1 -not -type d -print | head -n 5)
    [[ -z $written ]] || fail "$1: wrote into the machine's folders: $written"
}
ln -s / "$work/rootlink"
long=$(printf 'n%.0s' {1..300})
refused='not installed into the root folder, a folder of the system or a shared top folder'
for folder in "$work/rootlink" "$work/rootlink/usr" /usr /bin /home /opt /opt/../media \
    /usr/local /usr/share/ //var/lib /var/opt/. "$work/root/$long/demo"; do
    case $folder in
        "$work/rootlink") want="$refused (/)" ;;
        "$work/rootlink/usr" | /usr) want="$refused (/usr)" ;;
        /bin) want="$refused (/" ;;
        /home | /opt) want="$refused ($folder)" ;;
        /opt/../media) want="$refused (/media)" ;;
        /usr/local) want="$refused (/usr/local)" ;;
        /usr/share/) want="$refused (/usr/share)" ;;
        //var/lib) want="$refused (/var/lib)" ;;
        /var/opt/.) want="$refused (/var/opt)" ;;
        *) want='in the folder'"'"'s path is 300 bytes long; a name may have at most 255.' ;;
    esac
    overlaid rule "${setup[@]}" "-VARIABLE_INSTALLDIR=$folder"
    [[ $status -ne 0 ]] || fail "folder \"$folder\": the run ended with 0"
    grep -qF "$want" <<<"$output" || fail "folder \"$folder\": the refusal does not say why:"$'\n'"$output"
    nothing_installed "folder \"$folder\""
done
cp -r tools/demo/package "$work/badrule"
bad_rule="'[INSTALLDIR]' = '/'"
sed -i "s|ValidCondition=\"[^\"]*\"|ValidCondition=\"$bad_rule\"|" "$work/badrule/install.xml"
"$writer" --dir1 "$work/badrule" --file1 "uninstaller=$installer" -o "$work/badrule.bin" >/dev/null
overlaid badrule "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/badrule.bin"
[[ $status -ne 0 ]] || fail "a rule that cannot be evaluated: the run ended with 0"
grep -qF "The description's folder rule \"'[INSTALLDIR]' = '/'\" cannot be evaluated: \"= '/'\" is no operator" \
    <<<"$output" || fail "a rule that cannot be evaluated: the refusal does not name its fault:"$'\n'"$output"
nothing_installed "a rule that cannot be evaluated"

# 6b. A folder longer than a variable holds, given on the command line or
# in an answer file (both of its forms), is refused with the reason, never
# cut into another folder; one that fits reads back from the answer file
# whole, in the form the installer writes it.
step "6b. A folder longer than a variable holds"
name200=$(printf 'n%.0s' {1..200})
folder_of() {
    local folder=$NORDA_DEMO_ROOT
    while ((${#folder} < $1)); do folder+=/$name200; done
    printf '%s' "${folder:0:$1}"
}
answers() {
    if [[ $1 == text ]]; then
        printf '<DefValues><Value Name="INSTALLDIR" DataType="text" Value="%s"/></DefValues>\n' "$2"
    else
        printf '<DefValues><Value Name="INSTALLDIR" DataType="value">%s</Value></DefValues>\n' "$2"
    fi
}
too_long=$(folder_of 1642)
want="The value given for the variable INSTALLDIR on the command line is 1642 bytes long; a variable holds at most 1559 bytes."
run "${setup[@]}" "-VARIABLE_INSTALLDIR=$too_long"
[[ $status -ne 0 ]] || fail "a folder of 1642 bytes on the command line: the run ended with 0"
grep -qF "$want" <<<"$output" || fail "a folder of 1642 bytes on the command line: no reason:"$'\n'"${output:0:2000}"
nothing_installed "a folder of 1642 bytes on the command line"
for form in text value; do
    answers "$form" "$too_long" >"$work/long-$form.xml"
    want="The value given for the variable INSTALLDIR in the answer file \"$work/long-$form.xml\" is 1642 bytes long"
    run "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" "-configFile=$work/long-$form.xml"
    [[ $status -ne 0 ]] || fail "a folder of 1642 bytes in the answer file ($form): the run ended with 0"
    grep -qF "$want" <<<"$output" || fail "a folder of 1642 bytes in the answer file ($form): no reason:"$'\n'"${output:0:2000}"
    nothing_installed "a folder of 1642 bytes in the answer file ($form)"
done
fits=$(folder_of 1200)
answers value "$fits" >"$work/fits.xml"
run "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" "-configFile=$work/fits.xml"
[[ $status -eq 0 && -x $fits/bin/norda-demo ]] ||
    fail "a folder of 1200 bytes in the answer file: not installed there (exit $status):"$'\n'"${output:0:2000}"
command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
          sed -n 's/^ *UninstallString *REG_SZ *//p')
if [[ -n $command ]]; then
    eval "set -- $command"
    run "$@" -gui=0 -auto
    [[ $status -eq 0 ]] || fail "a folder of 1200 bytes: the uninstallation ended with $status:"$'\n'"${output:0:2000}"
fi
nothing_installed "a folder of 1200 bytes, uninstalled"

# 7. A quote in the folder's name.
step "7. A quote in the folder's name"
quoted="$NORDA_DEMO_ROOT/opt/it's demo"
run "${setup[@]}" "-VARIABLE_INSTALLDIR=$quoted"
[[ $status -eq 0 ]] || fail "folder with a quote: the run ended with $status:"$'\n'"$output"
[[ -x $quoted/bin/norda-demo ]] || fail "folder with a quote: the program is not installed there"
# The uninstaller, the saved description and the log went below the
# chosen folder: there is one product folder, the one the run was given.
for kept in installer install.xml install.log; do
    [[ -f $quoted/uninstall/$kept ]] || fail "folder with a quote: its $kept is not below the chosen folder"
done
[[ ! -e $NORDA_DEMO_ROOT/opt/norda-demo ]] || fail "folder with a quote: the default folder was made as well"
command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
          sed -n 's/^ *UninstallString *REG_SZ *//p')
if [[ -n $command ]]; then
    # Split as the installer's command lines are: a double-quoted part is
    # one word (the path holds a single quote, which a shell would read).
    words=() word="" inside=0 any=0
    for ((i = 0; i < ${#command}; i++)); do
        c=${command:i:1}
        if [[ $c == '"' ]]; then inside=$((1 - inside)) any=1
        elif [[ $c == ' ' && $inside -eq 0 ]]; then
            ((any)) && words+=("$word")
            word="" any=0
        else word+=$c any=1
        fi
    done
    ((any)) && words+=("$word")
    run "${words[@]}" -gui=0 -auto
    [[ $status -eq 0 ]] || fail "folder with a quote: the uninstallation ended with $status:"$'\n'"$output"
fi
nothing_installed "folder with a quote, uninstalled"

# 8. Actions after the installation that fail do not fail it (exit 0), but
# each says in one line what failed and why, also in a quiet run: a
# program that cannot be started, one that ends with code 3, a copy whose
# source is missing.
step "8. Actions after the installation that fail"
cp -r tools/demo/package "$work/postfail"
post='    <RunProgram Wait="1">[INSTALLDIR]/bin/no-such-program</RunProgram>\n'
post+='    <RunProgram Wait="1" Arguments="-c \&quot;exit 3\&quot;">/bin/sh</RunProgram>\n'
post+='    <CopyFile Dest="[INSTALLDIR]/etc/copy.conf">[INSTALLDIR]/etc/no-such.conf</CopyFile>\n'
sed -i "s|  </PostInstall>|$post  </PostInstall>|" "$work/postfail/install.xml"
grep -q 'no-such-program' "$work/postfail/install.xml" || fail "post-install: the package was not changed"
"$writer" --dir1 "$work/postfail" --file1 "uninstaller=$installer" -o "$work/postfail.bin" >/dev/null
run "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/postfail.bin"
[[ $status -eq 0 ]] || fail "post-install failures: the run ended with $status:"$'\n'"$output"
demo_dir=$NORDA_DEMO_ROOT/opt/norda-demo
for want in "FAILED to start $demo_dir/bin/no-such-program: The file could not be found (2)" \
            "FAILED to run /bin/sh: it ended with exit code 3" \
            "FAILED to copy $demo_dir/etc/no-such.conf to $demo_dir/etc/copy.conf: "; do
    [[ $(grep -cF "$want" <<<"$output") -eq 1 ]] ||
        fail "post-install failures: not one line \"$want\":"$'\n'"$output"
done
command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
          sed -n 's/^ *UninstallString *REG_SZ *//p')
if [[ -n $command ]]; then
    eval "set -- $command"
    run "$@" -gui=0 -auto
    [[ $status -eq 0 ]] || fail "post-install failures: the uninstallation ended with $status:"$'\n'"$output"
else
    fail "post-install failures: the product is not registered"
fi
nothing_installed "post-install failures, uninstalled"

# 9. An unattended run says why it ended and what it removed: the licence
# not accepted names the page the run ended on and the answer that led
# there; an installation over an installed product names that product and
# its version before removing it.
step "9. The licence not accepted; an installation over an installed one"
run "$work/setup/installer" -gui=0 -auto "-bin=$work/demo.bin"
[[ $status -eq 255 ]] || fail "licence not accepted: the run ended with $status"
want='Nothing was installed: the run ended on the page "Licence not accepted", because "I accept the licence" is not answered yes (ACCEPT is "0"). To answer yes, pass -VARIABLE_ACCEPT=1 on the command line.'
grep -qxF "$want" <<<"$(after_error "$output")" || fail "licence not accepted: the reason is not printed:"$'\n'"$output"
nothing_installed "licence not accepted"
run "${setup[@]}"
[[ $status -eq 0 ]] || fail "the first installation ended with $status:"$'\n'"$output"
run "${setup[@]}"
[[ $status -eq 0 ]] || fail "the installation over it ended with $status:"$'\n'"$output"
want="Norda Demo Tools 1.2 is installed already: it is removed first, and Norda Demo Tools 1.2 is installed in its place"
[[ $(grep -cxF "$want" <<<"$output") -eq 1 ]] ||
    fail "installation over an installed one: the removal is not named once:"$'\n'"$output"

# 5. A damaged action log with no protected copy.
step "5. A damaged action log with no protected copy"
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
