// A window on a backup file being read: its bytes from a position on, a
// large span at a time by position (no seek, and no call at all for bytes
// the window holds already). The records, the lists after them and the
// saved data of thousands of small files come from a few reads instead of
// several calls per record.
//
// The file is input the reader did not write: every span asked for is
// checked against the size the file was found with and against what the
// read gave, and a span larger than the window is never asked for (the
// callers take data in spans of at most kMostAtOnce bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace backup_bytes {

class Window {
public:
    static constexpr size_t kBytes = size_t(256) << 10;
    // The most a caller takes at once.
    static constexpr size_t kMostAtOnce = size_t(32) << 10;

    // Over the file open at `file`, of `total` bytes (the size it was
    // found with; nothing past it is read).
    Window(platform::FileHandle file, int64_t total) : file_(file), total_(total < 0 ? 0 : total) {}

    // The `want` bytes at `position`, or null when the file ends before
    // them (failed() false) or they cannot be read (failed() true). Valid
    // until the next call.
    const uint8_t* at(int64_t position, size_t want) {
        if (position < 0 || want > kBytes || position > total_ || uint64_t(total_ - position) < want) return nullptr;
        if (position >= start_ && uint64_t(position - start_) + want <= held_)
            return bytes_.data() + (position - start_);
        if (bytes_.empty()) bytes_.resize(kBytes);
        const uint64_t left = uint64_t(total_ - position);
        const size_t asked = left < kBytes ? size_t(left) : kBytes;
        size_t got = 0;
        start_ = position;
        held_ = 0;
        if (platform::readFileAt(file_, position, bytes_.data(), asked, &got).failed()) {
            failed_ = true;
            return nullptr;
        }
        held_ = got;
        // A file that is shorter now than when it was looked at: what is
        // not there cannot be read.
        if (got < want) {
            failed_ = true;
            return nullptr;
        }
        return bytes_.data();
    }

    bool failed() const noexcept { return failed_; }
    int64_t total() const noexcept { return total_; }
    platform::FileHandle file() const noexcept { return file_; }

private:
    platform::FileHandle file_;
    int64_t total_;
    std::vector<uint8_t> bytes_;
    int64_t start_ = 0;
    size_t held_ = 0;
    bool failed_ = false;
};

}  // namespace backup_bytes
