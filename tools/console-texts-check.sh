#!/usr/bin/env bash
# How the demo package's console dialogue fits a terminal: typed at a shell
# prompt in tmux, in a window 60 and one 80 columns wide (40 rows, so that
# the licence is one page).
#
#   console-texts-check.sh [BUILD_FOLDER]   (default build/asan)
#
# In each width:
#   1. the licence is shown before anything asks for Enter, and one Enter
#      after it reaches the licence question (its one page used to wait for
#      Enter before it and again after it);
#   2. the licence's lines keep single blanks between words (it used to be
#      justified, with blanks stretched to fill each line);
#   3. Ctrl+C at the licence question: at most one blank line follows
#      "[CTRL-C] Aborting installation..." before the prompt;
#   4. an installation answered at the prompt and a second one unattended
#      (which removes the first): no line that has a blank to break at
#      fills the window to its last column, where the terminal would cut a
#      word ("installe" / "d in its place"), and the long lines are there
#      whole, broken at blanks.
# Then in a window 60 columns wide and 10 rows high, where the welcome and
# the licence do not fit together: nothing said since the last answer has
# scrolled out of sight when a prompt asks for Enter (the welcome text at
# the first, the licence's heading at the licence's first page), a blank
# line sets each page apart, and an installation's lines are broken as in
# the wide windows.
# The shells typed into keep their history in the sandbox: the caller's
# ~/.bash_history is the same afterwards.
# Exit 77 (a skip for ctest) without tmux or when not run as root (the
# installer runs as the administrator only).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/demo/sandbox.sh
demo_terminal_script console-texts-check "${1:-build/asan}" norda-console-texts

prompt='sh$'
failures=0
# The caller's shell history, to compare at the end.
history_stat() { stat -c '%s %Y' "${HOME:-}/.bash_history" 2>/dev/null || echo none; }
caller_history=$(history_stat)
fail() {
    echo "console-texts-check: $width columns: $*"
    echo "---- terminal ----"
    screen | tail -n 60
    failures=$((failures + 1))
}
step() { echo "console-texts-check: $width columns: $*"; }
# The whole screen, history included, as the terminal shows it: a line the
# terminal continued on the next row stays two rows (no -J).
screen() { tmuxc capture-pane -p -S - -E - | sed -e 's/[[:space:]]*$//'; }
last_line() { screen | grep -v '^$' | tail -n 1 || true; }
# Waits until the last line on the screen ends with one of the texts.
await() {
    local text end=$((SECONDS + 120)) last
    while ((SECONDS < end)); do
        last=$(last_line)
        for text in "$@"; do [[ "$last" == *"$text" ]] && return 0; done
        sleep 0.05
    done
    fail "timed out waiting for a line ending in: $*"
    return 1
}
# Types a line and waits for the screen to take it.
type_line() {
    local before
    before=$(screen)
    tmuxc send-keys -t 0 -l -- "$1"
    tmuxc send-keys -t 0 Enter
    for _ in $(seq 1 200); do [[ "$(screen)" != "$before" ]] && return 0; sleep 0.05; done
}

# A machine of its own in BASE with the demo package, and a shell typed
# into in a tmux window COLUMNS x ROWS, whose `i` runs the package's
# installer in the console.
#   start_shell BASE COLUMNS ROWS
start_shell() {
    local base=$1
    tmuxc kill-server >/dev/null 2>&1 || true
    rm -rf "$base"
    mkdir -p "$base/setup"
    (
        demo_sandbox "$base" "$platform"
        "$writer" --dir1 tools/demo/package --file1 "uninstaller=$installer" -o "$base/demo.bin" >/dev/null
    )
    cp "$installer" "$base/setup/installer"
    # Short commands: a command line the shell wraps is no output of the
    # installer's.
    {
        printf 'export NORDA_INSTALLER_PLATFORM_DIR=%q NORDA_DEMO_ROOT=%q TMPDIR=%q HOME=%q\n' \
            "$base/state" "$base/root" "$base/tmp" "$base/home"
        printf 'export XDG_STATE_HOME=%q XDG_CONFIG_HOME=%q XDG_DATA_HOME=%q\n' \
            "$base/home/.local/state" "$base/home/.config" "$base/home/.local/share"
        printf 'i() { %q -gui=0 -bin=%q "$@"; }\n' "$base/setup/installer" "$base/demo.bin"
        printf 'PS1=%q\n' "$prompt "
    } >"$base/bashrc"
    # The shell finds its history file by the home it starts with, and
    # writes what was typed there when it ends: both in the sandbox.
    env -u NORDA_INSTALLER_COLOR_OUTPUT -u NORDA_INSTALLER_DEBUG \
        HOME="$base/home" HISTFILE="$base/home/.bash_history" \
        tmux -L "$socket" -f /dev/null new-session -d -x "$2" -y "$3" "bash --noprofile --rcfile '$base/bashrc' -i"
    tmuxc set-option -g history-limit 20000 >/dev/null
}
# What the window shows now, without the rows that scrolled away.
visible() { tmuxc capture-pane -p | sed -e 's/[[:space:]]*$//'; }
# Ends the shell; it writes its history on the way.
end_shell() {
    tmuxc kill-server >/dev/null 2>&1 || true
    local end=$((SECONDS + 30))
    while [[ ! -s $1/home/.bash_history ]] && ((SECONDS < end)); do sleep 0.05; done
    [[ -s $1/home/.bash_history ]] || fail "the shell's history did not go to its sandbox"
}
# An installation answered at the prompt: Enter for every page and default,
# "y" for the licence, each question once. Waits for the line "[exit N]".
install_answering() {
    local end=$((SECONDS + 400)) text line
    while ((SECONDS < end)); do
        text=$(screen)
        grep -q '^\[exit [0-9]*\]$' <<<"$text" && break
        line=$(grep -v '^$' <<<"$text" | tail -n 1 || true)
        case "$line" in
            *"I accept the licence ([no] or yes):") demo_answer console-texts-check "$line" "y" ;;
            *"):" | *"]:" | *"continue..." | *"next page..." | *"go on...") demo_answer console-texts-check "$line" "" ;;
            *) sleep 0.05 ;;
        esac
    done
}
# A line that reaches the last column was cut there by the terminal: a
# fault when it could have been broken at a blank before (a word longer
# than the whole line, such as a long path, has a line of its own and is
# cut as it must be). The shell's own lines are short. The demo's program
# writes to the terminal itself, past the installer's line breaker, so its
# line (which names the long installation folder) is not the installer's
# to break.
check_no_cut_lines() {
    local full
    full=$(awk -v width="$width" 'length($0) >= width && $0 ~ /[^ ] / && $0 !~ /^norda-demo running from /' <<<"$1")
    [[ -z $full ]] || fail "lines fill the window and go on below: $(head -n 1 <<<"$full")"
}

for width in ${NORDA_TEXTS_WIDTHS:-60 80}; do
    base=$work/$width
    start_shell "$base" "$width" 40
    await "$prompt" || continue

    step "the licence, then Ctrl+C at its question"
    type_line "i"
    if await "to go on..." "continue..."; then
        if [[ $(last_line) == *"continue..." ]]; then
            fail "a prompt for Enter came before the licence"
            type_line ""
            await "to go on..."
        fi
        text=$(screen)
        grep -qF "Norda Demo Tools licence agreement" <<<"$text" || fail "the licence is not shown before its prompt"
        licence=$(sed -n '/Norda Demo Tools licence agreement/,/End of the text/p' <<<"$text")
        if grep -qE '[^ ]  +[^ ]' <<<"$licence"; then
            fail "the licence's blanks are stretched: $(grep -E '[^ ]  +[^ ]' <<<"$licence" | head -n 1)"
        fi
        type_line ""
        if await "I accept the licence ([no] or yes):"; then
            tmuxc send-keys -t 0 C-c
            if await "$prompt"; then
                # The lines between the Ctrl+C line and the prompt: blank
                # ones counted, others shown.
                after=$(screen | awk -v prompt="$prompt" '
                    seen && index($0, prompt) == 1 { exit }
                    seen && $0 == "" { ++blank }
                    seen && $0 != "" { print "other: " $0 }
                    /^\[CTRL-C\] Aborting installation\.\.\.$/ { seen = 1 }
                    END { print "blank: " blank + 0 }')
                [[ $after == "blank: 0" || $after == "blank: 1" ]] ||
                    fail "more than the Ctrl+C line's end follows it: $(tr '\n' ';' <<<"$after")"
            fi
        fi
    fi

    step "an installation answered at the prompt, then one unattended over it"
    tmuxc clear-history
    type_line "clear"
    await "$prompt"
    type_line "i; echo \"[exit \$?]\""
    install_answering
    await "$prompt"
    type_line "i -auto -VARIABLE_ACCEPT=1; echo \"[exit \$?]\""
    await "$prompt"
    text=$(screen)
    [[ $(grep -c '^\[exit 0\]$' <<<"$text" || true) -eq 2 ]] || fail "an installation failed"
    check_no_cut_lines "$text"
    joined=$(tr '\n' ' ' <<<"$text")
    for whole in "unattended, by running the installer" "Norda Demo Tools 1.2 is installed in its place"; do
        [[ $joined == *"$whole"* ]] || fail "not shown whole: $whole"
    done
    end_shell "$base"
done

width=60
step "10 rows: the welcome, the licence's first page and an installation"
base=$work/60x10
start_shell "$base" 60 10
if await "$prompt"; then
    type_line "i; echo \"[exit \$?]\""
    # The welcome has a prompt of its own: the licence would push it away.
    if await "next page..."; then
        shown=$(visible)
        grep -qF "Welcome to Norda Demo Tools 1.2" <<<"$shown" ||
            fail "the welcome scrolled away before its prompt: $(tr '\n' '|' <<<"$shown")"
        grep -qF "Licence agreement" <<<"$shown" && fail "the licence came before the welcome's prompt"
        type_line ""
    fi
    # The licence's first page: its first line and a prompt under it.
    end=$((SECONDS + 120))
    while ((SECONDS < end)); do
        shown=$(visible)
        [[ $shown == *"Norda Demo Tools licence agreement"* && $(last_line) == *"next page..." ]] && break
        sleep 0.05
    done
    if [[ $(last_line) == *"next page..." ]]; then
        grep -qF "Licence agreement" <<<"$shown" ||
            fail "the licence's heading scrolled away before its first prompt: $(tr '\n' '|' <<<"$shown")"
        grep -qF "Norda Demo Tools licence agreement" <<<"$shown" || fail "the licence's first page shows none of it"
    fi
    install_answering
    await "$prompt"
    text=$(screen)
    grep -q '^\[exit 0\]$' <<<"$text" || fail "the installation failed"
    check_no_cut_lines "$text"
    # Each page's heading follows a blank line.
    for heading in "Licence agreement" "Folder and options" "Installing"; do
        before=$(grep -B1 -xF "$heading" <<<"$text" | head -n 1)
        [[ -z $before ]] || fail "no blank line before the page \"$heading\": \"$before\""
    done
    end_shell "$base"
fi
[[ $(history_stat) == "$caller_history" ]] || fail "the shells wrote into the caller's ${HOME:-}/.bash_history"
if ((failures > 0)); then
    echo "console-texts-check: $failures checks failed"
    exit 1
fi
echo "console-texts-check: the texts fit the terminal at 60 and 80 columns"
