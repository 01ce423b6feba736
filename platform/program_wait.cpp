#include "platform/program_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/console_input.h"
#include "platform/process_list.h"
#include "platform/signal_claims.h"
#include "platform/terminal_handover.h"
#include "platform/trusted_file.h"

namespace platform {

namespace {

// As many programs as the run can wait for at once; a start beyond them is
// refused (watchStartedProgram), never started unwatched.
constexpr int kSlots = kMostWatchedPrograms;

// The programs watched now: a group id (the program leads its group), or
// minus the id of a program in the installer's own group; 0 free.
std::atomic<int> waitedPrograms[kSlots] = {};
std::atomic<int> firstStopSignal{0};
std::atomic<bool> requestReachedProgram{false};
std::atomic<bool> programKilledAfterRequest{false};
// Written by the handler so that a wait in another thread wakes at once;
// -1 until the first handling made it.
std::atomic<int> stopWake{-1};
// The test seam of setPauseBeforeProgramRuns.
std::atomic<unsigned> pauseBeforeNoteMs{0};

// Passes the signal on to every program watched; the installer itself goes
// on until they have ended, and ends its run at its next step.
void onStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    firstStopSignal.compare_exchange_strong(none, signal);
    for (std::atomic<int>& slot : waitedPrograms) {
        // Negated, the slot's value is what kill takes: -group or the id.
        const int program = slot.load();
        if (program != 0) {
            ::kill(-program, signal);
            requestReachedProgram.store(true);
        }
    }
    const int wake = stopWake.load();
    if (wake >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(wake, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

// A program watched from its start (or from its wait) to its end.
struct Watched {
    ProcessId process = kNoProcess;
    int program = 0;  // as in a slot
    bool fromItsStart = false;  // watched by its start: killed after the grace
    std::atomic<int>* slot = nullptr;
    std::string line;  // its note's line; empty when none could be made
};

// What the handlings and watches of this process share: their claim on
// the stop signals and the note of their programs.
struct Waits {
    std::mutex lock;
    int count = 0;  // handlings and watched programs holding the handlers
    std::unique_ptr<SignalClaim> stopSignals;
    // The note's folder, checked once (setProgramNotePath), and its name
    // in it: written there by descriptor, whatever is renamed meanwhile.
    int noteFolder = -1;
    std::string noteName;
    int wakeRead = -1;
    std::vector<std::string> noted;  // a line per program waited for
    std::vector<Watched> watched;
};

Waits& waits() {
    static Waits* shared = new Waits;  // used by waits until the process ends
    return *shared;
}

// The stop signals are the run's claim (platform/signal_claims.h) while a
// handling or a watched program holds them. A fallback claim: a signal
// ignored before stays so, and Ctrl+C while the console answers it (its
// cancel key noted, or a question waiting) is the front end's, however
// their lives overlap this one's.
void catchStopSignals(Waits& w) {
    if (w.wakeRead < 0) {
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
            w.wakeRead = wake[0];
            stopWake.store(wake[1]);
        }
    }
    SignalAnswer asStopRequest;
    asStopRequest.kind = SignalAnswer::Kind::Handle;
    asStopRequest.handler = onStopSignal;
    asStopRequest.fallback = true;
    w.stopSignals.reset(new SignalClaim({SIGTERM, SIGHUP, SIGINT}, asStopRequest));
}

// The last holder gone: the claim ends, and the request is over with the
// run it ended.
void restoreStopSignals(Waits& w) {
    w.stopSignals.reset();
    firstStopSignal.store(0);
    requestReachedProgram.store(false);
    programKilledAfterRequest.store(false);
    char drained[64];
    while (w.wakeRead >= 0 && ::read(w.wakeRead, drained, sizeof drained) > 0) {
    }
}

void holdStopSignals(Waits& w) {
    if (w.count++ == 0) catchStopSignals(w);
}

void releaseStopSignals(Waits& w) {
    if (--w.count == 0) restoreStopSignals(w);
}

std::string bootId() { return machineBootId(); }

// The process's group and start time (clock ticks after boot); false when
// it is gone or has ended (a zombie).
bool processFacts(int id, long* group, unsigned long long* started) {
    ProcessStatus status;
    if (!processStatus(ProcessId(id), &status) || status.ended) return false;
    *group = long(status.group);
    *started = status.started;
    return true;
}

// Rewrites the note from the list (removed when the list is empty). The
// note serves only a later run's look for leftovers, after a kill: it is
// written without a sync (a kill keeps what was written; a power loss
// leaves no program running) and outside the fault seam, whose counts
// stay those of the run's own changes. A failure to write it leaves the
// program to its parent-death signal alone.
void writeNote(Waits& w) {
    if (w.noteFolder < 0) return;
    if (w.noted.empty()) {
        ::unlinkat(w.noteFolder, w.noteName.c_str(), 0);
        return;
    }
    std::string text;
    for (const std::string& line : w.noted) text += line + "\n";
    const std::string temporary = w.noteName + ".new";
    const int fd =
        ::openat(w.noteFolder, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    ::close(fd);
    if (written != text.size() || ::renameat(w.noteFolder, temporary.c_str(), w.noteFolder, w.noteName.c_str()) != 0)
        ::unlinkat(w.noteFolder, temporary.c_str(), 0);
}

// The note's line for a program: "<group or -id> <start time> <boot id>
// <session>". The session is what tells the program's group from a later
// group that got its id: a group stays in the session it was made in, and
// the program's stays in the run's.
std::string noteLine(int program) {
    const int id = program < 0 ? -program : program;
    ProcessStatus status;
    if (!processStatus(ProcessId(id), &status) || status.ended || status.session < 0) return {};
    return std::to_string(program) + " " + std::to_string(status.started) + " " + bootId() + " " +
           std::to_string(status.session);
}

Watched* findWatched(Waits& w, ProcessId process) {
    for (Watched& watched : w.watched)
        if (watched.process == process) return &watched;
    return nullptr;
}

// Lists and notes the program; the caller holds the lock. False, with
// *refusal saying why, when every slot is taken.
bool watchLocked(Waits& w, ProcessId process, bool leadsGroup, bool fromItsStart, std::string* refusal) {
    if (findWatched(w, process)) return true;
    Watched watched;
    watched.process = process;
    // A program that leads its group is signalled as a group: what it
    // started goes with it.
    watched.program = leadsGroup ? process : -process;
    watched.fromItsStart = fromItsStart;
    for (std::atomic<int>& slot : waitedPrograms) {
        int free = 0;
        if (slot.compare_exchange_strong(free, watched.program)) {
            watched.slot = &slot;
            break;
        }
    }
    if (!watched.slot) {
        if (refusal)
            *refusal = "the run already waits for " + std::to_string(kSlots) +
                       " programs, as many as it can watch at once";
        return false;
    }
    holdStopSignals(w);
    if (fromItsStart) {
        if (const unsigned pause = pauseBeforeNoteMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    watched.line = noteLine(watched.program);
    if (!watched.line.empty()) {
        w.noted.push_back(watched.line);
        writeNote(w);
    }
    // A request that came before the program was listed reaches it now.
    if (const int signal = firstStopSignal.load()) {
        ::kill(-watched.program, signal);
        requestReachedProgram.store(true);
    }
    w.watched.push_back(std::move(watched));
    return true;
}

// Whether a process of the group runs (an ended one waiting to be
// collected does not count).
bool groupHasLiveMembers(int group) {
    for (ProcessId candidate : processIds()) {
        long candidateGroup = 0;
        unsigned long long started = 0;
        if (processFacts(int(candidate), &candidateGroup, &started) && candidateGroup == group) return true;
    }
    return false;
}

// One wait for a program: what it reads of it and the grace it counts.
struct Await {
    ProcessId process = kNoProcess;
    int program = 0;   // what kill takes negated (the slot's value); 0: never ended by the run
    int handle = -1;   // a process descriptor; -1: the end is looked for every 20 ms
    int output = -1;   // the program's output still to be read; -1: none, or read to its end
    std::string* text = nullptr;
    bool ended = false;     // the program has ended (not collected yet)
    bool requested = false; // a stop request was seen
    bool counting = false;  // the grace runs (a stop request, or the program was found stopped)
    bool killed = false;
    int stoppedBy = 0;      // as ProcessEnd::stoppedBy
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point nextStopLook;
};

// How often a wait looks whether its program was stopped: no end comes to
// tell it.
constexpr int kStopLookMs = 200;

// How many of the program's descendants a look for a stop walks at most.
constexpr size_t kMostDescendantsLooked = 4096;

// Whether a process of the program's group is stopped: looked for among
// the program's descendants (what it started, and what they started),
// which is where a process waits for another; a look costs what the
// program started, not what the machine runs. Where the system keeps no
// lists of children, every process is looked at.
bool groupMemberStopped(int program) {
    auto stoppedMember = [program](ProcessId candidate) {
        ProcessStatus status;
        return processStatus(candidate, &status) && status.group == ProcessId(program) && status.stopped;
    };
    std::vector<ProcessId> toLook = {ProcessId(program)};
    std::vector<ProcessId> looked;
    while (!toLook.empty() && looked.size() < kMostDescendantsLooked) {
        const ProcessId candidate = toLook.back();
        toLook.pop_back();
        if (std::find(looked.begin(), looked.end(), candidate) != looked.end()) continue;
        looked.push_back(candidate);
        if (stoppedMember(candidate)) return true;
        if (!processChildren(candidate, &toLook)) {
            for (ProcessId any : processIds())
                if (stoppedMember(any)) return true;
            return false;
        }
    }
    return false;
}

// A stop of the program itself (its signal; the report is taken) or of
// another process of its group (-1: whose signal nobody can tell); 0 when
// none is stopped.
int findStop(ProcessId process, int program) {
    siginfo_t info {};
    if (::waitid(P_PID, id_t(process), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == process &&
        info.si_code == CLD_STOPPED)
        return info.si_status;
    return program > 0 && groupMemberStopped(program) ? -1 : 0;
}

void startGrace(Await& a) {
    if (a.counting) return;
    a.counting = true;
    a.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopKillGraceMs);
}

// A program found stopped is never waited for: the terminal stopped it
// (it read or set a terminal that is not its own) or someone did, and
// nothing would go on with it. Its group is asked to end (and continued,
// so that it can) and killed after the grace.
void endStopped(Await& a, int stop) {
    a.stoppedBy = stop;
    ::kill(-a.program, SIGTERM);
    ::kill(-a.program, SIGCONT);
    startGrace(a);
}

// The poll's time limit (ms, -1: none): the next look for a stop, the end
// of the grace (the program is killed once it has passed), 20 ms without
// a process descriptor.
int nextTimeout(Await& a) {
    const auto now = std::chrono::steady_clock::now();
    int timeout = !a.ended && a.handle < 0 ? 20 : -1;
    auto limit = [&timeout](long long ms) {
        const int bounded = int(ms < 0 ? 0 : ms) + 1;
        if (timeout < 0 || bounded < timeout) timeout = bounded;
    };
    if (a.program != 0 && a.stoppedBy == 0)
        limit(std::chrono::duration_cast<std::chrono::milliseconds>(a.nextStopLook - now).count());
    if (a.counting && !a.killed && a.program != 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(a.deadline - now).count();
        if (left <= 0) {
            ::kill(-a.program, SIGKILL);
            if (a.requested) programKilledAfterRequest.store(true);
            a.killed = true;
        } else {
            limit(left);
        }
    }
    return timeout;
}

// Reads what the program wrote, when the poll said so; its end (or a
// failed read) ends the reading.
void readOutput(Await& a, short events) {
    if (a.output < 0 || !(events & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return;
    char buffer[4096];
    const ssize_t got = ::read(a.output, buffer, sizeof buffer);
    if (got > 0) {
        if (a.text) a.text->append(buffer, size_t(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        a.output = -1;
    }
}

// Whether the run's own child has ended (it can be collected).
bool childHasEnded(ProcessId process) {
    siginfo_t info {};
    return ::waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == process;
}

// After a stop request or a stop, the program's group goes with it: what it
// started and left behind (one that ignores the signal) is ended within
// the same grace. The leader is not collected yet, so the group's id is
// still its own.
void endGroupAfterGrace(Await& a) {
    if (!a.counting || a.program <= 0) return;
    while (groupHasLiveMembers(a.program) && std::chrono::steady_clock::now() < a.deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (groupHasLiveMembers(a.program)) {
        ::kill(-a.program, SIGKILL);
        if (a.requested) programKilledAfterRequest.store(true);
        for (int i = 0; i < 200 && groupHasLiveMembers(a.program); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Waits until the program can be collected and its output (when it is
// read) has ended, waking for the console's key; a program still there
// kStopKillGraceMs after a stop request, or after it was found stopped, is
// ended with SIGKILL. `wake` is the handler's wake-up.
void awaitEnd(Await& a, int wake, const std::function<void()>& whileWaiting) {
    a.handle = openProcessHandle(a.process);
    const int keys = whileWaiting ? cancelKeyWakeDescriptor() : -1;
    a.nextStopLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopLookMs);
    for (;;) {
        if (!a.requested && firstStopSignal.load() != 0) {
            a.requested = true;
            startGrace(a);
        }
        if (a.program != 0 && a.stoppedBy == 0 && std::chrono::steady_clock::now() >= a.nextStopLook) {
            a.nextStopLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopLookMs);
            // The run was stopped, and a shell's `fg` gave the terminal to
            // the run's group: it goes on to the program, which the
            // terminal may have stopped meanwhile, and the program goes on
            // with it. A stop found now would be that one.
            if (a.program < 0 || !giveTerminalBackAfterStop(ProcessId(a.program))) {
                if (const int stop = findStop(a.process, a.program)) endStopped(a, stop);
            }
        }
        const int timeout = nextTimeout(a);
        // The handler's wake-up stays readable once written: it is looked
        // at only until the request is seen.
        struct pollfd fds[4] = {{a.ended ? -1 : a.handle, POLLIN, 0},
                                {keys, POLLIN, 0},
                                {a.requested ? -1 : wake, POLLIN, 0},
                                {a.output, POLLIN, 0}};
        const int ready = ::poll(fds, 4, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            whileWaiting();
            settleCancelKeyWake();
        }
        if (ready > 0) readOutput(a, fds[3].revents);
        if (!a.ended && (a.handle < 0 || (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))))
            a.ended = childHasEnded(a.process);
        if (a.ended && a.output < 0) break;
    }
    if (a.handle >= 0) ::close(a.handle);
    endGroupAfterGrace(a);
}

// waitProgramEnd and waitProgramEndReading: `output` -1 when nothing is
// read.
ErrorCode waitProgram(ProcessId process, ProcessEnd* end, const std::function<void()>& whileWaiting, int output,
                      std::string* text) {
    *end = ProcessEnd{};
    if (process <= 0) return err::InvalidHandle;
    Await a;
    a.process = process;
    a.output = output;
    a.text = text;
    int wake = -1;
    {
        Waits& w = waits();
        std::lock_guard<std::mutex> hold(w.lock);
        // A program of another start is watched from here.
        std::string refusal;
        if (!watchLocked(w, process, ::getpgid(process) == process, false, &refusal)) return err::Busy;
        const Watched* watched = findWatched(w, process);
        // Only a program started to end with its caller is killed after the
        // grace; another start's (the uninstaller's own copy, which answers
        // the request itself) is waited for to its end.
        a.program = watched->fromItsStart ? watched->program : 0;
        wake = w.wakeRead;
    }
    if (whileWaiting) whileWaiting();
    awaitEnd(a, wake, whileWaiting);
    // Ended, not collected: its id stays its own for as long as a stop
    // request may be passed on to it.
    forgetStartedProgram(process);
    const ErrorCode waited = waitProcessEnd(process, end);
    end->stoppedBy = a.stoppedBy;
    return waited;
}

}  // namespace

bool setProgramNotePath(const std::string& path, std::string* refusal) {
    if (refusal) refusal->clear();
    int folder = -1;
    std::string name;
    if (!path.empty()) {
        const size_t slash = path.find_last_of('/');
        const std::string folderPath = slash == 0 ? std::string("/") : path.substr(0, slash);
        name = path.substr(slash + 1);
        std::string why;
        // A folder root alone can change: once it passes, nobody else can
        // put another folder at its name.
        if (slash == std::string::npos || name.empty() || checkTrustedFolder(folderPath.c_str(), &why) != err::Success) {
            if (refusal) *refusal = "the folder " + folderPath + " is refused: " + (why.empty() ? "no folder" : why);
        } else {
            folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0 && refusal) *refusal = "the folder " + folderPath + " cannot be opened";
        }
    }
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.noteFolder >= 0) ::close(w.noteFolder);
    w.noteFolder = folder;
    w.noteName = folder >= 0 ? name : std::string();
    return path.empty() || folder >= 0;
}

StopRequestHandling::StopRequestHandling() {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    holdStopSignals(w);
}

StopRequestHandling::~StopRequestHandling() {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    releaseStopSignals(w);
}

void setPauseBeforeProgramRuns(unsigned ms) { pauseBeforeNoteMs.store(ms); }

bool watchStartedProgram(ProcessId process, bool leadsGroup, std::string* refusal) {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    return watchLocked(w, process, leadsGroup, true, refusal);
}

void forgetStartedProgram(ProcessId process) {
    // Ended: the run has its terminal back before it says anything of it.
    takeTerminalBack(process);
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    for (auto it = w.watched.begin(); it != w.watched.end(); ++it) {
        if (it->process != process) continue;
        if (it->slot) it->slot->store(0);
        if (!it->line.empty()) {
            for (auto line = w.noted.begin(); line != w.noted.end(); ++line) {
                if (*line == it->line) {
                    w.noted.erase(line);
                    break;
                }
            }
            writeNote(w);
        }
        w.watched.erase(it);
        releaseStopSignals(w);
        return;
    }
}

ErrorCode waitProgramEnd(ProcessId process, ProcessEnd* end, const std::function<void()>& whileWaiting) {
    return waitProgram(process, end, whileWaiting, -1, nullptr);
}

ErrorCode waitProgramEndReading(ProcessId process, int output, std::string* text, ProcessEnd* end) {
    return waitProgram(process, end, {}, output, text);
}

int stopRequestWakeDescriptor() {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    return w.wakeRead;
}

StopRequest stopRequest() {
    StopRequest request;
    request.signal = firstStopSignal.load();
    request.reachedProgram = requestReachedProgram.load();
    request.programKilled = programKilledAfterRequest.load();
    return request;
}

int stopRequestSignal() { return firstStopSignal.load(); }

}  // namespace platform
