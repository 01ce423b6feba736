/*
 * Keeps one private folder per process, makes it on first request or takes it over from another
 * process, and removes it at the end. The folder's path and open descriptor are shared state under
 * one mutex; helpers whose names end in Locked expect the caller to hold it, while the public
 * functions take it themselves, so they must not be called with it held. Files are made through
 * the descriptor rather than the path, so renaming the folder does not redirect them. A flock on
 * the descriptor marks the folder as in use, which the sweep for leftover folders relies on.
 */
#include "platform/run_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/random.h"
#include "platform/unique_descriptor.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

std::mutex& folderLock() {
    static std::mutex lock;
    return lock;
}
std::string current;     // guarded by folderLock()
int currentHandle = -1;  // the folder itself, opened when it was made or adopted
bool exitHookRegistered = false;

// The run holds a lock on its folder for as long as it uses it: a dead
// run's folder is one nobody locks.
void lockHeld(int handle) {
    // The lock belongs to the open file description, so it lasts until the descriptor and its
    // duplicates are closed, or the process dies. LOCK_NB keeps the call from waiting.
    if (handle >= 0) ::flock(handle, LOCK_EX | LOCK_NB);
}

// The size test keeps the root folder: "/tmp//" becomes "/tmp", but "/" stays "/".
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int openFolderAt(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes what the folder behind `folder` holds, depth first, by descriptor:
// a link inside is removed, never followed, and nothing outside is reached
// whatever is renamed meanwhile.
void emptyFolder(int folder, int depth) {
    // Bounds the recursion and the descriptors held, one for each level. What lies deeper stays,
    // and so do the folders above it, since a folder that is not empty cannot be removed.
    if (depth > 64) return;
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // `folder` stays usable for the removals below.
    const int listing = detail::duplicateDescriptor(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // The names are collected first, so entries are not removed from a folder still being read,
    // and the listing is closed before going a level down.
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        // Without AT_REMOVEDIR this removes files and links but fails on a folder; only then is
        // the entry opened as one and emptied.
        if (::unlinkat(folder, name.c_str(), 0) == 0) continue;
        const int sub = openFolderAt(folder, name.c_str());
        if (sub < 0) continue;
        emptyFolder(sub, depth + 1);
        ::close(sub);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

// Does nothing when no folder is held, so the guard, the exit hook and an explicit call may follow
// one another. The caller holds folderLock().
void removeLocked() {
    if (current.empty()) return;
    if (currentHandle >= 0) {
        emptyFolder(currentHandle, 0);
        // The name goes only while it still names the folder this run made.
        const size_t slash = current.rfind('/');
        // For "/tmp/norda-run-x" the slash is at 4, giving "/tmp" and "norda-run-x"; a slash at 0
        // means the parent is the root folder itself.
        const std::string parentPath = slash == 0 ? std::string("/") : current.substr(0, slash);
        const std::string name = current.substr(slash + 1);
        const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat mine{}, named{};
        if (parent >= 0 && ::fstat(currentHandle, &mine) == 0 &&
            detail::statAt(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino)
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
        if (parent >= 0) ::close(parent);
        ::close(currentHandle);
        currentHandle = -1;
    }
    current.clear();
}

void removeAtExit() { removeRunFolder(); }

// Both callers hold folderLock(), which guards the flag. The hook stays registered after a
// hand-over and then finds nothing to remove.
void registerExitHook() {
    if (exitHookRegistered) return;
    exitHookRegistered = true;
    std::atexit(removeAtExit);
}

// The folder behind `handle` is this user's, a folder and 0700.
bool isPrivateFolder(int handle) {
    struct stat st{};
    // The mask 07777 takes in the setuid, setgid and sticky bits, so 02700 is refused just as 0750
    // is.
    return ::fstat(handle, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

// Tries up to 100 random names and goes on to the next only when a name is taken; any other
// failure ends the attempts. The caller holds folderLock().
ErrorCode makeLocked() {
    const std::string parentPath = withoutTrailingSeparators(tempDirectory());
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return fromErrnoForPath(errno, parentPath.c_str(), ObjectKind::Directory);
    // This stays the result when all 100 names turn out to be taken.
    ErrorCode result = err::AccessDenied;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char random[6];
        if (ErrorCode e = randomName(random, sizeof random); e.failed()) {
            result = e;
            break;
        }
        // `random` has no terminator, so its length is passed: the 10 characters of the prefix
        // plus 6 make a name of 16.
        const std::string name = std::string(kRunFolderPrefix) + std::string(random, sizeof random);
        if (::mkdirat(parent, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            result = fromErrnoForPath(errno, (parentPath + "/" + name).c_str(), ObjectKind::Directory);
            break;
        }
        const int folder = openFolderAt(parent, name.c_str());
        // The mode is set on the folder made, whatever the umask took away.
        if (folder < 0 || ::fchmod(folder, 0700) != 0 || !isPrivateFolder(folder)) {
            if (folder >= 0) ::close(folder);
            result = err::AccessDenied;
            break;
        }
        // The shared state is set only once the folder has passed its checks, so a failed attempt
        // leaves `current` empty and the next call starts anew.
        current = parentPath + "/" + name;
        currentHandle = folder;
        lockHeld(currentHandle);
        registerExitHook();
        result = err::Success;
        break;
    }
    ::close(parent);
    return result;
}

}  // namespace

ErrorCode runFolder(std::string* out) {
    std::lock_guard<std::mutex> guard(folderLock());
    if (current.empty()) {
        if (ErrorCode e = makeLocked(); e.failed()) {
            out->clear();
            return e;
        }
    }
    *out = current;
    return err::Success;
}

// Checks the path by its text first, then the folder itself through a descriptor, and changes the
// shared state only when both pass. A refused path therefore leaves the present folder in place.
ErrorCode adoptRunFolder(const char* path) {
    if (!path || !*path) return err::InvalidParameter;
    std::string folder = withoutTrailingSeparators(path);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return err::AccessDenied;
    // For "/norda-run-x" the slash is at 0, and one character is kept so that the parent is "/"
    // and not empty.
    std::string parentPath = withoutTrailingSeparators(folder.substr(0, slash == 0 ? 1 : slash));
    std::string name = folder.substr(slash + 1);
    // A comparison of text: another spelling of the same folder, such as one through a link, is
    // refused.
    if (parentPath != withoutTrailingSeparators(tempDirectory())) return err::AccessDenied;
    if (name.compare(0, std::strlen(kRunFolderPrefix), kRunFolderPrefix) != 0) return err::AccessDenied;
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return fromErrnoForPath(errno, parentPath.c_str(), ObjectKind::Directory);
    const int handle = openFolderAt(parent, name.c_str());
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(parent);
    if (handle < 0) {
        if (error == ENOENT) return fromErrnoForPath(error, folder.c_str(), ObjectKind::Directory);
        return err::AccessDenied;  // a link or no folder
    }
    if (!isPrivateFolder(handle)) {
        ::close(handle);
        return err::AccessDenied;
    }
    std::lock_guard<std::mutex> guard(folderLock());
    if (current != folder) removeLocked();
    // Reached with an open descriptor only when the same path is adopted again. The old one must
    // be closed before lockHeld, because two separate opens of one folder conflict under flock
    // even within a process.
    if (currentHandle >= 0) ::close(currentHandle);
    current = folder;
    currentHandle = handle;
    lockHeld(currentHandle);
    registerExitHook();
    return err::Success;
}

// Closing the descriptor gives up this process's hold on the lock, and clearing the path makes
// later removals do nothing. A later runFolder() makes a new folder.
void handOverRunFolder() {
    std::lock_guard<std::mutex> guard(folderLock());
    if (currentHandle >= 0) ::close(currentHandle);
    currentHandle = -1;
    current.clear();
}

int removeDeadRunFolders() {
    const std::string temp = withoutTrailingSeparators(tempDirectory());
    const int parent = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return 0;
    std::vector<std::string> names;
    if (const int listing = detail::duplicateDescriptor(parent); listing >= 0) {
        if (DIR* dir = ::fdopendir(listing)) {
            const size_t prefix = std::strlen(kRunFolderPrefix);
            while (struct dirent* entry = ::readdir(dir))
                if (std::strncmp(entry->d_name, kRunFolderPrefix, prefix) == 0) names.push_back(entry->d_name);
            ::closedir(dir);
        } else {
            ::close(listing);
        }
    }
    // Copied under the mutex, so that the removals below do not keep other threads waiting for it.
    std::string own;
    {
        std::lock_guard<std::mutex> guard(folderLock());
        own = current;
    }
    // The wall clock, because modification times are compared with it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    for (const std::string& name : names) {
        if (temp + "/" + name == own) continue;
        const int folder = openFolderAt(parent, name.c_str());
        if (folder < 0) continue;
        // Filled before use, as `candidate` is true only if fstat succeeded. A folder changed
        // exactly 60 seconds ago is kept; at 61 it may go.
        struct stat st{};
        // Only this user's private folders, untouched for a minute (a run
        // that is just handing its folder over holds no lock for a moment).
        const bool candidate =
            isPrivateFolder(folder) && ::fstat(folder, &st) == 0 && now.tv_sec - st.st_mtim.tv_sec > 60;
        // Held while removing, so a run cannot adopt it meanwhile.
        if (candidate && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            emptyFolder(folder, 0);
            struct stat named{};
            // The name is removed only if it still leads to the folder just emptied, by device and
            // inode.
            if (detail::statAt(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
                named.st_ino == st.st_ino && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0)
                ++removed;
        }
        ::close(folder);
    }
    ::close(parent);
    return removed;
}

void removeRunFolder() {
    std::lock_guard<std::mutex> guard(folderLock());
    removeLocked();
}

// Judged by text alone, so the file need not exist. With the folder "/tmp/norda-run-x",
// "/tmp/norda-run-x/a" is inside, while "/tmp/norda-run-x/sub/a" and a path ending in a slash are
// not.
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

ErrorCode createRunFolderFile(const char* name, unsigned mode, FileHandle* out) {
    *out = kInvalidFile;
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return err::InvalidParameter;
    std::string folder;
    if (ErrorCode e = runFolder(&folder); e.failed()) return e;
    // Taken only after runFolder(), which locks the same non-recursive mutex. The folder may be
    // let go between the two, hence the check of the descriptor that follows.
    std::lock_guard<std::mutex> guard(folderLock());
    if (currentHandle < 0) return err::AccessDenied;
    const int fd = ::openat(currentHandle, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fromErrnoForPath(errno, (folder + "/" + name).c_str(), ObjectKind::File);
    // Sets the exact permission bits, which the umask could have reduced at creation; the mask
    // drops setuid, setgid and sticky.
    if (::fchmod(fd, mode & 0777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(currentHandle, name, 0);
        return fromErrno(error);
    }
    *out = fd;
    return err::Success;
}

ErrorCode copyProgramIntoRunFolder(const char* source, const char* name, FileHandle* out) {
    *out = kInvalidFile;
    if (!source || !*source) return err::InvalidParameter;
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the check for a regular file then
    // refuses.
    const int from = ::open(source, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return fromErrnoForPath(errno, source, ObjectKind::File);
    struct stat sourceStat{};
    if (::fstat(from, &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) {
        ::close(from);
        return err::AccessDenied;
    }
    FileHandle to = kInvalidFile;
    if (ErrorCode e = createRunFolderFile(name, 0700, &to); e.failed()) {
        ::close(from);
        return e;
    }
    ErrorCode result = err::Success;
    // The kernel copies between the two files without passing the bytes
    // through this process (a program of megabytes, copied at every
    // registered uninstallation); where it cannot, the loop below does.
    off_t copied = 0;
    // With a null offset sendfile advances the position of `from` itself, so the read loop carries
    // on where this one stops. One call may copy less than asked, hence the loop.
    while (copied < sourceStat.st_size) {
        const ssize_t put = ::sendfile(to, from, nullptr, size_t(sourceStat.st_size - copied));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // EINVAL and ENOSYS mean the kernel cannot copy this way and are no failure; the read
            // loop takes over.
            if (put < 0 && errno != EINVAL && errno != ENOSYS) result = fromErrno(errno);
            break;
        }
        copied += put;
    }
    // Also runs after a complete sendfile, when the first read normally returns 0 at once.
    char buffer[1 << 16];
    while (!result.failed()) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result = fromErrno(errno);
            break;
        }
        // A write may take only part: of 65536 bytes with 40000 written, the next round writes the
        // remaining 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                result = put < 0 ? fromErrno(errno) : err::DiskFull;
                break;
            }
            done += put;
        }
        if (result.failed()) break;
    }
    ::close(from);
    struct stat written{};
    // Device and inode are noted while the descriptor is still open, to be compared with the file
    // opened again below.
    if (!result.failed() && ::fstat(to, &written) != 0) result = fromErrno(errno);
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(to) != 0 && !result.failed()) result = fromErrno(errno);
    // Not taken earlier, because createRunFolderFile locks the same mutex; the folder may have
    // been let go during the copy.
    std::lock_guard<std::mutex> guard(folderLock());
    if (!result.failed() && currentHandle < 0) result = err::AccessDenied;
    if (result.failed()) {
        if (currentHandle >= 0) ::unlinkat(currentHandle, name, 0);
        return result;
    }
    // Opened again for running (a file open for writing cannot be run); it
    // must be the very file just written.
    const int runnable = ::openat(currentHandle, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat reopened{};
    if (runnable < 0 || ::fstat(runnable, &reopened) != 0 || reopened.st_dev != written.st_dev ||
        reopened.st_ino != written.st_ino || !S_ISREG(reopened.st_mode) || reopened.st_uid != ::geteuid() ||
        (reopened.st_mode & 07777) != 0700) {
        if (runnable >= 0) ::close(runnable);
        return err::AccessDenied;
    }
    *out = runnable;
    return err::Success;
}

ErrorCode copyRunningProgramIntoRunFolder(const char* name, FileHandle* out) {
    // The kernel's link to the running image opens that file, whatever
    // its name names by now.
    return copyProgramIntoRunFolder("/proc/self/exe", name, out);
}

}  // namespace platform
