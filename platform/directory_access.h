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

}  // namespace detail

}  // namespace platform
