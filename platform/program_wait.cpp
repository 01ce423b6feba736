#include "platform/program_wait.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/console_input.h"
#include "platform/filesystem.h"

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSlots = 8;
// A note larger than this is no note this program wrote.
constexpr size_t kMaxNoteBytes = 4096;

// The programs watched now: a group id (the program leads its group), or
// minus the id of a program in the installer's own group; 0 free.
std::atomic<int> waitedPrograms[kSlots] = {};
std::atomic<int> firstStopSignal{0};
std::atomic<bool> requestReachedProgram{false};
std::atomic<bool> programKilledAfterRequest{false};
// Written by the handler so that a wait in another thread wakes at once;
// -1 until the first handling made it.
std::atomic<int> stopWake{-1};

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

// What the handlings and watches of this process share: the handlers they
// put in place and the note of their programs.
struct Waits {
    std::mutex lock;
    int count = 0;  // handlings and watched programs holding the handlers
    struct sigaction previous[sizeof kStopSignals / sizeof kStopSignals[0]] = {};
    bool replaced[sizeof kStopSignals / sizeof kStopSignals[0]] = {};
    int wakeRead = -1;
    std::string notePath;
    std::vector<std::string> noted;  // a line per program waited for
    std::vector<Watched> watched;
};

Waits& waits() {
    static Waits* shared = new Waits;  // used by waits until the process ends
    return *shared;
}

// Only a signal that would end the process now is taken: one ignored
// stays so, and Ctrl+C noted for the console is the front end's (which
// puts this handling back when it ends).
void catchStopSignals(Waits& w) {
    if (w.wakeRead < 0) {
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
            w.wakeRead = wake[0];
            stopWake.store(wake[1]);
        }
    }
    for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
        const int signal = kStopSignals[i];
        struct sigaction current {};
        w.replaced[i] = false;
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        if (signal == SIGINT && cancelKeyNoted()) continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        w.replaced[i] = ::sigaction(signal, &action, &w.previous[i]) == 0;
    }
}

// The last holder gone: the handling before comes back, and the request
// is over with the run it ended.
void restoreStopSignals(Waits& w) {
    for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
        if (w.replaced[i]) ::sigaction(kStopSignals[i], &w.previous[i], nullptr);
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

std::string bootId() {
    std::string text;
    if (readRegularFile("/proc/sys/kernel/random/boot_id", 128, &text) != err::Success) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The process's group and start time (clock ticks after boot) from
// /proc/<id>/stat; false when it is gone or has ended (a zombie).
bool processFacts(int id, long* group, unsigned long long* started) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", id);
    std::FILE* file = std::fopen(path, "re");
    if (!file) return false;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = 0;
    // The fields follow the last ')' (the name may hold any character).
    char* close = nullptr;
    for (char* p = buffer; *p; ++p)
        if (*p == ')') close = p;
    if (!close) return false;
    char state = 0;
    long parent = 0;
    unsigned long long start = 0;
    // Fields 3 (state), 4 (parent), 5 (group), then 6-21 skipped, 22 (start).
    if (std::sscanf(close + 1,
                    " %c %ld %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                    &state, &parent, group, &start) != 4)
        return false;
    *started = start;
    return state != 'Z' && state != 'X';
}

// Rewrites the note from the list (removed when the list is empty). The
// note serves only a later run's look for leftovers, after a kill: it is
// written without a sync (a kill keeps what was written; a power loss
// leaves no program running) and outside the fault seam, whose counts
// stay those of the run's own changes. A failure to write it leaves the
// program to its parent-death signal alone.
void writeNote(Waits& w) {
    if (w.notePath.empty()) return;
    if (w.noted.empty()) {
        ::unlink(w.notePath.c_str());
        return;
    }
    std::string text;
    for (const std::string& line : w.noted) text += line + "\n";
    const std::string temporary = w.notePath + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    ::close(fd);
    if (written != text.size() || ::rename(temporary.c_str(), w.notePath.c_str()) != 0) ::unlink(temporary.c_str());
}

// The note's line for a program: "<group or -id> <start time> <boot id>".
std::string noteLine(int program) {
    long group = 0;
    unsigned long long started = 0;
    const int id = program < 0 ? -program : program;
    if (!processFacts(id, &group, &started)) return {};
    return std::to_string(program) + " " + std::to_string(started) + " " + bootId();
}

Watched* findWatched(Waits& w, ProcessId process) {
    for (Watched& watched : w.watched)
        if (watched.process == process) return &watched;
    return nullptr;
}

// Lists and notes the program; the caller holds the lock.
void watchLocked(Waits& w, ProcessId process, bool leadsGroup, bool fromItsStart) {
    if (findWatched(w, process)) return;
    holdStopSignals(w);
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
}

// Whether a process of the group runs (an ended one waiting to be
// collected does not count).
bool groupHasLiveMembers(int group) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (struct dirent* entry = ::readdir(proc)) {
        char* endOfNumber = nullptr;
        const long candidate = std::strtol(entry->d_name, &endOfNumber, 10);
        if (candidate <= 0 || *endOfNumber) continue;
        long candidateGroup = 0;
        unsigned long long started = 0;
        if (processFacts(int(candidate), &candidateGroup, &started) && candidateGroup == group) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

int openProcessHandle(ProcessId process) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, process, 0));
#else
    (void)process;
    return -1;
#endif
}

// Waits until the program can be collected, waking for the console's key;
// a program still there kStopKillGraceMs after a stop request is ended
// with SIGKILL. `program` is what kill takes negated (the slot's value; 0:
// never killed); `wake` the handler's wake-up.
void awaitEnd(ProcessId process, int program, int wake, const std::function<void()>& whileWaiting) {
    const int handle = openProcessHandle(process);
    const int keys = whileWaiting ? cancelKeyWakeDescriptor() : -1;
    bool requested = false;
    bool killed = false;
    std::chrono::steady_clock::time_point deadline;
    for (;;) {
        if (!requested && firstStopSignal.load() != 0) {
            requested = true;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopKillGraceMs);
        }
        // Without a process handle the end is looked for every 20 ms;
        // after a request, the grace is counted.
        int timeout = handle >= 0 ? -1 : 20;
        if (requested && !killed && program != 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ::kill(-program, SIGKILL);
                programKilledAfterRequest.store(true);
                killed = true;
            } else if (timeout < 0 || left.count() < timeout) {
                timeout = int(left.count()) + 1;
            }
        }
        // The handler's wake-up stays readable once written: it is looked
        // at only until the request is seen.
        struct pollfd fds[3] = {{handle, POLLIN, 0}, {keys, POLLIN, 0}, {requested ? -1 : wake, POLLIN, 0}};
        const int ready = ::poll(fds, 3, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            whileWaiting();
            settleCancelKeyWake();
        }
        if (handle >= 0 ? (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) : true) {
            siginfo_t info {};
            if (::waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == process)
                break;
        }
    }
    if (handle >= 0) ::close(handle);
    // Stopped, the program's group goes with it: what it started and left
    // behind (one that ignores the signal) is ended within the same grace.
    // The leader is not collected yet, so the group's id is still its own.
    if (requested && program > 0) {
        while (groupHasLiveMembers(program) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (groupHasLiveMembers(program)) {
            ::kill(-program, SIGKILL);
            programKilledAfterRequest.store(true);
            for (int i = 0; i < 200 && groupHasLiveMembers(program); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

}  // namespace

void setProgramNotePath(const std::string& path) {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    w.notePath = path;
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

void watchStartedProgram(ProcessId process, bool leadsGroup) {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    watchLocked(w, process, leadsGroup, true);
}

void forgetStartedProgram(ProcessId process) {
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
    *end = ProcessEnd{};
    if (process <= 0) return err::InvalidHandle;
    int program = 0;
    int wake = -1;
    {
        Waits& w = waits();
        std::lock_guard<std::mutex> hold(w.lock);
        // A program of another start is watched from here.
        watchLocked(w, process, ::getpgid(process) == process, false);
        const Watched* watched = findWatched(w, process);
        // Only a program started to end with its caller is killed after the
        // grace; another start's (the uninstaller's own copy, which answers
        // the request itself) is waited for to its end.
        program = watched->fromItsStart ? watched->program : 0;
        wake = w.wakeRead;
    }
    if (whileWaiting) whileWaiting();
    awaitEnd(process, program, wake, whileWaiting);
    // Ended, not collected: its id stays its own for as long as a stop
    // request may be passed on to it.
    forgetStartedProgram(process);
    return waitProcessEnd(process, end);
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

int endProgramsLeftBy(const std::string& notePath, unsigned graceMs) {
    std::string text;
    if (notePath.empty() || readRegularFile(notePath.c_str(), kMaxNoteBytes, &text) != err::Success) return 0;

    const std::string boot = bootId();
    std::vector<int> left;
    size_t at = 0;
    while (at < text.size()) {
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string line = text.substr(at, lineEnd - at);
        at = lineEnd + 1;
        long program = 0;
        unsigned long long started = 0;
        char noteBoot[64] = {};
        if (std::sscanf(line.c_str(), "%ld %llu %63s", &program, &started, noteBoot) != 3 || program == 0 ||
            boot.empty() || boot != noteBoot)
            continue;
        // The program's group: every member that started with or after the
        // program (a process id reused since started later still, but then
        // the program itself is gone and its id leads no group of ours).
        const long id = program < 0 ? -program : program;
        // A run started from within that group (by the program itself) is
        // no run that may end it.
        if (program > 0 && ::getpgrp() == pid_t(id)) continue;
        DIR* proc = ::opendir("/proc");
        if (!proc) continue;
        while (struct dirent* entry = ::readdir(proc)) {
            char* endOfNumber = nullptr;
            const long candidate = std::strtol(entry->d_name, &endOfNumber, 10);
            if (candidate <= 0 || *endOfNumber || candidate == ::getpid()) continue;
            long group = 0;
            unsigned long long candidateStarted = 0;
            if (!processFacts(int(candidate), &group, &candidateStarted)) continue;
            const bool isProgram = candidate == id && candidateStarted == started;
            const bool inItsGroup = program > 0 && group == id && candidateStarted >= started;
            if (isProgram || inItsGroup) left.push_back(int(candidate));
        }
        ::closedir(proc);
    }
    for (int id : left) ::kill(id, SIGTERM);
    const auto stillThere = [&left] {
        int count = 0;
        for (int id : left) {
            long group = 0;
            unsigned long long started = 0;
            if (processFacts(id, &group, &started)) ++count;
        }
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (stillThere() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (stillThere() > 0) {
        for (int id : left) ::kill(id, SIGKILL);
        for (int i = 0; i < 500 && stillThere() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::unlink(notePath.c_str());
    return int(left.size());
}

}  // namespace platform
