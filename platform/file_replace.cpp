#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/random.h"
#include "platform/safe_path.h"
#include "platform/unique_descriptor.h"

namespace platform {

namespace {

using detail::Descriptor;

ErrorCode writeAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fromErrno(errno);
        }
        p += n;
        left -= size_t(n);
    }
    return err::Success;
}

// Creates a temporary file next to `name`: a short name of its own, so a
// long target name cannot make it too long, and random, so nobody can
// plant something there in advance (creation is exclusive anyway).
ErrorCode createTemporary(int dirFd, const char* name, unsigned mode, std::string* tempName, int* fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char random[12];
        if (ErrorCode e = randomName(random, sizeof random)) return e;
        std::string candidate = ".";
        candidate.append(name, strnlen(name, 32));
        candidate += ".tmp-";
        candidate.append(random, sizeof random);
        int made = ::openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (made >= 0) {
            *tempName = candidate;
            *fd = made;
            return err::Success;
        }
        if (errno != EEXIST) return fromErrno(errno);
    }
    return err::FileExists;
}

// Content already in memory, written in one go.
class MemoryContent : public ContentSource {
public:
    explicit MemoryContent(std::string_view data) : data_(data) {}
    ErrorCode produce(const std::function<ErrorCode(const char*, size_t)>& write) override {
        return write(data_.data(), data_.size());
    }

private:
    std::string_view data_;
};

// Writes the temporary file and renames it over `name` in the folder.
// `existing` is the regular file being replaced (null: none). With
// `inPlace` (a descriptor of `name` itself, created exclusively by the
// caller) the content goes there and nothing is renamed.
ErrorCode replaceAt(int dirFd, const char* name, ContentSource& source, const struct stat* existing,
                    const ReplaceOptions& options, int inPlace = -1) {
    const bool exact = existing || options.exactMode || options.forcedMode >= 0;
    std::string tempName;
    int raw = inPlace;
    if (raw < 0) {
        if (ErrorCode e = createTemporary(dirFd, name, exact ? 0600 : options.newMode, &tempName, &raw)) return e;
    }
    Descriptor fd(raw);
    ErrorCode code = err::Success;
    // One file write as the fault injection counts them, however many
    // pieces the content comes in.
    if (!faults::shouldFail(faults::FileWrite, &code)) {
        const int out = fd.get();
        code = source.produce([out](const char* data, size_t size) { return writeAll(out, data, size); });
    }
    if (code == err::Success && existing) {
        struct stat made{};
        if (::fstat(fd.get(), &made) != 0) code = fromErrno(errno);
        else if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
                 ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0)
            code = fromErrno(errno);
    }
    if (code == err::Success && exact) {
        const unsigned mode = options.forcedMode >= 0 ? unsigned(options.forcedMode & 07777)
                              : existing             ? unsigned(existing->st_mode & 07777)
                                                     : options.newMode;
        if (::fchmod(fd.get(), mode) != 0) code = fromErrno(errno);
    }
    if (code == err::Success &&
        (options.addExecuteBits || (options.addExecuteBitsAfterWrite && options.addExecuteBitsAfterWrite()))) {
        struct stat made{};
        if (::fstat(fd.get(), &made) != 0) {
            code = fromErrno(errno);
        } else {
            const unsigned mode = unsigned(made.st_mode & 07777);
            const unsigned wanted = mode | ((mode & 0444) >> 2);
            if (wanted != mode && ::fchmod(fd.get(), wanted) != 0) code = fromErrno(errno);
        }
    }
    if (code == err::Success && options.flushToDisk && !faults::syncsSkipped() && ::fsync(fd.get()) != 0) code = fromErrno(errno);
    if (inPlace >= 0) {
        // The name is the file: a failed write takes it away again, while
        // it is still the file this call made.
        struct stat made{}, now{};
        const bool identified = code != err::Success && ::fstat(fd.get(), &made) == 0;
        if (::close(fd.release()) != 0 && code == err::Success) code = fromErrno(errno);
        if (identified && ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
            now.st_ino == made.st_ino)
            ::unlinkat(dirFd, name, 0);
        return code;
    }
    if (::close(fd.release()) != 0 && code == err::Success) code = fromErrno(errno);
    if (code == err::Success && faults::shouldFail(faults::Rename, &code)) {
        // The injected failure stands for the rename's.
    } else if (code == err::Success && ::renameat(dirFd, tempName.c_str(), dirFd, name) != 0) {
        code = fromErrno(errno);
    }
    if (code != err::Success) ::unlinkat(dirFd, tempName.c_str(), 0);
    return code;
}

bool validName(const char* name) { return name && *name && !std::strchr(name, '/'); }

}  // namespace

ContentSource::~ContentSource() = default;

ErrorCode replaceFileIn(const DirectoryHandle& folder, const char* name, std::string_view data,
                        const ReplaceOptions& options) {
    MemoryContent content(data);
    return replaceFileIn(folder, name, content, options);
}

ErrorCode replaceFileIn(const DirectoryHandle& folder, const char* name, ContentSource& data,
                        const ReplaceOptions& options) {
    if (!folder.isOpen()) return err::InvalidHandle;
    if (!validName(name)) return err::InvalidName;
    const int dirFd = DirectoryAccess::descriptor(folder);
    if (options.newFileInPlace) {
        // Exclusive and without following links: anything at the name
        // (also a dangling link) makes it fail, and the name is then
        // replaced as below.
        const bool exact = options.exactMode || options.forcedMode >= 0;
        const int made = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  exact ? 0600 : options.newMode);
        if (made >= 0) return replaceAt(dirFd, name, data, nullptr, options, made);
        if (errno != EEXIST) return fromErrno(errno);
    }
    struct stat st{};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return fromErrno(errno);
        return replaceAt(dirFd, name, data, nullptr, options);
    }
    if (S_ISLNK(st.st_mode)) return replaceAt(dirFd, name, data, nullptr, options);
    if (!S_ISREG(st.st_mode)) return err::BadFileType;
    return replaceAt(dirFd, name, data, &st, options);
}

ErrorCode replaceFileAtPath(const std::string& path, std::string_view data, const ReplaceOptions& options) {
    if (path.empty()) return err::PathNotFound;
    // The folders on the way and links at the name are followed only under
    // the safe path's rule (platform/safe_path.h).
    SafePath at;
    if (ErrorCode e = at.open(path.c_str(), LeafLinks::FollowTrusted)) return e;
    return replaceFileIn(at.folder(), at.leaf().c_str(), data, options);
}

RewriteLock::RewriteLock(const std::string& path) : lockPath_(nativePath(path.c_str()) + ".lock") {
    // The lock file's folder is walked once by the safe path's rule and
    // held, so the lock is taken, checked and removed in that one folder.
    {
        SafePath at;
        if ((error_ = at.open(lockPath_.c_str()))) return;
        dirFd_ = ::fcntl(DirectoryAccess::descriptor(at.folder()), F_DUPFD_CLOEXEC, 0);
        if (dirFd_ < 0) {
            error_ = fromErrno(errno);
            return;
        }
        lockName_ = at.leaf();
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        bool created = true;
        int fd = ::openat(dirFd_, lockName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0600);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::openat(dirFd_, lockName_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;  // its holder removed it meanwhile
        }
        if (fd < 0) {
            error_ = fromErrno(errno);
            return;
        }
        Descriptor held(fd);
        struct stat st{};
        if (::fstat(fd, &st) != 0) {
            error_ = fromErrno(errno);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            error_ = err::BadFileType;
            return;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = fromErrno(errno);
            return;
        }
        // The lock counts only while the name still leads to the file that
        // was locked: a holder that created it removes it when it is done.
        struct stat now{};
        if (::fstatat(dirFd_, lockName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
            now.st_ino != st.st_ino)
            continue;
        fd_ = held.release();
        created_ = created;
        return;
    }
    error_ = err::LockViolation;
}

RewriteLock::~RewriteLock() {
    if (fd_ >= 0) {
        if (created_) {
            struct stat mine{}, now{};
            if (::fstat(fd_, &mine) == 0 &&
                ::fstatat(dirFd_, lockName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == mine.st_dev &&
                now.st_ino == mine.st_ino)
                ::unlinkat(dirFd_, lockName_.c_str(), 0);
        }
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    if (dirFd_ >= 0) ::close(dirFd_);
}

namespace {

bool randomTail(const std::string& text, size_t from, size_t length) {
    if (text.size() != from + length) return false;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// True when `entry` is a temporary name made beside `name`.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    const std::string replaced = "." + name.substr(0, 32) + ".tmp-";
    if (entry.compare(0, replaced.size(), replaced) == 0 && randomTail(entry, replaced.size(), 12)) return true;
    const std::string placed = "." + name + ".";
    return entry.compare(0, placed.size(), placed) == 0 && randomTail(entry, placed.size(), 8);
}

}  // namespace

int removeStaleSiblings(const std::string& path) {
    // The folder is walked by the safe path's rule and held: what is
    // removed is looked at and unlinked in that one folder.
    SafePath at;
    if (path.empty() || at.open(path.c_str()) != err::Success) return 0;
    const std::string name = at.leaf();
    if (!validName(name.c_str()) || name == "." || name == "..") return 0;
    const int dirFd = DirectoryAccess::descriptor(at.folder());
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return 0;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return 0;
    }
    std::vector<std::string> stale;
    const std::string lockName = name + ".lock";
    while (struct dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (isTemporaryOf(entryName, name) || entryName == lockName) stale.push_back(entryName);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& entry : stale) {
        const int fd = ::openat(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        Descriptor file(fd);
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (entry == lockName) {
            // A lock file someone holds, or one with content, is not ours.
            if (st.st_size != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        }
        // Still the file that was checked (not swapped meanwhile).
        struct stat now{};
        if (::fstatat(dirFd, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev)
            continue;
        if (::unlinkat(dirFd, entry.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
