// What the two halves of DecompressManager share (decompress_manager.cpp
// loads the package, decompress_manager_files.cpp reads its files): the
// limits a record is checked against and the sink that fills a buffer of
// checked size. Private to those files.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/error.h"
#include "installer/core/package_format.h"
#include "installer/core/package_stream.h"

namespace decompress_manager {

inline constexpr int64_t kRecordSize = int64_t(sizeof(FileRecord));
// No deflate stream expands by more than this factor.
inline constexpr int64_t kMaxDeflateRatio = 1032;
// Room a plain file's buffer gets beyond its stated content size.
inline constexpr int64_t kPlainSlack = 1024;
// The largest content size whose buffer (slack and terminating NUL
// included) can be sized without overflow.
inline constexpr int64_t kLargestContent = INT64_MAX - kPlainSlack - 1;

// Copies what it is handed into a buffer of fixed size; more than fits is
// refused.
class BufferSink : public ByteSink {
public:
    BufferSink(uint8_t* buffer, int64_t capacity) : buffer_(buffer), capacity_(capacity) {}
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        if (int64_t(size) > capacity_ - length_) {
            return newError(err, "DecompressManager::decompressFile", -4, "More content than its buffer holds");
        }
        std::memcpy(buffer_ + length_, data, size);
        length_ += int64_t(size);
        return err;
    }
    int64_t length() const { return length_; }

private:
    uint8_t* buffer_;
    int64_t capacity_;
    int64_t length_ = 0;
};

}  // namespace decompress_manager
