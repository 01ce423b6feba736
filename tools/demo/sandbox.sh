# Sourced by the demo scripts and checks.
#
# demo_tools SCRIPT_NAME BUILD_FOLDER sets `installer`, `writer` and
# `platform` to the built tools, or ends the script saying which is missing.
demo_tools() {
    local name=$1 build=$2 tool
    installer=$build/installer/app/installer
    writer=$build/tools/package-writer/norda-package-writer
    platform=$build/tools/norda-platform/norda-platform
    for tool in "$installer" "$writer" "$platform"; do
        [[ -x $tool ]] || { echo "$name: $tool is not built" >&2; exit 1; }
    done
}

# demo_work_folder NAME prints a new, empty work folder for a script. Under
# the test command (NORDA_SCRIPT_WORK set, cmake/NordaHelpers.cmake) it is the
# test's own folder of the build tree, emptied first: a run killed at its
# time limit leaves its work there, where the next run and the test
# command's clean-up remove it, never in the tests' temporary folder.
# Otherwise a new folder NAME-XXXXXX in TMPDIR.
demo_work_folder() {
    if [[ -n ${NORDA_SCRIPT_WORK:-} ]]; then
        rm -rf "$NORDA_SCRIPT_WORK"
        mkdir -p "$NORDA_SCRIPT_WORK"
        chmod 755 "$NORDA_SCRIPT_WORK"
        echo "$NORDA_SCRIPT_WORK"
    else
        mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX"
    fi
}

# demo_sandbox puts a run of the installer in a sandbox below one work folder. The state directory, the product root,
# TMPDIR, HOME and the XDG folders lie there, and so does every well-known
# folder (program files, the common program files folder with the
# machine-wide cleanup log, the menus, /var/lib ...): nothing is written
# outside it.
#   demo_sandbox WORK_FOLDER NORDA_PLATFORM_TOOL
demo_sandbox() {
    local work=$1 platform=$2 name
    export NORDA_INSTALLER_PLATFORM_DIR=$work/state
    export NORDA_DEMO_ROOT=$work/root
    export TMPDIR=$work/tmp
    export HOME=$work/home
    export XDG_STATE_HOME=$HOME/.local/state XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    mkdir -p "$NORDA_INSTALLER_PLATFORM_DIR" "$NORDA_DEMO_ROOT" "$TMPDIR" "$HOME"
    for name in programs documents startup desktop common_programs common_startup common_desktop appdata \
                local_appdata common_appdata program_files program_files_common common_documents; do
        "$platform" setting set "folder.$name" "$work/folders/$name" >/dev/null
    done
}

# demo_terminal_check SCRIPT_NAME BUILD_FOLDER: what a check that types the
# demo into a terminal needs: tmux and the administrator (the installer runs
# as root only), or it ends with 77 (a skip for ctest); then demo_tools.
demo_terminal_check() {
    command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
    [[ $(id -u) -eq 0 ]] || { echo "the installer runs as root only: skipped"; exit 77; }
    demo_tools "$1" "$2"
}

# demo_terminal_script SCRIPT_NAME BUILD_FOLDER WORK_NAME: the start of a
# check that types the demo into tmux: `build` (the folder made absolute),
# demo_terminal_check, then demo_terminal_work WORK_NAME.
demo_terminal_script() {
    build=$(cd "$2" && pwd)
    demo_terminal_check "$1" "$build"
    demo_terminal_work "$3"
}

# demo_terminal_work NAME: what a check that types the demo into tmux sets up
# first: `work` (demo_work_folder NAME), its own tmux server `socket` that
# tmuxc talks to, and a clean-up at the exit that ends the server and
# removes the work folder. The runs under AddressSanitizer report no leaks
# of the toolkit's caches.
demo_terminal_work() {
    work=$(demo_work_folder "$1")
    socket="$1-$$"
    trap demo_terminal_cleanup EXIT
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
}
tmuxc() { tmux -L "$socket" -f /dev/null "$@"; }
demo_terminal_cleanup() {
    tmuxc kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}

# demo_terminal_shell BASHRC WIDTH HEIGHT: a detached tmux server whose one
# window, WIDTH x HEIGHT, runs an interactive bash with the prompt $prompt
# (written into BASHRC) and a history that goes nowhere, without the
# installer's colour and debug settings of the caller.
demo_terminal_shell() {
    printf 'PS1=%q\nHISTFILE=/dev/null\n' "$prompt " >"$1"
    env -u NORDA_INSTALLER_COLOR_OUTPUT -u NORDA_INSTALLER_DEBUG \
        tmux -L "$socket" -f /dev/null new-session -d -x "$2" -y "$3" "bash --noprofile --rcfile '$1' -i"
    tmuxc set-option -g history-limit 20000 >/dev/null
}

# What the programs in the tmux window have said so far: the number of lines
# that are not blank, history included, a line the terminal continued on the
# next row counted once (so the echo of a typed answer adds none).
demo_said_lines() {
    tmuxc capture-pane -p -J -S - -E - | grep -c '[^[:space:]]' || true
}

# demo_answer SCRIPT QUESTION TEXT types TEXT and Enter at the question on
# the screen (QUESTION, its line, names it if the answer goes nowhere);
# demo_answer_key SCRIPT QUESTION KEY presses one key (tmux's name, C-c).
# Both then wait until the program has said something after the answer: the
# next look at the screen finds the next question, never this one again (a
# second answer would go to whatever asks next). When nothing follows within
# DEMO_ANSWER_SECONDS (180: a busy machine is slow, a dialogue that is stuck
# is not), the script ends with what it waited for and the screen.
demo_answer() {
    local said
    said=$(demo_said_lines)
    tmuxc send-keys -t 0 -l -- "$3"
    tmuxc send-keys -t 0 Enter
    demo_await_more "$1" "$2" "\"$3\" and Enter" "$said"
}
demo_answer_key() {
    local said
    said=$(demo_said_lines)
    tmuxc send-keys -t 0 "$3"
    demo_await_more "$1" "$2" "$3" "$said"
}
demo_await_more() {
    local end=$((SECONDS + ${DEMO_ANSWER_SECONDS:-180}))
    while (($(demo_said_lines) <= $4)); do
        if ((SECONDS >= end)); then
            echo "$1: nothing followed the answer $3 to \"$2\" within ${DEMO_ANSWER_SECONDS:-180} s; the screen:"
            tmuxc capture-pane -p -J -S - -E - | sed -e 's/[[:space:]]*$//' | tail -n 60
            exit 1
        fi
        sleep 0.05
    done
}

# demo_held_package WORK WRITER INSTALLER writes WORK/held.bin: the demo
# package with a program among its additional installations that makes
# WORK/held-started and then waits until WORK/held-go is there (at most two
# minutes). A run stopped while it waits is stopped after the copy and the
# INI step, in its installation step.
demo_held_package() {
    local work=$1 writer=$2 installer=$3
    cp -r tools/demo/package "$work/held"
    printf '%s\n' '#!/bin/sh' "touch '$work/held-started'" 'i=0' \
        "while [ ! -e '$work/held-go' ] && [ \$i -lt 1200 ]; do sleep 0.1; i=\$((i + 1)); done" >"$work/hold"
    chmod 700 "$work/hold"
    sed -i "s|  <PostInstall>|  <AdditionalInstall>\n    <RunProgram Wait=\"1\">$work/hold</RunProgram>\n  </AdditionalInstall>\n  <PostInstall>|" \
        "$work/held/install.xml"
    "$writer" --dir1 "$work/held" --file1 "uninstaller=$installer" -o "$work/held.bin" >/dev/null
}
