/*
 * Builds text in one contiguous buffer. The appending methods get room from ensure, which calls
 * grow only when the capacity is too small, then copy to buffer_ + length_, advance length_ and
 * write the terminator again; formatting first tries the space already there. Between calls,
 * either there is no buffer and both length_ and capacity_ are 0, or length_ is below capacity_
 * and buffer_[length_] is NUL. A refused growth only sets allocationFailed_, so a chain of appends
 * carries on and a later, shorter piece may still be added after one was dropped.
 */
#include "common/string_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/containers.h"
#include "common/text_utils.h"

namespace {

int64_t clampBlockSize(int64_t blockSize) {
    if (blockSize < StringBuilder::kMinBlockSize) return StringBuilder::kMinBlockSize;
    if (blockSize > StringBuilder::kMaxBlockSize) return StringBuilder::kMaxBlockSize;
    return blockSize;
}

// The negated comparison also catches NaN, which becomes 0 like every factor up to 1; grow treats
// 0 as "no geometric step".
float clampGrowthFactor(float growthFactor) {
    if (!(growthFactor > 1.0f)) return 0.0f;
    return growthFactor > 1024.0f ? 1024.0f : growthFactor;
}

// Needs a positive block and a sum that does not overflow; grow checks the latter for the size
// requested. With blocks of 16, 17 gives (17 + 15) / 16 * 16 = 32, while 16 stays 16.
int64_t roundUp(int64_t value, int64_t block) { return (value + block - 1) / block * block; }

}  // namespace

StringBuilder::StringBuilder(int64_t blockSize, float growthFactor) noexcept
    : blockSize_(clampBlockSize(blockSize)), growthFactor_(clampGrowthFactor(growthFactor)) {}

StringBuilder::StringBuilder(char* buffer, int64_t capacity, int32_t flags) noexcept {
    if (!buffer || capacity <= 0) return;
    // CallerBuffer is set whatever flags were passed, because grow and the destructor rely on it
    // to keep free() away from this memory.
    flags_ = flags | CallerBuffer;
    buffer_ = buffer;
    capacity_ = capacity;
    if (flags & KeepText) {
        // A text that fills the whole buffer has no room for its terminator:
        // it is cut by one byte.
        length_ = static_cast<int64_t>(strnlen(buffer, static_cast<size_t>(capacity)));
        // An 8-byte buffer holding 8 letters keeps 7 of them, and the terminator below overwrites
        // the eighth.
        if (length_ == capacity) --length_;
    }
    // Without KeepText length_ is still 0 here, so this write is what empties the buffer.
    buffer_[length_] = 0;
}

StringBuilder::StringBuilder(const char* text) noexcept {
    size_t n = text ? std::strlen(text) : 0;
    int64_t block = kDefaultBlockSize;
    if (n > 0) {
        // Doubles from 16 until the block holds the text without its terminator: 100 characters
        // give 128, enough for the 101 bytes needed. With exactly 128 characters the block is also
        // 128, but 129 bytes are needed and the first growth takes two blocks, 256.
        block = kMinBlockSize;
        while (block < static_cast<int64_t>(n) && block < kMaxBlockSize) block *= 2;
    }
    // Must be set before the append, whose first growth rounds to this block size.
    blockSize_ = block;
    append(text);
}

StringBuilder::~StringBuilder() {
    // The flag reflects the current buffer: grow clears it on moving to the heap, so a builder
    // that started on a caller's array still frees its own block.
    if (!(flags_ & CallerBuffer)) std::free(buffer_);
    buffer_ = nullptr;
    flags_ = 0;
    capacity_ = 0;
    length_ = 0;
}

void StringBuilder::setBlockSize(int64_t blockSize) noexcept { blockSize_ = clampBlockSize(blockSize); }

void StringBuilder::setGrowthFactor(float growthFactor) noexcept { growthFactor_ = clampGrowthFactor(growthFactor); }

void StringBuilder::clear() noexcept {
    if (buffer_) buffer_[0] = 0;
    length_ = 0;
    allocationFailed_ = false;
}

bool StringBuilder::reserve(int64_t capacity) noexcept {
    if (buffer_ && capacity <= capacity_) return true;
    // A request below the current text is raised to length_ + 1, so on a builder without a buffer
    // even reserve(0) allocates one block.
    return grow(capacity < length_ + 1 ? length_ + 1 : capacity);
}

bool StringBuilder::grow(int64_t needed) noexcept {
    // Keeps the addition inside roundUp from overflowing; a refused size is reported just like a
    // failed malloc.
    if (needed <= 0 || needed > INT64_MAX - blockSize_) {
        allocationFailed_ = true;
        return false;
    }
    int64_t newCapacity = roundUp(needed, blockSize_);
    if (growthFactor_ > 1.0f) {
        // The larger of the two sizes wins. With blocks of 16, capacity 64 and factor 1.5, a need
        // of 65 rounds to 80, but the geometric step is 96, so 96 is allocated.
        auto geometric = static_cast<int64_t>(static_cast<double>(capacity_) * growthFactor_);
        if (newCapacity < geometric) newCapacity = roundUp(geometric, blockSize_);
    }
    // A new block is allocated instead of resizing the old one, since the old one may be the
    // caller's; it also leaves the text untouched if malloc fails.
    auto* fresh = static_cast<char*>(std::malloc(static_cast<size_t>(newCapacity)));
    if (!fresh) {
        allocationFailed_ = true;
        return false;
    }
    if (buffer_) {
        std::memcpy(fresh, buffer_, static_cast<size_t>(length_) + 1);
        if (flags_ & CallerBuffer) {
            // The caller's buffer is left as it is; from now on we own ours.
            flags_ &= ~(CallerBuffer | KeepText);
        } else {
            std::free(buffer_);
        }
    } else {
        fresh[0] = 0;
        length_ = 0;
    }
    buffer_ = fresh;
    capacity_ = newCapacity;
    return true;
}

bool StringBuilder::ensure(int64_t added) noexcept {
    // Rejects negative counts and bounds `added` so that adding length_ and the terminator stays
    // in range.
    if (added < 0 || added > INT64_MAX / 2) {
        allocationFailed_ = true;
        return false;
    }
    if (buffer_ && capacity_ >= length_ + added + 1) return true;
    return grow(length_ + added + 1);
}

void StringBuilder::appendBytes(const char* bytes, int64_t n) noexcept {
    if (!ensure(n)) return;
    std::memcpy(buffer_ + length_, bytes, static_cast<size_t>(n));
    length_ += n;
    buffer_[length_] = 0;
}

RefString StringBuilder::toRefString() const {
    if (!buffer_) return RefString();
    RefString result;
    if (result.reserve(static_cast<size_t>(length_), false)) {
        // The extra byte copies the terminator along with the text.
        std::memcpy(result.buffer(), buffer_, static_cast<size_t>(length_) + 1);
    }
    return result;
}

StringBuilder& StringBuilder::append(const char* text) noexcept {
    if (text && *text) appendBytes(text, static_cast<int64_t>(std::strlen(text)));
    return *this;
}

StringBuilder& StringBuilder::appendCount(const char* text, int64_t n) noexcept {
    // strnlen looks at no more than n bytes, so the text needs no terminator within them.
    if (text && *text && n > 0) appendBytes(text, static_cast<int64_t>(strnlen(text, static_cast<size_t>(n))));
    return *this;
}

StringBuilder& StringBuilder::appendRefString(const RefString& text) noexcept { return append(text.c_str()); }

StringBuilder& StringBuilder::appendBuilder(const StringBuilder& other) noexcept {
    if (!other.buffer_ || other.length_ == 0) return *this;
    if (&other == this) {
        // The source moves when we grow: make room first.
        if (!ensure(length_)) return *this;
        // buffer_ is read again after ensure, which may have replaced it. The halves touch but do
        // not overlap, so memcpy is allowed; "ab" becomes "abab", and since the old terminator is
        // overwritten a new one is written at the doubled length.
        std::memcpy(buffer_ + length_, buffer_, static_cast<size_t>(length_));
        length_ *= 2;
        buffer_[length_] = 0;
        return *this;
    }
    appendBytes(other.buffer_, other.length_);
    return *this;
}

StringBuilder& StringBuilder::appendChar(char c) noexcept {
    // A NUL is ignored, as it would end the text early for readers of c_str().
    if (c) appendBytes(&c, 1);
    return *this;
}

StringBuilder& StringBuilder::appendRepeated(char c, int64_t n) noexcept {
    if (!c || n <= 0 || !ensure(n)) return *this;
    std::memset(buffer_ + length_, c, static_cast<size_t>(n));
    length_ += n;
    buffer_[length_] = 0;
    return *this;
}

StringBuilder& StringBuilder::appendInt(int32_t value) noexcept { return appendInt(value, 10); }

StringBuilder& StringBuilder::appendInt(int32_t value, int base) noexcept {
    if (base < 2 || base > 16) return *this;
    char digits[48];
    int n = intToText32(value, digits, base, sizeof digits);
    appendBytes(digits, n);
    return *this;
}

StringBuilder& StringBuilder::appendUnsigned(uint64_t value) noexcept {
    char digits[32];
    int n = uintToText(value, digits, 10, sizeof digits);
    appendBytes(digits, n);
    return *this;
}

// Adds either the whole joined text or nothing. Empty and null entries still get their separators:
// "a", null, "b" with ", " measure 1 + 0 + 1 plus 2 * 2, giving the 6 characters "a, , b".
StringBuilder& StringBuilder::appendJoined(const char* const* texts, int count, const char* separator) noexcept {
    if (!texts || count <= 0) return *this;
    // Measure first, grow once.
    constexpr int kOnStack = 64;
    size_t stackLengths[kOnStack];
    size_t* lengths = stackLengths;
    // Up to 64 lengths stay on the stack; longer lists use a temporary heap array, freed at the
    // end even when the text could not grow.
    if (count > kOnStack) {
        lengths = static_cast<size_t*>(std::malloc(sizeof(size_t) * static_cast<size_t>(count)));
        if (!lengths) {
            allocationFailed_ = true;
            return *this;
        }
    }
    size_t separatorLength = separator ? std::strlen(separator) : 0;
    int64_t total = static_cast<int64_t>(separatorLength) * (count - 1);
    for (int i = 0; i < count; ++i) {
        lengths[i] = texts[i] ? std::strlen(texts[i]) : 0;
        total += static_cast<int64_t>(lengths[i]);
    }
    if (ensure(total)) {
        for (int i = 0; i < count; ++i) {
            if (i > 0 && separatorLength) {
                std::memcpy(buffer_ + length_, separator, separatorLength);
                length_ += static_cast<int64_t>(separatorLength);
            }
            if (lengths[i]) {
                std::memcpy(buffer_ + length_, texts[i], lengths[i]);
                length_ += static_cast<int64_t>(lengths[i]);
            }
        }
        buffer_[length_] = 0;
    }
    if (lengths != stackLengths) std::free(lengths);
    return *this;
}

StringBuilder& StringBuilder::appendTable(const Table<const char*>& texts, const char* separator) noexcept {
    return appendJoined(texts.data, texts.count, separator);
}

StringBuilder& StringBuilder::appendJoinedRefs(const RefString* texts, int count, const char* separator) noexcept {
    if (!texts || count <= 0) return *this;
    constexpr int kOnStack = 64;
    const char* stackTexts[kOnStack] = {};
    const char** pointers = stackTexts;
    if (count > kOnStack) {
        pointers = static_cast<const char**>(std::malloc(sizeof(const char*) * static_cast<size_t>(count)));
        if (!pointers) {
            allocationFailed_ = true;
            return *this;
        }
    }
    // Only pointers are gathered, so the strings must stay unchanged until appendJoined has copied
    // them.
    for (int i = 0; i < count; ++i) pointers[i] = texts[i].c_str();
    appendJoined(pointers, count, separator);
    if (pointers != stackTexts) std::free(pointers);
    return *this;
}

StringBuilder& StringBuilder::appendList(const Table<RefString>& texts, const char* separator) noexcept {
    return appendJoinedRefs(texts.data, texts.count, separator);
}

StringBuilder& StringBuilder::appendFiltered(const char* text, const CharSet& set, char replacement) noexcept {
    if (!text || !*text) return *this;
    // Each input byte yields at most one output byte, so reserving the full input length lets the
    // loop write unchecked. With a set of digits, "a1b" becomes "_1_" with replacement '_' and "1"
    // with NUL.
    if (!ensure(static_cast<int64_t>(std::strlen(text)))) return *this;
    for (const char* p = text; *p; ++p) {
        if (set.contains(*p)) {
            buffer_[length_++] = *p;
        } else if (replacement) {
            buffer_[length_++] = replacement;
        }
    }
    buffer_[length_] = 0;
    return *this;
}

StringBuilder& StringBuilder::appendFormat(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    appendFormatV(format, args);
    va_end(args);
    return *this;
}

StringBuilder& StringBuilder::appendFormatV(const char* format, va_list args) noexcept {
    if (!format || !*format) return *this;
    int needed;
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    if (buffer_ && capacity_ - length_ > 0) {
        size_t room = static_cast<size_t>(capacity_ - length_);
        needed = std::vsnprintf(buffer_ + length_, room, format, args);
        // The comparison is strict because room includes the terminator: with room for 8 bytes, 7
        // characters fit and 8 go to the second pass.
        if (needed >= 0 && static_cast<size_t>(needed) < room) {
            length_ += needed;
            va_end(again);
            return *this;
        }
        buffer_[length_] = 0;  // drop the partial text
    } else {
        // With no buffer yet, this call only measures.
        needed = std::vsnprintf(nullptr, 0, format, args);
    }
    // A negative count means formatting failed; nothing is then added and no growth is attempted.
    if (needed >= 0 && ensure(needed)) {
        int written = std::vsnprintf(buffer_ + length_, static_cast<size_t>(capacity_ - length_), format, again);
        if (written >= 0) {
            length_ += written;
        } else {
            buffer_[length_] = 0;
        }
    }
    va_end(again);
    return *this;
}
