/*
 * Keeps errors as linked, reference-counted records, newest first, each pointing to its cause, and
 * turns them into text. An ErrorChain owns one reference to its newest record, and a record owns
 * one to its cause, so chains can share their older part. New records come from makeRecord and are
 * put in front by the new, wrap and push functions; ErrorRecord::release takes them apart again.
 * The bounded formatting helpers serve the records, the system error texts and the exception
 * classes, which hold their message in a fixed array.
 */
#include "common/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/string_builder.h"
#include "platform/diagnostics.h"

// ---------------------------------------------------------------------------
// Records

namespace {

void freeRecordMemory(ErrorRecord* record) { std::free(record); }

// A new record with one reference, or null when memory ran out.
ErrorRecord* makeRecord(const char* origin, int32_t code, const char* format, va_list args) noexcept {
    // malloc runs no constructor, so each field has to be set by hand below.
    auto* record = static_cast<ErrorRecord*>(std::malloc(sizeof(ErrorRecord)));
    if (!record) return nullptr;
    // Only the pointer is kept, so the origin text must outlive the record; a string literal does.
    record->origin = origin;
    record->text[0] = 0;
    // The bound is one byte short of the buffer, so at most 510 characters
    // stay.
    if (format) formatBoundedV(record->text, sizeof(record->text) - 1, format, args);
    record->code = code;
    record->cause = nullptr;
    // release frees a record through this pointer, which keeps free paired with the malloc above.
    record->freeRecord = freeRecordMemory;
    record->refCount = 1;
    return record;
}

}  // namespace

void ErrorRecord::release(ErrorRecord*& record) noexcept {
    // Iterative, so that a very long chain cannot exhaust the stack.
    ErrorRecord* current = record;
    record = nullptr;
    while (current) {
        // Another owner still holds this record, and the record holds its cause, so everything
        // older must stay. If A is caused by B and B is also held elsewhere, releasing A frees A,
        // lowers B from 2 to 1 and stops.
        if (--current->refCount > 0) break;
        ErrorRecord* cause = current->cause;
        current->cause = nullptr;
        current->freeRecord(current);
        current = cause;
    }
}

// ---------------------------------------------------------------------------
// ErrorChain

ErrorChain::ErrorChain(const ErrorChain& other) noexcept : newest_(other.newest_) {
    // Copying shares the records; only the newest count rises, as the older ones are held through
    // it.
    if (newest_) ++newest_->refCount;
}

ErrorChain::ErrorChain(ErrorChain&& other) noexcept : newest_(other.newest_) { other.newest_ = nullptr; }

ErrorChain& ErrorChain::operator=(const ErrorChain& other) noexcept {
    assign(*this, other);
    return *this;
}

ErrorChain& ErrorChain::operator=(ErrorChain&& other) noexcept {
    // Moving a handle onto itself would otherwise release its chain and leave it empty.
    if (this != &other) {
        release(*this);
        newest_ = other.newest_;
        other.newest_ = nullptr;
    }
    return *this;
}

ErrorChain::~ErrorChain() { release(*this); }

void ErrorChain::release(ErrorChain& handle) noexcept { ErrorRecord::release(handle.newest_); }

void ErrorChain::assign(ErrorChain& target, const ErrorChain& source) noexcept {
    // Take the new reference first: target and source may hold the same chain.
    ErrorRecord* incoming = source.newest_;
    if (incoming) ++incoming->refCount;
    release(target);
    target.newest_ = incoming;
}

// Position 0 is the newest record and higher numbers go towards the root cause. A negative
// position or one past the end gives 0, the same as a record whose code is 0.
int32_t ErrorChain::codeAt(const ErrorChain& chain, int n) noexcept {
    if (n < 0) return 0;
    const ErrorRecord* record = chain.newest_;
    for (; record && n > 0; --n) record = record->cause;
    return record ? record->code : 0;
}

// Builds the whole chain without a length limit, for example "[net] 5: timeout | [io] 2". The
// origin and the text are left out where a record has none.
RefString ErrorChain::toString(const ErrorChain& chain) {
    if (!chain.newest_) return RefString::fromCString("No error");
    StringBuilder text;
    for (const ErrorRecord* record = chain.newest_; record; record = record->cause) {
        if (record != chain.newest_) text.append(" | ");
        if (record->origin) text.appendChar('[').append(record->origin).append("] ");
        text.appendInt(record->code);
        if (record->text[0]) text.append(": ").append(record->text);
    }
    return text.toRefString();
}

// Writes the same layout as toString into a caller's buffer, without building a string. `used`
// counts the characters so far without the terminator, so each piece starts on top of the previous
// terminator.
void ErrorChain::format(const ErrorChain& chain, char* buffer, int size) noexcept {
    if (!buffer || size <= 0) return;
    if (!chain.newest_) {
        copyBounded(buffer, "No error", size);
        return;
    }
    buffer[0] = 0;
    int used = 0;
    // Going on needs room for at least one character and the terminator.
    for (const ErrorRecord* record = chain.newest_; record && size - used >= 2; record = record->cause) {
        // Each piece either fits whole or ends the text where it would have
        // begun.
        auto piece = [&](int written) {
            if (written < 0) {
                // The failed call may have left a cut piece behind; ending the text at `used`
                // hides it. With size 10, "[net] " takes 6, "5: timeout" does not fit in the
                // remaining 4, and the result is "[net] ".
                buffer[used] = 0;
                return false;
            }
            used += written;
            return true;
        };
        if (record != chain.newest_) {
            // The separator is copied as far as it fits; whatever follows it
            // then ends the text.
            used += copyBounded(buffer + used, " | ", size - used) - 1;
        }
        if (record->origin && !piece(formatBounded(buffer + used, size - used, "[%s] ", record->origin)))
            return;
        int written = record->text[0]
                          ? formatBounded(buffer + used, size - used, "%d: %s", record->code, record->text)
                          : formatBounded(buffer + used, size - used, "%d", record->code);
        if (!piece(written)) return;
    }
}

// ---------------------------------------------------------------------------
// Construction

ErrorChain& newErrorV(ErrorChain& out, const char* origin, int32_t code, const char* format,
                      va_list args) noexcept {
    // Made before the old chain goes, so the arguments may still point into texts of that chain.
    // If no record can be made, `out` keeps what it held.
    ErrorRecord* record = makeRecord(origin, code, format, args);
    if (record) {
        // Meant for an empty handle; a chain left in it would otherwise leak.
        ErrorChain::release(out);
        out.newest_ = record;
    }
    return out;
}

ErrorChain& newError(ErrorChain& out, const char* origin, int32_t code, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    newErrorV(out, origin, code, format, args);
    va_end(args);
    return out;
}

ErrorChain& wrapErrorV(ErrorChain& out, ErrorChain& cause, const char* origin, int32_t code,
                       const char* format, va_list args) noexcept {
    // With two handles the chain moves from `cause` to `out` and `cause` ends up empty, so no
    // count changes. With one handle used for both, the chain is already in place and only the
    // push remains.
    if (&out != &cause) {
        ErrorRecord* moved = cause.newest_;
        cause.newest_ = nullptr;
        // This runs before the format is applied, so the arguments must not point into a text that
        // only the old chain of `out` keeps alive.
        ErrorChain::release(out);
        out.newest_ = moved;
    }
    return pushErrorV(out, origin, code, format, args);
}

ErrorChain& wrapError(ErrorChain& out, ErrorChain& cause, const char* origin, int32_t code,
                      const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    wrapErrorV(out, cause, origin, code, format, args);
    va_end(args);
    return out;
}

// Puts a record in front of the chain: pushing code 5 onto a chain holding 2 makes codeAt give 5
// for position 0 and 2 for position 1. When memory runs out the chain stays as it was.
ErrorChain& pushErrorV(ErrorChain& chain, const char* origin, int32_t code, const char* format,
                       va_list args) noexcept {
    ErrorRecord* record = makeRecord(origin, code, format, args);
    if (record) {
        // The handle's reference passes to the new record.
        record->cause = chain.newest_;
        chain.newest_ = record;
    }
    return chain;
}

ErrorChain& pushError(ErrorChain& chain, const char* origin, int32_t code, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    pushErrorV(chain, origin, code, format, args);
    va_end(args);
    return chain;
}

// ---------------------------------------------------------------------------
// Formatting helpers

int formatBoundedV(char* buffer, int size, const char* format, va_list args) noexcept {
    if (!buffer || size <= 0) return 0;
    if (!format) {
        buffer[0] = 0;
        return 0;
    }
    int needed = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    if (needed < 0) {
        buffer[0] = 0;
        return -1;
    }
    // vsnprintf reports the length the full text would have had, so a value of `size` or more
    // means it was cut.
    return needed <= size - 1 ? needed : -1;
}

int formatBounded(char* buffer, int size, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    int result = formatBoundedV(buffer, size, format, args);
    va_end(args);
    return result;
}

// Puts the number before the system's message, as in "(5) " and then the text; code 0 gives an
// empty string.
RefString win32ErrorText(uint32_t code) {
    if (code == 0) return RefString();
    char prefix[32];
    formatBounded(prefix, sizeof prefix, "(%u) ", code);
    std::string message = platform::win32ErrorMessage(code);
    return RefString::concat(prefix, message.c_str());
}

RefString errnoText(int code) {
    char text[128];
    int used = formatBounded(text, sizeof text, "(%i) ", code);
    // Code 0 gets no system text, so the result is just "(0) ".
    if (code != 0 && used >= 0) {
        char message[128];
        // GNU strerror_r may return a static text instead of filling ours.
        const char* systemText = strerror_r(code, message, sizeof message);
        char cut[128];
        copyBounded(cut, systemText, sizeof cut);
        return RefString::concat(text, cut);
    }
    return RefString::fromCString(text);
}

// Sends at most 4095 characters; a longer text is cut and still sent.
void debugPrintf(const char* format, ...) noexcept {
    char text[4096] = {};
    va_list args;
    va_start(args, format);
    formatBoundedV(text, sizeof text, format, args);
    va_end(args);
    platform::debugOutput(text);
}

// ---------------------------------------------------------------------------
// Exceptions

GenericError::GenericError() noexcept { message_[0] = 0; }

// The message lives inside the object, so a copy allocates nothing and does not depend on the
// source afterwards.
GenericError::GenericError(const GenericError& other) noexcept {
    std::memcpy(message_, other.message_, sizeof message_);
}

GenericError::GenericError(const char* format, ...) noexcept {
    message_[0] = 0;
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

GenericError& GenericError::operator=(const GenericError& other) noexcept {
    if (this != &other) std::memcpy(message_, other.message_, sizeof message_);
    return *this;
}

GenericError::~GenericError() = default;

const char* GenericError::message() const noexcept { return message_; }

// Shared by the constructors here and in the derived classes; a message too long for the array is
// cut.
void GenericError::formatMessage(const char* format, va_list args) noexcept {
    formatBoundedV(message_, sizeof message_, format, args);
}

InstallerError::InstallerError(const InstallerError& other) noexcept : GenericError(other) {}

// A variable argument list cannot be handed on to the base constructor that takes one. The base
// therefore starts with an empty message, which is filled in here.
InstallerError::InstallerError(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

NonFatalError::NonFatalError(const NonFatalError& other) noexcept : GenericError(other) {}

NonFatalError::NonFatalError(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}

namespace TUtils {

ExceptionMsg::ExceptionMsg(const ExceptionMsg& other) noexcept {
    std::memcpy(message_, other.message_, sizeof message_);
}

// Formats into message_ directly with formatBoundedV, under the same rule that a long message is
// cut.
ExceptionMsg::ExceptionMsg(const char* format, ...) noexcept {
    message_[0] = 0;
    va_list args;
    va_start(args, format);
    formatBoundedV(message_, sizeof message_, format, args);
    va_end(args);
}

ExceptionMsg& ExceptionMsg::operator=(const ExceptionMsg& other) noexcept {
    if (this != &other) std::memcpy(message_, other.message_, sizeof message_);
    return *this;
}

ExceptionMsg::~ExceptionMsg() = default;

// The pointer leads into the object itself and is valid only as long as the object lives.
const char* ExceptionMsg::message() const noexcept { return message_; }

}  // namespace TUtils
