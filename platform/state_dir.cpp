#include "platform/state_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_replace.h"

namespace platform {

namespace {

std::string defaultStateDirectory() {
    if (const char* env = std::getenv("NORDA_INSTALLER_PLATFORM_DIR"); env && *env) return env;
    if (::geteuid() == 0) return "/var/lib/norda-installer-platform";
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg)
        return std::string(xdg) + "/norda-installer-platform";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/norda-installer-platform";
}

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Settings file lines, parsed; order kept so rewrites are stable.
std::vector<std::pair<std::string, std::string>> parseSettings(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

}  // namespace

std::string stateDirectoryPath() { return defaultStateDirectory(); }

std::string stateDirectory() {
    std::string dir = defaultStateDirectory();
    makeDirectories(dir, ::geteuid() == 0 ? 0755 : 0700);
    return dir;
}

std::string statePath(std::string_view relative) {
    std::string dir = stateDirectory();
    dir += '/';
    dir.append(relative);
    return dir;
}

ErrorCode makeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return err::InvalidParameter;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? err::Success : fromErrno(EEXIST, ObjectKind::File);
    std::string parent = parentOf(path);
    if (parent != path && parent != "." && parent != "/") {
        if (ErrorCode e = makeDirectories(parent, mode)) return e;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return fromErrnoForPath(errno, path.c_str(), ObjectKind::Directory);
    return err::Success;
}

ErrorCode writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    ReplaceOptions options;
    options.newMode = mode;
    return replaceFileAtPath(path, data, options);
}

ErrorCode readWholeFile(const std::string& path, std::string* out) {
    out->clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fromErrnoForPath(errno, path.c_str());
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return fromErrno(e);
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return err::Success;
}

FileLock::FileLock(const std::string& lockPath, bool exclusive) {
    makeDirectories(parentOf(lockPath));
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = fromErrnoForPath(errno, lockPath.c_str());
        return;
    }
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        error_ = fromErrno(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

std::optional<std::string> setting(std::string_view name) {
    std::string path = statePath("settings");
    FileLock lock(path + ".lock", false);
    std::string text;
    if (readWholeFile(path, &text) != err::Success) return std::nullopt;
    for (auto& [k, v] : parseSettings(text))
        if (k == name) return v;
    return std::nullopt;
}

namespace {
ErrorCode rewriteSetting(std::string_view name, const std::string_view* value) {
    if (name.empty() || name.find_first_of("=\r\n") != std::string_view::npos) return err::InvalidParameter;
    if (value && value->find_first_of("\r\n") != std::string_view::npos) return err::InvalidParameter;
    std::string path = statePath("settings");
    FileLock lock(path + ".lock", true);
    if (!lock.locked()) return lock.error();
    std::string text;
    readWholeFile(path, &text);
    auto items = parseSettings(text);
    bool found = false;
    for (auto it = items.begin(); it != items.end();) {
        if (it->first == name) {
            if (value && !found) {
                it->second = std::string(*value);
                found = true;
                ++it;
            } else {
                it = items.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (value && !found) items.emplace_back(std::string(name), std::string(*value));
    std::string out;
    for (auto& [k, v] : items) out += k + "=" + v + "\n";
    return writeFileAtomic(path, out);
}
}  // namespace

ErrorCode setSetting(std::string_view name, std::string_view value) { return rewriteSetting(name, &value); }
ErrorCode removeSetting(std::string_view name) { return rewriteSetting(name, nullptr); }

}  // namespace platform
