#include "platform/process_list.h"
#include "platform/status_calls.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

namespace {

constexpr const char kDeletedSuffix[] = " (deleted)";

std::string readLink(const std::string& path, bool* ok) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            *ok = false;
            return {};
        }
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

int openProcessDescriptor(ProcessId id) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, id, 0));
#else
    (void)id;
    errno = ENOSYS;
    return -1;
#endif
}

int sendSignal(int descriptor, ProcessId id, int signal) {
#ifdef SYS_pidfd_send_signal
    if (descriptor >= 0) return int(::syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
#endif
    (void)descriptor;
    return ::kill(id, signal);
}

// A process that has ended but was not collected yet (a zombie) counts as
// ended.
bool hasEnded(ProcessId id) {
    std::string stat = "/proc/" + std::to_string(id) + "/stat";
    FILE* file = std::fopen(stat.c_str(), "re");
    if (!file) return true;
    char buffer[512];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = 0;
    // The state follows the last ')' (the name in parentheses may hold any
    // character).
    const char* close = nullptr;
    for (const char* p = buffer; *p; ++p)
        if (*p == ')') close = p;
    if (!close || close[1] != ' ') return false;
    return close[2] == 'Z' || close[2] == 'X';
}

// True when the process ended within timeoutMs.
bool waitForEnd(int descriptor, ProcessId id, std::uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (descriptor >= 0) {
            // The descriptor becomes readable when the process ends.
            struct pollfd entry = {descriptor, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            int r = ::poll(&entry, 1, int(std::max<long long>(0, left.count())));
            if (r > 0) return true;
            if (r == 0) return false;
            if (errno != EINTR) return hasEnded(id);
            continue;
        }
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
    if (!ok || target.empty()) return err::FileNotFound;
    const size_t suffix = sizeof kDeletedSuffix - 1;
    if (target.size() > suffix && target.compare(target.size() - suffix, suffix, kDeletedSuffix) == 0) {
        struct stat st;
        if (detail::statLink(target.c_str(), &st) != 0) target.resize(target.size() - suffix);
    }
    *path = std::move(target);
    return err::Success;
}

std::vector<RunningProcess> listProcesses() {
    std::vector<RunningProcess> processes;
    DIR* proc = ::opendir("/proc");
    if (!proc) return processes;
    while (struct dirent* entry = ::readdir(proc)) {
        ProcessId id = kNoProcess;
        if (!isProcessId(entry->d_name, &id)) continue;
        RunningProcess process;
        process.id = id;
        if (processExecutable(id, &process.executable) != err::Success) continue;
        processes.push_back(std::move(process));
    }
    ::closedir(proc);
    std::sort(processes.begin(), processes.end(),
              [](const RunningProcess& a, const RunningProcess& b) { return a.id < b.id; });
    return processes;
}

ProcessId currentProcessId() { return ProcessId(::getpid()); }

ErrorCode stopProcess(ProcessId id, const std::string& executable, std::uint32_t graceMs) {
    if (id <= 0) return err::InvalidParameter;
    // Held first, checked second: from here on the id cannot name another
    // process.
    int descriptor = openProcessDescriptor(id);
    if (descriptor < 0 && errno == ESRCH) return err::NotFound;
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
    if (sendSignal(descriptor, id, SIGKILL) != 0 && errno != ESRCH) return fromErrno(errno);
    return waitForEnd(descriptor, id, 2000) ? err::Success : err::WaitTimeout;
}

}  // namespace platform
