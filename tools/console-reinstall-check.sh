#!/usr/bin/env bash
# A reinstall of the demo package at the console, typed at a shell prompt in
# tmux, and unattended: what it says is what happens to this machine.
#
#   console-reinstall-check.sh [BUILD_FOLDER]   (default build/asan)
#
# With the demo installed in "first" (unattended):
#   1. the console dialogue, "second" typed over the offered "first": the
#      note before the folder question says that another folder moves the
#      product; after the answer the run says it moves from "first" to "second",
#      and the removal of the earlier installation ends with a line that
#      names it ("The earlier installation of Norda Demo Tools 1.2 in ...
#      is removed."), never "The uninstall was successful." nor "installed
#      in its place"; the product is then in "second" alone;
#   2. unattended back into "first": the same line that both folders are
#      named in;
#   3. the console dialogue of a package with a question after the copy,
#      the product moved to "third" and Ctrl+C at that question: the
#      rollback's two lines say that the earlier installation is restored,
#      and where, never that nothing is left, and its list says "Restore"
#      for the variable, the INI values and the port; exit code 250, and the
#      machine holds what it held before (files, registration,
#      environment variable, INI values, firewall port, launcher);
#   4. the same unattended, stopped by SIGTERM while the installation
#      step's program runs: a line, also in this quiet run, that the
#      earlier installation is restored, and where; the machine as before.
# Exit 77 (a skip for ctest) without tmux or when not run as root (the
# installer runs as the administrator only).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/demo/sandbox.sh
demo_terminal_script console-reinstall-check "${1:-build/asan}" norda-console-reinstall
demo_sandbox "$work" "$platform"
mkdir -p "$work/setup"
"$writer" --dir1 tools/demo/package --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
cp "$installer" "$work/setup/installer"
# A question after the copy, where Ctrl+C cancels an installation whose
# files are in place.
cp -r tools/demo/package "$work/after-copy"
sed -i 's|    <RevertInstallation |    <AfterCopy w="640" h="440">\n      <Field Type="CheckBox" x="25" y="70" Label="Open the read-me now?">READ</Field>\n    </AfterCopy>\n    <RevertInstallation |' \
    "$work/after-copy/install.xml"
"$writer" --dir1 "$work/after-copy" --file1 "uninstaller=$installer" -o "$work/after-copy.bin" >/dev/null
first=$NORDA_DEMO_ROOT/opt/first
second=$NORDA_DEMO_ROOT/opt/second
third=$NORDA_DEMO_ROOT/opt/third

failures=0
fail() { echo "console-reinstall-check: $*"; failures=$((failures + 1)); }
step() { echo "console-reinstall-check: $*"; }
prompt='sh$'
demo_terminal_shell "$work/bashrc" 120 40
# The screen with its history; a line the console broke at a blank is read
# back with the break as a blank (joined), so a sentence is found whole.
screen() { tmuxc capture-pane -p -J -S - -E - | sed -e 's/[[:space:]]*$//'; }
joined() { screen | tr '\n' ' ' | tr -s ' '; }
# The last line that is not blank, with the one before it: the console
# breaks a question longer than the window (a long folder) before its end.
last_line() { screen | grep -v '^$' | tail -n 2 | tr '\n' ' ' | sed -e 's/ $//' || true; }
# Runs the command at the prompt and answers it: "y" to the licence, the
# folder $2 to the folder question, Enter at every pause, and Ctrl+C at a
# question that holds $3 (when given). Each question is answered once
# (demo_answer waits for what follows it). Sets `status`.
runs=0
converse() {
    local command=$1 folder=$2 stop=${3:-} line end=$((SECONDS + 400)) marker
    runs=$((runs + 1))
    marker="[run $runs exit"
    tmuxc clear-history
    tmuxc send-keys -t 0 -l -- "clear; $command; echo \"$marker \$?]\""
    tmuxc send-keys -t 0 Enter
    while ((SECONDS < end)); do
        line=$(last_line)
        if [[ $line == *"$prompt" ]]; then
            line=$(screen | grep -F "$marker " | tail -n 1 || true)
            if [[ -n $line ]]; then
                status=${line##*exit }
                status=${status%]}
                return 0
            fi
        fi
        case "$line" in
            *"$stop"*"):" | *"$stop"*"]:")
                [[ -n $stop ]] && { demo_answer_key console-reinstall-check "$line" C-c; continue; } ;;&
            *"I accept the licence"*"):") demo_answer console-reinstall-check "$line" y ;;
            *"Install into:"*"]:") demo_answer console-reinstall-check "$line" "$folder" ;;
            *"):" | *"]:" | *"continue..." | *"next page..." | *"go on...") demo_answer console-reinstall-check "$line" "" ;;
            *) sleep 0.05 ;;
        esac
    done
    fail "the command did not end: $command"
    status=-1
}
# The machine as the demo leaves it: the product root, and every store.
machine() {
    (cd "$NORDA_DEMO_ROOT" && find . -printf '%p %M %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
    "$platform" export
}

"$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-VARIABLE_INSTALLDIR=$first" "-bin=$work/demo.bin" \
    >"$work/first.txt" 2>&1 || { cat "$work/first.txt"; fail "the first installation failed"; exit 1; }

# 1. The console, another folder typed over the offered one.
step "1. the console moves the product from $first to $second"
converse "$work/setup/installer -gui=0 -bin=$work/demo.bin" "$second"
[[ $status -eq 0 ]] || fail "the reinstall into another folder ended with $status"
moves="Norda Demo Tools 1.2 is installed in $first: it is removed from there, and Norda Demo Tools 1.2 is installed in $second instead"
removed="The earlier installation of Norda Demo Tools 1.2 in $first is removed."
said=$(joined)
after=${said#*Install into:}
asked=${said%%Install into:*}
note="When another folder is chosen, the product moves: it is removed from its folder, and 1.2 is installed into the chosen one."
grep -qF -- "$note" <<<"$asked" || fail "the note before the folder question does not say a move:"$'\n'"$(screen)"
grep -qF -- "$moves" <<<"$after" || fail "the move from where to where is not said:"$'\n'"$(screen)"
grep -qF -- "$removed" <<<"$after" || fail "the earlier installation's removal is not named:"$'\n'"$(screen)"
for untrue in "The uninstall was successful." "installed in its place"; do
    grep -qF -- "$untrue" <<<"$after" && fail "after the folder answer the run says \"$untrue\":"$'\n'"$(screen)"
done
[[ -x $second/bin/norda-demo && ! -e $first ]] || fail "the product did not move to $second"

# 2. Unattended, back into the first folder.
step "2. unattended, the product moves back to $first"
status=0
output=$("$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-VARIABLE_INSTALLDIR=$first" "-bin=$work/demo.bin" 2>&1) ||
    status=$?
[[ $status -eq 0 ]] || fail "the unattended reinstall ended with $status:"$'\n'"$output"
back="Norda Demo Tools 1.2 is installed in $second: it is removed from there, and Norda Demo Tools 1.2 is installed in $first instead"
[[ $(grep -cxF -- "$back" <<<"$output") -eq 1 ]] || fail "unattended, the move is not said once:"$'\n'"$output"
grep -qF "in its place" <<<"$output" && fail "unattended, the move is called \"in its place\":"$'\n'"$output"
[[ -x $first/bin/norda-demo && ! -e $second ]] || fail "the product did not move back to $first"

# 3. A reinstall cancelled after its copy gives the earlier one back, and
# says so.
step "3. Ctrl+C after the copy of a reinstall into $third"
before=$(machine)
converse "$work/setup/installer -gui=0 -bin=$work/after-copy.bin" "$third" "Open the read-me now?"
[[ $status -eq 250 ]] || fail "the cancelled reinstall ended with $status, not 250"
earlier="Norda Demo Tools 1.2 in $first"
said=$(joined)
for line in "Cancelled: rolling back the installation of Norda Demo Tools, and restoring $earlier" \
            "The installation of Norda Demo Tools was cancelled and rolled back; $earlier is restored as it was before"; do
    count=$(grep -oF -- "$line" <<<"$said" | wc -l || true)
    [[ $count -eq 1 ]] || fail "\"$line\" was printed $count times, not once:"$'\n'"$(screen)"
done
grep -qF "nothing of it is left" <<<"$said" && fail "the rollback says nothing is left:"$'\n'"$(screen)"
# The list says "Restore" for what the rollback gives back, after the lines
# that removed what the cancelled installation had set.
restores=${said##*Remove NORDA_DEMO_HOME}
for line in "Restore NORDA_DEMO_HOME" "Restore [Paths]/home in $first/etc/demo.ini" \
            "Restore [Paths]/docs in $first/etc/demo.ini" "Restore port 8765 (TCP) in the firewall: Norda Demo"; do
    grep -qF -- "$line" <<<"$restores" || fail "the rollback's list does not say \"$line\" last:"$'\n'"$(screen)"
done
[[ ! -e $third ]] || fail "the cancelled reinstall left $third"
[[ "$(machine)" == "$before" ]] ||
    fail "the earlier installation is not back as it was:"$'\n'"$(diff <(echo "$before") <(machine) | head -n 40)"

# 4. Unattended, a stop request while the installation step's program runs
# (an additional installation that waits until it is let go): the run is
# rolled back, and its lines say that the earlier installation is
# restored, and where.
step "4. unattended, SIGTERM while the installation step of a reinstall into $third runs"
demo_held_package "$work" "$writer" "$installer"
before=$(machine)
"$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-VARIABLE_INSTALLDIR=$third" "-bin=$work/held.bin" \
    >"$work/held.txt" 2>&1 &
run=$!
end=$((SECONDS + 180))
while [[ ! -e $work/held-started ]] && ((SECONDS < end)); do sleep 0.05; done
[[ -e $work/held-started ]] || fail "the installation step's program never started"
kill -TERM "$run"
status=0
wait "$run" || status=$?
touch "$work/held-go"
output=$(cat "$work/held.txt")
# Said also in this quiet run, once: what the machine holds now.
count=$(grep -c -- "; $earlier is restored as it was before\$" <<<"$output" || true)
[[ $count -eq 1 ]] || fail "unattended: the restored installation was named $count times, not once:"$'\n'"$output"
grep -qF "nothing of it is left" <<<"$output" && fail "unattended: the rollback says nothing is left:"$'\n'"$output"
[[ ! -e $third ]] || fail "the stopped reinstall left $third"
[[ "$(machine)" == "$before" ]] ||
    fail "unattended: the earlier installation is not back as it was:"$'\n'"$(diff <(echo "$before") <(machine) | head -n 40)"

[[ $failures -eq 0 ]] || exit 1
echo "console-reinstall-check: the reinstall says where the product goes and what a cancel gives back"
