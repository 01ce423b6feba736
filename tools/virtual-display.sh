# Sourced by the test scripts: starts a virtual X server (Xvfb) with its own
# access cookie for the graphical tests, exports DISPLAY and XAUTHORITY, and
# stops it again when the sourcing script exits.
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
  local n cookie tries
  VIRTUAL_DISPLAY_AUTH=$(mktemp)
  trap stop_virtual_display EXIT
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  # Display numbers another server (or another test run) holds are skipped;
  # a server that loses the race for a number ends, and the next is tried.
  for n in $(seq 90 189); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    xauth -q -f "$VIRTUAL_DISPLAY_AUTH" add ":$n" . "$cookie"
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -auth "$VIRTUAL_DISPLAY_AUTH" >/dev/null 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    for tries in $(seq 100); do
      if [ -e "/tmp/.X11-unix/X$n" ] || ! kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null; then break; fi
      sleep 0.05
    done
    # The socket may belong to another run's server that won the number:
    # ours holds the display only when the lock file names our server.
    if kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] &&
      [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$VIRTUAL_DISPLAY_PID" ]; then
      export DISPLAY=":$n" XAUTHORITY="$VIRTUAL_DISPLAY_AUTH"
      return 0
    fi
    kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    VIRTUAL_DISPLAY_PID=
  done
  echo "virtual-display: could not start Xvfb" >&2
  return 1
}
