#!/usr/bin/env bash
# The demo package's console dialogue as a person meets it: typed at a
# shell prompt in a real terminal (tmux), answered with keys.
#
#   console-demo-check.sh [BUILD_FOLDER [--keep-going]]   (default build/asan)
#
# In one shell session of a detached tmux server (its own socket, no user
# configuration), against a temporary state directory and product root:
#   1. the licence refused ("N"): the run ends on the refusal page and
#      nothing is installed;
#   2. an installation into a folder nobody may write (an immutable folder;
#      without chattr, a file where a folder should be): the run ends on the
#      failure page, which names each failed file with the system's reason,
#      with exit code 255, and leaves nothing installed or registered;
#   2b. the folder rule: "/", "/.", "//", "/tmp/..", a root-owned link to
#      "/", "/usr", "/usr/local", "/usr/share/", "//var/lib", "/var/opt/.",
#      "rel dir", a path through a file and one through a
#      dangling link are each refused with the reason and asked again;
#      Ctrl+C at the question then cancels, nothing installed, no run
#      folder left (the run sees the root folder through an overlay,
#      tools/overlay-root.sh, so that a regression writes nothing into the
#      machine's folders, and nothing may land there);
#   2c. Ctrl+C at a question after the copy (a package with one more page):
#      the installation is rolled back, each line saying so printed once,
#      exit code 250, nothing installed;
#   2d. Ctrl+C while the installation step runs: the run says once, while
#      the step's program still runs, that it cannot be aborted and ends
#      installed, exit code 0;
#   2e. the same while the post-install step's program runs, after the
#      registration and before it: installed and registered, exit code 0,
#      and the next run finds nothing interrupted to roll back;
#   3. an installation ("y" accepts the licence): installed;
#   4a. Ctrl+C at the registered uninstall command's question: nothing
#      removed, the prompt back, no copy of the uninstaller left in TMPDIR;
#   4. the registered uninstall command typed at the prompt: it asks before
#      removing, and the shell prompt comes back only after its last line,
#      with everything removed and its exit code 0;
#   5. (with chattr) an uninstallation that cannot delete a file: the
#      command ends with the child's exit code 255 on the removal's failure
#      page, and the registration stays for a second try.
# No question on the screen shows a mnemonic marker ("&"). Exit 77 (a skip
# for ctest) without tmux or when not run as root (the installer runs as
# the administrator only).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
build=$(cd "$build" && pwd)
source tools/demo/sandbox.sh
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
[[ $(id -u) -eq 0 ]] || { echo "the installer runs as root only: skipped"; exit 77; }
demo_tools console-demo-check "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}"/norda-console-demo-XXXXXX)
socket="norda-console-demo-$$"
tmuxc() { tmux -L "$socket" -f /dev/null "$@"; }
locked=()
cleanup() {
    tmuxc kill-server >/dev/null 2>&1 || true
    for folder in "${locked[@]}"; do chattr -i "$folder" >/dev/null 2>&1 || true; done
    rm -rf "$work"
}
trap cleanup EXIT

demo_sandbox "$work" "$platform"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$work/setup"
"$writer" --dir1 tools/demo/package --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
cp "$installer" "$work/setup/installer"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

prompt='norda-shell$'
demo_terminal_shell "$work/bashrc" 120 40

screen() { tmuxc capture-pane -p -J -S - -E - | sed -e 's/[[:space:]]*$//'; }
# The last line on the screen that is not blank, its trailing blanks cut.
# The waits below ask for it twenty times a second, so it starts one process
# (tmux) and does the rest in the shell: a pipeline of four programs per look
# made the polling cost more processor time than the installer's runs.
# A line the terminal continued on the next row is one line (-J), and a
# question's default in brackets that the console broke onto a line of its
# own (it breaks a long line at the blank before the terminal's edge: a long
# folder does that to "Install into: [folder]:") is read with the line above
# it, as one question.
last_line() {
    local pane line last="" above=""
    pane=$(tmuxc capture-pane -p -J) || true
    while IFS= read -r line; do
        line=${line%"${line##*[![:space:]]}"}
        [[ -n $line ]] && above=$last && last=$line
    done <<<"$pane"
    [[ $last == "["*"]:" && -n $above ]] && last="$above $last"
    printf '%s\n' "$last"
}
# With --keep-going (to list every fault of a build at once) a failed check
# is reported and the run goes on; the exit code is still 1.
keep_going=${2:-}
failures=0
fail() {
    echo "console-demo-check: $*"
    failures=$((failures + 1))
    [[ $keep_going == --keep-going ]] && return 0
    echo "---- terminal ----"
    screen | tail -n 80
    exit 1
}
# A line per step: a run takes minutes, and whoever waits sees where it is.
step() { echo "console-demo-check: $*"; }
# Whether the screen shows the text (a grep -q at the end of a pipe would
# cut the capture short and fail the pipe).
# The console breaks a long line at a blank before the terminal's edge, so a
# text is also looked for with the screen's line ends read as blanks.
shows() {
    local text
    text=$(screen)
    grep -qF -- "$1" <<<"$text" || grep -qF -- "$1" <<<"$(tr '\n' ' ' <<<"$text")"
}
type_line() { tmuxc send-keys -t 0 -l -- "$1"; tmuxc send-keys -t 0 Enter; }

# Waits until the last line on the screen ends with the text.
await() {
    local text=$1 end=$((SECONDS + 60))
    while ((SECONDS < end)); do
        [[ "$(last_line)" == *"$text" ]] && return 0
        sleep 0.05
    done
    fail "timed out waiting for a line ending in: $text"
}

# Runs a command at the prompt and answers the dialogue until the prompt
# comes back: Enter at every pause and text question, and the given answers
# to the licence ($accept) and removal ($remove) questions and the folder
# ($folder, empty for the default). Sets `status` to the command's exit code.
# A folder answer may be several, separated by "|": one for each time the
# question is put; when they are used up, Ctrl+C answers it. Ctrl+C also
# answers a question whose line holds $stop.
converse() {
    local command=$1 accept=${2:-} remove=${3:-} folder=${4:-} stop=${5:-} marker line answered
    local -a folders=()
    [[ $folder == *"|"* ]] && IFS='|' read -r -a folders <<<"$folder"
    local asked=0
    runs=$((runs + 1))
    marker="[run $runs]"
    type_line "clear"
    await "$prompt"
    tmuxc clear-history
    type_line "$command; echo \"$marker exit \$?\""
    local end=$((SECONDS + 400))
    while ((SECONDS < end)); do
        line=$(last_line)
        if [[ "$line" == "$prompt" ]]; then
            # The command's own output line alone: the typed command line
            # holds the same words, ending in a literal $? in place of a code.
            line=$(screen | grep -xE "\[run $runs\] exit [0-9]+" | tail -n 1 || true)
            if [[ -n $line ]]; then
                status=${line##* }
                return 0
            fi
        fi
        answered=1
        if [[ -n $stop && $line == *"$stop"* ]]; then
            demo_answer_key console-demo-check "$line" C-c
            continue
        fi
        case "$line" in
            *"I accept the licence"*"):") reply=$accept ;;
            *"Remove Norda Demo Tools now?"*"):") reply=$remove ;;
            *"Install into:"*"]:")
                reply=$folder
                if [[ ${#folders[@]} -gt 0 ]]; then
                    if [[ $asked -ge ${#folders[@]} ]]; then
                        demo_answer_key console-demo-check "$line" C-c
                        continue
                    fi
                    reply=${folders[$asked]}
                    asked=$((asked + 1))
                fi ;;
            *"Please, answer with no or yes:")
                fail "a yes/no question refused a one-letter answer"
                reply=no
                [[ $accept$remove == [Yy]* ]] && reply=yes ;;
            *"):" | *"]:" | *"continue..." | *"next page..." | *"go on...") reply="" ;;
            *) answered=0 ;;
        esac
        if [[ $answered -eq 1 ]]; then
            # Answered once: the next look finds what follows the answer.
            demo_answer console-demo-check "$line" "$reply"
        else
            sleep 0.05
        fi
    done
    keep_going=""
    fail "the command did not end: $command"
}
runs=0
transcript=""
keep() { transcript+=$(screen)$'\n'; }
nothing_installed() {
    [[ -z $(find "$NORDA_DEMO_ROOT" -mindepth 1 -print -quit) ]] || fail "$1: left $(find "$NORDA_DEMO_ROOT" -mindepth 1 | head -n 5)"
    if "$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1; then fail "$1: the product is registered"; fi
}
setup="$work/setup/installer -gui=0 -bin=$work/demo.bin"

# 1. The licence refused.
step "1. The licence refused"
converse "$setup" "N"
keep
shows "Licence not accepted" || fail "the refusal page was not shown"
nothing_installed "licence refused"

# 2. A folder nobody may write (a file on the way is refused at the
# question, below).
step "2. A folder nobody may write"
# The product folder is immutable; its "uninstall" folder, where the
# demo keeps its log, is not: the run gets past its log to the files.
mkdir -p "$work/locked/demo/uninstall"
if chattr +i "$work/locked/demo" 2>/dev/null; then
    locked+=("$work/locked/demo")
    target=$work/locked/demo
    converse "$setup" "yes" "" "$target"
    keep
    [[ $status -eq 255 ]] || fail "the failed installation ended with $status, not 255"
    shows "The installation failed" || fail "the failure page was not shown"
    # The line may be broken at a blank to fit the terminal, so it is looked
    # for with the screen's line ends read as blanks.
    grep -q "FAILED to create $target/bin/norda-demo: [A-Za-z][^()]* ([0-9]*)" <<<"$(screen | tr '\n' ' ')" ||
        fail "no failure line with the system's reason for $target/bin/norda-demo"
    if shows "Norda Demo Tools is installed"; then fail "the failed run showed the installed page"; fi
    nothing_installed "failed installation"
else
    echo "chattr is not available: the failing installation is not checked"
fi

# 2b. The folder rule: the root however written, the shared folders of
# other programs' files (/usr/local, /usr/share, /var/lib, /var/opt)
# themselves, a relative path and a path through a file are refused with
# the reason and asked again; Ctrl+C at the question then ends the run as
# Cancel does, with nothing installed and no run folder left in the
# temporary folder.
step "2b. The folder rule"
# The shared folders of other programs' files themselves, however written.
shared_answers="/usr/local|/usr/share/|//var/lib|/var/opt/."
touch "$work/plain"
ln -s / "$work/rootlink"
ln -s "$work/gone" "$work/dangling"
if bash tools/overlay-root.sh "$work/overlay-probe" "$work" -- true 2>/dev/null; then
    converse "bash $PWD/tools/overlay-root.sh $work/overlay $work -- $setup" "yes" "" \
        "/|/.|//|/tmp/..|$work/rootlink|/usr|$shared_answers|rel dir|$work/plain/demo|$work/dangling/demo"
    written=$(cd "$work/overlay/upper" && find . -mindepth 1 -not -type d -print | head -n 5)
    [[ -z $written ]] || fail "the folder rule's run wrote into the machine's folders: $written"
    roots=5
else
    echo "no overlay of the root folder can be mounted here: the link to \"/\", \"/usr\" and the shared folders are not checked"
    converse "$setup" "yes" "" "/|/.|//|/tmp/..|rel dir|$work/plain/demo|$work/dangling/demo"
    roots=4
fi
keep
refusals=$(screen | grep -c "^Norda Demo Tools is not installed into the root folder, a folder of the system or a shared top folder (/):" || true)
[[ $refusals -eq $roots ]] || fail "the root folder was refused $refusals times, not $roots (/, /., //, /tmp/.., the link)"
if [[ $roots -eq 5 ]]; then
    shows "Norda Demo Tools is not installed into the root folder, a folder of the system or a shared top folder (/usr):" ||
        fail "/usr was not refused with the rule's reason"
    for shared in /usr/local /usr/share /var/lib /var/opt; do
        shows "Norda Demo Tools is not installed into the root folder, a folder of the system or a shared top folder ($shared):" ||
            fail "$shared was not refused with the rule's reason"
    done
fi
shows '"rel dir" is not a full path' || fail "the relative folder was not refused with its reason"
shows "\"$work/plain\" is a file, not a folder." || fail "the path through a file was not refused with its reason"
shows "\"$work/dangling\" is a link to \"$work/gone\", which is not there." ||
    fail "the path through a dangling link was not refused with its reason"
shows "[CTRL-C] Aborting installation..." || fail "Ctrl+C at the folder question did not cancel"
nothing_installed "folder rule"
[[ -z $(find "$TMPDIR" -maxdepth 1 -name 'norda-run-*' -print -quit) ]] ||
    fail "the cancelled run left its run folder in $TMPDIR"

# 2c. Ctrl+C at a question after the copy (a page with one more question
# after the progress page): the installation is rolled back, and each line
# that says so is printed once; exit code -6 (250), nothing installed.
step "2c. Ctrl+C at a question after the copy"
cp -r tools/demo/package "$work/after-copy"
sed -i 's|    <RevertInstallation |    <AfterCopy w="640" h="440">\n      <Field Type="CheckBox" x="25" y="70" Label="Open the read-me now?">READ</Field>\n    </AfterCopy>\n    <RevertInstallation |' \
    "$work/after-copy/install.xml"
grep -q "<AfterCopy " "$work/after-copy/install.xml" || fail "the package with a question after the copy was not made"
"$writer" --dir1 "$work/after-copy" --file1 "uninstaller=$installer" -o "$work/after-copy.bin" >/dev/null
converse "$work/setup/installer -gui=0 -bin=$work/after-copy.bin" "y" "" "" "Open the read-me now?"
keep
[[ $status -eq 250 ]] || fail "the run cancelled after the copy ended with $status, not 250"
for line in "Cancelled: rolling back the installation of Norda Demo Tools" \
            "The installation of Norda Demo Tools was cancelled and rolled back; nothing of it is left"; do
    count=$(screen | grep -cxF "$line" || true)
    [[ $count -eq 1 ]] || fail "\"$line\" was printed $count times, not once"
done
nothing_installed "cancelled after the copy"

# 2d. Ctrl+C while the installation step runs (an additional installation
# on a pool thread that waits until it is let go; the key's usual effect on
# it, so only its own process group keeps it from the key: a program the
# run waits for otherwise has the terminal, and the key is its own, as at
# a shell): the run is not cut off midway;
# it says once that the installation cannot be aborted, the program does
# its work to its end, and the run ends installed, exit code 0. Then it is
# removed again.
step "2d. Ctrl+C while the installation step runs"
cp -r tools/demo/package "$work/held"
printf '%s\n' '#!/bin/sh' "touch '$work/held-started'" 'i=0' \
    "while [ ! -e '$work/held-go' ] && [ \$i -lt 1200 ]; do sleep 0.1; i=\$((i + 1)); done" \
    "touch '$work/held-done'" > "$work/hold"
chmod 700 "$work/hold"
sed -i "s|  <PostInstall>|  <AdditionalInstall>\n    <RunProgram Wait=\"1\" Asynchronous=\"1\">$work/hold</RunProgram>\n  </AdditionalInstall>\n  <PostInstall>|" \
    "$work/held/install.xml"
grep -q "<AdditionalInstall>" "$work/held/install.xml" || fail "the package with a held installation step was not made"
"$writer" --dir1 "$work/held" --file1 "uninstaller=$installer" -o "$work/held.bin" >/dev/null
running="[CTRL-C] The installation is running and can not be aborted!"
# In the background: once the held program has started, Ctrl+C, then (once
# the console has answered it) the held program is let go; $helper is the
# background job. "held-answered" says that the answer was on the screen
# while the program still ran (the console holds no line back meanwhile).
cancel_while_held() {
    rm -f "$work/held-answered"
    (
        local end=$((SECONDS + 180))
        while [[ ! -e $work/held-started ]] && ((SECONDS < end)); do sleep 0.05; done
        tmuxc send-keys -t 0 C-c
        end=$((SECONDS + 60))
        until shows "$running" || ((SECONDS >= end)); do sleep 0.05; done
        if shows "$running"; then touch "$work/held-answered"; fi
        touch "$work/held-go"
    ) &
    helper=$!
}
cancel_while_held
converse "$work/setup/installer -gui=0 -bin=$work/held.bin" "y"
wait "$helper"
keep
[[ $status -eq 0 ]] || fail "Ctrl+C during the installation step ended the run with $status, not 0"
[[ -e $work/held-done ]] || fail "Ctrl+C during the installation step ended the program the run waited for"
[[ -e $work/held-answered ]] || fail "Ctrl+C during the installation step was not answered while its program ran"
count=$(screen | grep -cxF "$running" || true)
[[ $count -eq 1 ]] || fail "\"$running\" was printed $count times, not once"
[[ -x $NORDA_DEMO_ROOT/opt/norda-demo/bin/norda-demo ]] || fail "Ctrl+C during the installation step left no program"
held=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString 2>/dev/null |
       sed -n 's/^ *UninstallString *REG_SZ *//p' || true)
[[ -n $held ]] || fail "Ctrl+C during the installation step left the product unregistered"
if [[ -n $held ]]; then
    eval "set -- $held"
    "$@" -gui=0 -auto >/dev/null || fail "the held installation could not be removed"
fi
nothing_installed "held installation removed"

# 2e. Ctrl+C after the installation step, while the post-install step's
# program runs (held open on a pool thread as in 2d), with the post-install step after the
# registration (the demo's order) and before it: the run is not cut off; it
# says once that the installation cannot be aborted and ends installed and
# registered, exit code 0. The next run finds no interrupted installation
# to roll back, and the registered uninstall command removes everything.
step "2e. Ctrl+C while the post-install step's program runs"
for order in after-registration before-registration; do
    rm -f "$work/held-started" "$work/held-go" "$work/held-done"
    rm -rf "$work/post-$order"
    cp -r tools/demo/package "$work/post-$order"
    sed -i "s|<RunProgram Wait=\"1\">\[INSTALLDIR\]/bin/norda-demo</RunProgram>|<RunProgram Wait=\"1\" Asynchronous=\"1\">$work/hold</RunProgram>|" \
        "$work/post-$order/install.xml"
    if [[ $order == before-registration ]]; then
        sed -i -e '/<RegisterApplication Special="AutoNext"\/>/d' \
            -e 's|^\( *\)<PostInstall Special="AutoNext"/>|&\n\1<RegisterApplication Special="AutoNext"/>|' \
            "$work/post-$order/install.xml"
        sed -n '/<PostInstall Special/{n;p}' "$work/post-$order/install.xml" | grep -q RegisterApplication ||
            fail "the package with the post-install step before the registration was not made"
    fi
    grep -q "$work/hold" "$work/post-$order/install.xml" || fail "the package with a held post-install step was not made"
    "$writer" --dir1 "$work/post-$order" --file1 "uninstaller=$installer" -o "$work/post-$order.bin" >/dev/null
    cancel_while_held
    converse "$work/setup/installer -gui=0 -bin=$work/post-$order.bin" "y"
    wait "$helper"
    keep
    [[ $status -eq 0 ]] || fail "Ctrl+C during the post-install step ($order) ended the run with $status, not 0"
    [[ -e $work/held-done ]] || fail "Ctrl+C during the post-install step ($order) ended the program the run waited for"
    [[ -e $work/held-answered ]] ||
        fail "Ctrl+C during the post-install step ($order) was not answered while its program ran"
    count=$(screen | grep -cxF "$running" || true)
    [[ $count -eq 1 ]] || fail "\"$running\" was printed $count times, not once ($order)"
    held=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString 2>/dev/null |
           sed -n 's/^ *UninstallString *REG_SZ *//p' || true)
    [[ -n $held ]] || fail "Ctrl+C during the post-install step ($order) left the product unregistered"
    touch "$work/held-go"
    next=$("$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/post-$order.bin" 2>&1) ||
        fail "the run after Ctrl+C during the post-install step ($order) failed:"$'\n'"$next"
    if grep -qi "interrupted" <<<"$next"; then
        fail "the run after Ctrl+C during the post-install step ($order) took it for interrupted:"$'\n'"$next"
    fi
    if [[ -n $held ]]; then
        eval "set -- $held"
        "$@" -gui=0 -auto >/dev/null || fail "the installation with a held post-install step could not be removed"
    fi
    nothing_installed "held post-install step ($order) removed"
done

# 3. The installation.
step "3. The installation"
converse "$setup" "y"
keep
[[ $status -eq 0 ]] || fail "the installation ended with $status"
[[ -x $NORDA_DEMO_ROOT/opt/norda-demo/bin/norda-demo ]] || fail "the program was not installed"

# 4. The registered uninstall command, typed at the prompt.
step "4. The registered uninstall command, typed at the prompt"
command=$("$platform" reg query "$uninstall_key\\Norda Demo Tools" /v UninstallString |
          sed -n 's/^ *UninstallString *REG_SZ *//p')
[[ -n $command ]] || fail "no uninstall command registered"
# 4a. Ctrl+C at its question: nothing removed, no copy of the uninstaller
# left in the temporary folder, the prompt back.
step "4a. Ctrl+C at its question"
type_line "clear"
await "$prompt"
tmuxc clear-history
type_line "$command -gui=0; echo \"[ctrl-c] exit \$?\""
await "Remove Norda Demo Tools now? (no or [yes]):"
tmuxc send-keys -t 0 C-c
await "$prompt"
keep
shows "[ctrl-c] exit " || fail "Ctrl+C at the uninstaller's question ended the shell's command line"
[[ -x $NORDA_DEMO_ROOT/opt/norda-demo/bin/norda-demo ]] || fail "Ctrl+C at the uninstaller's question removed the program"
"$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1 ||
    fail "Ctrl+C at the uninstaller's question removed the registration"
left=$(find "$TMPDIR" -maxdepth 2 -name 'norda-run-*' -o -maxdepth 2 -name 'tindrauninst_*' | head -n 3)
[[ -z $left ]] || fail "Ctrl+C at the uninstaller's question left behind: $left"
converse "$command -gui=0" "" "Y"
keep
# Checked as the prompt came back, without waiting for anything.
[[ ! -e $NORDA_DEMO_ROOT/opt ]] || fail "the prompt came back before the product was removed"
"$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1 &&
    fail "the prompt came back before the registration was removed"
[[ $status -eq 0 ]] || fail "the uninstall command ended with $status"
shows "Remove Norda Demo Tools now? (no or [yes]):" || fail "the uninstaller did not ask"
# What goes, and from where, before the question.
shows "This removes Norda Demo Tools 1.2 from $NORDA_DEMO_ROOT/opt/norda-demo, with everything" ||
    fail "the uninstaller's first page does not name the version and the folder"
# Its last line, then the line the marker echo printed, then the prompt:
# nothing of the uninstaller's came after the prompt.
sleep 1
tail2=$(screen | grep -v '^$' | tail -n 3)
[[ $(sed -n 1p <<<"$tail2") == "Nothing of it is left on this machine." ]] ||
    fail "the uninstaller's last line is not right before the prompt"
[[ $(sed -n 3p <<<"$tail2") == "$prompt" ]] || fail "something was written after the prompt"

# 5. A removal that fails: the command ends with its child's exit code.
step "5. A removal that fails"
if [[ ${#locked[@]} -gt 0 ]]; then
    converse "$setup" "y"
    [[ $status -eq 0 ]] || fail "the second installation ended with $status"
    chattr +i "$NORDA_DEMO_ROOT/opt/norda-demo/etc"
    locked+=("$NORDA_DEMO_ROOT/opt/norda-demo/etc")
    converse "$command -gui=0" "" "y"
    keep
    [[ $status -eq 255 ]] || fail "the failed removal ended with $status, not the child's 255"
    shows "The removal failed" || fail "the removal's failure page was not shown"
    "$platform" reg query "$uninstall_key\\Norda Demo Tools" >/dev/null 2>&1 ||
        fail "a failed removal removed the registration"
else
    echo "chattr is not available: the failing removal is not checked"
fi

# No question shows a mnemonic marker.
questions=$(grep -E '\((\[?no\]?|\[?yes\]?) or (\[?yes\]?|\[?no\]?)\):|\]:' <<<"$transcript" || true)
[[ -n $questions ]] || fail "no question was seen"
if grep -F '&' <<<"$questions"; then fail "a question shows a mnemonic marker"; fi
[[ $failures -eq 0 ]] || exit 1
echo "console-demo-check: the console dialogue of the demo behaved as a person expects"
