// The sync of a whole file system, begun on a thread of its own while the
// caller works on.
//
// A revert of a stopped reinstall keeps the files the stopped copy wrote
// where they hold the saved bytes, and may only let the saving go once they
// are on the disk: one sync of the file system (syncFileSystemOf) after the
// restore. On a disk that sync waits for everything the copy left in the
// page cache (12 MB for 5,000 small files: 50-100 ms on an ext4), all of it
// after the restore's last file. Begun at the restore's first file, the
// same writes overlap the restore, and the sync after it waits only for
// what came since. (Begun earlier, at the revert's start, it made the
// undo's own small syncs wait behind it, and the revert took longer.) It
// is a head start and never the sync that counts: the caller still syncs
// after its last change.
//
// The fault seam counts it (and fails it, or kills at it) in the caller's
// thread as it begins, so that a sweep's numbering of the syncs does not
// depend on the thread; its outcome is what end() returns.
#pragma once

#include <thread>

#include "platform/error_codes.h"
#include "platform/files.h"

namespace platform {

class FileSystemSyncAhead {
public:
    FileSystemSyncAhead() = default;
    // Waits for a sync under way; what it gave is end()'s to tell.
    ~FileSystemSyncAhead();
    // Not copied: its thread syncs through the handle it holds.
    FileSystemSyncAhead(const FileSystemSyncAhead&) = delete;
    FileSystemSyncAhead& operator=(const FileSystemSyncAhead&) = delete;

    // Begins the sync of the file system holding the open `handle` (a
    // duplicate of it is kept until end). Once per object: a second call
    // does nothing. Where no thread can be had, the sync is made before
    // begin returns.
    void begin(FileHandle handle);
    // Waits for the sync begun; its outcome (Success when none was begun).
    // Since Linux 5.8 a write-back error of the file system since `handle`
    // was opened is reported here, as the later sync would report it.
    ErrorCode end();

private:
    bool begun_ = false;
    FileHandle held_ = kInvalidFile;
    std::thread syncer_;
    // The seam's verdict or the failure to hold the handle (the caller's
    // thread), and the sync's own (the thread's, until end() takes it).
    ErrorCode failure_ = err::Success;
    ErrorCode threadFailure_ = err::Success;
};

}  // namespace platform
