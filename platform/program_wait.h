// Waiting for a program the run depends on, so that it never outlives the
// run, and the run's answer to a stop request.
//
// A stop request is a signal that would end the installer (SIGTERM,
// SIGHUP, and SIGINT where no console answers the key; one ignored stays
// ignored). From the run's first change to its end (StopRequestHandling)
// it does not end the process: it is noted (stopRequest), passed on at once
// to every program the run waits for, and the run ends at its next step as
// a cancel there would. A program the run waits for leads a process group
// of its own (the terminal's foreground group while the run waits for it
// there, platform/terminal_handover.h) and is
// killed by the kernel when the installer dies
// (StartInfo::endsWithCaller). Such a program is watched before it runs its
// first instruction: its start (platform/process_spawn.h) lists it for the
// handler and notes it in a file beside the product's lock (its process id,
// start time, the machine's boot and its session) while the child still
// waits for the word to exec, so that neither a stop request nor a kill -9
// can fall between "started" and "watched". Its group is made in the run's
// session (never a session of its own), so the session the note names is
// the run's. While the run waits for it:
//   - a stop request reaches its group at once; the wait goes on until the
//     program has ended, and a program still there kStopKillGraceMs after
//     the request is ended with SIGKILL (stopRequest says so);
//   - Ctrl+C noted for the console (CancelKeyNoted) wakes the wait, so the
//     front end answers it at once while the program still runs;
//   - the note lets the next run of the product, should this one be
//     killed, end whatever the program left running before it undoes
//     anything (endProgramsLeftBy).
// The note decides whom root ends, so only root's own is read: it is
// written only in a folder of root's that nobody else can write, and read
// only when it and its folders are root's alone; a process is ended only
// when it is the noted program or an orphan it left: a member of its group
// in the noted session, while the group's id is no other process's, whose
// parent is a reaper or another such member (never a job of a live shell
// that got the group's id since).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/process.h"

namespace platform {

// The file the programs waited for are noted in while they run (beside
// the product's lock, in the root-only state directory); empty: none. The
// note's folder must pass checkTrustedFolder (platform/trusted_file.h:
// root's or the effective user's, writable by its owner alone, every
// folder above it passing too), checked here once and then used through
// its descriptor; otherwise no note is written, and the call returns false
// with *refusal (may be null) saying why ("the folder /x/locks is refused:
// it belongs to user 1000, not to root").
bool setProgramNotePath(const std::string& path, std::string* refusal = nullptr);

// From its construction to its end the stop signals are taken as stop
// requests (above), where no other claim answers them
// (platform/signal_claims.h: the console's cancel key and questions take
// Ctrl+C meanwhile, in whatever order they begin and end); the previous
// handling comes back with the last one, and the request is cleared then:
// a later run of the same process starts with none. Nested handlings (and
// the waits, which hold one each) share one claim.
class StopRequestHandling {
public:
    StopRequestHandling();
    ~StopRequestHandling();
    StopRequestHandling(const StopRequestHandling&) = delete;
    StopRequestHandling& operator=(const StopRequestHandling&) = delete;
};

// How long a program the run waits for has to end after a stop request
// reached it before it is ended with SIGKILL.
inline constexpr unsigned kStopKillGraceMs = 5000;

// The first stop request of the run: its signal (0: none), whether it
// reached a program the run waited for, and whether such a program had to
// be ended with SIGKILL because it did not end within kStopKillGraceMs.
struct StopRequest {
    int signal = 0;
    bool reachedProgram = false;
    bool programKilled = false;
};
StopRequest stopRequest();

// For a wait on something else (a console read) that must end at a stop
// request: a descriptor that is readable once a request was taken, for as
// long as it stands; -1 while no handling was ever in place.
int stopRequestWakeDescriptor();

// How many programs the run can watch at once (the stop handler's
// slots); a start beyond them is refused.
inline constexpr int kMostWatchedPrograms = 32;

// The start's part (platform/process_spawn.h), between fork and exec: the
// program is listed for the stop handler and noted beside the product's
// lock before it is told to exec; a request already taken reaches it
// there, so it never runs. `leadsGroup`: it leads a process group of its
// own, which is signalled as a whole. False, with *refusal (may be null)
// saying why, when kMostWatchedPrograms are watched already: the program
// must not run. forgetStartedProgram undoes it for a start that failed or
// a program collected without waitProgramEnd, and takes the terminal back
// when the program held it (platform/terminal_handover.h).
bool watchStartedProgram(ProcessId process, bool leadsGroup, std::string* refusal = nullptr);
void forgetStartedProgram(ProcessId process);

// Test seam: every later watch of a start (watchStartedProgram) is held
// `ms` milliseconds after its program is listed and before its note is
// written (0: not held), so that a test can tell the start's order: a
// program told to exec before its watch has ended (it runs meanwhile and
// finds no note of itself), and a child whose set-up failed has ended
// before the word.
void setPauseBeforeProgramRuns(unsigned ms);

// Waits until the program has ended and collects it, as waitProcessEnd
// does, taking stop requests and waking for the console's Ctrl+C as said
// above. A program not started watched (another start) is watched from
// here on, and waited for to its end after a request (never killed); Busy
// when it cannot be watched. `whileWaiting` (may be empty) is called as
// the wait begins and after each Ctrl+C noted meanwhile.
//
// A program that ended gives the terminal back to the run when it held
// it. No end comes of a stopped program, so the wait also looks, every
// 200 ms, whether the program or a process of its group is stopped: a
// program the run holds no terminal for is stopped by the terminal when
// it reads or sets it (SIGTTIN, SIGTTOU), and a stopped program would be
// waited for for ever. A program started to end with its caller that is
// found stopped gets SIGTERM and SIGCONT for its group, SIGKILL after
// kStopKillGraceMs, and end->stoppedBy says what stopped it.
ErrorCode waitProgramEnd(ProcessId process, ProcessEnd* end, const std::function<void()>& whileWaiting);

// waitProgramEnd for a program whose standard output the caller reads
// through `output` (the read end of its pipe): what it writes is appended
// to *text meanwhile, and the wait ends once the program has ended and its
// output with it. A stop request's grace is counted while the output is
// read: a program that ignores the request is killed after it all the
// same.
ErrorCode waitProgramEndReading(ProcessId process, int output, std::string* text, ProcessEnd* end);

// The signal of the first stop request of the run; 0 while there was
// none.
int stopRequestSignal();

// What endProgramsLeftBy did, for the run to say.
struct LeftProgramsReport {
    // Why a note that is there was not read (empty: none was refused).
    std::string ignored;
    struct Ended {
        ProcessId id = kNoProcess;
        std::string name;
        bool forced = false;  // it outlived SIGTERM's grace and got SIGKILL
    };
    std::vector<Ended> ended;
};

// Ends what is left of the programs noted in `notePath` by a run that is
// gone (killed), and removes the note. The note is read only when its
// folder passes checkTrustedFolder and the note itself is a trusted file
// (platform/trusted_file.h); otherwise it is left alone and
// report->ignored says why. Of each noted program of this boot, a process
// is ended (SIGTERM, SIGKILL after graceMs) when it is the program itself
// (the same id and start time), or, for a program that led its group, a
// member of that group in the session the note names that started with or
// after it while no process holds the group's id with another start time
// (while members live, the kernel gives that id to nobody else; once it
// does, the group is another one), and, once the program itself is gone,
// only an orphan of it: its parent is process 1, a process outside the
// noted session (a subreaper), or another member that is such an orphan. A group of that id whose
// leader is gone, made since by a live shell as its job (in the same
// session, its processes the shell's children), is another one and is
// left running, as is one made in a session of its own. A note that names
// no session (an earlier version's) ends the program alone.
// Never process 1, this process, or a process that started it. Returns how
// many processes were found running.
int endProgramsLeftBy(const std::string& notePath, unsigned graceMs, LeftProgramsReport* report = nullptr);

}  // namespace platform
