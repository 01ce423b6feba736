// The run's terminal handed to a program the run waits for, as a shell
// hands it to the job it waits for.
//
// A program the run waits for leads a process group of its own (so that
// the run can signal what it started as a whole), and the kernel stops a
// process of a group other than the terminal's foreground group when it
// reads the terminal (SIGTTIN) or changes its settings (SIGTTOU; under
// `stty tostop` any output). A password prompt would stop the program for
// good, and the run would wait for ever. So, when the run's controlling
// terminal has the run's own group in the foreground, the start makes the
// program's group the foreground group before the program runs its first
// instruction, and the wait gives the terminal back to the run when the
// program has ended, with the terminal's settings as they were before (a
// program killed with its echo off leaves no silent terminal behind).
//
// While a program holds the terminal, the run itself is a background
// group: SIGTTOU is ignored then, so that the run's own lines and taking
// the terminal back never stop it, and SIGTTIN, so that a read of the
// terminal by the run fails instead of stopping it. A run stopped
// meanwhile (SIGTSTP, SIGSTOP) is continued by its shell's `fg` with the
// terminal in the run's own group: the wait gives it on to the program
// again, as the shell gives it to its job. Only one program holds the
// terminal at a time; a run without a terminal, or not in its foreground,
// hands nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

// Whether the caller's controlling terminal has the caller's process group
// in the foreground: a program started now could be given the terminal.
bool callerHasTerminal();

// Makes `group` (a process group of the caller's session, led by a program
// that has not run yet) the terminal's foreground group when the caller
// has the terminal (callerHasTerminal) and no other program holds it;
// true when it was handed over. When the caller has the terminal and it
// could not be handed over, the reason is kept for the run's log
// (takeTerminalHandoverFailures).
bool handTerminalTo(ProcessId group);

// A shell that takes the terminal when a job of its stops gives it back to
// the job's group with `fg`: to the run's group, while a program the run
// waits for (`group`) held it, and that program, in the background then,
// is stopped when it reads the terminal. So, when `group` holds the
// terminal (handTerminalTo) and the terminal's foreground group is the
// caller's again (the run was stopped and continued in the foreground),
// the terminal goes back to `group`, which is continued (SIGCONT), as the
// shell does for its job. True when it did; a failure to give it is kept
// for the run's log (takeTerminalHandoverFailures).
bool giveTerminalBackAfterStop(ProcessId group);

// The handovers that failed since the last call, a line each ("the
// terminal could not be handed to the program's group 812: tcsetpgrp:
// Operation not permitted"), taken by the call: for the run to log.
std::vector<std::string> takeTerminalHandoverFailures();

// Takes the terminal back from `group`, when it holds it: the caller's
// group is the foreground again, with the settings from before the
// handover, and SIGTTOU and SIGTTIN are handled as before.
void takeTerminalBack(ProcessId group);

}  // namespace platform
