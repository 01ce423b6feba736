// The processes of the machine, what the system says of each (parent,
// group, start time), and stopping them.
//
// The list comes from /proc: each process with the full path of its
// executable, read from the process's executable link (a process whose
// link cannot be read, such as a kernel thread, is left out). The path is
// what the kernel ran, not what the process calls itself, so a program
// cannot hide behind another name.
//
// Stopping asks first and forces after: SIGTERM, a wait for the process to
// end, then SIGKILL. The process is held by a process descriptor from the
// moment its executable (or its start time) is checked, so a process id
// that was reused in between is never signalled. A process is known by its
// id and its start time together: an id alone may be another process's by
// the time it is used.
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

// What the system says of one process: its parent, its group and the
// session the group is in, when it started (clock ticks after the
// machine's boot: with the id, what tells a process from a later one that
// got the same id), its name as it calls itself (at most 15 bytes),
// whether it has ended without being collected yet (a zombie), and whether
// it is stopped. A group's id outlives its leader (and a session's its
// leader): the id alone does not say whose the group is, the session with
// it tells one group of that id from another made since in a session of
// its own. A group or session whose leader is outside this process
// namespace shows as 0.
struct ProcessStatus {
    ProcessId parent = kNoProcess;
    ProcessId group = kNoProcess;
    ProcessId session = kNoProcess;
    unsigned long long started = 0;
    std::string name;
    bool ended = false;
    bool stopped = false;  // stopped by a signal (not by a tracer)
};

// False when there is no such process.
bool processStatus(ProcessId id, ProcessStatus* status);

// The id of every process there is now, in ascending order.
std::vector<ProcessId> processIds();

// The processes `id` started that are its children now (a child whose
// parent ended meanwhile is another's), from each of its threads' list
// (/proc/<id>/task/<thread>/children), appended to *children. False when
// the system keeps no such lists (the caller then has to look at every
// process); true with none appended when the process is gone.
bool processChildren(ProcessId id, std::vector<ProcessId>* children);

// This boot of the machine, as the kernel names it (a random id made at
// each boot); a start time means something within one boot only. Empty
// when it cannot be read.
std::string machineBootId();

// The processes that started this one: its parent, its parent's parent,
// and so on up to the first process (a chain read while ids are reused
// ends at the first id seen twice).
std::vector<ProcessId> processAncestors();

// Whether `id` started this process, directly or not (processAncestors).
bool startedThisProcess(ProcessId id);

// A descriptor that holds the process (a pidfd): it becomes readable when
// the process ends, and an id reused meanwhile names another process, not
// this one. -1 (errno set) when the process is gone or the system has no
// such descriptors. For platform/'s own waits; the caller closes it.
int openProcessHandle(ProcessId id);

// A process to be ended, named by its id and start time: a process that
// got the id since is someone else.
struct ProcessToEnd {
    ProcessId id = kNoProcess;
    unsigned long long started = 0;
    bool signalled = false;  // it was there and got SIGTERM
    bool forced = false;     // it was still there after the grace and got SIGKILL
    bool survived = false;   // it was still there at the end
};

// Ends the processes that are still the ones named: SIGTERM to all of them
// at once, up to graceMs for them to end, then SIGKILL to those left and up
// to another 2000 ms. Each is held by a process descriptor from the moment
// its start time is checked, so an id reused meanwhile is never signalled.
void endProcesses(std::vector<ProcessToEnd>* processes, std::uint32_t graceMs);

// Stops the process when it still runs `executable` (empty: whatever it
// runs): SIGTERM, up to graceMs for it to end, then SIGKILL and up to
// another 2000 ms. Success once it has ended; NotFound when it is gone or
// runs something else; AccessDenied when it may not be signalled;
// WaitTimeout when it survived both.
ErrorCode stopProcess(ProcessId id, const std::string& executable, std::uint32_t graceMs);

}  // namespace platform
