// StringBuilder: a growable, always NUL-terminated text buffer.
//
// It can start on a caller's fixed buffer (usually a small stack array) and
// moves to the heap only when that buffer is full, so short texts are built
// without any allocation. Capacities are whole multiples of the block size;
// an optional growth factor makes growth geometric.
//
// A growth allocation that fails drops that one append: the text stays as it
// was (valid and terminated) and allocationFailed() reports it until clear().
#pragma once

#include <cstdarg>
#include <cstdint>

#include "common/strings.h"

#ifndef NORDA_PRINTF
#define NORDA_PRINTF(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#endif

class CharSet;
template <class T>
class Table;

class StringBuilder {
public:
    enum Flags : int32_t {
        CallerBuffer = 1,  // the buffer belongs to the caller, never freed
        KeepText = 2,      // construction over a caller buffer keeps its text
    };
    static constexpr int64_t kMinBlockSize = 16;
    static constexpr int64_t kMaxBlockSize = 0x40000000;
    static constexpr int64_t kDefaultBlockSize = 1024;

    // Empty builder without a buffer. The block size is clamped to
    // 16..1 GiB; a growth factor above 1 is taken (at most 1024), anything
    // else means no geometric growth.
    explicit StringBuilder(int64_t blockSize = kDefaultBlockSize, float growthFactor = 0.0f) noexcept;
    // Builder over a caller buffer of `capacity` bytes. With KeepText the
    // text already in it stays, otherwise it is emptied. A null buffer gives
    // an empty builder.
    StringBuilder(char* buffer, int64_t capacity, int32_t flags = 0) noexcept;
    // Builder holding a copy of the text, with a block size fitted to it.
    explicit StringBuilder(const char* text) noexcept;
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;
    // Frees the buffer unless it belongs to the caller.
    ~StringBuilder();

    void setBlockSize(int64_t blockSize) noexcept;
    void setGrowthFactor(float growthFactor) noexcept;
    int64_t blockSize() const noexcept { return blockSize_; }
    float growthFactor() const noexcept { return growthFactor_; }

    // Empties the text, keeps the buffer.
    void clear() noexcept;
    // Makes room for a capacity of at least `capacity` bytes (terminator
    // included). False when the allocation failed.
    bool reserve(int64_t capacity) noexcept;

    int64_t length() const noexcept { return length_; }
    int64_t capacity() const noexcept { return capacity_; }
    int32_t flags() const noexcept { return flags_; }
    // The buffer; null until the first append of a builder made without one.
    const char* data() const noexcept { return buffer_; }
    // The text, never null ("" without a buffer).
    const char* c_str() const noexcept { return buffer_ ? buffer_ : ""; }
    bool allocationFailed() const noexcept { return allocationFailed_; }

    // A new RefString with a copy of the text; null when there is no buffer.
    RefString toRefString() const;

    StringBuilder& append(const char* text) noexcept;
    // At most n characters, stopping early at a NUL.
    StringBuilder& appendCount(const char* text, int64_t n) noexcept;
    StringBuilder& appendRefString(const RefString& text) noexcept;
    StringBuilder& appendBuilder(const StringBuilder& other) noexcept;
    StringBuilder& appendChar(char c) noexcept;
    StringBuilder& appendRepeated(char c, int64_t n) noexcept;
    StringBuilder& appendInt(int32_t value) noexcept;
    // Base 2..16, digits "0123456789ABCDEF", minus sign in base 10 only.
    StringBuilder& appendInt(int32_t value, int base) noexcept;
    StringBuilder& appendUnsigned(uint64_t value) noexcept;
    // The texts joined by the separator (a null text counts as empty).
    StringBuilder& appendJoined(const char* const* texts, int count, const char* separator) noexcept;
    StringBuilder& appendTable(const Table<const char*>& texts, const char* separator) noexcept;
    StringBuilder& appendList(const Table<RefString>& texts, const char* separator) noexcept;
    StringBuilder& appendJoinedRefs(const RefString* texts, int count, const char* separator) noexcept;
    // Each byte of the text that belongs to the set; any other byte is
    // replaced by `replacement`, or dropped when it is NUL.
    StringBuilder& appendFiltered(const char* text, const CharSet& set, char replacement) noexcept;
    StringBuilder& appendFormat(const char* format, ...) noexcept NORDA_PRINTF(2, 3);
    StringBuilder& appendFormatV(const char* format, va_list args) noexcept;

private:
    // Makes room for a capacity of `needed` bytes: rounded up to the block
    // size, or to the geometric step when that is larger.
    bool grow(int64_t needed) noexcept;
    // Room for `added` more bytes of text and the terminator.
    bool ensure(int64_t added) noexcept;
    void appendBytes(const char* bytes, int64_t n) noexcept;

    int64_t blockSize_ = kDefaultBlockSize;
    float growthFactor_ = 0.0f;
    int32_t flags_ = 0;
    int64_t capacity_ = 0;
    int64_t length_ = 0;
    char* buffer_ = nullptr;
    bool allocationFailed_ = false;
};
