#include "platform/state_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <atomic>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file_replace.h"
#include "platform/signal_claims.h"
#include "platform/store_database.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

// The effective user's home folder from the password database; empty when
// the user has no entry or the entry names no absolute folder.
std::string homeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    for (;;) {
        struct passwd entry{};
        struct passwd* found = nullptr;
        int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::string();
        return found->pw_dir;
    }
}

std::string defaultStateDirectory() {
    if (std::string env = environment::getOrEmpty("NORDA_INSTALLER_PLATFORM_DIR"); !env.empty()) return env;
    if (::geteuid() == 0) return "/var/lib/norda-installer-platform";
    if (std::string xdg = environment::getOrEmpty("XDG_STATE_HOME"); !xdg.empty())
        return xdg + "/norda-installer-platform";
    std::string home = environment::getOrEmpty("HOME");
    if (home.empty()) home = homeFromPasswordDatabase();
    if (home.empty()) return std::string();
    return home + "/.local/state/norda-installer-platform";
}

unsigned stateDirectoryMode() { return ::geteuid() == 0 ? 0755 : 0700; }

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string stateDirectoryPath() { return defaultStateDirectory(); }

std::string stateDirectory() {
    std::string dir = defaultStateDirectory();
    std::string resolved;
    // Only opens (and makes) the folder; the path is what is asked for, and its users report its absence.
    (void)openStateDirectory(true, &resolved);
    return dir;
}

ErrorCode setFolderMode(const std::string& path, unsigned mode) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fromErrnoForPath(errno, path.c_str(), ObjectKind::Directory);
    ErrorCode e = ::fchmod(fd, mode) == 0 ? err::Success : fromErrno(errno, ObjectKind::Directory);
    ::close(fd);
    return e;
}

ErrorCode checkPrivateFolder(const std::string& path) {
    struct stat st{};
    if (detail::statLink(path.c_str(), &st) != 0) return fromErrnoForPath(errno, path.c_str(), ObjectKind::Directory);
    if (!S_ISDIR(st.st_mode)) return err::AccessDenied;
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0) return err::AccessDenied;
    if (st.st_mode & S_IWOTH) return err::AccessDenied;
    if ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid() && st.st_gid != 0) return err::AccessDenied;
    return err::Success;
}

ErrorCode openStateDirectory(bool create, std::string* path) {
    path->clear();
    std::string dir = defaultStateDirectory();
    if (dir.empty()) return err::PathNotFound;
    struct stat st{};
    if (detail::statPath(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return fromErrnoForPath(errno, dir.c_str(), ObjectKind::Directory);
        if (!create) return err::FileNotFound;
        if (ErrorCode e = makeDirectories(dir, stateDirectoryMode()); e.failed()) return e;
        // Exactly this mode, whatever the umask: machine-wide state readable
        // by all for root, private for a user.
        if (ErrorCode e = setFolderMode(dir, stateDirectoryMode()); e.failed()) return e;
    }
    char resolved[PATH_MAX];
    if (!::realpath(dir.c_str(), resolved)) return fromErrnoForPath(errno, dir.c_str(), ObjectKind::Directory);
    if (ErrorCode e = checkPrivateFolder(resolved); e.failed()) return e;
    *path = resolved;
    return err::Success;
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
    if (detail::statPath(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? err::Success : fromErrno(EEXIST, ObjectKind::File);
    std::string parent = parentOf(path);
    if (parent != path && parent != "." && parent != "/") {
        if (ErrorCode e = makeDirectories(parent, mode); e.failed()) return e;
    }
    if (::mkdir(path.c_str(), mode) != 0) {
        if (errno == EEXIST) return err::Success;
        return fromErrnoForPath(errno, path.c_str(), ObjectKind::Directory);
    }
    // The folder made gets exactly `mode`, whatever the umask took away.
    return setFolderMode(path, mode);
}

ErrorCode writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    return writeFileAtomic(path, {data}, mode);
}

namespace {

// Pieces of a file's content, written in order.
class PiecesContent : public ContentSource {
public:
    explicit PiecesContent(std::initializer_list<std::string_view> pieces) : pieces_(pieces) {}
    ErrorCode produce(const std::function<ErrorCode(const char*, size_t)>& write) override {
        for (const std::string_view piece : pieces_) {
            if (piece.empty()) continue;
            if (const ErrorCode written = write(piece.data(), piece.size()); written.failed()) return written;
        }
        return err::Success;
    }

private:
    std::initializer_list<std::string_view> pieces_;
};

}  // namespace

ErrorCode writeFileAtomic(const std::string& path, std::initializer_list<std::string_view> pieces, unsigned mode,
                          bool syncFolder) {
    ReplaceOptions options;
    options.newMode = mode;
    options.syncFolder = syncFolder;
    PiecesContent content(pieces);
    return replaceFileAtPath(path, content, options);
}

ErrorCode editFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    ReplaceOptions options;
    options.newMode = mode;
    options.syncFolder = true;
    options.keepReplacedAttributes = true;
    return replaceFileAtPath(path, data, options);
}

FileLock::FileLock(const std::string& lockPath, bool exclusive) : FileLock(lockPath, exclusive, true) {}

namespace {

// Whether what `fd` has open may serve as a lock file: a regular file of
// the effective user with one name. Anything else at a lock file's name (a
// link, a FIFO, a device, another user's file, a hard link to some other
// file, which the holder's note would overwrite) is not used.
bool usableLockFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// Replaces whatever is at `name` in the lock folder `folder` by a fresh,
// empty lock file, and returns that file open (-1 and *error on failure, -2
// to look again).
// Done under a lock on the folder, so that two runs that both found the
// same odd entry do not each make a file of their own: the second finds
// the first one's file and opens it. The folder must be private (only its
// owner, the effective user or root, can put anything in it); otherwise
// nothing in it is replaced.
int replaceLockFile(const std::string& folderPath, int folder, const std::string& name, ErrorCode* error) {
    if (ErrorCode refused = checkPrivateFolder(folderPath); refused.failed()) {
        *error = refused;
        return -1;
    }
    while (::flock(folder, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        *error = fromErrno(errno);
        return -1;
    }
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0 && usableLockFile(fd)) {
        ::flock(folder, LOCK_UN);
        return fd;
    }
    if (fd >= 0) ::close(fd);
    struct stat entry {};
    if (detail::statAt(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        // A folder is not removed: it may hold anything.
        if (S_ISDIR(entry.st_mode) || ::unlinkat(folder, name.c_str(), 0) != 0) {
            *error = S_ISDIR(entry.st_mode) ? err::AccessDenied : fromErrno(errno);
            ::flock(folder, LOCK_UN);
            return -1;
        }
    }
    fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // Made meanwhile by a run that found the name free: looked at again.
    if (fd < 0 && errno == EEXIST) fd = -2;
    else if (fd < 0) *error = fromErrno(errno);
    ::flock(folder, LOCK_UN);
    return fd;
}

}  // namespace

FileLock::FileLock(const std::string& lockPath, bool exclusive, bool wait) {
    const std::string folderPath = parentOf(lockPath);
    const std::string name = lockPath.substr(lockPath.find_last_of('/') + 1);
    // A folder that cannot be made fails the open below, which the lock reports.
    (void)makeDirectories(folderPath);
    // Tried a few times: the file locked must still be the one at the name
    // (another run may have replaced an odd entry in between).
    for (int attempt = 0; attempt < 100; ++attempt) {
        error_ = err::Success;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0 && errno != ELOOP) {
            error_ = fromErrnoForPath(errno, lockPath.c_str());
            return;
        }
        if (fd < 0 || !usableLockFile(fd)) {
            if (fd >= 0) ::close(fd);
            const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (folder < 0) {
                error_ = fromErrnoForPath(errno, folderPath.c_str(), ObjectKind::Directory);
                return;
            }
            fd = replaceLockFile(folderPath, folder, name, &error_);
            ::close(folder);
            if (fd == -2) continue;
            if (fd < 0) return;
        }
        while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB)) != 0) {
            if (errno == EINTR) continue;
            error_ = errno == EWOULDBLOCK ? err::SharingViolation : fromErrno(errno);
            ::close(fd);
            return;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && detail::statLink(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            // A holder that was killed left its note: nobody holds it now.
            if (exclusive && held.st_size > 0 && ::ftruncate(fd_, 0) != 0) {
                error_ = fromErrno(errno);
                ::close(fd_);
                fd_ = -1;
            }
            return;
        }
        ::close(fd);
    }
    error_ = err::SharingViolation;
}

namespace {

// The lock files whose holder note this process wrote: a signal that ends
// the process (Ctrl+C, a termination request, a closed terminal) empties
// them first, so no note names a holder that is gone. A kill that cannot be
// caught leaves its note, which nobody takes for a holder (lockHolder looks
// whether the process lives) and the next holder empties. The emptying
// guards the ending (platform/signal_claims.h) from the first note to the
// last: a signal ignored, or answered by another claim (the run's stop
// requests, the console's Ctrl+C), ends nothing and empties nothing.
constexpr int kNotedSlots = 8;
std::atomic<int> notedLockFiles[kNotedSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};

void emptyNotes(int) {
    for (std::atomic<int>& slot : notedLockFiles) {
        const int fd = slot.load();
        if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
            // Nothing more can be done from here.
        }
    }
}

// The guard's claim while a note is remembered; under its lock.
struct NotesGuard {
    std::mutex lock;
    int noted = 0;
    std::unique_ptr<SignalClaim> claim;
};

NotesGuard& notesGuard() {
    static NotesGuard* shared = new NotesGuard;  // used by locks until the process ends
    return *shared;
}

void rememberNoted(int fd) {
    NotesGuard& guard = notesGuard();
    std::lock_guard<std::mutex> hold(guard.lock);
    for (std::atomic<int>& slot : notedLockFiles)
        if (slot.load() == fd) return;
    for (std::atomic<int>& slot : notedLockFiles) {
        int expected = -1;
        if (!slot.compare_exchange_strong(expected, fd)) continue;
        if (guard.noted++ == 0) {
            SignalAnswer emptyFirst;
            emptyFirst.kind = SignalAnswer::Kind::GuardEnding;
            emptyFirst.handler = emptyNotes;
            guard.claim = std::make_unique<SignalClaim>(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP}, emptyFirst);
        }
        return;
    }
}

void forgetNoted(int fd) {
    NotesGuard& guard = notesGuard();
    std::lock_guard<std::mutex> hold(guard.lock);
    for (std::atomic<int>& slot : notedLockFiles) {
        int expected = fd;
        if (slot.compare_exchange_strong(expected, -1) && --guard.noted == 0) guard.claim.reset();
    }
}

}  // namespace

ErrorCode FileLock::noteHolder() {
    if (fd_ < 0) return err::InvalidHandle;
    rememberNoted(fd_);
    char program[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", program, PATH_MAX);
    std::string note = std::to_string(::getpid()) + "\t" + (length > 0 ? std::string(program, size_t(length)) : "") + "\n";
    if (::ftruncate(fd_, 0) != 0) return fromErrno(errno);
    noted_ = true;
    const ssize_t written = ::pwrite(fd_, note.data(), note.size(), 0);
    if (written < 0) return fromErrno(errno);
    return size_t(written) == note.size() ? err::Success : err::DiskFull;
}

bool lockHolder(const std::string& lockPath, int* pid, std::string* program) {
    // The lock file may be replaced by anything in between: it is read
    // without following a link, never blocking on a FIFO, and only when it
    // is a regular file.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    char text[4096];
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (got <= 0) return false;
    const std::string note(text, size_t(got));
    const size_t tab = note.find('\t');
    const size_t end = note.find('\n');
    if (tab == std::string::npos || end == std::string::npos || tab > end) return false;
    char* stop = nullptr;
    const long id = std::strtol(note.c_str(), &stop, 10);
    if (stop != note.c_str() + tab || id <= 0 || id > INT_MAX) return false;
    // A note left by a process that has ended names no holder.
    if (::kill(pid_t(id), 0) != 0 && errno != EPERM) return false;
    if (pid) *pid = int(id);
    if (program) *program = note.substr(tab + 1, end - tab - 1);
    return true;
}

void FileLock::handedOver() {
    if (fd_ < 0) return;
    forgetNoted(fd_);
    // No LOCK_UN: that would end the lock for the new holder's copy too.
    ::close(fd_);
    fd_ = -1;
    noted_ = false;
}

std::unique_ptr<FileLock> FileLock::adopt(const std::string& lockPath, int handle) {
    std::unique_ptr<FileLock> lock(new FileLock());
    lock->error_ = err::InvalidHandle;
    struct stat held {}, named {};
    if (handle < 0 || ::fstat(handle, &held) != 0 || !usableLockFile(handle)) return lock;
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return lock;
    const bool same = ::fstat(fd, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    ::close(fd);
    if (!same) return lock;
    // The lock file's descriptor: the programs this run starts never get it.
    const int flags = ::fcntl(handle, F_GETFD);
    if (flags < 0 || ::fcntl(handle, F_SETFD, flags | FD_CLOEXEC) != 0) {
        lock->error_ = fromErrno(errno);
        ::close(handle);
        return lock;
    }
    // Held through the inherited descriptor, this succeeds at once; it
    // fails only when the lock went to another holder meanwhile.
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        lock->error_ = errno == EWOULDBLOCK ? err::SharingViolation : fromErrno(errno);
        ::close(handle);
        return lock;
    }
    lock->fd_ = handle;
    lock->error_ = err::Success;
    return lock;
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        // Emptied while still held: the next holder finds no stale note.
        forgetNoted(fd_);
        if (noted_ && ::ftruncate(fd_, 0) != 0) noted_ = false;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

namespace {

// The settings store: one row per name.
const store::StoreKind kSettingsStore = {
    "settings.db",
    0600,
    0x4E535354u,  // "NSST"
    1,
    "CREATE TABLE settings(name BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL);",
    nullptr,
    "the settings",
};

store::Store& settingsStore() {
    // Never destroyed: a pool thread still ending while the process exits
    // reads the debug-output setting through it.
    static store::Store& instance = *new store::Store(kSettingsStore);
    return instance;
}

bool validSettingName(std::string_view name) {
    return !name.empty() && name.find_first_of("=\r\n") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> setting(std::string_view name) {
    if (!validSettingName(name)) return std::nullopt;
    std::optional<std::string> found;
    // A store that cannot be read has no such setting.
    (void)settingsStore().run(store::Access::Read, [&](store::Transaction& tx) {
        auto st = tx.statement("SELECT value FROM settings WHERE name = ?1");
        st.bind(1, name);
        if (st.next()) found = std::string(st.bytes(0));
        return st.error();
    });
    return found;
}

ErrorCode checkSettingsFile() { return settingsStore().check(); }

ErrorCode setSetting(std::string_view name, std::string_view value) {
    if (!validSettingName(name) || value.find_first_of("\r\n") != std::string_view::npos) return err::InvalidParameter;
    return settingsStore().run(store::Access::Write, [&](store::Transaction& tx) {
        auto st = tx.statement(
            "INSERT INTO settings(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value");
        return st.bind(1, name).bind(2, value).run();
    });
}

ErrorCode setSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [name, value] : settings)
        if (!validSettingName(name) || value.find_first_of("\r\n") != std::string::npos) return err::InvalidParameter;
    return settingsStore().run(store::Access::Write, [&](store::Transaction& tx) {
        for (const auto& [name, value] : settings) {
            auto st = tx.statement(
                "INSERT INTO settings(name, value) VALUES(?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value");
            if (ErrorCode e = st.bind(1, name).bind(2, value).run(); e.failed()) return e;
        }
        return ErrorCode(err::Success);
    });
}

ErrorCode removeSetting(std::string_view name) {
    if (!validSettingName(name)) return err::InvalidParameter;
    return settingsStore().run(store::Access::Write, [&](store::Transaction& tx) {
        auto st = tx.statement("DELETE FROM settings WHERE name = ?1");
        return st.bind(1, name).run();
    });
}

}  // namespace platform
