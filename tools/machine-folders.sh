# Sourced by the test scripts: notes what the machine's own installer folders
# and the temporary folder hold before the tests, and fails the run when the
# tests created or changed any of it. Tests must keep to their sandbox: a
# state directory, well-known folders and temporary files of their own.
#   machine_folders_before; ...; machine_folders_after   (non-zero: changed)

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

# What tests and fuzz targets are known to make in the temporary folder.
machine_temp_leftovers() {
  find "${1:-/tmp}" -maxdepth 1 -mindepth 1 \( -name 'norda-*' -o -name 'fuzz_*' -o -name 'installer_debug*' \
    -o -name 'tdi*.tmp' -o -name 'tindrauninst_*' \) -printf '%f\n' 2>/dev/null | LC_ALL=C sort
}

machine_folders_before() {
  MACHINE_FOLDERS_STATE=$(mktemp -d)
  local path
  while read -r path; do
    printf '%s %s\n' "$path" "$(machine_folder_fingerprint "$path")"
  done < <(machine_folders_list) >"$MACHINE_FOLDERS_STATE/folders"
  machine_temp_leftovers /tmp >"$MACHINE_FOLDERS_STATE/temp"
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
  left=$(comm -13 "$MACHINE_FOLDERS_STATE/temp" <(machine_temp_leftovers /tmp))
  if [ -n "$left" ]; then
    echo "machine folders: the tests left these in /tmp:"
    echo "$left"
    status=1
  fi
  rm -rf "$MACHINE_FOLDERS_STATE"
  return $status
}
