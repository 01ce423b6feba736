#!/usr/bin/env bash
# How a run of the installer executable on the demo product ends when it is
# stopped, cancelled or fails: one ending per run, the last line on
# standard output, with the exit code that says the same. One scenario per
# run:
#   wait-term, wait-hup  SIGTERM (SIGHUP) while an unattended run waits for
#                        another run of the product (the test holds the
#                        product's lock): the last line says the run was
#                        stopped before it changed anything; 143 (129);
#   lock-term            SIGTERM the moment the other run lets the lock go
#                        (the waiting run held meanwhile, so that both reach it
#                        at once),
#                        on a machine with no killed run to recover: the
#                        same line and 143, never that an interrupted run was
#                        rolled back;
#   failure              an unattended installation that fails (a program of
#                        its installation step cannot be started): after
#                        its errors, the last line says that the product is
#                        not installed and that what it had done is undone;
#   pager-ctrl-c         the console in a terminal (tmux), Ctrl+C at the
#                        "Press Enter for the next page..." prompt after the
#                        registration and the post-install program: the
#                        installation is kept, registered, with no rollback
#                        line; the last line says it is kept; 0;
#   question-term        the console in a terminal, SIGTERM at its licence
#                        question: the stop's line starts a line of its own
#                        (never on the question's line), and the last line
#                        says nothing was changed; 143.
# Everything happens under one temporary folder that goes at the end.
#
# usage: tools/demo/run-endings.sh SCENARIO [BUILD_FOLDER]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
scenario=${1:?usage: run-endings.sh SCENARIO [BUILD_FOLDER]}
build=$(cd "${2:-build/release}" && pwd)
source tools/demo/sandbox.sh
case $scenario in
    pager-ctrl-c | question-term) demo_terminal_check run-endings "$build" ;;
    *) demo_tools run-endings "$build" ;;
esac
[[ $(id -u) -eq 0 ]] || { echo "the installer runs as root only: skipped"; exit 77; }

work=$(demo_work_folder norda-endings)
socket="norda-endings-$$"
holder=
tmuxc() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    [[ -n $holder ]] && kill "$holder" 2>/dev/null || true
    tmuxc kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
demo_sandbox "$work" "$platform"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
product_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Norda Demo Tools'

fail() {
    echo "run-endings $scenario: $*" >&2
    exit 1
}
registered() { "$platform" reg query "$product_key" >/dev/null 2>&1; }
# The last line that holds anything.
last_line() { tr -d '\r' <"$1" | grep -v '^[[:space:]]*$' | tail -n 1; }
# Waits (at most a minute) until the file holds the text.
wait_for_text() {
    local file=$1 text=$2 i
    for ((i = 0; i < 600; i++)); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

cp -r tools/demo/package "$work/package"
xml=$work/package/install.xml
write_package() {
    "$writer" --dir1 "$work/package" --file1 "uninstaller=$installer" -o "$work/demo.bin" >/dev/null
}
mkdir -p "$work/setup"
cp "$installer" "$work/setup/installer"
# An unattended installation, its output (both streams) in the file.
install_unattended() {
    "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" >"$1" 2>&1
}
# The same in the background (the installer itself, not a shell around
# it, is the job whose id `second` holds).
start_unattended() {
    "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=1 "-bin=$work/demo.bin" >"$1" 2>&1 &
    second=$!
}

# Holds the product's lock as another run of it would, until the file
# $work/go exists. The lock file is the installer's own (a first run made
# it); the lock is the same kind (flock).
hold_lock() {
    local key lock
    key=$(printf '%s' "norda demo tools" | md5sum | cut -c1-32)
    lock=$NORDA_INSTALLER_PLATFORM_DIR/locks/$key.lock
    if [[ ! -e $lock ]]; then
        # A refused licence ends the run after it took the lock: the file stays.
        "$work/setup/installer" -gui=0 -auto -VARIABLE_ACCEPT=0 "-bin=$work/demo.bin" >"$work/first.out" 2>&1 || true
    fi
    [[ -e $lock ]] || fail "no lock file at $lock"
    # The loop also ends once the work folder is gone: the cleanup kills
    # flock, not the shell it started, and a shell that had not yet seen
    # the go file before it went would spin on, keeping the test's output
    # open until its time limit.
    flock -x "$lock" -c "touch '$work/held'; while [ ! -e '$work/go' ] && [ -d '$work' ]; do sleep 0.02; done" &
    holder=$!
    local i
    for ((i = 0; i < 600; i++)); do [[ -e $work/held ]] && return 0; sleep 0.1; done
    fail "the lock was never held"
}

stopped_line="The installation of Norda Demo Tools was stopped by"
nothing_changed="before it changed anything"

case $scenario in
wait-term | wait-hup)
    signal=TERM number=15 text="signal 15 (Terminated)"
    [[ $scenario == wait-hup ]] && signal=HUP number=1 text="signal 1 (Hangup)"
    write_package
    hold_lock
    start_unattended "$work/second.out"
    wait_for_text "$work/second.out" "waiting for it to finish" || fail "the run never waited: $(cat "$work/second.out")"
    kill -"$signal" "$second"
    status=0
    wait "$second" || status=$?
    touch "$work/go"
    wait "$holder" || true
    holder=
    cat "$work/second.out"
    echo "installer exit code: $status"
    [[ $status -eq $((128 + number)) ]] || fail "exit code $status, not $((128 + number))"
    [[ $(last_line "$work/second.out") == "$stopped_line $text $nothing_changed" ]] ||
        fail "the last line is not the stop's ending"
    ! registered || fail "the product is registered"
    [[ ! -e $NORDA_DEMO_ROOT/opt ]] || fail "the run installed something"
    ;;
lock-term)
    write_package
    hold_lock
    start_unattended "$work/second.out"
    wait_for_text "$work/second.out" "waiting for it to finish" || fail "the run never waited: $(cat "$work/second.out")"
    # The other run lets go, and the stop request comes in the same moment:
    # the waiting run is held (SIGSTOP) while the lock goes and the request
    # is sent, and goes on with both at once. Without the hold a loaded
    # machine can let it take the lock and begin its changes, or even
    # finish, before the request.
    kill -STOP "$second"
    touch "$work/go"
    wait "$holder" || true
    holder=
    kill -TERM "$second"
    kill -CONT "$second"
    status=0
    wait "$second" || status=$?
    cat "$work/second.out"
    echo "installer exit code: $status"
    grep -q "interrupted run" "$work/second.out" && fail "it says it found an interrupted run on a fresh machine"
    [[ $status -eq 143 ]] || fail "exit code $status, not 143"
    [[ $(last_line "$work/second.out") == "$stopped_line signal 15 (Terminated) $nothing_changed" ]] ||
        fail "the last line is not the stop's ending"
    ! registered || fail "the product is registered"
    [[ ! -e $NORDA_DEMO_ROOT/opt ]] || fail "the run installed something"
    ;;
failure)
    missing='[$NORDA_DEMO_ROOT]/opt/norda-demo/bin/no-such-program'
    sed -i "s|  <UninstallWildcards>|  <AdditionalInstall>\n    <RunProgram Wait=\"1\">$missing</RunProgram>\n  </AdditionalInstall>\n  <UninstallWildcards>|" "$xml"
    grep -q 'no-such-program' "$xml" || fail "package not changed"
    write_package
    status=0
    install_unattended "$work/output.txt" || status=$?
    cat "$work/output.txt"
    echo "installer exit code: $status"
    [[ $status -eq 255 ]] || fail "exit code $status, not 255"
    grep -qF "Error during:" "$work/output.txt" || fail "the failure's lines are missing"
    [[ $(last_line "$work/output.txt") == "The installation of Norda Demo Tools failed: Norda Demo Tools is not installed; what it had done is undone" ]] ||
        fail "the last line does not say what was undone"
    ! registered || fail "the product is registered"
    [[ ! -e $NORDA_DEMO_ROOT/opt/norda-demo ]] || fail "the failed installation was not undone"
    ;;
pager-ctrl-c | question-term)
    write_package
    prompt='endings$'
    # Wide enough for every line whole; low enough for the pager.
    demo_terminal_shell "$work/bashrc" 140 12
    screen() { tmuxc capture-pane -p -S -2000 -J; }
    # Waits (at most a minute) for the line the shell prints after the run.
    ends() {
        local i
        for ((i = 0; i < 600; i++)); do
            screen | grep -qE '^exit code [0-9]+$' && return 0
            sleep 0.1
        done
        screen
        fail "the run never ended"
    }
    last_shown() { screen | grep -v '^[[:space:]]*$' | tail -n 1; }
    # Answers every prompt with Enter (the licence with "yes") until the
    # screen's last line is what `$1` (a function) looks for.
    answer_until() {
        local i j line
        for ((i = 0; i < 400; i++)); do
            line=$(last_shown)
            "$1" "$line" && return 0
            case $line in
            "exit code "[0-9]*) screen; fail "the run ended before it was where the test stops it" ;;
            *"I accept the licence ("*) tmuxc send-keys yes Enter ;;
            *"Press Enter"* | *"press Enter"* | *"Install into:"* | *"(no or [yes]):"*) tmuxc send-keys Enter ;;
            *) sleep 0.1; continue ;;
            esac
            # The answer is taken once the last line changes.
            for ((j = 0; j < 200; j++)); do
                [[ $(last_shown) != "$line" ]] && break
                sleep 0.05
            done
        done
        screen
        fail "the run never got where the test stops it"
    }
    at_licence_question() { [[ $1 == *"I accept the licence ("* ]]; }
    at_pager_after_registration() {
        [[ $1 == *"Press Enter for the next page..."* ]] && screen | grep -q "norda-demo running from"
    }
    tmuxc send-keys "'$work/setup/installer' -gui=0 '-bin=$work/demo.bin'; echo \"exit code \$?\"" Enter
    if [[ $scenario == question-term ]]; then
        answer_until at_licence_question
        pid=$(pgrep -f -- "-bin=$work/demo.bin" | head -n 1)
        [[ -n $pid ]] || fail "no installer process"
        kill -TERM "$pid"
        ends
        screen
        screen | grep -qx "exit code 143" || fail "the run did not end with 143"
        # The stop's line on a line of its own, whole.
        screen | grep -qx "Stopped by signal 15 (Terminated): the run ends before its next step" ||
            fail "the stop's line is not on a line of its own"
        ending=$(screen | grep -v '^[[:space:]]*$' | grep -vF "$prompt" | tail -n 2 | head -n 1)
        [[ $ending == "$stopped_line signal 15 (Terminated) $nothing_changed" ]] ||
            fail "the last line is not the stop's ending: $ending"
        exit 0
    fi
    answer_until at_pager_after_registration
    line=$(last_shown)
    [[ $line == *"Press Enter for the next page..."* ]] || { screen; fail "the pager after the registration never came"; }
    registered || fail "not registered at the pager"
    tmuxc send-keys C-c
    ends
    screen
    screen | grep -qx "exit code 0" || fail "the run did not end with 0"
    screen | grep -qE "rolled back|Cancelled:|nothing of it is left" && fail "the finished installation was rolled back"
    registered || fail "the product is no longer registered"
    [[ -x $NORDA_DEMO_ROOT/opt/norda-demo/bin/norda-demo ]] || fail "the program is gone"
    ending=$(screen | grep -v '^[[:space:]]*$' | grep -vF "$prompt" | tail -n 2 | head -n 1)
    [[ $ending == "The installation of Norda Demo Tools is kept: the run was cancelled after it was complete" ]] ||
        fail "the last line does not say it is kept: $ending"
    ;;
*) fail "unknown scenario" ;;
esac
echo "run-endings $scenario: ok"
