// The processes of the machine, and stopping one of them.
//
// The list comes from /proc: each process with the full path of its
// executable, read from the process's executable link (a process whose
// link cannot be read, such as a kernel thread, is left out). The path is
// what the kernel ran, not what the process calls itself, so a program
// cannot hide behind another name.
//
// Stopping asks first and forces after: SIGTERM, a wait for the process to
// end, then SIGKILL. The process is held by a process descriptor from the
// moment its executable is checked, so a process id that was reused in
// between is never signalled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/process.h"

namespace platform {

struct RunningProcess {
    ProcessId id = kNoProcess;
    std::string executable;  // full path
};

// Every process whose executable can be read, in ascending id order.
// A binary that was deleted or replaced since the process started is
// listed under the path it was started from.
std::vector<RunningProcess> listProcesses();

// The executable of one process. FileNotFound when the process is gone or
// its link cannot be read.
ErrorCode processExecutable(ProcessId id, std::string* path);

// The calling process's own id.
ProcessId currentProcessId();

// Stops the process when it still runs `executable` (empty: whatever it
// runs): SIGTERM, up to graceMs for it to end, then SIGKILL and up to
// another 2000 ms. Success once it has ended; NotFound when it is gone or
// runs something else; AccessDenied when it may not be signalled;
// WaitTimeout when it survived both.
ErrorCode stopProcess(ProcessId id, const std::string& executable, std::uint32_t graceMs);

}  // namespace platform
