// Starting programs.
//
// A program is started from a Windows-style command line without any shell:
// the line is split into arguments by the rules the Windows C runtime uses,
// and the first argument names the program (searched in PATH when it holds
// no separator). Nothing in the line is ever interpreted by a shell, so
// quotes, blanks and shell characters in downloaded data cannot change what
// runs.
//
// A started process is identified by a ProcessId; its end is collected with
// waitProcess. Standard handles can be redirected to descriptors of the
// caller (for pipes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

using ProcessId = int;
inline constexpr ProcessId kNoProcess = -1;

// Splits a command line into arguments. The program name (first argument)
// ends at the first blank or tab, or, when it begins with a quote, at the
// next quote; backslashes in it are plain characters. In the other
// arguments, blanks and tabs outside quotes separate arguments; 2n
// backslashes before a quote give n backslashes and the quote opens or
// closes a quoted part; 2n + 1 backslashes before a quote give n backslashes
// and a literal quote; two quotes inside a quoted part give one literal
// quote; other backslashes are plain characters.
std::vector<std::string> splitCommandLine(const char* commandLine);

// How to start a process. A descriptor of -1 leaves the standard handle as
// the caller's; any other is duplicated onto it in the child.
struct StartInfo {
    std::vector<std::string> arguments;  // arguments[0] is the program
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    std::string workingDirectory;  // empty: the caller's
};

// Starts the program. FileNotFound when it cannot be found,
// AccessDenied when it may not be run, InvalidParameter for no arguments.
ErrorCode startProcess(const StartInfo& info, ProcessId* process);

// Waits until the process has ended and collects it. *exitCode receives its
// exit code; a process ended by a signal reports 128 + the signal number.
ErrorCode waitProcess(ProcessId process, std::uint32_t* exitCode);

// A pipe: fds[0] is read, fds[1] written; both closed on exec (the child
// receives its end through StartInfo).
ErrorCode createPipe(int fds[2]);

// Closes a descriptor made by createPipe.
ErrorCode closeDescriptor(int fd);

}  // namespace platform
