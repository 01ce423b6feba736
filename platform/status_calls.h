// The platform's looks at a name: its stat-family calls, each counted by
// the fault seam when it fails (platform/fault_injection.h), so that a test
// can hold a run to the looks it makes at names where nothing stands (the
// install run creates a new file first and looks only when the name is
// taken). Not for callers above platform/: they never see errno or a
// `struct stat`. Each keeps the call's result and its errno.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fault_injection.h"

namespace platform::detail {

// fstatat(dirFd, name, st, flags).
inline int statAt(int dirFd, const char* name, struct stat* st, int flags) {
    const int result = ::fstatat(dirFd, name, st, flags);
    if (result != 0) faults::countFailedLook();
    return result;
}

// stat(path, st): links followed.
inline int statPath(const char* path, struct stat* st) {
    const int result = ::stat(path, st);
    if (result != 0) faults::countFailedLook();
    return result;
}

// lstat(path, st): a link is looked at itself.
inline int statLink(const char* path, struct stat* st) {
    const int result = ::lstat(path, st);
    if (result != 0) faults::countFailedLook();
    return result;
}

}  // namespace platform::detail
