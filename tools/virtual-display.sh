# Sourced by the test scripts: starts a virtual X server (Xvfb) with its own
# access cookie for the graphical tests, exports DISPLAY and XAUTHORITY (and
# NORDA_VIRTUAL_DISPLAY, the same display, so that a test can tell the
# tests' display from a person's), and stops it again when the sourcing
# script exits.
#   start_virtual_display   (sets VIRTUAL_DISPLAY_PID)

stop_virtual_display() {
  if [ -n "${VIRTUAL_DISPLAY_PID:-}" ]; then
    kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    VIRTUAL_DISPLAY_PID=
  fi
  if [ -n "${VIRTUAL_DISPLAY_AUTH:-}" ]; then rm -f "$VIRTUAL_DISPLAY_AUTH"; fi
}

start_virtual_display() {
  local cookie number tries n
  VIRTUAL_DISPLAY_AUTH=$(mktemp)
  trap stop_virtual_display EXIT
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  # The server picks a free display number itself (-displayfd) and writes it
  # once it listens, so servers started together never race for a number;
  # it accepts every cookie of its file, whatever display the entry names.
  xauth -q -f "$VIRTUAL_DISPLAY_AUTH" add :0 . "$cookie"
  # -noreset: by default the server resets when its last client leaves,
  # and a connection it accepted in that moment, still waiting for the
  # answer to its setup, is closed with the reset; the client sees the
  # connection end and the toolkit cannot start on the display, with no
  # message. Each test is a process of its own, so the last client leaves
  # and the next one connects many times a run.
  # -r: no key repeats. A robot's key is down from its press to its
  # release; on a loaded machine that can take longer than the repeat
  # delay, and the server would then type the key again ("44" for "4").
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset -r -auth "$VIRTUAL_DISPLAY_AUTH" \
    3>"$number" >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PID=$!
  for tries in $(seq 400); do
    if [ -s "$number" ] || ! kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  n=$(tr -d ' \n' <"$number")
  rm -f "$number"
  if [ -z "$n" ] || ! kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null; then
    echo "virtual-display: could not start Xvfb" >&2
    stop_virtual_display
    return 1
  fi
  xauth -q -f "$VIRTUAL_DISPLAY_AUTH" add ":$n" . "$cookie"
  export DISPLAY=":$n" XAUTHORITY="$VIRTUAL_DISPLAY_AUTH" NORDA_VIRTUAL_DISPLAY=":$n"
}
