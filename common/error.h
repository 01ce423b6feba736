// Failure reporting: the error chain and the exception classes.
//
// Every operation that can fail takes an ErrorChain out-parameter first and
// leaves it null on success. A caller that cannot handle a failure wraps the
// chain it received as the cause of a record of its own, so the final chain
// reads from the outermost operation down to the system call that failed.
// Any non-null chain means failure, whatever the sign of its codes: our own
// failures use small negative codes, a failed system call passes its Win32
// error code on, and a few operations report 1 or 2 as a notice (callers that
// expect one look at codeAt(chain, 0) >= 1).
//
// Exceptions of the GenericError family are used where a failure must leave
// several layers at once; they are thrown by value and caught by reference
// on the same thread.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "common/strings.h"
#include "platform/error_codes.h"

#ifndef NORDA_PRINTF
#define NORDA_PRINTF(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#endif

// One record of a chain: one malloc'ed block. Fields in this order.
struct ErrorRecord {
    // "Class::method" or a plain function name; static text, never freed.
    // May be null.
    const char* origin;
    // printf-formatted message; at most 510 characters, always terminated.
    char text[512];
    int32_t code;
    // The older error this one wraps (one reference owned), null in the
    // first record of a chain.
    ErrorRecord* cause;
    // Frees the record's memory (free for every record made here).
    void (*freeRecord)(ErrorRecord* record);
    // Handles and records that hold this record; 1 when made. Plain int: a
    // chain belongs to one thread at a time.
    int32_t refCount;

    // Drops one reference; at zero releases the cause the same way and frees
    // the record. The pointer is left null.
    static void release(ErrorRecord*& record) noexcept;
};

// A handle to the newest record of a chain; null means no error.
//
// Copying shares the records (one more reference on the newest); the
// destructor and release() let go of them. Moving hands the chain over.
class ErrorChain {
public:
    ErrorChain() noexcept = default;
    ErrorChain(const ErrorChain& other) noexcept;
    ErrorChain(ErrorChain&& other) noexcept;
    ErrorChain& operator=(const ErrorChain& other) noexcept;
    ErrorChain& operator=(ErrorChain&& other) noexcept;
    ~ErrorChain();

    explicit operator bool() const noexcept { return newest_ != nullptr; }
    bool isNull() const noexcept { return newest_ == nullptr; }
    // The newest record, null for no error.
    ErrorRecord* newest() const noexcept { return newest_; }

    // Code of the newest record (0 for no error).
    int32_t code() const noexcept { return codeAt(*this, 0); }
    // Text of the chain as by toString.
    RefString toString() const { return toString(*this); }

    // Lets go of the chain; the handle is always left null. Never throws.
    static void release(ErrorChain& handle) noexcept;
    // Releases target's chain, then shares source's chain into it.
    static void assign(ErrorChain& target, const ErrorChain& source) noexcept;
    // Code of the n-th record counted from the newest (0 = newest); 0 when
    // the chain has n records or fewer.
    static int32_t codeAt(const ErrorChain& chain, int n) noexcept;
    // "No error" for a null chain, else the records newest first joined by
    // " | ", each "[origin] " (when there is one), the code, and ": text"
    // when the text is not empty. Never cut.
    static RefString toString(const ErrorChain& chain);
    // The same text into buffer[size]; a piece that does not fit is cut at
    // its start and the text ends there. Always terminated (nothing written
    // for size <= 0).
    static void format(const ErrorChain& chain, char* buffer, int size) noexcept;

private:
    friend ErrorChain& newErrorV(ErrorChain&, const char*, int32_t, const char*, va_list) noexcept;
    friend ErrorChain& wrapErrorV(ErrorChain&, ErrorChain&, const char*, int32_t, const char*,
                                  va_list) noexcept;
    friend ErrorChain& pushErrorV(ErrorChain&, const char*, int32_t, const char*, va_list) noexcept;

    ErrorRecord* newest_ = nullptr;
};

// Chain construction. A null format gives an empty text; texts are cut at
// 510 characters. A record that cannot be allocated is silently not made.

// Stores a new one-record chain in `out` and returns it. Whatever `out` held
// before is released first (it is meant to be empty). When the record cannot
// be allocated `out` keeps its old content.
ErrorChain& newError(ErrorChain& out, const char* origin, int32_t code, const char* format, ...) noexcept
    NORDA_PRINTF(4, 5);
ErrorChain& newErrorV(ErrorChain& out, const char* origin, int32_t code, const char* format,
                      va_list args) noexcept;

// Moves the chain out of `cause` (which becomes null) into `out` and puts a
// new record in front of it. When the record cannot be allocated `out` holds
// the moved cause chain. `out` and `cause` may be the same handle.
ErrorChain& wrapError(ErrorChain& out, ErrorChain& cause, const char* origin, int32_t code,
                      const char* format, ...) noexcept NORDA_PRINTF(5, 6);
ErrorChain& wrapErrorV(ErrorChain& out, ErrorChain& cause, const char* origin, int32_t code,
                       const char* format, va_list args) noexcept;

// Puts a new record in front of the chain in place; unchanged when the
// record cannot be allocated.
ErrorChain& pushError(ErrorChain& chain, const char* origin, int32_t code, const char* format, ...) noexcept
    NORDA_PRINTF(4, 5);
ErrorChain& pushErrorV(ErrorChain& chain, const char* origin, int32_t code, const char* format,
                       va_list args) noexcept;

// Formatting helpers.

// printf into buffer[size] (always terminated). Returns the characters
// written, or -1 when formatting failed or the text did not fit in size - 1
// characters (the buffer then holds the cut text). size <= 0: nothing is
// written and 0 is returned.
int formatBounded(char* buffer, int size, const char* format, ...) noexcept NORDA_PRINTF(3, 4);
int formatBoundedV(char* buffer, int size, const char* format, va_list args) noexcept;

// "(code) " followed by the system's message for a Win32 error code; a null
// RefString for code 0.
RefString win32ErrorText(uint32_t code);
inline RefString win32ErrorText(platform::ErrorCode code) { return win32ErrorText(code.value()); }

// "(number) " followed by the C runtime's text for an error number (cut to
// 127 bytes); "(0) " for 0.
RefString errnoText(int code);

// Formats (cut at 4095 characters) and sends the text to the debugger
// output. Writes nothing to the log.
void debugPrintf(const char* format, ...) noexcept NORDA_PRINTF(1, 2);

// Exceptions. Each holds a printf-formatted message in a fixed buffer, always
// terminated and cut when longer.

class GenericError {
public:
    GenericError(const GenericError& other) noexcept;
    explicit GenericError(const char* format, ...) noexcept NORDA_PRINTF(2, 3);
    GenericError& operator=(const GenericError& other) noexcept;
    virtual ~GenericError();
    virtual const char* message() const noexcept;

protected:
    GenericError() noexcept;
    void formatMessage(const char* format, va_list args) noexcept;

    char message_[4096];
};

// Thrown by the installer object's operations and the graphical front end.
class InstallerError : public GenericError {
public:
    InstallerError(const InstallerError& other) noexcept;
    explicit InstallerError(const char* format, ...) noexcept NORDA_PRINTF(2, 3);
    InstallerError& operator=(const InstallerError& other) noexcept = default;
};

// A failure that the catcher logs as a warning rather than an error.
class NonFatalError : public GenericError {
public:
    NonFatalError(const NonFatalError& other) noexcept;
    explicit NonFatalError(const char* format, ...) noexcept NORDA_PRINTF(2, 3);
    NonFatalError& operator=(const NonFatalError& other) noexcept = default;
};

namespace TUtils {

// The utility library's exception (message cut at 1023 characters).
class ExceptionMsg {
public:
    ExceptionMsg(const ExceptionMsg& other) noexcept;
    explicit ExceptionMsg(const char* format, ...) noexcept NORDA_PRINTF(2, 3);
    ExceptionMsg& operator=(const ExceptionMsg& other) noexcept;
    virtual ~ExceptionMsg();
    virtual const char* message() const noexcept;

private:
    char message_[1024];
};

}  // namespace TUtils
