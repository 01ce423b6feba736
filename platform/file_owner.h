// Who owns a file and who may write it: the owner, group and permission
// bits of a file, by name or through a stream already open on it, and the
// effective user of the process.
//
// The uninstaller runs as root and acts on files that a former
// installation left (its action log, its backup file). Before trusting such
// a file it asks who could have written it. Asking through the open stream
// answers for the very file that will be read, not for whatever a name
// points to a moment later.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/error_codes.h"

namespace platform {

struct FileOwnership {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    unsigned mode = 0;     // the permission bits (07777)
    bool regular = false;  // a plain file (not a folder, link, device or FIFO)
    bool link = false;     // the name itself is a symbolic link (by name only)
};

// The entry itself (a link is not followed). FileNotFound / PathNotFound
// when it does not exist.
ErrorCode fileOwnership(const char* path, FileOwnership* out);

// The file an open C stream reads or writes.
ErrorCode streamOwnership(std::FILE* stream, FileOwnership* out);

// Sets the permission bits of the file behind an open handle (the file
// that was opened, whatever its name names now).
ErrorCode setHandleMode(int handle, unsigned mode);

// The file behind an open handle.
ErrorCode handleOwnership(int handle, FileOwnership* out);

// The effective user id of the process (0: administrator).
std::uint32_t effectiveUserId();

}  // namespace platform
