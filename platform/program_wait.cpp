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

// The programs waited for now: a group id (the program leads its group),
// or minus the id of a program in the installer's own group; 0 free.
std::atomic<int> waitedPrograms[kSlots] = {};
std::atomic<int> firstStopSignal{0};

// Passes the signal on to every program waited for; the installer itself
// goes on until they have ended.
void onStopSignal(int signal) {
    const int saved = errno;
    int none = 0;
    firstStopSignal.compare_exchange_strong(none, signal);
    for (std::atomic<int>& slot : waitedPrograms) {
        // Negated, the slot's value is what kill takes: -group or the id.
        const int program = slot.load();
        if (program != 0) ::kill(-program, signal);
    }
    errno = saved;
}

// What the waits of this process share: the handlers they put in place
// and the note of their programs.
struct Waits {
    std::mutex lock;
    int count = 0;
    struct sigaction previous[sizeof kStopSignals / sizeof kStopSignals[0]] = {};
    bool replaced[sizeof kStopSignals / sizeof kStopSignals[0]] = {};
    std::string notePath;
    std::vector<std::string> noted;  // a line per program waited for
};

Waits& waits() {
    static Waits* shared = new Waits;  // used by waits until the process ends
    return *shared;
}

// Only a signal that would end the process now is taken: one ignored
// stays so, and Ctrl+C noted for the console is the front end's.
void catchStopSignals(Waits& w) {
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

void restoreStopSignals(Waits& w) {
    for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
        if (w.replaced[i]) ::sigaction(kStopSignals[i], &w.previous[i], nullptr);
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

// One wait: the signals taken and the program noted for as long as it
// lives.
class WaitedProgram {
public:
    explicit WaitedProgram(ProcessId process) {
        // A program that leads its group is signalled as a group: what it
        // started goes with it.
        program_ = ::getpgid(process) == process ? process : -process;
        Waits& w = waits();
        std::lock_guard<std::mutex> hold(w.lock);
        if (w.count++ == 0) catchStopSignals(w);
        for (std::atomic<int>& slot : waitedPrograms) {
            int free = 0;
            if (slot.compare_exchange_strong(free, program_)) {
                slot_ = &slot;
                break;
            }
        }
        line_ = noteLine(program_);
        if (!line_.empty()) {
            w.noted.push_back(line_);
            writeNote(w);
        }
        // A request that came before the program was listed reaches it now.
        if (const int signal = firstStopSignal.load()) ::kill(-program_, signal);
    }
    ~WaitedProgram() {
        Waits& w = waits();
        std::lock_guard<std::mutex> hold(w.lock);
        if (slot_) slot_->store(0);
        if (--w.count == 0) restoreStopSignals(w);
        if (!line_.empty()) {
            for (auto it = w.noted.begin(); it != w.noted.end(); ++it) {
                if (*it == line_) {
                    w.noted.erase(it);
                    break;
                }
            }
            writeNote(w);
        }
    }
    WaitedProgram(const WaitedProgram&) = delete;
    WaitedProgram& operator=(const WaitedProgram&) = delete;

private:
    int program_ = 0;
    std::atomic<int>* slot_ = nullptr;
    std::string line_;
};

int openProcessHandle(ProcessId process) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, process, 0));
#else
    (void)process;
    return -1;
#endif
}

// Waits until the program can be collected, waking for the console's key.
void awaitEnd(ProcessId process, const std::function<void()>& whileWaiting) {
    const int handle = openProcessHandle(process);
    const int keys = whileWaiting ? cancelKeyWakeDescriptor() : -1;
    for (;;) {
        struct pollfd fds[2] = {{handle, POLLIN, 0}, {keys, POLLIN, 0}};
        // Without a process handle the end is looked for every 20 ms.
        const int ready = ::poll(fds, 2, handle >= 0 ? -1 : 20);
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
}

}  // namespace

void setProgramNotePath(const std::string& path) {
    Waits& w = waits();
    std::lock_guard<std::mutex> hold(w.lock);
    w.notePath = path;
}

ErrorCode waitProgramEnd(ProcessId process, ProcessEnd* end, const std::function<void()>& whileWaiting) {
    *end = ProcessEnd{};
    if (process <= 0) return err::InvalidHandle;
    {
        // Until the program has ended, not collected: its id stays its own
        // for as long as a stop request may be passed on to it.
        WaitedProgram waited(process);
        if (whileWaiting) whileWaiting();
        awaitEnd(process, whileWaiting);
    }
    return waitProcessEnd(process, end);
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
