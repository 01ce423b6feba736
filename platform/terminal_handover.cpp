#include "platform/terminal_handover.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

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
    if (h.holder != kNoProcess) return false;
    const int fd = openOwnTerminal();
    if (fd < 0) return false;
    h.haveSettings = ::tcgetattr(fd, &h.settings) == 0;
    // Ignored before the group changes: from then on the run is in the
    // background, and its lines must not stop it.
    ignoreTerminalStops(h);
    int result;
    do {
        result = ::tcsetpgrp(fd, group);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        restoreTerminalStops(h);
        ::close(fd);
        return false;
    }
    h.terminal = fd;
    h.holder = group;
    return true;
}

bool terminalHeldBy(ProcessId group) {
    Handover& h = handover();
    std::lock_guard<std::mutex> hold(h.lock);
    return group > 0 && h.holder == group;
}

void takeTerminalBack(ProcessId group) {
    Handover& h = handover();
    std::lock_guard<std::mutex> hold(h.lock);
    if (group <= 0 || h.holder != group) return;
    // SIGTTOU is still ignored: the run, a background group until this
    // call, is not stopped by it.
    int result;
    do {
        result = ::tcsetpgrp(h.terminal, ::getpgrp());
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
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

}  // namespace platform
