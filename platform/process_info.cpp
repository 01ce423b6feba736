/*
 * Answers start-up questions from the effective user id, the /proc link of the running program and
 * the display variables, and keeps nothing between calls.
 */
#include "platform/process_info.h"

#include "platform/environment.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace platform {

bool isAdministrator() { return ::geteuid() == 0; }

ErrorCode executablePath(std::string* out) {
    out->clear();
    char path[PATH_MAX + 1];
    // readlink writes no terminator, so only the n bytes it reports are copied.
    ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return err::FileNotFound;
    out->assign(path, size_t(n));
    return err::Success;
}

void ignoreBrokenPipeSignal() {
    // An ignored signal stays ignored across exec, so started programs inherit this unless it is
    // reset.
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

const char* graphicalDisplayMissingReason() {
    if (!environment::getOrEmpty("DISPLAY").empty()) return nullptr;
    if (!environment::getOrEmpty("WAYLAND_DISPLAY").empty()) return nullptr;
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

}  // namespace platform
