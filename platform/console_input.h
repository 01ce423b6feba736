// Reading the console: whole lines and single key presses from standard
// input, and the interruption of a waiting read.
//
// The console dialogue asks its questions on standard input. A line read
// takes bytes up to the line break and discards the rest of a line that is
// longer than the caller's limit, so a long paste cannot answer the next
// question as well. Key reads (for passwords) switch the terminal to
// non-canonical input without echo for as long as a KeyReadSession lives
// and restore it afterwards; on a terminal Backspace arrives as 127 and
// Enter as a line feed. When standard input is not a terminal the same
// reads take bytes as they come.
//
// Ctrl+C at a question is the person's way to cancel: while a read waits,
// SIGINT does not end the process but ends the read with CancelKey, and the
// dialogue cancels the run as its Cancel does (a process killed by the
// signal would leave its temporary copies behind). Outside reads the signal
// keeps its usual effect, except while a CancelKeyNoted or CancelKeyIgnored
// lives (below). Each of these, the read and the key reader's guard hold a
// claim on their signals (platform/signal_claims.h), so they begin and end
// in any order with each other and with the run's stop handling.
//
// Every read waits on standard input and on a private wake-up pipe, so
// interruptConsoleInput, called from another thread, makes a waiting read
// return at once; it also replaces descriptor 0 with the null device, so
// every later read ends at once and a file opened later can never become
// standard input.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/signal_claims.h"

namespace platform {

enum class ConsoleRead {
    Ok,           // a line (or a key) was read
    EndOfInput,   // standard input is at its end (or closed)
    Interrupted,  // interruptConsoleInput was called
    CancelKey,    // Ctrl+C was pressed while the read waited
};

// Reads one line from standard input into `line` (without its line feed;
// a carriage return before it is dropped too). At most maxBytes bytes are
// kept; the rest of the line is read and discarded. EndOfInput only when
// the input ended before any byte of the line; a last line without a line
// feed is returned as Ok.
ConsoleRead readConsoleLine(std::string& line, size_t maxBytes);

// Reads one byte of a key press from standard input into `key` (0..255).
ConsoleRead readConsoleKey(int& key);

// While it lives, a terminal on standard input delivers key presses at
// once, without echo and without signal keys (Ctrl-C arrives as 3). The
// previous settings come back when it ends, and also when SIGTERM, SIGHUP,
// SIGQUIT or SIGABRT ends the process meanwhile (a guard of the ending: a
// signal that another claim answers, a stop request, ends nothing and
// leaves the session as it is). One session at a time. Nothing happens
// when standard input is no terminal.
class KeyReadSession {
public:
    KeyReadSession();
    ~KeyReadSession();
    KeyReadSession(const KeyReadSession&) = delete;
    KeyReadSession& operator=(const KeyReadSession&) = delete;

private:
    bool restore_ = false;
    unsigned char saved_[256] = {};  // the terminal settings before
    std::unique_ptr<SignalClaim> guard_;
};

// Wakes a waiting read (it returns Interrupted) and replaces standard
// input with the null device. Safe to call from any thread, more than once.
void interruptConsoleInput();
// True once interruptConsoleInput was called in this process.
bool consoleInputInterrupted();

// A claim on Ctrl+C (SIGINT) for as long as it lives: what the two kinds
// below share. It answers the key while it is the latest claim that does;
// what the key did before comes back once no claim is left, in whatever
// order they ended.
class CancelKeyHandling {
protected:
    explicit CancelKeyHandling(const SignalAnswer& answer);
    ~CancelKeyHandling();

public:
    CancelKeyHandling(const CancelKeyHandling&) = delete;
    CancelKeyHandling& operator=(const CancelKeyHandling&) = delete;

private:
    SignalClaim claim_;
};

// While it lives, Ctrl+C (SIGINT) does not end this process: for a parent
// that waits for the child answering the console, and cleans up after it
// however that child ends.
class CancelKeyIgnored : private CancelKeyHandling {
public:
    CancelKeyIgnored();
};

// While it lives, Ctrl+C (SIGINT) does not end this process but is noted,
// for a step that must not be cut off midway (the console's installation
// step: a run ended there leaves a half-made installation for the next run
// to roll back) and that answers the key itself (takeCancelKey). A read
// made meanwhile takes the key as it always does.
class CancelKeyNoted : private CancelKeyHandling {
public:
    CancelKeyNoted();
};

// True once for each Ctrl+C noted and not yet taken (by a read or by this
// call).
bool takeCancelKey();

// For a wait that must answer Ctrl+C at once while it waits for something
// else (platform/program_wait.h): whether SIGINT is noted now (a
// CancelKeyNoted or a waiting read), and a descriptor that becomes readable
// when a key is noted (-1 when there is none). Once the key is taken,
// settleCancelKeyWake empties it again.
bool cancelKeyNoted();
int cancelKeyWakeDescriptor();
void settleCancelKeyWake();

// Replaces descriptor 0 with the null device (opened read-only).
void closeStandardInput();

// Whether standard input / standard output is a terminal.
bool standardInputIsTerminal();
bool standardOutputIsTerminal();

}  // namespace platform
