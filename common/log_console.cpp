/*
 * Builds log lines and carries them to a console or a file. A line gets its prefixes, has its
 * secrets masked if asked, and goes to Write in one piece. For a file, the bytes pass to an
 * optional copy hook, then to an optional mirror, then to the stream. While writes are held they
 * gather in a buffer, which goes out ahead of later lines so that the order stays. A failed write,
 * flush or close of the file sets writeFailed, which stays set until the next Open or Adopt.
 */
#include "common/log_console.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <new>

#include "common/secret_values.h"
#include "common/string_builder.h"
#include "platform/clock.h"
#include "platform/threads.h"

void formatLogTimestamp(char* out, int size) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (size <= 0) return;
    // Emptied first, so a clock that cannot be read leaves an empty string and not stale bytes.
    out[0] = '\0';
    platform::LocalTime local;
    if (!platform::localTime(&local)) return;
    // Clamped so the table index stays in 0..11: month 0 gives Jan, month 13 gives Dec.
    int month = local.month < 1 ? 0 : local.month > 12 ? 11 : local.month - 1;
    formatBounded(out, size, "[%i/%s/%i|%02i:%02i:%02i]", local.year, kMonths[month], local.day, local.hour,
                  local.minute, local.second);
}

// ---------------------------------------------------------------------------
// PConsole

PConsole::~PConsole() = default;

ErrorChain& PConsole::Open(ErrorChain& err, const char*, int) {
    ErrorChain::release(err);
    return err;
}

ErrorChain& PConsole::Close(ErrorChain& err) {
    ErrorChain::release(err);
    return err;
}

void PConsole::Sync() {}

// The outcome of Write is not looked at here, so Success says only that the lines were handed
// over. PFileConsole has its own version that reports failures.
platform::ErrorCode PConsole::AppendDurably(std::string_view lines) {
    Write(lines.data(), unsigned(lines.size()));
    return platform::err::Success;
}

platform::ErrorCode PConsole::AppendUnsynced(std::string_view lines) {
    Write(lines.data(), unsigned(lines.size()));
    return platform::err::Success;
}

int PConsole::Status() {
    return 0;
}

void PConsole::WriteLine(const char* text) {
    if (!enabled) return;
    if (!text) text = "";
    char initial[1024];
    StringBuilder line(initial, sizeof initial);
    if (flags & LineNumber) {
        // The atomic step gives concurrent threads different numbers, but relaxed order does not
        // make their lines arrive in number order.
        line.appendFormat("%4i:  ", lineCounter.fetch_add(1, std::memory_order_relaxed));
    }
    if (flags & ThreadId) {
        line.appendFormat("[TID:0x%08X] ", unsigned(platform::currentThreadId()));
    }
    if (flags & Timestamp) {
        char stamp[64];
        formatLogTimestamp(stamp, sizeof stamp);
        line.append(stamp).append("    ");
    }
    // Only the text is masked, not the prefixes built above; an Alert lead is already part of the
    // text by now.
    if (maskSecrets) {
        line.append(secret_values::mask(text).c_str());
    } else {
        line.append(text);
    }
    line.append("\r\n");
    Write(line.c_str(), unsigned(line.length()));
}

// Formats before WriteLine masks, so masking sees the finished text with its arguments filled in.
// The caller owns args and ends it.
void PConsole::writeFormatted(const char* lead, const char* format, va_list args) {
    char initial[1024];
    StringBuilder text(initial, sizeof initial);
    if (lead) text.append(lead);
    text.appendFormatV(format ? format : "", args);
    WriteLine(text.c_str());
}

void PConsole::Printf(const char* format, ...) {
    // WriteLine checks this too; asking here saves the formatting when the console is off.
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    writeFormatted(nullptr, format, args);
    va_end(args);
}

void PConsole::Alert(const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    writeFormatted("*** ALERT! ", format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// PFileConsole

PFileConsole::~PFileConsole() {
    // Closing writes out lines still held. A destructor has nobody to report to, so the error is
    // dropped.
    ErrorChain ignored;
    Close(ignored);
}

ErrorChain& PFileConsole::Open(ErrorChain& err, const char* name, int openFlags) {
    return Open(err, name, openFlags, 0644);
}

ErrorChain& PFileConsole::Open(ErrorChain& err, const char* name, int openFlags, unsigned mode) {
    flushEachWrite = 0;
    holdWrites = false;
    Close(err);
    // Cleared only after Close, which may set it for the earlier file; otherwise the new file
    // would start out marked as failed. Whoever needs the earlier file's result must call Close
    // and read the flag before reopening.
    writeFailed = false;
    stream = new (std::nothrow) PFileStream();
    if (!stream) return newError(err, "PFileConsole::Open", 8, "Out of memory");
    if (stream->Create(err, name, openFlags, mode)) {
        // A console that failed to open holds no stream.
        delete stream;
        stream = nullptr;
    }
    return err;
}

// Takes over the handle whatever happens: on success the stream holds it, on failure it is closed
// here. The caller must not close it again.
ErrorChain& PFileConsole::Adopt(ErrorChain& err, platform::FileHandle handle, const char* name) {
    flushEachWrite = 0;
    holdWrites = false;
    Close(err);
    writeFailed = false;
    stream = new (std::nothrow) PFileStream();
    if (!stream) {
        // The handle was never written through: a failed close loses nothing.
        if (handle != platform::kInvalidFile) (void)platform::closeFile(handle);
        return newError(err, "PFileConsole::Adopt", 8, "Out of memory");
    }
    if (stream->Adopt(err, handle, name)) {
        // Not adopted, so never written through: a failed close loses nothing.
        if (handle != platform::kInvalidFile) (void)platform::closeFile(handle);
        delete stream;
        stream = nullptr;
    }
    return err;
}

// A failed write or close is not put into err; it shows only in writeFailed.
ErrorChain& PFileConsole::Close(ErrorChain& err) {
    ErrorChain::release(err);
    if (stream) {
        // A failure to write them marks the file writeFailed.
        if (stream->OpenCount() != 0 && !held_.empty()) (void)writeOut(held_.data(), held_.size());
        // Cleared even when the stream is not open, so no line of this file can end up in the next
        // one.
        held_.clear();
        if (stream->OpenCount() != 0) {
            ErrorChain closing;
            if (stream->Close(closing)) writeFailed = true;
        }
        delete stream;
        stream = nullptr;
    }
    return err;
}

namespace {

// The system's code an error record carries (a record of our own without
// one: "the media is full", what a short write means).
platform::ErrorCode codeOf(const ErrorChain& err) {
    const int32_t code = err ? err.code() : 0;
    return code > 0 ? platform::ErrorCode(code) : platform::err::DiskFull;
}

}  // namespace

// Needs an open stream, which the callers check. It stops at the first failure, and pieces already
// written stay in the file. A length of 0 writes nothing and succeeds.
platform::ErrorCode PFileConsole::writeOut(const char* data, size_t length) {
    ErrorChain failed;
    int written = 0;
    // A line of more than 1 GiB is written in pieces.
    while (length > 0) {
        // The stream takes an int length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        int piece = length > 0x40000000u ? 0x40000000 : int(length);
        if (stream->Write(failed, data, piece, &written) || written != piece) {
            writeFailed = true;
            return codeOf(failed);
        }
        data += piece;
        length -= size_t(piece);
    }
    return platform::err::Success;
}

void PFileConsole::Write(const char* data, unsigned length) {
    // Unlike in the Append methods, a failed copy does not stop the line: it is noted and the line
    // still goes on to the mirror and the file.
    if (beforeWrite && data && beforeWrite(data, length).failed()) writeFailed = true;
    if (mirror && data) mirror->append(data, length);
    if (!stream || stream->OpenCount() == 0) return;
    // Lines may still be held after holdWrites is turned off. With A and B held, writing C sends
    // A, B and C together, in that order.
    if (holdWrites || !held_.empty()) {
        if (data) held_.append(data, length);
        if (holdWrites) return;
        const platform::ErrorCode whole = writeOut(held_.data(), held_.size());
        // Dropped even after a failure: part may already be in the file, and a retry could write
        // it twice.
        held_.clear();
        if (whole.failed()) return;
    } else if (writeOut(data, length).failed()) {
        return;
    }
    ErrorChain synced;
    if (flushEachWrite && stream->Flush(synced)) writeFailed = true;
}

platform::ErrorCode PFileConsole::AppendDurably(std::string_view lines) {
    // The copy first: it never holds less than this file.
    if (beforeWrite) {
        // A failed copy ends the call before the mirror or the file gets the lines, so neither
        // runs ahead of the copy.
        if (const platform::ErrorCode kept = beforeWrite(lines.data(), unsigned(lines.size())); kept.failed())
            return kept;
    }
    if (mirror) mirror->append(lines);
    // Synced here unless the copy holds the lines on the disk.
    const bool syncHere = !beforeWrite || flushEachWrite;
    // With no open file the call succeeds only if the copy alone answers for the lines; otherwise
    // nothing durable was done and the result is InvalidHandle.
    if (!stream || stream->OpenCount() == 0) return syncHere ? platform::err::InvalidHandle : platform::err::Success;
    platform::ErrorCode code = platform::err::Success;
    // A durable record does not wait for holdWrites: held lines go out now, in front of it.
    if (!held_.empty()) {
        held_.append(lines);
        code = writeOut(held_.data(), held_.size());
        held_.clear();
    } else {
        code = writeOut(lines.data(), lines.size());
    }
    if (code.failed() || !syncHere) return code;
    ErrorChain synced;
    if (stream->Flush(synced)) {
        writeFailed = true;
        return codeOf(synced);
    }
    return platform::err::Success;
}

// Works like AppendDurably but never flushes the stream, and prefers the unsynced copy hook when
// one is set.
platform::ErrorCode PFileConsole::AppendUnsynced(std::string_view lines) {
    // The copy first, as for a durable record.
    if (const auto& copy = beforeUnsyncedWrite ? beforeUnsyncedWrite : beforeWrite) {
        if (const platform::ErrorCode kept = copy(lines.data(), unsigned(lines.size())); kept.failed()) return kept;
    }
    if (mirror) mirror->append(lines);
    if (!stream || stream->OpenCount() == 0)
        return !beforeWrite || flushEachWrite ? platform::err::InvalidHandle : platform::err::Success;
    if (held_.empty()) return writeOut(lines.data(), lines.size());
    held_.append(lines);
    const platform::ErrorCode code = writeOut(held_.data(), held_.size());
    held_.clear();
    return code;
}

ErrorChain& PFileConsole::Flush(ErrorChain& err) {
    ErrorChain::release(err);
    if (!stream || stream->OpenCount() == 0) return newError(err, "PFileConsole::Flush", 6, "The file is not open");
    // Held lines go out first even while holdWrites is set, since the sync covers only what has
    // reached the stream.
    if (!held_.empty()) {
        const platform::ErrorCode whole = writeOut(held_.data(), held_.size());
        held_.clear();
        if (whole.failed()) return newError(err, "PFileConsole::Flush", int32_t(whole), "The held lines could not be written");
    }
    if (stream->Flush(err)) writeFailed = true;
    return err;
}

// With nothing to write, the answer is whether the file is still free of failures. Otherwise it
// tells only whether this write went through; a failed sync shows in writeFailed. holdWrites is
// left as it is, so later lines may be held again.
bool PFileConsole::WriteHeld() {
    if (!stream || stream->OpenCount() == 0 || held_.empty()) return !writeFailed;
    const bool whole = !writeOut(held_.data(), held_.size()).failed();
    held_.clear();
    ErrorChain ignored;
    if (whole && flushEachWrite && stream->Flush(ignored)) writeFailed = true;
    return whole;
}

bool PFileConsole::IsOpen() {
    // A stream object can exist without being open, so both are asked.
    return stream && stream->OpenCount() != 0;
}
