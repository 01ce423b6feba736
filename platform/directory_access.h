// The descriptor behind a DirectoryHandle, for the platform layer's own
// writers that work relative to an open folder. Not for callers above
// platform/: they never see descriptors.
#pragma once

#include "platform/filesystem.h"

namespace platform {

class DirectoryAccess {
public:
    static int descriptor(const DirectoryHandle& folder) noexcept { return folder.fd_; }
    // Hands an open folder descriptor to the handle, which closes it.
    static void adopt(DirectoryHandle& folder, int fd) noexcept {
        folder.close();
        folder.fd_ = fd;
    }
};

namespace detail {

// Makes the folder `name` in the open folder `dirFd` with exactly `mode`,
// whatever the umask: made 0700, opened without following a link, checked
// to be the caller's own, then given `mode` through its descriptor (kept in
// *out when asked for; its identity in *identity). AlreadyExists when the
// name is taken.
ErrorCode makeFolderAt(int dirFd, const char* name, unsigned mode, int* out, FileIdentity* identity = nullptr);

// Removes the folder `name` of the open folder `dirFd` when it is empty,
// judged on a descriptor of what is at the name (never by a second look at
// the name): with `expected`, only when it is that folder (FolderReplaced
// otherwise); without, only when it is root's or the running user's or the
// folder holding it only they can change (InvalidOwner otherwise).
// Directory (267) for anything but a folder, FileNotFound when nothing is
// there. Consults the fault seam as a deletion just before the removal.
//
// Linux removes a folder only by its name, and a user who can change
// `dirFd` can exchange another empty folder of theirs in at the name
// between any look and the removal: that cannot be prevented. It is
// noticed, though: the folder judged is still there afterwards (its
// descriptor counts its links), and the removal then ends with
// FolderReplaced, so the caller never says it removed its folder.
ErrorCode removeFolderKnownBy(int dirFd, const char* name, const FileIdentity* expected);

}  // namespace detail

}  // namespace platform
