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
// waitProcess (or waitProcessFor, which gives up after a time), or handed
// to releaseProcess when nobody waits for it. Standard handles can be
// redirected to descriptors of the caller (for pipes and files) or to the
// null device; the child may get an environment of its own and a working
// folder, which changes nothing for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

using ProcessId = int;
inline constexpr ProcessId kNoProcess = -1;

// Splits a command line into arguments. The program name (first argument)
// ends at the first blank or tab outside quotes; every quote in it opens or
// closes a quoted part and is dropped, and backslashes in it are plain
// characters (so "a b"c is the one name `a bc`). In the other
// arguments, blanks and tabs outside quotes separate arguments; 2n
// backslashes before a quote give n backslashes and the quote opens or
// closes a quoted part; 2n + 1 backslashes before a quote give n backslashes
// and a literal quote; two quotes inside a quoted part give one literal
// quote; other backslashes are plain characters.
std::vector<std::string> splitCommandLine(const char* commandLine);

// A standard-handle value of StartInfo: the child's stream is the null
// device (reads end at once, writes vanish).
inline constexpr int kNullDevice = -2;

// How to start a process. A descriptor of -1 leaves the standard handle as
// the caller's, kNullDevice connects it to the null device, any other is
// duplicated onto it in the child.
struct StartInfo {
    std::vector<std::string> arguments;  // arguments[0] is the program
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    std::string workingDirectory;  // empty: the caller's; set in the child only
    // True: the child's environment is exactly `environment` ("NAME=value"
    // entries); false: a copy of the caller's.
    bool ownEnvironment = false;
    std::vector<std::string> environment;
    // When set, the program run is the file behind this open handle (read
    // access; see copyProgramIntoRunFolder), whatever its path names by
    // now; arguments[0] is then only the name the program is given. A
    // script ("#!" line) is handed to its interpreter as
    // "/proc/self/fd/<handle>", so for a script the handle stays open in
    // the child (the interpreter reads the script through it).
    int programHandle = -1;
    // True: the child leads a process group of its own, so the terminal's
    // interrupt (sent to the foreground group) reaches the caller alone,
    // which decides what it means for the program it waits for. A child
    // outside the foreground group that reads the terminal would be stopped
    // by the terminal, so a child that would read the caller's terminal
    // reads the null device instead, unless it is given the terminal
    // (takesTerminal).
    bool ownProcessGroup = false;
    // True (with ownProcessGroup and endsWithCaller): the program is the
    // job the caller waits for, as a shell's foreground job. When the
    // caller's terminal has the caller's group in the foreground, the
    // program's group gets the terminal before its first instruction (its
    // standard input stays the caller's then), and waitProgramEnd gives it
    // back (platform/terminal_handover.h).
    bool takesTerminal = false;
    // A descriptor the program gets at the same number (the caller's stays
    // close-on-exec, so no other start passes it on); -1 for none.
    int inheritedHandle = -1;
    // True: the program is killed (SIGKILL) when the thread that started it
    // ends, however it ends (a kill -9 of the installer included): for a
    // program the run waits for, which must never outlive the run. Such a
    // start goes through fork and exec (platform/process_spawn.h).
    bool endsWithCaller = false;
};

// Starts the program. The program is a path (a backslash in it is read as a
// separator) or a bare name searched in the caller's PATH. Run as root, that
// PATH, and the PATH the program gets, hold only the folders
// platform/search_path.h keeps. FileNotFound when
// it cannot be found, AccessDenied when it may not be run, Directory when
// the working folder is not a folder, InvalidParameter for no arguments.
// A start never reports a shell's "not found" status: the program either
// runs or the call fails. A start refused for a reason of the run's own
// (too many programs watched at once) says why in *refusal (may be null).
ErrorCode startProcess(const StartInfo& info, ProcessId* process, std::string* refusal = nullptr);

// startProcess for a program root runs: arguments[0] (a path, or a bare
// name from PATH as startProcess finds it) is opened under
// openTrustedProgram's rules (platform/trusted_file.h; an "env" interpreter's
// program is looked up in the PATH the program gets) and the program runs
// from that descriptor, never from its name again; a script runs by the
// real path of the file checked, which only root can change, so that its
// interpreter gets that path as $0. A refusal is
// AccessDenied (or the open's code) with *refusal saying why in one
// sentence; a program that is not there is FileNotFound, as startProcess
// reports it, with *refusal empty. With info.programHandle set, the file the name leads to must
// be the very file behind that handle (a copy just written).
ErrorCode startTrustedProcess(const StartInfo& info, ProcessId* process, std::string* refusal);

// How a process ended: its exit code, or the signal that ended it.
struct ProcessEnd {
    std::uint32_t exitCode = 0;  // 128 + the signal number for a signal
    int signal = 0;              // the signal that ended it; 0 when it exited
    // The wait found the program (or a process of its group) stopped and
    // ended it (waitProgramEnd): the signal that stopped it, -1 when a
    // process of its group was stopped by a signal nobody can tell; 0 when
    // it was never found stopped.
    int stoppedBy = 0;
};

// Waits until the process has ended and collects it, telling an exit from
// an end by a signal.
ErrorCode waitProcessEnd(ProcessId process, ProcessEnd* end);

// A signal as a person reads it: "signal 2 (Interrupt)".
std::string signalText(int signal);

// Waits until the process has ended and collects it. *exitCode receives its
// exit code; a process ended by a signal reports 128 + the signal number.
ErrorCode waitProcess(ProcessId process, std::uint32_t* exitCode);

// The same, giving up after timeoutMs: WaitTimeout when the process still
// runs (it is then left as it was and can be waited for again).
ErrorCode waitProcessFor(ProcessId process, std::uint32_t timeoutMs, std::uint32_t* exitCode);

// For a started process nobody will wait for: its end is collected in the
// background, so it leaves no zombie behind.
void releaseProcess(ProcessId process);

// A pipe: fds[0] is read, fds[1] written; both closed on exec (the child
// receives its end through StartInfo).
ErrorCode createPipe(int fds[2]);

// Closes a descriptor made by createPipe.
ErrorCode closeDescriptor(int fd);

}  // namespace platform
