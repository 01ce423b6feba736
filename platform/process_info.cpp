#include "platform/process_info.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace platform {

bool isAdministrator() { return ::geteuid() == 0; }

ErrorCode executablePath(std::string* out) {
    out->clear();
    char path[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return err::FileNotFound;
    out->assign(path, size_t(n));
    return err::Success;
}

void ignoreBrokenPipeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

bool environmentValue(const char* name, std::string* out) {
    out->clear();
    if (!name || !*name) return false;
    const char* value = std::getenv(name);
    if (!value) return false;
    out->assign(value);
    return true;
}

const char* graphicalDisplayMissingReason() {
    std::string value;
    if (environmentValue("DISPLAY", &value) && !value.empty()) return nullptr;
    if (environmentValue("WAYLAND_DISPLAY", &value) && !value.empty()) return nullptr;
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

}  // namespace platform
