#!/usr/bin/env bash
# Runs the console dialogue in a real terminal session and compares what
# the terminal shows with the expected screen.
#
#   console-tmux-check.sh <driver> <expected-screen> [--update]
#
# The driver runs in a detached tmux session of 100 x 30 cells (its own
# server socket, no user configuration). Each prompt is awaited on the
# screen (the last line that is not blank must end with it) and answered
# with send-keys, the password with a Backspace in it; the whole pane,
# history included, is then captured with capture-pane, trailing blanks
# cut, and compared with the expected screen. A second capture with
# attributes checks that the message caption was coloured. Exit 77 (a
# skip for ctest) when tmux is missing; --update rewrites the expected
# screen from this run.
set -euo pipefail

driver=$1
expected=$2
update=${3:-}
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

socket="norda-console-check-$$"
tmuxc() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmuxc kill-server >/dev/null 2>&1 || true' EXIT

env -u NORDA_INSTALLER_COLOR_OUTPUT tmux -L "$socket" -f /dev/null \
  new-session -d -x 100 -y 30 "'$driver'; echo \"[driver exit \$?]\"; sleep 120"

screen() { tmuxc capture-pane -p -J -S - -E - | sed -e 's/[[:space:]]*$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

# Waits until the last non-blank line of the screen ends with the text.
await() {
  local text=$1 last
  for _ in $(seq 1 400); do
    last=$(tmuxc capture-pane -p | sed -e 's/[[:space:]]*$//' | grep -v '^$' | tail -n 1 || true)
    if [[ "$last" == *"$text" ]]; then return 0; fi
    sleep 0.025
  done
  echo "timed out waiting for a prompt ending in: $text"
  echo "---- screen ----"
  screen
  exit 1
}
answer() { tmuxc send-keys -t 0 -l -- "$1"; tmuxc send-keys -t 0 Enter; }

await "Your name [Admin]:";                answer "  Jo Smith "
await "End of the text: press Enter to go on...";  answer ""
await "Accept the license ([no] or yes):"; answer "maybe"
await "Please, answer with no or yes:";    answer "YES"
await "End of the text: press Enter to go on...";  answer ""
await "Enter your choice [1-2, default is 1]:"; answer "2"
await "Folder [/opt/norda]:";              answer "/srv//tools/"
await "Password:"
tmuxc send-keys -t 0 -l -- "s3cx"; tmuxc send-keys -t 0 BSpace; answer "ret"
await "[driver exit 0]"

actual=$(screen)
if [[ "$update" == "--update" ]]; then
  printf '%s\n' "$actual" > "$expected"
  echo "expected screen rewritten: $expected"
  exit 0
fi
if ! diff -u "$expected" <(printf '%s\n' "$actual"); then
  echo "the terminal showed something else than expected (diff above)"
  exit 1
fi

# The caption of the message is coloured on the terminal (green: information).
coloured=$(tmuxc capture-pane -p -e -S - -E -)
if ! grep -q $'\e\\[32m\\[Norda Group Installer Information\\]' <<<"$coloured"; then
  echo "the message caption was not coloured:"
  grep -F "Norda Group Installer Information" <<<"$coloured" | cat -v
  exit 1
fi
echo "terminal session matched the expected screen"
