// A mark line added at the end of an action log, in place.
//
// An uninstallation marks two logs before it removes anything: the
// protected copy, which a recovery goes by, and the installed log. For a
// large installation each is megabytes; written again whole beside the old
// one and renamed over it, each is megabytes to the disk and a sync that
// waits for all of them, and the protected copy's folder is synced again
// for the new name: tens of milliseconds before the first file goes, about
// as long as removing thousands of files takes. A log that holds no mark
// yet gets its mark appended instead, as an install run appends its
// records: one line and one sync. Every reader of a mark finds it on any
// line of the log.
//
// The log is appended to only while it is the file that was compared with
// the text the run holds: the same size and the same modification time as
// then (an installed log may lie in a folder another user can change, so
// the name may lead elsewhere by the time it is opened). A power loss
// before the sync leaves the log as it was or with the whole line: a file
// system extends a file's size on the disk with the data it wrote. A line
// whose write or sync fails is cut off again, so that no partial line stays
// for a reader to refuse and no mark stands for an uninstallation that did
// not begin.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/file_owner.h"
#include "platform/files.h"

// Appends `line` (whole, ending CR LF) to the log open for appending at
// `handle`, which held `size` bytes with the modification time of `seen`
// when it was compared. *appended false and Success: the file is no longer
// that one (or nothing was compared), and the caller writes the log whole as
// before. With `sync` the line is on the disk before the call returns.
// Otherwise the system's reason of a failed write or sync, the line cut off
// again (*appended false).
platform::ErrorCode appendMarkLine(platform::FileHandle handle, std::uint64_t size,
                                   const platform::FileAttributes& seen, std::string_view line, bool sync,
                                   bool* appended);
