#include "platform/run_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/folders.h"

namespace platform {

namespace {

std::mutex& folderLock() {
    static std::mutex lock;
    return lock;
}
std::string current;  // guarded by folderLock()
int currentLock = -1;  // the folder held open and locked; guarded too
bool exitHookRegistered = false;

// Locks the folder as this run's: a dead run's folder is one nobody locks.
void lockCurrent() {
    if (currentLock >= 0) ::close(currentLock);
    currentLock = ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (currentLock >= 0 && ::flock(currentLock, LOCK_EX | LOCK_NB) != 0) {
        ::close(currentLock);
        currentLock = -1;
    }
}

void unlockCurrent() {
    if (currentLock >= 0) ::close(currentLock);
    currentLock = -1;
}

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

void removeTree(const std::string& folder) {
    // Depth first, never following a link out of the folder.
    ::nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void removeLocked() {
    if (current.empty()) return;
    removeTree(current);
    unlockCurrent();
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
        lockCurrent();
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
    lockCurrent();
    registerExitHook();
    return err::Success;
}

void handOverRunFolder() {
    std::lock_guard<std::mutex> guard(folderLock());
    unlockCurrent();
    current.clear();
}

int removeDeadRunFolders() {
    const std::string temp = withoutTrailingSeparators(tempDirectory());
    DIR* listing = ::opendir(temp.c_str());
    if (!listing) return 0;
    std::vector<std::string> names;
    const size_t prefix = std::strlen(kRunFolderPrefix);
    while (struct dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, kRunFolderPrefix, prefix) == 0) names.push_back(entry->d_name);
    }
    ::closedir(listing);
    std::string own;
    {
        std::lock_guard<std::mutex> guard(folderLock());
        own = current;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string folder = temp + "/" + name;
        if (folder == own) continue;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st{};
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                               (st.st_mode & 07777) == 0700 && now.tv_sec - st.st_mtim.tv_sec > 60;
        // Held while removing, so a run cannot adopt it meanwhile.
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeTree(folder);
            if (::access(folder.c_str(), F_OK) != 0) ++removed;
        }
        ::close(fd);
    }
    return removed;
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
