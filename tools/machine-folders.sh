# Sourced by the test scripts: notes what the machine's own installer folders
# hold before the tests, gives the tests a temporary folder of their own, and
# fails the run when the tests created or changed any of the machine's
# folders or left anything of theirs in that temporary folder. Tests must
# keep to their sandbox: a state directory, well-known folders and temporary
# files of their own. The machine's shared /tmp is not compared: other
# programs (a fuzz run beside the tests, a tool's live work folder) come and
# go there, and would fail a green run.
#   machine_folders_before; ...; machine_folders_after   (non-zero: changed)
# machine_folders_before exports TMPDIR as the tests' own folder, and
# TMUX_TMPDIR as the same folder (a short one of its own when that is too
# long for a socket's path): a test's terminal server (tmux, which leaves
# its process tree as it starts) has its socket there.
# machine_folders_after ends every such server a test left running (one
# killed at its time limit could not), checks the folder, removes it (what
# a killed test left immutable too) and puts TMPDIR back.

# The default state directory of this user (what the platform layer uses
# when NORDA_INSTALLER_PLATFORM_DIR is not set) and the default common
# program files folder.
machine_folders_list() {
  if [ "$(id -u)" = 0 ]; then
    echo /var/lib/norda-installer-platform
  else
    echo "${XDG_STATE_HOME:-$HOME/.local/state}/norda-installer-platform"
  fi
  echo /opt/common
}

# Everything below a path (names, types, sizes, modes, owners, times), or
# "absent".
machine_folder_fingerprint() {
  if [ -e "$1" ] || [ -L "$1" ]; then
    find "$1" -printf '%p %y %s %m %u %T@\n' 2>/dev/null | LC_ALL=C sort | md5sum | cut -c1-32
  else
    echo absent
  fi
}

# What tests and fuzz targets are known to make in a temporary folder.
machine_temp_leftovers() {
  find "$1" -maxdepth 1 -mindepth 1 \( -name 'norda-*' -o -name 'fuzz_*' -o -name 'installer_debug*' \
    -o -name 'tdi*.tmp' -o -name 'tindrauninst_*' \) -printf '%f\n' 2>/dev/null | LC_ALL=C sort
}

machine_folders_before() {
  MACHINE_FOLDERS_STATE=$(mktemp -d)
  local path
  while read -r path; do
    printf '%s %s\n' "$path" "$(machine_folder_fingerprint "$path")"
  done < <(machine_folders_list) >"$MACHINE_FOLDERS_STATE/folders"
  # A short name: some tests build paths near the system's length limits
  # below it.
  MACHINE_FOLDERS_OUTER_TEMP=${TMPDIR:-/tmp}
  MACHINE_FOLDERS_TEMP=$(mktemp -d "$MACHINE_FOLDERS_OUTER_TEMP/nt.XXXXXX")
  # Open to everyone as /tmp is (sticky): tests that act as another user
  # reach their sandboxes below it, and tests of what another user may put
  # into a temporary folder need one that allows it.
  chmod 1777 "$MACHINE_FOLDERS_TEMP"
  export TMPDIR=$MACHINE_FOLDERS_TEMP
  MACHINE_FOLDERS_OUTER_TMUX=${TMUX_TMPDIR-unset}
  # A terminal server's socket is TMUX_TMPDIR/tmux-UID/NAME, and a socket's
  # path has at most 107 bytes: below a temporary folder too long for that
  # (the caller's TMPDIR deep in a tree) the servers get a short folder of
  # their own in /tmp, which is ended, checked and removed as the first.
  MACHINE_FOLDERS_TMUX=$MACHINE_FOLDERS_TEMP
  if [ ${#MACHINE_FOLDERS_TEMP} -gt 48 ]; then
    MACHINE_FOLDERS_TMUX=$(mktemp -d /tmp/nt.XXXXXX)
    chmod 1777 "$MACHINE_FOLDERS_TMUX"
  fi
  export TMUX_TMPDIR=$MACHINE_FOLDERS_TMUX
}

# Ends every tmux server whose socket is below the folder (tmux-UID/NAME,
# as TMUX_TMPDIR places them), saying which; non-zero when there was one.
# A server that ended leaves its socket: only one still running answers.
machine_end_terminal_servers() {
  local socket status=0
  while IFS= read -r socket; do
    if tmux -S "$socket" kill-server >/dev/null 2>&1; then
      echo "machine folders: a test left its terminal server running: ${socket#"$1"/} (ended)"
      status=1
    fi
  done < <(find "$1" -mindepth 2 -maxdepth 2 -path "$1/tmux-*/*" -type s -print 2>/dev/null)
  return $status
}

# Removes a folder of the tests whatever they left in it: a test killed
# before its clean-up may leave folders and files immutable or append-only
# (chattr), which not even root can remove until the flag is cleared.
machine_remove_folder() {
  rm -rf "$1" 2>/dev/null && return 0
  # Folders and plain files only: find follows no link, and chattr acts on
  # what it is given.
  find "$1" \( -type d -o -type f \) -exec chattr -i -a {} + >/dev/null 2>&1 || true
  rm -rf "$1"
}

machine_folders_after() {
  local path status=0 now
  machine_end_terminal_servers "$MACHINE_FOLDERS_TEMP" || status=1
  if [ "$MACHINE_FOLDERS_TMUX" != "$MACHINE_FOLDERS_TEMP" ]; then
    machine_end_terminal_servers "$MACHINE_FOLDERS_TMUX" || status=1
    machine_remove_folder "$MACHINE_FOLDERS_TMUX" || status=1
  fi
  while read -r path; do
    now="$path $(machine_folder_fingerprint "$path")"
    if ! grep -qxF "$now" "$MACHINE_FOLDERS_STATE/folders"; then
      echo "machine folders: the tests created or changed $path (tests must use a state directory and well-known folders of their own)"
      find "$path" -maxdepth 3 2>/dev/null | head -n 20
      status=1
    fi
  done < <(machine_folders_list)
  local left
  left=$(machine_temp_leftovers "$MACHINE_FOLDERS_TEMP")
  if [ -n "$left" ]; then
    echo "machine folders: the tests left these in their temporary folder $MACHINE_FOLDERS_TEMP:"
    echo "$left"
    status=1
  fi
  rm -rf "$MACHINE_FOLDERS_STATE"
  machine_remove_folder "$MACHINE_FOLDERS_TEMP" || status=1
  export TMPDIR=$MACHINE_FOLDERS_OUTER_TEMP
  if [ "$MACHINE_FOLDERS_OUTER_TMUX" = unset ]; then unset TMUX_TMPDIR; else export TMUX_TMPDIR=$MACHINE_FOLDERS_OUTER_TMUX; fi
  return $status
}
