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
// terminal by the run fails instead of stopping it. Only one program holds
// the terminal at a time; a run without a terminal, or not in its
// foreground, hands nothing.
#pragma once

#include "platform/process.h"

namespace platform {

// Whether the caller's controlling terminal has the caller's process group
// in the foreground: a program started now could be given the terminal.
bool callerHasTerminal();

// Makes `group` (a process group of the caller's session, led by a program
// that has not run yet) the terminal's foreground group when the caller
// has the terminal (callerHasTerminal) and no other program holds it;
// true when it was handed over.
bool handTerminalTo(ProcessId group);

// Whether `group` holds the terminal (handTerminalTo).
bool terminalHeldBy(ProcessId group);

// Takes the terminal back from `group`, when it holds it: the caller's
// group is the foreground again, with the settings from before the
// handover, and SIGTTOU and SIGTTIN are handled as before.
void takeTerminalBack(ProcessId group);

}  // namespace platform
