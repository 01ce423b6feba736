#include "platform/run_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"

namespace platform {

namespace {

std::mutex& folderLock() {
    static std::mutex lock;
    return lock;
}
std::string current;  // guarded by folderLock()
bool exitHookRegistered = false;

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

void removeLocked() {
    if (current.empty()) return;
    // Depth first, never following a link out of the folder.
    ::nftw(current.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    current.clear();
}

void removeAtExit() { removeRunFolder(); }

void registerExitHook() {
    if (exitHookRegistered) return;
    exitHookRegistered = true;
    std::atexit(removeAtExit);
}

}  // namespace

ErrorCode runFolder(std::string* out) {
    std::lock_guard<std::mutex> guard(folderLock());
    if (current.empty()) {
        std::string pattern = withoutTrailingSeparators(tempDirectory()) + "/" + kRunFolderPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            out->clear();
            return fromErrnoForPath(errno, pattern.c_str(), ObjectKind::Directory);
        }
        current = pattern;
        registerExitHook();
    }
    *out = current;
    return err::Success;
}

ErrorCode adoptRunFolder(const char* path) {
    if (!path || !*path) return err::InvalidParameter;
    std::string folder = withoutTrailingSeparators(path);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return err::AccessDenied;
    std::string parent = withoutTrailingSeparators(folder.substr(0, slash == 0 ? 1 : slash));
    std::string name = folder.substr(slash + 1);
    if (parent != withoutTrailingSeparators(tempDirectory())) return err::AccessDenied;
    if (name.compare(0, std::strlen(kRunFolderPrefix), kRunFolderPrefix) != 0) return err::AccessDenied;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return fromErrnoForPath(errno, folder.c_str(), ObjectKind::Directory);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) return err::AccessDenied;
    std::lock_guard<std::mutex> guard(folderLock());
    if (current != folder) removeLocked();
    current = folder;
    registerExitHook();
    return err::Success;
}

void handOverRunFolder() {
    std::lock_guard<std::mutex> guard(folderLock());
    current.clear();
}

void removeRunFolder() {
    std::lock_guard<std::mutex> guard(folderLock());
    removeLocked();
}

bool isInRunFolder(const char* path) {
    if (!path || !*path) return false;
    std::string file = path;
    size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash + 1 >= file.size()) return false;
    std::string name = file.substr(slash + 1);
    if (name == "." || name == "..") return false;
    std::lock_guard<std::mutex> guard(folderLock());
    return !current.empty() && withoutTrailingSeparators(file.substr(0, slash)) == current;
}

}  // namespace platform
