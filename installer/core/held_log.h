// The installed action log as a run holds it.
//
// The installed log may lie in a folder another user can change: between
// two opens of its name that user can put anything there, a second name
// (hard link) of a file of root's among them, and root would append its
// records into that file. So a run appends only through the descriptor of
// the file it put at the name itself (a PlacedFile committed with its
// descriptor kept), or, where the run did not write the log, of the file it
// opened there once and checked (a plain file of root's, or of the
// effective user, that nobody else can write, with one name). Each time the
// run puts a new log in place it holds that one instead; it never opens the
// name again for appending.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/trusted_file.h"

class HeldLog {
public:
    HeldLog() = default;
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;
    ~HeldLog() { release(); }

    // From now on the log at `path` is the file behind `handle` (taken
    // over; the file the run just put at that name).
    void hold(const std::string& path, platform::FileHandle handle) {
        release();
        if (handle == platform::kInvalidFile) return;
        path_ = path;
        handle_ = handle;
    }
    bool holds(const std::string& path) const { return handle_ != platform::kInvalidFile && path == path_; }

    // A handle for appending to the log at `path` (the caller closes it):
    // a duplicate of the one held, or else the file at the name opened once
    // and checked, held from then on. kInvalidFile with *reason when the
    // file at the name is refused.
    platform::FileHandle forAppending(const std::string& path, std::string* reason) {
        if (!holds(path)) {
            platform::FileHandle opened = platform::kInvalidFile;
            if (platform::openTrustedForAppend(path.c_str(), &opened, reason) != platform::err::Success)
                return platform::kInvalidFile;
            hold(path, opened);
        }
        platform::FileHandle copy = platform::kInvalidFile;
        if (platform::duplicateForAppend(handle_, &copy) != platform::err::Success) {
            if (reason) *reason = "it cannot be opened again";
            return platform::kInvalidFile;
        }
        return copy;
    }

    // The whole text of the held log at `path`; false when none is held.
    bool read(const std::string& path, std::string* content) const {
        content->clear();
        if (!holds(path)) return false;
        char chunk[32768];
        for (std::int64_t offset = 0;;) {
            std::size_t got = 0;
            if (platform::readFileAt(handle_, offset, chunk, sizeof chunk, &got) != platform::err::Success)
                return false;
            content->append(chunk, got);
            offset += std::int64_t(got);
            if (got < sizeof chunk) return true;
        }
    }

    void release() {
        // What was written through it was synced and checked before.
        if (handle_ != platform::kInvalidFile) (void)platform::closeFile(handle_);
        handle_ = platform::kInvalidFile;
        path_.clear();
    }

private:
    std::string path_;
    platform::FileHandle handle_ = platform::kInvalidFile;
};
