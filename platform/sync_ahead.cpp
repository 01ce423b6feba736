/*
 * Puts one syncfs on a helper thread over a duplicated handle. begin() writes failure_ in the
 * caller's thread and the helper writes threadFailure_; end() joins before it reads the latter, so
 * neither needs a lock.
 */
#include "platform/sync_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/fault_injection.h"

namespace platform {

FileSystemSyncAhead::~FileSystemSyncAhead() { (void)end(); }

void FileSystemSyncAhead::begin(FileHandle handle) {
    if (begun_ || handle < 0) return;
    begun_ = true;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileSync, &injected)) {
        failure_ = injected;
        return;
    }
    if (!faults::countSync()) return;
    // Its own descriptor: the caller may close `handle` meanwhile.
    if (const ErrorCode held = duplicateHandle(handle, &held_); held.failed()) {
        failure_ = held;
        return;
    }
    const auto sync = [this] {
        if (::syncfs(held_) != 0) threadFailure_ = fromErrno(errno);
    };
    try {
        syncer_ = std::thread(sync);
    } catch (const std::system_error&) {
        sync();
    }
}

ErrorCode FileSystemSyncAhead::end() {
    if (syncer_.joinable()) syncer_.join();
    if (held_ >= 0) {
        // Only synced through: a failed close loses nothing.
        ::close(held_);
        held_ = kInvalidFile;
    }
    // A failure from begin() wins over the sync's own. A repeated end(), such as the destructor's,
    // finds nothing to join or close and returns the same outcome.
    if (!failure_.failed()) failure_ = threadFailure_;
    return failure_;
}

}  // namespace platform
