/*
 * Keeps UTF-8 text in reference-counted heap blocks, converts between UTF-8 and UTF-16, and hands
 * UTF-8 names to the platform layer. Text is written only in a block that a single handle holds;
 * reserve provides one, so text seen through other handles stays as it was. Both converters run
 * the same loop with or without a destination, and DualString uses that to measure first and fill
 * second, keeping the result until it is destroyed. Buffers made here come from malloc or realloc
 * and go back through free.
 */
#include "common/strings.h"

#include <string>

#include "platform/filesystem.h"
#include "platform/process_info.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"

// ---------------------------------------------------------------------------
// RefString

namespace {

void* growBuffer(void* buffer, size_t newSize) { return std::realloc(buffer, newSize); }
void freeMemory(void* pointer) { std::free(pointer); }

// Whether p points into the heap buffer `text` (aliasing a handle's own text
// must survive the reallocation of that buffer).
bool pointsInto(const char* p, const char* text) {
    // Addresses are compared as integers because ordering pointers into unrelated buffers is
    // unspecified in C++. The upper bound is the allocator's usable size, which may exceed the
    // size requested.
    if (!p || !text) return false;
    auto address = reinterpret_cast<uintptr_t>(p);
    auto start = reinterpret_cast<uintptr_t>(text);
    return address >= start && address < start + malloc_usable_size(const_cast<char*>(text));
}

}  // namespace

// The caller owns the one reference. Capacity includes the terminator, and the new buffer is
// uninitialised, so reserve terminates it before the text can be read.
RefString::Data* RefString::newBlock(size_t capacity) {
    auto* block = static_cast<Data*>(std::malloc(sizeof(Data)));
    if (!block) return nullptr;
    block->grow = growBuffer;
    block->free = freeMemory;
    block->refCount = 1;
    block->text = capacity > 0 ? static_cast<char*>(block->grow(nullptr, capacity)) : nullptr;
    if (capacity > 0 && !block->text) {
        block->free(block);
        return nullptr;
    }
    return block;
}

void RefString::dropBlock(Data* block) noexcept {
    // Only the call that brings the count to 0 goes on to free; the text goes first because its
    // pointer lives in the block.
    if (!block || --block->refCount > 0) return;
    auto freeFunction = block->free;
    freeFunction(block->text);
    freeFunction(block);
}

RefString::RefString(const RefString& other) noexcept : data_(other.data_) {
    if (data_) ++data_->refCount;
}

RefString::RefString(RefString&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }

RefString& RefString::operator=(const RefString& other) noexcept {
    Data* incoming = other.data_;
    // Counting the incoming block before releasing the old one keeps self-assignment sound: a
    // count of 1 goes to 2 and back to 1 instead of reaching 0 and freeing the text.
    if (incoming) ++incoming->refCount;
    release();
    data_ = incoming;
    return *this;
}

RefString& RefString::operator=(RefString&& other) noexcept {
    if (this != &other) {
        release();
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

RefString::~RefString() { release(); }

void RefString::release() noexcept {
    dropBlock(data_);
    data_ = nullptr;
}

size_t RefString::length() const noexcept {
    const char* text = c_str();
    return text ? std::strlen(text) : 0;
}

bool RefString::reserve(size_t length, bool keepContents) {
    // length + 1 would wrap to 0 here, so the request fails like an allocation that could not be
    // had.
    if (length == SIZE_MAX) {
        release();
        return false;
    }
    if (!data_) {
        data_ = newBlock(length + 1);
        if (!data_) return false;
        data_->text[0] = 0;
        return true;
    }
    if (data_->refCount == 1) {
        // A failed realloc leaves the old buffer allocated. data_->text is overwritten only after
        // the check, so release can still free it.
        char* grown = static_cast<char*>(data_->grow(data_->text, length + 1));
        if (!grown) {
            // The old buffer is given up with the block: the handle holds no
            // usable text any more.
            release();
            return false;
        }
        data_->text = grown;
        return true;
    }
    Data* fresh = newBlock(length + 1);
    if (!fresh) {
        release();
        return false;
    }
    fresh->text[0] = 0;
    // The size passed includes the terminator: length 5 gives 6, hence five characters and a NUL.
    // It is capped because copyBounded takes an int. The copy must come before dropBlock gives up
    // the old text.
    if (keepContents) copyBounded(fresh->text, data_->text, static_cast<int>(length < INT_MAX ? length + 1 : INT_MAX));
    dropBlock(data_);
    data_ = fresh;
    return true;
}

bool RefString::assign(const char* text) {
    if (!text) {
        release();
        return true;
    }
    if (data_ && text == data_->text) return true;
    size_t n = std::strlen(text);
    // Only an unshared block needs this path. If text lies in a shared block, reserve moves this
    // handle to a fresh one and the other handles keep the old buffer alive for the copy. Example:
    // assigning "cdef" out of "abcdef" moves 5 bytes to the front and reallocates to 5.
    if (data_ && data_->refCount == 1 && pointsInto(text, data_->text)) {
        // A tail of our own text: move it to the front, then shrink.
        std::memmove(data_->text, text, n + 1);
        return reserve(n, true);
    }
    if (!reserve(n, false)) return false;
    std::memcpy(data_->text, text, n);
    data_->text[n] = 0;
    return true;
}

bool RefString::assign(const char* text, size_t length) {
    if (!text || length == 0) {
        release();
        return true;
    }
    // strnlen reads no further than length, so the source needs no terminator when it has at least
    // that many characters.
    size_t n = strnlen(text, length);
    if (data_ && data_->refCount == 1 && pointsInto(text, data_->text)) {
        std::memmove(data_->text, text, n);
        data_->text[n] = 0;
        return reserve(n, true);
    }
    // Room is made for the full length, not for n, so a text that ends early leaves spare bytes
    // behind its terminator.
    if (!reserve(length, false)) return false;
    std::memcpy(data_->text, text, n);
    data_->text[n] = 0;
    return true;
}

bool RefString::append(const char* text) {
    if (!text) return true;
    if (!data_ || !data_->text) return assign(text);
    size_t current = std::strlen(data_->text);
    size_t added = std::strlen(text);
    // Appending (part of) our own text: remember where it lies, the buffer
    // may move.
    bool own = data_->refCount == 1 && pointsInto(text, data_->text);
    // An offset survives a move of the buffer where the pointer would not. Appending the "bc"
    // inside "abc" gives offset 1, current 3 and added 2; the buffer grows to 6 bytes and holds
    // "abcbc".
    size_t offset = own ? static_cast<size_t>(text - data_->text) : 0;
    if (!reserve(current + added, true)) return false;
    const char* source = own ? data_->text + offset : text;
    // When the text is our own tail, this overwrites its terminator. That is why added was
    // measured beforehand and a new terminator is written separately.
    std::memmove(data_->text + current, source, added);
    data_->text[current + added] = 0;
    return true;
}

RefString RefString::fromCString(const char* text) {
    RefString result;
    result.assign(text);
    return result;
}

RefString RefString::concat(const char* a, const char* b) {
    RefString result = fromCString(a);
    result.append(b);
    return result;
}

RefString RefString::concat(const char* a, const char* b, const char* c) {
    RefString result = fromCString(a);
    result.append(b);
    result.append(c);
    return result;
}

RefString RefString::concatRefs(const RefString& a, const RefString& b) {
    // The result shares a's block at first; append then finds it shared and detaches, leaving a
    // unchanged. If b has no text, the block stays shared.
    RefString result = a;
    if (b.c_str()) result.append(b.c_str());
    return result;
}

void RefString::moveAssign(RefString& target, RefString& source) noexcept {
    // Two handles on one block hold two references, and both stay as they are. This also covers a
    // handle moved onto itself.
    if (target.data_ == source.data_) return;
    target.release();
    target.data_ = source.data_;
    source.data_ = nullptr;
}

// ---------------------------------------------------------------------------
// Bounded copy and UTF-8 sequences

int copyBounded(char* destination, const char* source, int size) {
    if (!destination || size <= 0) return 0;
    int i = 0;
    if (source) {
        // One byte is kept back for the terminator: "abcdef" with size 4 becomes "abc" and the
        // result is 4. The limit counts bytes, not UTF-8 characters.
        for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
    }
    destination[i] = 0;
    return i + 1;
}

int utf8SequenceLength(const char* text) {
    if (!text || !*text) return 0;
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return 1;
    // k counts the 1 bits after the top bit, which is the number of continuation bytes. 0xE2 is
    // 11100010, so k is 2 and the sequence has 3 bytes.
    int k = 0;
    while (k < 7 && (lead & (0x40u >> k))) ++k;
    if (k < 1 || k > 3) return 0;
    for (int i = 1; i <= k; ++i) {
        // A NUL fails this test too, so the loop stops at the end of the text and does not read
        // past it.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    }
    return k + 1;
}

// ---------------------------------------------------------------------------
// UTF-8 <-> UTF-16

namespace {

// Escaped bytes live at 0x100000 + byte, in a private-use plane.
constexpr uint32_t kEscapeBase = 0x100000;
// (0x100000 - 0x10000) >> 10 is 0x3C0, and 0xD800 + 0x3C0 is 0xDBC0. The low surrogate alone then
// carries the byte.
constexpr WideChar kEscapeHigh = 0xDBC0;  // high surrogate of 0x100000..0x1003FF

// The largest value of the next shorter form, by number of continuation
// bytes: anything not above it is an overlong encoding.
constexpr uint64_t kLargestShorter[8] = {0, 127, 2047, 65535, 0x1FFFFF, 0x3FFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};

// Output side of utf8ToUtf16. With a null destination nothing is stored and no limit applies, so
// written_ ends as the size needed.
class WideWriter {
public:
    WideWriter(WideChar* destination, int count) : destination_(destination), count_(count) {}
    bool full() const { return destination_ && written_ >= count_; }
    bool single(uint32_t unit) {
        if (destination_) {
            if (written_ >= count_) return false;
            destination_[written_] = static_cast<WideChar>(unit);
        }
        ++written_;
        return true;
    }
    bool pair(uint32_t high, uint32_t low) {
        if (destination_) {
            // A pair is written whole or not at all, and only if a unit remains after it. With
            // count 2 even a first pair is refused.
            if (written_ + 2 >= count_) return false;
            destination_[written_] = static_cast<WideChar>(high);
            destination_[written_ + 1] = static_cast<WideChar>(low);
        }
        written_ += 2;
        return true;
    }
    bool escape(unsigned char byte) { return pair(kEscapeHigh, 0xDC00u + byte); }
    int finish() {
        if (destination_ && written_ < count_) destination_[written_] = 0;
        return written_;
    }

private:
    WideChar* destination_;
    int count_;
    int written_ = 0;
};

}  // namespace

int utf8ToUtf16(const char* source, WideChar* destination, int count) {
    const auto* s = reinterpret_cast<const unsigned char*>(source ? source : "");
    WideWriter out(destination, count);
    size_t i = 0;
    while (s[i] && !out.full()) {
        unsigned lead = s[i];
        if (lead < 0x80) {
            // The result can be ignored because the loop condition has just checked that a unit is
            // free.
            out.single(lead);
            ++i;
            continue;
        }
        int k = 0;
        while (k < 7 && (lead & (0x40u >> k))) ++k;
        if (k == 0) {  // a stray continuation byte
            if (!out.escape(s[i])) break;
            ++i;
            continue;
        }
        // The lead byte keeps its low 6 - k bits. For E2 82 AC, k is 2 and the value runs 2, 130,
        // 8364 (0x20AC). The test on k avoids a negative shift for 0xFF, where k is 7.
        uint64_t value = k < 6 ? (lead & ((1u << (6 - k)) - 1)) : 0;
        int taken = 1;
        while (taken <= k && (s[i + taken] & 0xC0) == 0x80) {
            value = (value << 6) | (s[i + taken] & 0x3F);
            ++taken;
        }
        // A sequence cut short, an overlong form, the escape range or a value
        // beyond Unicode: every byte of it travels escaped. A byte that cut
        // the sequence short is read again as the start of the next one.
        bool bad = taken <= k || value <= kLargestShorter[k] ||
                   (value >= kEscapeBase && value <= kEscapeBase + 0xFF) || value >= 0x110000;
        bool stopped = false;
        if (bad) {
            for (int b = 0; b < taken && !stopped; ++b) stopped = !out.escape(s[i + b]);
        } else if (value <= 0xFFFF) {
            stopped = !out.single(static_cast<uint32_t>(value));
        } else {
            // 0xD7C0 is 0xD800 less 0x10000 >> 10, which takes off the 0x10000 offset in one step.
            // 0x1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            stopped = !out.pair(0xD7C0 + static_cast<uint32_t>(value >> 10), 0xDC00 + static_cast<uint32_t>(value & 0x3FF));
        }
        if (stopped) break;
        i += static_cast<size_t>(taken);
    }
    return out.finish();
}

int utf16ToUtf8(const WideChar* source, char* destination, int size) {
    static const WideChar kEmpty[1] = {0};
    const WideChar* s = source ? source : kEmpty;
    int written = 0;
    size_t i = 0;
    while (s[i]) {
        if (destination && written >= size) break;
        uint32_t unit = s[i];
        uint32_t point = unit;
        // Looking one unit ahead is within bounds because s[i] is not 0; at worst s[i + 1] is the
        // terminator. A surrogate without its partner is encoded as a code point of its own, in
        // three bytes.
        if (unit >= 0xD800 && unit <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            point = 0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            i += 2;
        } else {
            i += 1;
        }
        // The escape range is unambiguous on the way back because utf8ToUtf16 also escapes real
        // characters from it, byte by byte. U+100041 arrives as four escapes and leaves as its
        // four original bytes.
        if (point <= 127 || (point >= kEscapeBase && point <= kEscapeBase + 0xFF)) {
            // ASCII, or an escaped byte coming back unchanged.
            if (destination) destination[written] = static_cast<char>(point <= 127 ? point : point - kEscapeBase);
            ++written;
            continue;
        }
        int c = point <= 2047 ? 1 : point <= 65535 ? 2 : 3;
        if (destination) {
            // Stopping before a sequence that does not fit keeps the output from ending in half a
            // character.
            if (written + c + 1 > size) break;
            static const unsigned char kPrefix[4] = {0, 0xC0, 0xE0, 0xF0};
            // For 0x20AC, c is 2: the lead is 0xE0 | 2 = 0xE2, and the loop adds 0x82 and 0xAC,
            // six bits at a time from the top.
            destination[written] = static_cast<char>(kPrefix[c] | (point >> (6 * c)));
            for (int b = 1; b <= c; ++b)
                destination[written + b] = static_cast<char>(0x80 | ((point >> (6 * (c - b))) & 0x3F));
        }
        written += c + 1;
    }
    if (destination && written < size) destination[written] = 0;
    return written;
}

size_t wideLength(const WideChar* text) {
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// DualString

DualString::DualString(const char* narrow) noexcept : narrow_(narrow) {}
DualString::DualString(const WideChar* wide) noexcept : wide_(wide) {}
DualString::DualString(const RefString& text) noexcept : narrow_(text.c_str()) {}

DualString::~DualString() {
    // Only buffers made by narrow() and wide() are freed; borrowed text stays with its owner, and
    // an unused owned pointer is null, which free accepts.
    std::free(ownedNarrow_);
    std::free(ownedWide_);
}

const WideChar* DualString::wide() {
    if (wide_) return wide_;
    if (!narrow_) return nullptr;
    int units = utf8ToUtf16(narrow_, nullptr, 0);
    auto* made = static_cast<WideChar*>(std::malloc((static_cast<size_t>(units) + 1) * sizeof(WideChar)));
    // Nothing has been stored yet, so a later call tries again.
    if (!made) return nullptr;
    // The extra unit is needed for more than the terminator: without it, a surrogate pair at the
    // end of the text would be refused.
    utf8ToUtf16(narrow_, made, units + 1);
    ownedWide_ = made;
    wide_ = made;
    wideLength_ = units + 1;
    return wide_;
}

const char* DualString::narrow() {
    if (narrow_) return narrow_;
    if (!wide_) return nullptr;
    int bytes = utf16ToUtf8(wide_, nullptr, 0);
    auto* made = static_cast<char*>(std::malloc(static_cast<size_t>(bytes) + 1));
    if (!made) return nullptr;
    utf16ToUtf8(wide_, made, bytes + 1);
    ownedNarrow_ = made;
    narrow_ = made;
    return narrow_;
}

void DualString::copyWide(WideChar* buffer, int count) {
    if (!buffer || count <= 0) return;
    if (wide_) {
        int i = 0;
        for (; i < count && wide_[i]; ++i) buffer[i] = wide_[i];
        // The rest is zero-filled, but a text of count units or more leaves no terminator.
        for (; i < count; ++i) buffer[i] = 0;
    } else if (narrow_) {
        // Converts without keeping a wide form. Unlike the branch above, it does not fill the
        // units after the terminator.
        utf8ToUtf16(narrow_, buffer, count);
    }
}

void DualString::copyNarrow(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (narrow_) {
        std::strncpy(buffer, narrow_, static_cast<size_t>(size));
    } else if (wide_) {
        utf16ToUtf8(wide_, buffer, size);
    }
}

int DualString::wideLength() {
    // wideLength_ is set only together with ownedWide_; a borrowed wide text is counted on each
    // call.
    if (ownedWide_) return wideLength_;
    // The :: is needed because the member function hides the free function of the same name.
    if (wide_) return static_cast<int>(::wideLength(wide_)) + 1;
    if (narrow_) return utf8ToUtf16(narrow_, nullptr, 0) + 1;
    return 0;
}

// The text is copied, so the result may outlive this object and the text it borrows.
RefString DualString::toRefString() { return RefString::fromCString(narrow()); }

// ---------------------------------------------------------------------------
// System bridges

bool moduleFileName(char* buffer, int size) {
    if (!buffer || size <= 0) return true;
    std::string path;
    // Without the path the buffer is empty, which callers take as "unknown".
    (void)platform::executablePath(&path);
    copyBounded(buffer, path.c_str(), size);
    return true;
}

bool moduleDirectory(char* buffer, int size) {
    moduleFileName(buffer, size);
    if (!buffer || size <= 0) return true;
    char* cut = nullptr;
    // Comparing single bytes is enough: in UTF-8 all bytes of a multi-byte character are 0x80 or
    // above and cannot match a separator. "/opt/app/setup" becomes "/opt/app/"; a path without a
    // separator stays whole.
    for (char* p = buffer; *p; ++p) {
        if (*p == '/' || *p == '\\') cut = p;
    }
    if (cut) cut[1] = 0;
    return true;
}

FILE* openFileUtf8(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    return platform::openCFile(name, mode);
}

int setEnvironmentVariable(const char* name, const char* value) {
    if (!name || !*name) return -1;
    return int(platform::environment::set(name, value));
}
