// The start of a program that dies with the thread that started it.
//
// posix_spawn has no place for the parent-death signal, which the kernel
// only lets a process set for itself: a program the run waits for is
// therefore started by fork and exec, the child setting PR_SET_PDEATHSIG
// between the two. The child does only what is safe after a fork in a
// process with threads (plain system calls, nothing that allocates or
// locks); everything it needs is made before the fork.
#pragma once

#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/process.h"

namespace platform {

// What startProcess prepared, for the fork-and-exec start.
struct SpawnPlan {
    std::string file;                  // what execve runs
    std::vector<char*> argv;           // null-terminated
    std::vector<char*> environment;    // null-terminated
    int redirect[3] = {-1, -1, -1};    // a descriptor, -1 (as the caller's) or kNullDevice
    int keptHandles[2] = {-1, -1};     // descriptors the program gets at the same number
    std::string workingDirectory;      // empty: the caller's
    bool ownProcessGroup = false;
    bool takesTerminal = false;        // the group gets the caller's terminal (platform/terminal_handover.h)
};

// Starts the plan's program with SIGKILL as its parent-death signal,
// watched (platform/program_wait.h) before it runs its first instruction:
// the child waits for the parent's word before it execs, and the parent
// gives it once the program is listed for the stop handler and noted, and
// its group has the terminal when the plan says so. A failure of the
// child's set-up or of its exec is the start's failure, reported with the
// child's own reason (the child is collected); FileNotFound and
// BadExeFormat as startProcess reports them. A program that cannot be
// watched (too many at once) is not started: Busy, with *refusal (may be
// null) saying why. The caller's handling of SIGPIPE plays no part.
ErrorCode spawnEndingWithCaller(const SpawnPlan& plan, ProcessId* process, std::string* refusal = nullptr);

// Test seam: the caller of every later start above is held `ms`
// milliseconds once its program runs (0: not held), as a loaded machine
// may hold it, so that a test can signal or kill the installer in that
// moment.
void setPauseAfterProgramStart(unsigned ms);

// The seam that holds a start inside the watch of its program, before the
// word to exec, is setPauseBeforeProgramRuns (platform/program_wait.h).

}  // namespace platform
