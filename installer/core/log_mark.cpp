/*
 * Adds one line at the log's end only while its size and modification time still match an earlier
 * comparison, and tells through *appended whether the caller still has to write the log itself.
 */
#include "installer/core/log_mark.h"

platform::ErrorCode appendMarkLine(platform::FileHandle handle, std::uint64_t size,
                                   const platform::FileAttributes& seen, std::string_view line, bool sync,
                                   bool* appended) {
    *appended = false;
    // Without a recorded time there is nothing to compare with, so the line is declined with
    // Success, not an error.
    if (handle == platform::kInvalidFile || !seen.hasTimes || line.empty()) return platform::err::Success;
    platform::FileAttributes now;
    std::int64_t found = -1;
    if (platform::handleAttributes(handle, &now) != platform::err::Success ||
        platform::fileSize(handle, &found) != platform::err::Success || found < 0 ||
        std::uint64_t(found) != size || !now.hasTimes || now.modifySeconds != seen.modifySeconds ||
        now.modifyNanoseconds != seen.modifyNanoseconds)
        return platform::err::Success;
    // Needed after the write too: when only the sync fails, put equals the line's length and the
    // whole line is cut.
    std::size_t put = 0;
    platform::ErrorCode code = platform::writeFile(handle, line.data(), line.size(), &put);
    if (!code.failed() && sync) code = platform::flushFile(handle);
    if (!code.failed()) {
        *appended = true;
        return code;
    }
    // No line that failed stays, whole or partial: the log ends where it
    // ended, unmarked, as a rewrite that failed leaves it.
    if (put > 0 && platform::seekFile(handle, std::int64_t(size), platform::SeekOrigin::Begin, nullptr) ==
                       platform::err::Success)
        (void)platform::truncateFile(handle);
    return code;
}
