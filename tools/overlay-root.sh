#!/usr/bin/env bash
# Runs a command as root with the machine's root folder seen through an
# overlay: everything it writes outside the test's own folder lands in
# UPPER instead of the machine's folders. For tests whose fault would make
# the installer write into "/" or a system folder (a folder answer that
# leads there): a regression shows in UPPER, the machine stays as it was.
#
#   overlay-root.sh UPPER KEEP -- COMMAND [ARGUMENTS...]
#
# KEEP (the test's folder) is the real one inside, so the test sees the
# command's logs and output there. The command runs in the same working
# folder, with the same process id (each step execs the next), so a test
# that kills it kills the command. Exit 77 when a private mount namespace
# or an overlay cannot be had here.
set -euo pipefail
[[ $# -ge 4 && $3 == -- ]] || { echo "usage: overlay-root.sh UPPER KEEP -- COMMAND..." >&2; exit 2; }
upper=$1
keep=$2
shift 3
mkdir -p "$upper/upper" "$upper/work" "$upper/merged"
here=$(pwd)
exec unshare -m bash -c '
    set -e
    upper=$1 keep=$2 here=$3
    shift 3
    mount --make-rprivate / 2>/dev/null || true
    mount -t overlay overlay -o "lowerdir=/,upperdir=$upper/upper,workdir=$upper/work" "$upper/merged" || exit 77
    for folder in /proc /dev /sys /run "$keep"; do
        [[ -d $folder ]] && mount --rbind "$folder" "$upper/merged$folder"
    done
    # /tmp as the machine has it: the X server'"'"'s socket and the test'"'"'s
    # temporary folders.
    mount --rbind /tmp "$upper/merged/tmp"
    cd "$upper/merged"
    exec chroot "$upper/merged" bash -c '"'"'cd "$1"; shift; exec "$@"'"'"' - "$here" "$@"
' - "$upper" "$keep" "$here" "$@"
