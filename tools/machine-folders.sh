# Sourced by the test scripts: notes what the machine's own installer folders
# hold before the tests, gives the tests a temporary folder of their own, and
# fails the run when the tests created or changed any of the machine's
# folders or left anything of theirs in that temporary folder. Tests must
# keep to their sandbox: a state directory, well-known folders and temporary
# files of their own. The machine's shared /tmp is not compared: other
# programs (a fuzz run beside the tests, a tool's live work folder) come and
# go there, and would fail a green run.
#   machine_folders_before; ...; machine_folders_after   (non-zero: changed)
# machine_folders_before exports TMPDIR as the tests' own folder;
# machine_folders_after checks it, removes it and puts TMPDIR back.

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
}

machine_folders_after() {
  local path status=0 now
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
  rm -rf "$MACHINE_FOLDERS_STATE" "$MACHINE_FOLDERS_TEMP"
  export TMPDIR=$MACHINE_FOLDERS_OUTER_TEMP
  return $status
}
