#include "platform/program_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/console_input.h"
#include "platform/process_list.h"
#include "platform/trusted_file.h"

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSlots = 8;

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
    // The note's folder, checked once (setProgramNotePath), and its name
    // in it: written there by descriptor, whatever is renamed meanwhile.
    int noteFolder = -1;
    std::string noteName;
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

}  // namespace platform
