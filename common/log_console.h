// Log consoles: a line writer with optional prefixes (line number, thread
// id, local time) and a console that writes its lines to a file.
//
// A line is assembled whole (prefix, text, CR LF) and handed to Write in one
// call, so lines logged at the same moment from several threads never
// interleave within a line; the line counter is atomic. Logging never
// reports failures: write errors are dropped (a file console notes them in
// writeFailed).
//
// A record that must be on the disk before the change it describes (the
// action log's) goes through AppendDurably instead, the one call that
// appends and syncs and says whether the record got there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/streams.h"

// Writes the timestamp prefix "[year/Mon/day|hh:mm:ss]" of the current local
// time into out[size] (always terminated); empty when the local time is not
// available.
void formatLogTimestamp(char* out, int size);

class PConsole {
public:
    enum Prefix : int {
        LineNumber = 1,
        Timestamp = 2,
        ThreadId = 4,
    };

    PConsole() noexcept = default;
    PConsole(const PConsole&) = delete;
    PConsole& operator=(const PConsole&) = delete;
    virtual ~PConsole();

    // openFlags 0 empties an existing file, 1 appends to it.
    virtual ErrorChain& Open(ErrorChain& err, const char* name, int openFlags);
    virtual ErrorChain& Close(ErrorChain& err);
    // Hooks that a console may give a meaning; here they do nothing.
    virtual void Sync();
    virtual void Write(const char* data, unsigned length) = 0;
    virtual int Status();
    // Appends whole lines (each ending CR LF, no prefixes added) and puts
    // them on the disk before it returns; the system's reason when they did
    // not get there. A console without a disk only writes them.
    virtual platform::ErrorCode AppendDurably(std::string_view lines);
    // Appends whole lines as AppendDurably does, written before it returns
    // but without a sync of their own: a record that follows the change it
    // belongs to (what the change turned out to be), which the next
    // AppendDurably or Flush makes durable with the records after it.
    virtual platform::ErrorCode AppendUnsynced(std::string_view lines);

    // One line: the prefixes chosen by `flags`, the text, CR LF. Nothing when
    // disabled.
    void WriteLine(const char* text);
    void Printf(const char* format, ...) NORDA_PRINTF(2, 3);
    // A line starting "*** ALERT! ".
    void Alert(const char* format, ...) NORDA_PRINTF(2, 3);

    std::atomic<int> lineCounter{0};
    bool enabled = true;
    // Set for the debug log: every value listed in common/secret_values.h
    // is written as "********".
    bool maskSecrets = false;
    int flags = LineNumber | Timestamp;

private:
    void writeFormatted(const char* lead, const char* format, va_list args);
};

class PFileConsole : public PConsole {
public:
    PFileConsole() noexcept = default;
    // Closes the file when it is still open.
    ~PFileConsole() override;

    // Closes any previous file, then creates the new one (openFlags as for
    // PFileStream::Create: 0 empties, 1 appends). On failure the console
    // stays closed and swallows lines.
    ErrorChain& Open(ErrorChain& err, const char* name, int openFlags) override;
    // The same, a new file getting the permission bits `mode`; with
    // PFileStream::CreateNew | PFileStream::NoFollow the file is made
    // exclusively and a planted link is refused.
    ErrorChain& Open(ErrorChain& err, const char* name, int openFlags, unsigned mode);
    // Closes any previous file and writes through `handle` from now on
    // (taken over, also on failure): a file the caller opened and checked
    // itself, that is never opened by its name again.
    ErrorChain& Adopt(ErrorChain& err, platform::FileHandle handle, const char* name);
    ErrorChain& Close(ErrorChain& err) override;
    void Write(const char* data, unsigned length) override;
    // The lines held so far (holdWrites) and `lines`, written and synced;
    // with beforeWrite set, its copy gets them first: when that copy holds
    // them on the disk (and flushEachWrite is clear), this file is synced
    // later, at its end. Every record of a run's journal, a batch or a
    // single one, goes through here before its change is made.
    platform::ErrorCode AppendDurably(std::string_view lines) override;
    // The same without a sync here or in the copy (beforeUnsyncedWrite
    // gives the copy the lines when set, beforeWrite otherwise).
    platform::ErrorCode AppendUnsynced(std::string_view lines) override;

    bool IsOpen();
    // Puts what was written on the disk (a console that syncs each write
    // needs none); a failure also sets writeFailed.
    ErrorChain& Flush(ErrorChain& err);
    // Writes the lines held so far (holdWrites) without syncing them (a
    // console that syncs each write still does); false when the file did
    // not take them whole.
    bool WriteHeld();

    int flushEachWrite = 0;
    // While set, lines are kept in memory instead of written (beforeWrite
    // and the mirror still get them at once); the next line written, Flush
    // or Close writes them first, in order, in one write.
    bool holdWrites = false;
    // Set when a line could not be written whole or the file could not be
    // closed cleanly; cleared by Open. A log that must not be lost (the
    // action log) is checked with it.
    bool writeFailed = false;
    // When set, every line is also appended here (not owned): a log that
    // must survive a failed write keeps its whole text to save again.
    std::string* mirror = nullptr;
    // When set, called with every line before this file gets it: a copy
    // that must never hold less than this file (the protected copy of the
    // action log) is written through it. Its result is whether the copy
    // took the lines (or, having failed, handed its part to this file by
    // setting flushEachWrite): a failure stops AppendDurably before this
    // file gets them, and marks a plain Write's file writeFailed.
    std::function<platform::ErrorCode(const char* data, unsigned length)> beforeWrite;
    // As beforeWrite, for AppendUnsynced: the copy takes the lines without
    // a sync of its own.
    std::function<platform::ErrorCode(const char* data, unsigned length)> beforeUnsyncedWrite;

private:
    PFileStream* stream = nullptr;
    std::string held_;
    // Writes the bytes whole (in pieces of at most 1 GiB); the system's
    // reason when the file did not take them.
    platform::ErrorCode writeOut(const char* data, size_t length);
};
