// The program's spine: the entry, the common start-up, the run callback
// the front end calls, and the two main paths (install from the package,
// uninstall from an action log in two processes).
//
// The entry decides the process exit code. On Linux it is 8 bits wide: a
// code of -1 reaches the parent process as 255, -2 as 254 (docs/exit-codes.md
// lists them all). Start-up chooses the front end (the console one when an
// answer file or -auto is given, or when no display is there and -gui was
// not asked for), builds the long-lived objects in a fixed order, requires
// administrator rights and tears everything down in reverse.
//
// Uninstallation runs in two processes: the registered uninstall command
// starts a parent, which copies the action log and its own executable into
// the run's private folder and starts that copy as the child with an
// argument vector (never a command text through a shell, so no value can
// add options); the parent hands the folder over, and the child does the
// work and removes the folder with both copies at its end. With the console
// front end the parent waits for the child and ends with its exit code (the
// shell's prompt comes back after the child's last line); a graphical
// parent, and one another installer waits for, ends with 0 at once.
// Another installer waiting for the uninstallation sees the named events
// "TindraUninstallerStart" and "TindraUninstallerEnd".
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/log_console.h"
#include "installer/core/command_line.h"
#include "installer/core/param_list.h"
#include "installer/core/startup_seams.h"

// Handed to the front end's run and from there to installerMainProc. Lives
// on commonMain's stack for the whole run and owns nothing.
struct StartupContext {
    ParamList* params = nullptr;
    CommandLineArguments* arguments = nullptr;
    PFileConsole* console = nullptr;
    StartupInstaller* installer = nullptr;
    StartupFrontEnd* ui = nullptr;
    StartupDialogManager* dialogManager = nullptr;
    const StartupServices* services = nullptr;
};

// The process entry: the program's arguments (argv[0] is the program).
int installerEntry(int argc, const char* const* argv, const StartupServices& services);

// Everything after the command line was split; returns the exit code.
int commonMain(ParamList& params, const StartupServices& services);

// The run callback.
int installerMainProc(StartupContext* context);

ErrorChain& installationMain(ErrorChain& err, StartupContext* context);
ErrorChain& uninstallationMain(ErrorChain& err, StartupContext* context);

// The chain as text, newest record first, records joined by "\r\n"; with
// origins each record begins "[origin] (code): " ("<unknown>" without one).
RefString formatErrorChain(const ErrorChain& chain, bool withOrigins);

// Opens "TindraUninstallerEnd" and sets it when it exists.
void signalUninstallerEnd();

// The child's argument vector for the uninstaller's hand-over.
// `copiedFrom` is the log the copy was taken from (the child checks that it
// is still the product's); `lockHandle` the descriptor of the product's
// lock the child is given (-1: none).
std::vector<std::string> uninstallChildArguments(const CommandLineArguments& arguments, const ParamList& params,
                                                 const char* executableCopy, const char* logCopy,
                                                 const char* copiedFrom = nullptr, int lockHandle = -1);

// An uninstallation keeps the memory it frees for its own reuse, and its
// child has the pages it will need made present at once (platform/heap_reuse.h);
// called before the installer object is made.
void keepMemoryForTheUninstallation(const CommandLineArguments& arguments);

// The registered uninstallation's first process, before anything else of
// the installer is set up: when the product's lock is free and the copies
// and the child's start succeed, the lock passes to the child and this
// returns true with the exit code to end with (the child's, when waited
// for). False leaves everything to the full start (a lock to wait for, a
// failure to show, no administrator).
bool handOverFirst(const CommandLineArguments& arguments, const ParamList& params, const StartupServices& services,
                   PFileConsole& console, int* exitCode);

// The exit status another process sees for an exit code (8 bits).
inline int processExitStatus(int exitCode) { return exitCode & 0xFF; }
