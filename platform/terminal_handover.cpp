#include "platform/terminal_handover.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <mutex>

#include "platform/fault_injection.h"

namespace platform {

namespace {

// The handover under way: the terminal as the run opened it, who holds
// it, and what to put back.
struct Handover {
    std::mutex lock;
    int terminal = -1;
    ProcessId holder = kNoProcess;
    bool haveSettings = false;
    struct termios settings {};
    struct sigaction previousTtou {};
    struct sigaction previousTtin {};
    std::vector<std::string> failures;  // for takeTerminalHandoverFailures
};

Handover& handover() {
    static Handover* shared = new Handover;  // used by waits until the process ends
    return *shared;
}

// The caller's controlling terminal, opened through the kernel's name for
// it (a device only root can replace), when the caller's group is its
// foreground group; -1 otherwise (no terminal, or a background run).
int openOwnTerminal() {
    int fd;
    do {
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::tcgetpgrp(fd) != ::getpgrp()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ignoreTerminalStops(Handover& h) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTOU, &ignore, &h.previousTtou);
    ::sigaction(SIGTTIN, &ignore, &h.previousTtin);
}

void restoreTerminalStops(Handover& h) {
    ::sigaction(SIGTTOU, &h.previousTtou, nullptr);
    ::sigaction(SIGTTIN, &h.previousTtin, nullptr);
}

// Kept for the run's log; a run that fails every handover keeps a few.
void keepFailure(Handover& h, ProcessId group, const std::string& why) {
    if (h.failures.size() < 16)
        h.failures.push_back("the terminal could not be handed to the program's group " + std::to_string(group) + ": " +
                             why);
}

// Makes `group` the terminal's foreground group; 0 or the errno.
int setForeground(int terminal, ProcessId group) {
    int result;
    do {
        result = ::tcsetpgrp(terminal, group);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Hands the terminal to a program's group (the fault seam's
// TerminalHandover); 0 or the errno.
int handForeground(int terminal, ProcessId group) {
    if (faults::shouldFail(faults::TerminalHandover, nullptr)) return EPERM;
    return setForeground(terminal, group);
}

}  // namespace

bool callerHasTerminal() {
    const int fd = openOwnTerminal();
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool handTerminalTo(ProcessId group) {
    if (group <= 0) return false;
    Handover& h = handover();
    std::lock_guard<std::mutex> hold(h.lock);
    const int fd = openOwnTerminal();
    if (fd < 0) return false;
    if (h.holder != kNoProcess) {
        ::close(fd);
        keepFailure(h, group, "the program's group " + std::to_string(h.holder) + " holds it");
        return false;
    }
    h.haveSettings = ::tcgetattr(fd, &h.settings) == 0;
    // Ignored before the group changes: from then on the run is in the
    // background, and its lines must not stop it.
    ignoreTerminalStops(h);
    if (const int error = handForeground(fd, group)) {
        restoreTerminalStops(h);
        ::close(fd);
        keepFailure(h, group, std::string("tcsetpgrp: ") + std::strerror(error));
        return false;
    }
    h.terminal = fd;
    h.holder = group;
    return true;
}

bool giveTerminalBackAfterStop(ProcessId group) {
    Handover& h = handover();
    std::lock_guard<std::mutex> hold(h.lock);
    if (group <= 0 || h.holder != group || ::tcgetpgrp(h.terminal) != ::getpgrp()) return false;
    // SIGTTOU is still ignored: the run hands the terminal on from the
    // foreground, and is in the background again after it.
    if (const int error = handForeground(h.terminal, group)) {
        keepFailure(h, group, std::string("tcsetpgrp: ") + std::strerror(error) + " (after the run was continued)");
        return false;
    }
    ::kill(-group, SIGCONT);
    return true;
}

void takeTerminalBack(ProcessId group) {
    Handover& h = handover();
    std::lock_guard<std::mutex> hold(h.lock);
    if (group <= 0 || h.holder != group) return;
    // SIGTTOU is still ignored: the run, a background group until this
    // call, is not stopped by it.
    if (setForeground(h.terminal, ::getpgrp()) == 0) {
        if (h.haveSettings) {
            int set;
            do {
                set = ::tcsetattr(h.terminal, TCSANOW, &h.settings);
            } while (set != 0 && errno == EINTR);
        }
        restoreTerminalStops(h);
    }
    // Not taken back (the terminal was hung up meanwhile): the stops stay
    // ignored, so that the run is never stopped by a terminal it lost.
    ::close(h.terminal);
    h.terminal = -1;
    h.holder = kNoProcess;
}

std::vector<std::string> takeTerminalHandoverFailures() {
    Handover& h = handover();
    std::lock_guard<std::mutex> hold(h.lock);
    std::vector<std::string> taken;
    taken.swap(h.failures);
    return taken;
}

}  // namespace platform
