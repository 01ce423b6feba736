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

}  // namespace platform
