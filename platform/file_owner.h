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
#include <string>

#include "platform/error_codes.h"

namespace platform {

struct FileOwnership {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    unsigned mode = 0;     // the permission bits (07777)
    bool regular = false;  // a plain file (not a folder, link, device or FIFO)
    bool link = false;     // the name itself is a symbolic link (by name only)
    std::uint64_t size = 0;  // bytes, for a plain file (what a reader may make room for)
    std::uint64_t names = 1;  // its hard links: more than one, and another name reaches the same file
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

// What a restore gives back besides the bytes: owner, group, permission
// bits and, when `hasTimes`, the access and modification times.
struct FileAttributes {
    FileOwnership ownership;
    bool hasTimes = false;
    std::int64_t accessSeconds = 0;
    std::int64_t accessNanoseconds = 0;
    std::int64_t modifySeconds = 0;
    std::int64_t modifyNanoseconds = 0;
};

// The attributes of the file behind an open handle (times included).
ErrorCode handleAttributes(int handle, FileAttributes* out);
// The same from one look that also gives the file's identity (its device
// and inode), for a caller that checks it is the file it looked at by name.
ErrorCode handleAttributes(int handle, FileAttributes* out, std::uint64_t* device, std::uint64_t* inode);

// Gives the file behind an open handle the owner and group, then the
// permission bits (a change of owner clears set-id bits), then the times
// when given. The owner is changed only where it differs, so a caller that
// is not root can still give back its own files; AccessDenied when it must
// change and may not.
ErrorCode setHandleAttributes(int handle, const FileAttributes& attributes);
// The same for a caller that has just looked at the open file (`now`, from
// handleAttributes): the owner and group, and the mode, are set only where
// they differ (the mode again after a change of owner, which clears set-id
// bits); the times, when given, always (a read since the look may have
// moved the access time).
ErrorCode setHandleAttributesOver(int handle, const FileAttributes& now, const FileAttributes& attributes);

// The same for an open folder: its owner, group, mode and times.
class DirectoryHandle;
ErrorCode folderAttributes(const DirectoryHandle& folder, FileAttributes* out);
// Gives an open folder the access and modification times of `attributes`
// (nothing else of them), through its descriptor: a folder given back as it
// was, once everything in it is back (a name made or removed in it later
// would give it the time of that change).
ErrorCode setFolderTimes(const DirectoryHandle& folder, const FileAttributes& attributes);

// The first folder, from "/" down to `folder` itself, that a user other
// than root and the effective user could change: one another user owns, or
// that its group or others may write without the sticky bit (a sticky
// folder keeps them from moving what root put there, not from making new
// names, so the folder below it must pass in its turn). A link on the way
// counts when another user owns it, and leads on to its target's folders,
// each checked the same way. "" when every folder passes; folders that do
// not exist are not looked at (nothing lies below them yet). A relative
// path is its own answer.
std::string folderOthersCanChange(const std::string& folder);

// The effective user id of the process (0: administrator).
std::uint32_t effectiveUserId();

// A user as a line names it: "user 65534 (nobody)", or "user 65534" when
// the user database has no name for the id.
std::string userDescription(std::uint32_t user);

}  // namespace platform
