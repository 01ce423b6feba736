// UTF-8 strings and the UTF-8 / UTF-16 bridge.
//
// All text inside the installer is UTF-8. Owned text lives in RefString, a
// one-pointer handle to a shared, reference-counted block that is copied
// before it is written while shared. Wide-character system interfaces are
// reached through DualString, which holds a text in one encoding and makes
// the other on first request.
//
// The two conversions are lossless for any byte sequence: a byte that is not
// part of valid UTF-8 travels through UTF-16 as the private code point
// 0x100000 + byte and comes back as the same byte, so names read from the
// system in a broken encoding are never changed by passing through us.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A UTF-16 code unit (the wide character of the Windows interfaces).
using WideChar = char16_t;

// Shared, copy-on-write UTF-8 string handle. A null handle (no block) means
// "no string" and is distinct from an empty text.
//
// Reference counts are plain integers: a string belongs to one thread at a
// time and is handed over, never shared, between threads.
//
// Allocation failure: every operation that needs memory returns false when
// it could not get it, and the handle is then left null (no usable text).
class RefString {
public:
    // The shared block. Fields in this order; every block stores realloc and
    // free as its grow and free functions.
    struct Data {
        void* (*grow)(void* buffer, size_t newSize);
        void (*free)(void* pointer);
        char* text;        // NUL-terminated UTF-8, or null when no buffer
        int32_t refCount;  // handles sharing the block; 1 when made
    };

    RefString() noexcept = default;
    RefString(const RefString& other) noexcept;  // shares the block
    RefString(RefString&& other) noexcept;
    RefString& operator=(const RefString& other) noexcept;  // shares
    RefString& operator=(RefString&& other) noexcept;
    ~RefString();

    // Lets go of the block (freed when this was the last handle); the handle
    // becomes null.
    void release() noexcept;

    // Copies a NUL-terminated text into an unshared block. A null text
    // releases the handle; the handle's own text pointer changes nothing.
    bool assign(const char* text);
    // Copies at most `length` characters (stopping early at a NUL). A null
    // pointer or a length of 0 makes the handle null, not empty.
    bool assign(const char* text, size_t length);

    // Makes the handle hold an unshared buffer of length + 1 bytes. A shared
    // block is replaced; with keepContents its text is copied over (cut to
    // `length`, terminated). An unshared block is reallocated (the bytes that
    // fit stay, not necessarily terminated). A null handle gets a new block
    // whose content is undefined. The caller writes the text and terminator
    // through buffer().
    bool reserve(size_t length, bool keepContents);

    // Appends a NUL-terminated text (nothing for null; assign on a null
    // handle).
    bool append(const char* text);

    // The text, null for a null handle (or a block without buffer).
    const char* c_str() const noexcept { return data_ ? data_->text : nullptr; }
    // Writable text of an unshared handle (after reserve/assign/append).
    char* buffer() noexcept { return data_ ? data_->text : nullptr; }

    bool isNull() const noexcept { return data_ == nullptr; }
    // True for a null handle and for an empty text.
    bool empty() const noexcept { return !c_str() || !*c_str(); }
    // strlen of the text; 0 for a null handle.
    size_t length() const noexcept;
    // Handles sharing the block; 0 for a null handle.
    int32_t useCount() const noexcept { return data_ ? data_->refCount : 0; }
    // The block itself (for identity checks).
    const Data* block() const noexcept { return data_; }

    // A new handle holding a copy of the text; null text gives a null handle.
    static RefString fromCString(const char* text);
    // Copy of a followed by b (and c); a null first text gives the rest.
    static RefString concat(const char* a, const char* b);
    static RefString concat(const char* a, const char* b, const char* c);
    // Shares a, detached and extended by b's text when b has text.
    static RefString concatRefs(const RefString& a, const RefString& b);
    // Gives target the source's block and makes source null; nothing when
    // both hold the same block.
    static void moveAssign(RefString& target, RefString& source) noexcept;

private:
    static Data* newBlock(size_t capacity);
    static void dropBlock(Data* block) noexcept;

    Data* data_ = nullptr;
};

// Copies at most size - 1 characters, stopping at a NUL, and always
// terminates. Returns the characters copied plus one; for size <= 0 writes
// nothing and returns 0. A null source copies the empty text.
int copyBounded(char* destination, const char* source, int size);

// Length in bytes (1..4) of the UTF-8 sequence at the start of text; 0 for a
// null or empty text, a stray continuation byte, a lead byte of five or more
// bytes, or a sequence cut short. Overlong forms are not detected.
int utf8SequenceLength(const char* text);

// UTF-8 to UTF-16. Returns the units written without the terminator; with a
// null destination the units the whole text needs (count ignored). A pair is
// written only while written + 2 < count; the terminator only when fewer than
// count units were written. A null source is the empty text.
int utf8ToUtf16(const char* source, WideChar* destination, int count);

// UTF-16 to UTF-8. Returns the bytes written without the terminator; with a
// null destination the bytes needed (size ignored). A sequence of c + 1
// bytes is written only while written + c + 1 <= size; the terminator only
// when fewer than size bytes were written. A null source is the empty text.
int utf16ToUtf8(const WideChar* source, char* destination, int size);

// Length in units of a 0-terminated UTF-16 text (0 for null).
size_t wideLength(const WideChar* text);

// A text in UTF-8 and UTF-16: holds one (borrowed; it must outlive this
// object) and makes the other on first request (owned, freed by the
// destructor). A short-lived local object: neither copyable nor movable.
class DualString {
public:
    explicit DualString(const char* narrow) noexcept;
    explicit DualString(const WideChar* wide) noexcept;
    explicit DualString(const RefString& text) noexcept;
    // Borrowing from a temporary string would leave a dangling pointer.
    explicit DualString(RefString&& text) = delete;
    DualString(const DualString&) = delete;
    DualString& operator=(const DualString&) = delete;
    ~DualString();

    static DualString fromNarrow(const char* text) noexcept { return DualString(text); }
    static DualString fromWide(const WideChar* text) noexcept { return DualString(text); }
    static DualString fromRefString(const RefString& text) noexcept { return DualString(text); }
    static DualString fromRefString(RefString&& text) = delete;

    // The UTF-16 form, made once from the UTF-8 form; null when there is no
    // text or the buffer could not be allocated.
    const WideChar* wide();
    // The UTF-8 form, made once from the UTF-16 form.
    const char* narrow();

    // Copies the UTF-16 form into buffer[count] like wcsncpy (zero-padded,
    // unterminated when the text fills the buffer), or converts the UTF-8
    // form straight into it. With no text the buffer is left untouched.
    void copyWide(WideChar* buffer, int count);
    // The same for the UTF-8 form with strncpy semantics.
    void copyNarrow(char* buffer, int size);

    // Units of the UTF-16 form including the terminator; 0 without text.
    int wideLength();

    // The UTF-8 form as a new RefString; null without text.
    RefString toRefString();

private:
    const char* narrow_ = nullptr;
    char* ownedNarrow_ = nullptr;
    const WideChar* wide_ = nullptr;
    WideChar* ownedWide_ = nullptr;
    int32_t wideLength_ = 0;
};

// Text bridges to the system.

// Full UTF-8 path of the running executable, cut to size - 1 bytes when
// longer. Returns true.
bool moduleFileName(char* buffer, int size);
// The same path cut after its last slash or backslash (kept).
bool moduleDirectory(char* buffer, int size);
// Opens a C runtime stream with a UTF-8 name and mode; null on failure.
FILE* openFileUtf8(const char* name, const char* mode);
// Sets (or with a null value removes) a process environment variable,
// under the environment's lock (platform/environment.h). Returns 0, the
// system's error code (87 for a name holding '='), or -1 for a null or
// empty name.
int setEnvironmentVariable(const char* name, const char* value);
