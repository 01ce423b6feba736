/*
 * Reads processes from /proc and ends them by signal. The ids found in /proc lead to each
 * program's path, status, parents and children, and every call reads them afresh, so a result can
 * be out of date as soon as it is returned. Ending a process runs in a fixed order: take a
 * descriptor for the id, check that it is the process meant, send SIGTERM, wait, then send SIGKILL
 * to what is left. Where no descriptor can be had, signals go by id and the wait polls the status
 * instead.
 */
#include "platform/process_list.h"
#include "platform/status_calls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/filesystem.h"

namespace platform {

namespace {

// Linux appends this to the target of /proc/<id>/exe once the program's file has been removed or
// replaced.
constexpr const char kDeletedSuffix[] = " (deleted)";

std::string readLink(const std::string& path, bool* ok) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            *ok = false;
            return {};
        }
        // readlink cuts a long target without an error, so a result that fills the buffer may be
        // incomplete. Only a shorter one is accepted; otherwise the buffer doubles from 256 bytes,
        // and a target that still fills 65536 is given up.
        if (size_t(n) < target.size()) {
            target.resize(size_t(n));
            *ok = true;
            return target;
        }
        if (target.size() >= 65536) {
            *ok = false;
            return {};
        }
        target.resize(target.size() * 2);
    }
}

// Accepts digits only, which skips the other names in /proc such as "self". The range is checked
// after each digit, so a long row of digits is refused before it can grow past what a ProcessId
// holds; "0" is refused too.
bool isProcessId(const char* name, ProcessId* id) {
    if (!*name) return false;
    long value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) return false;
    }
    *id = ProcessId(value);
    return value > 0;
}

int sendSignal(int descriptor, ProcessId id, int signal) {
#ifdef SYS_pidfd_send_signal
    // A signal sent through the descriptor reaches the process it was opened for, even if the id
    // has since been given to another; kill has only the id to go by.
    if (descriptor >= 0) return int(::syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
#endif
    (void)descriptor;
    return ::kill(id, signal);
}

// A process that has ended but was not collected yet (a zombie) counts as
// ended.
bool hasEnded(ProcessId id) {
    ProcessStatus status;
    // A status that cannot be read counts as ended, since the /proc entry disappears once the
    // process is collected.
    return !processStatus(id, &status) || status.ended;
}

// True when the process ended within timeoutMs.
bool waitForEnd(int descriptor, ProcessId id, std::uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (descriptor >= 0) {
            // The descriptor becomes readable when the process ends.
            struct pollfd entry = {descriptor, POLLIN, 0};
            // Worked out again on each round, so signals that interrupt poll do not lengthen the
            // wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            // Clamped at 0 because a negative timeout makes poll wait without limit.
            int r = ::poll(&entry, 1, int(std::max<long long>(0, left.count())));
            if (r > 0) return true;
            if (r == 0) return false;
            if (errno != EINTR) return hasEnded(id);
            continue;
        }
        // Looked at before the deadline, so a timeout of 0 still gets one real check.
        if (hasEnded(id)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

ErrorCode processExecutable(ProcessId id, std::string* path) {
    path->clear();
    if (id <= 0) return err::InvalidParameter;
    bool ok = false;
    std::string target = readLink("/proc/" + std::to_string(id) + "/exe", &ok);
    // The link of a kernel thread, of a process that is gone or of one this user may not inspect
    // cannot be read, and ends here.
    if (!ok || target.empty()) return err::FileNotFound;
    const size_t suffix = sizeof kDeletedSuffix - 1;
    if (target.size() > suffix && target.compare(target.size() - suffix, suffix, kDeletedSuffix) == 0) {
        struct stat st;
        // The suffix is dropped only when no file has the full name, so a program really called
        // "tool (deleted)" keeps its name, while a removed "/opt/tool" is reported as "/opt/tool"
        // again.
        if (detail::statLink(target.c_str(), &st) != 0) target.resize(target.size() - suffix);
    }
    *path = std::move(target);
    return err::Success;
}

std::vector<RunningProcess> listProcesses() {
    std::vector<RunningProcess> processes;
    for (const ProcessId id : processIds()) {
        RunningProcess process;
        process.id = id;
        // Processes whose program cannot be told are left out, so the list can be shorter than
        // processIds.
        if (processExecutable(id, &process.executable) != err::Success) continue;
        processes.push_back(std::move(process));
    }
    return processes;
}

std::vector<ProcessId> processIds() {
    std::vector<ProcessId> ids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return ids;
    while (struct dirent* entry = ::readdir(proc)) {
        ProcessId id = kNoProcess;
        if (isProcessId(entry->d_name, &id)) ids.push_back(id);
    }
    ::closedir(proc);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Adds to *children without clearing it. The kernel keeps a list of children for each thread, so
// all threads of the process are read. False means that the system offers no such lists; a process
// that is gone gives true and adds nothing.
bool processChildren(ProcessId id, std::vector<ProcessId>* children) {
    if (id <= 0) return true;
    const std::string tasks = "/proc/" + std::to_string(id) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (!folder) return true;
    // Turns false only when the main thread, whose id equals the process id, has no list although
    // the task folder still exists. If the folder is gone too, the process has just ended and the
    // answer stays true.
    bool listed = true;
    while (struct dirent* entry = ::readdir(folder)) {
        ProcessId thread = kNoProcess;
        if (!isProcessId(entry->d_name, &thread)) continue;
        const std::string path = tasks + "/" + entry->d_name + "/children";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // A thread that ended meanwhile has no list; a system without
            // the lists has none for any thread.
            if (errno == ENOENT && thread == id) listed = ::access(tasks.c_str(), F_OK) != 0;
            continue;
        }
        // Collected whole before parsing, because a read may end in the middle of a number.
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        ::close(fd);
        const char* at = text.c_str();
        while (*at) {
            char* end = nullptr;
            const long child = std::strtol(at, &end, 10);
            // strtol skips the blanks between ids. For "41 57 " it gives 41, then 57, then finds
            // no digits in the last blank and leaves end at the start, which ends the loop.
            if (end == at) break;
            if (child > 0) children->push_back(ProcessId(child));
            at = end;
        }
    }
    ::closedir(folder);
    return listed;
}

// *status is reset first, so a failed call leaves the defaults and nothing from an earlier use.
bool processStatus(ProcessId id, ProcessStatus* status) {
    *status = ProcessStatus{};
    if (id <= 0) return false;
    const std::string path = "/proc/" + std::to_string(id) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return false;
    buffer[n] = 0;
    // The name stands in parentheses and may hold any character: the
    // fields follow the last ')'.
    const char* open = std::strchr(buffer, '(');
    const char* close = std::strrchr(buffer, ')');
    if (!open || !close || close < open) return false;
    char state = 0;
    long parent = 0, group = 0, session = 0;
    unsigned long long started = 0;
    // Fields 3 (state), 4 (parent), 5 (group), 6 (session), then 7-21
    // skipped, 22 (start).
    if (std::sscanf(close + 1,
                    " %c %ld %ld %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu", &state,
                    &parent, &group, &session, &started) != 5)
        return false;
    status->parent = ProcessId(parent);
    status->group = ProcessId(group);
    status->session = ProcessId(session);
    // Counted in clock ticks since boot. Together with the id it tells a process from a later one
    // that was given the same id.
    status->started = started;
    // Taken from the first '(' to the last ')': "7 (a) b) S 1" gives the name "a) b".
    status->name.assign(open + 1, size_t(close - open - 1));
    status->ended = state == 'Z' || state == 'X';
    // Only 'T' counts, a stop by a signal; a process held by a tracer shows 't' and does not.
    status->stopped = state == 'T';
    return true;
}

// The id is new at each boot. Start times count from boot, so they can be compared only under the
// same boot id. Empty when it cannot be read.
std::string machineBootId() {
    std::string text;
    if (readRegularFile("/proc/sys/kernel/random/boot_id", 128, &text) != err::Success) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Nearest parent first, without this process itself. The walk ends at parent 0, above the topmost
// process, or after an id whose status cannot be read, which is still listed.
std::vector<ProcessId> processAncestors() {
    std::vector<ProcessId> chain;
    ProcessId at = ProcessId(::getppid());
    // A chain of parents is short; the bound and the look for an id seen
    // before only guard against a loop read while ids are reused.
    while (at > 0 && chain.size() < 4096 && std::find(chain.begin(), chain.end(), at) == chain.end()) {
        chain.push_back(at);
        ProcessStatus status;
        if (!processStatus(at, &status)) break;
        at = status.parent;
    }
    return chain;
}

bool startedThisProcess(ProcessId id) {
    if (id <= 0) return false;
    const std::vector<ProcessId> chain = processAncestors();
    return std::find(chain.begin(), chain.end(), id) != chain.end();
}

// Returns a descriptor the caller must close, or -1 with errno set. ESRCH means that no such
// process exists; callers take any other error, such as ENOSYS, as a reason to go on by id.
int openProcessHandle(ProcessId id) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, id, 0));
#else
    (void)id;
    errno = ENOSYS;
    return -1;
#endif
}

// All processes get SIGTERM before any is waited for, so they shut down side by side within one
// grace period. The outcome is left in each entry's signalled, survived and forced.
void endProcesses(std::vector<ProcessToEnd>* processes, std::uint32_t graceMs) {
    std::vector<int> held(processes->size(), -1);
    for (size_t i = 0; i < processes->size(); ++i) {
        ProcessToEnd& process = (*processes)[i];
        // Held first, checked second: from here on the id names this
        // process or none.
        held[i] = openProcessHandle(process.id);
        if (held[i] < 0 && errno == ESRCH) continue;
        ProcessStatus status;
        // A different start time means that the id now belongs to another process, which must not
        // be signalled. Skipped entries take no part in the waits below.
        if (!processStatus(process.id, &status) || status.ended || status.started != process.started) continue;
        process.signalled = sendSignal(held[i], process.id, SIGTERM) == 0;
    }
    const auto waitAll = [&](std::uint32_t limitMs) {
        // One deadline serves all entries: with 5000 ms, if the first takes 3000, the second has
        // 2000 left. Entries reached after the deadline are still checked once, with a wait of 0.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        bool allEnded = true;
        for (size_t i = 0; i < processes->size(); ++i) {
            ProcessToEnd& process = (*processes)[i];
            if (!process.signalled) continue;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            process.survived = !waitForEnd(held[i], process.id, std::uint32_t(std::max<long long>(0, left.count())));
            if (process.survived) allEnded = false;
        }
        return allEnded;
    };
    if (!waitAll(graceMs)) {
        for (size_t i = 0; i < processes->size(); ++i) {
            ProcessToEnd& process = (*processes)[i];
            if (!process.survived) continue;
            process.forced = true;
            // One that ended just now is gone either way.
            (void)sendSignal(held[i], process.id, SIGKILL);
        }
        // SIGKILL does not act at once, so survived is set again from this second wait and tells
        // the final state.
        waitAll(2000);
    }
    for (const int descriptor : held)
        if (descriptor >= 0) ::close(descriptor);
}

ProcessId currentProcessId() { return ProcessId(::getpid()); }

// An empty executable skips the check of the program; otherwise the path must equal the one
// processExecutable gives, or the result is NotFound and nothing is signalled.
ErrorCode stopProcess(ProcessId id, const std::string& executable, std::uint32_t graceMs) {
    if (id <= 0) return err::InvalidParameter;
    // Held first, checked second: from here on the id cannot name another
    // process.
    int descriptor = openProcessHandle(id);
    if (descriptor < 0 && errno == ESRCH) return err::NotFound;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{descriptor};
    if (!executable.empty()) {
        std::string running;
        if (processExecutable(id, &running) != err::Success || running != executable) return err::NotFound;
    }
    if (sendSignal(descriptor, id, SIGTERM) != 0) {
        if (errno == ESRCH) return err::NotFound;
        return errno == EPERM ? err::AccessDenied : fromErrno(errno);
    }
    if (waitForEnd(descriptor, id, graceMs)) return err::Success;
    // ESRCH here means that the process ended just after the grace period, so the last wait
    // confirms it instead of reporting an error.
    if (sendSignal(descriptor, id, SIGKILL) != 0 && errno != ESRCH) return fromErrno(errno);
    return waitForEnd(descriptor, id, 2000) ? err::Success : err::WaitTimeout;
}

}  // namespace platform
