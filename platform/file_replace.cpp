#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/deferred_names.h"
#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/file_owner.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/safe_path.h"
#include "platform/unique_descriptor.h"
#include "platform/status_calls.h"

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

// Creates a temporary file next to `name` (creation is exclusive).
ErrorCode createTemporary(int dirFd, const char* name, unsigned mode, std::string* tempName, int* fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate;
        if (ErrorCode e = temporarySiblingName(name, &candidate); e.failed()) return e;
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
// caller) the content goes there and nothing is renamed. With `unnamed`
// (a descriptor of an anonymous file of the folder) the written file goes
// to options.nameLater to be named later.
ErrorCode replaceAt(int dirFd, const char* name, ContentSource& source, const struct stat* existing,
                    const ReplaceOptions& options, int inPlace = -1, int unnamed = -1) {
    if (unnamed >= 0) inPlace = unnamed;
    const bool exact = existing || options.exactMode || options.forcedMode >= 0 || options.attributes;
    std::string tempName;
    int raw = inPlace;
    if (raw < 0) {
        if (ErrorCode e = createTemporary(dirFd, name, exact ? 0600 : options.newMode, &tempName, &raw);
            e.failed()) return e;
    }
    Descriptor fd(raw);
    ErrorCode code = err::Success;
    // One file write as the fault injection counts them, however many
    // pieces the content comes in.
    if (!faults::shouldFail(faults::FileWrite, &code)) {
        const int out = fd.get();
        code = source.produce([out](const char* data, size_t size) { return writeAll(out, data, size); });
    }
    if (code == err::Success && options.attributes) {
        code = setHandleAttributes(fd.get(), *options.attributes);
    } else if (code == err::Success && existing) {
        struct stat made{};
        if (::fstat(fd.get(), &made) != 0) code = fromErrno(errno);
        else if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
                 ::fchown(fd.get(), existing->st_uid, existing->st_gid) != 0)
            code = fromErrno(errno);
    }
    if (code == err::Success && exact && !options.attributes) {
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
    if (code == err::Success && options.flushToDisk && !faults::shouldFail(faults::FileSync, &code) &&
        faults::countSync() && ::fsync(fd.get()) != 0)
        code = fromErrno(errno);
    if (unnamed >= 0) {
        // Nothing to take away on failure: the file has no name and
        // vanishes when closed.
        if (code != err::Success) return code;
        return options.nameLater->keep(dirFd, name, fd.release(), options.nameLaterLabel);
    }
    if (inPlace >= 0) {
        // The name is the file: a failed write takes it away again, while
        // it is still the file this call made.
        struct stat made{}, now{};
        const bool identified = code != err::Success && ::fstat(fd.get(), &made) == 0;
        if (::close(fd.release()) != 0 && code == err::Success) code = fromErrno(errno);
        if (identified && detail::statAt(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
            now.st_ino == made.st_ino)
            ::unlinkat(dirFd, name, 0);
        return code;
    }
    if (::close(fd.release()) != 0 && code == err::Success) code = fromErrno(errno);
    if (code == err::Success && faults::shouldFail(faults::Rename, &code)) {
        // The injected failure stands for the rename's.
    } else if (code == err::Success && ::renameat(dirFd, tempName.c_str(), dirFd, name) != 0) {
        code = fromErrno(errno);
    } else if (code == err::Success && options.syncFolder) {
        // In place; its name may not be on the disk yet, which the caller
        // hears (the file itself stays: it is whole).
        return syncFolderAt(dirFd);
    }
    if (code != err::Success) ::unlinkat(dirFd, tempName.c_str(), 0);
    return code;
}

bool validName(const char* name) { return name && *name && !std::strchr(name, '/'); }

}  // namespace

ErrorCode temporarySiblingName(const char* name, std::string* out) {
    char random[12];
    if (ErrorCode e = randomName(random, sizeof random); e.failed()) return e;
    out->assign(1, '.');
    out->append(name, strnlen(name, 32));
    *out += ".tmp-";
    out->append(random, sizeof random);
    return err::Success;
}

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
    if (options.newFileInPlace && options.nameLater) {
        // Written now, named with the others once their records are on the
        // disk. A name already taken is replaced as below, now.
        const bool exact = options.exactMode || options.forcedMode >= 0;
        struct stat there{};
        if (options.nameSeenFree || (detail::statAt(dirFd, name, &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)) {
            const int unnamed = options.nameLater->createUnnamed(dirFd, exact ? 0600 : options.newMode);
            if (unnamed >= 0) return replaceAt(dirFd, name, data, nullptr, options, -1, unnamed);
        }
        // Named at once: the record that names it goes to the disk first.
        if (ErrorCode e = options.nameLater->makeRecordsDurable(); e.failed()) return e;
    }
    if (options.newFileInPlace) {
        // Exclusive and without following links: anything at the name
        // (also a dangling link) makes it fail, and the name is then
        // replaced as below.
        const bool exact = options.exactMode || options.forcedMode >= 0;
        const int made = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  exact ? 0600 : options.newMode);
        if (made >= 0) return replaceAt(dirFd, name, data, nullptr, options, made);
        if (errno != EEXIST) return fromErrno(errno);
        if (options.onlyIfFree) return err::FileExists;
    }
    struct stat st{};
    if (detail::statAt(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return fromErrno(errno);
        return replaceAt(dirFd, name, data, nullptr, options);
    }
    if (S_ISLNK(st.st_mode)) return replaceAt(dirFd, name, data, nullptr, options);
    if (!S_ISREG(st.st_mode)) return err::BadFileType;
    return replaceAt(dirFd, name, data, options.keepReplacedAttributes ? &st : nullptr, options);
}

ErrorCode replaceFileAtPath(const std::string& path, std::string_view data, const ReplaceOptions& options) {
    MemoryContent content(data);
    return replaceFileAtPath(path, content, options);
}

ErrorCode replaceFileAtPath(const std::string& path, ContentSource& data, const ReplaceOptions& options) {
    if (path.empty()) return err::PathNotFound;
    // The folders on the way and links at the name are followed only under
    // the safe path's rule (platform/safe_path.h).
    SafePath at;
    if (ErrorCode e = at.open(path.c_str(), LeafLinks::FollowTrusted); e.failed()) return e;
    return replaceFileIn(at.folder(), at.leaf().c_str(), data, options);
}

RewriteLock::RewriteLock(const std::string& path) : lockPath_(nativePath(path.c_str()) + ".lock") {
    // The lock file's folder is walked once by the safe path's rule and
    // held, so the lock is taken, checked and removed in that one folder.
    {
        SafePath at;
        if ((error_ = at.open(lockPath_.c_str())).failed()) return;
        dirFd_ = ::fcntl(DirectoryAccess::descriptor(at.folder()), F_DUPFD_CLOEXEC, 0);
        if (dirFd_ < 0) {
            error_ = fromErrno(errno);
            return;
        }
        lockName_ = at.leaf();
    }
    take();
}

RewriteLock::RewriteLock(const DirectoryHandle& folder, const std::string& name) : lockName_(name + ".lock") {
    dirFd_ = ::fcntl(DirectoryAccess::descriptor(folder), F_DUPFD_CLOEXEC, 0);
    if (dirFd_ < 0) {
        error_ = fromErrno(errno);
        return;
    }
    take();
}

void RewriteLock::take() {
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
        if (detail::statAt(dirFd_, lockName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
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
                detail::statAt(dirFd_, lockName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == mine.st_dev &&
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

// The names of one folder whose leftovers are looked for, keyed the way a
// leftover's name shows them, so that each entry of the folder is matched
// in one lookup whatever the number of names.
struct SiblingNames {
    std::unordered_set<std::string> names;       // ".name." + 8, "name.lock"
    std::unordered_set<std::string> shortNames;  // ".name.tmp-" + 12 (the name cut at 32)

    void add(const std::string& name) {
        names.insert(name);
        shortNames.insert(name.substr(0, 32));
    }
    // True when `entry` is a temporary made beside one of the names, or
    // the lock file of one.
    bool leftover(const std::string& entry) const {
        const size_t n = entry.size();
        if (n > 5 && entry.compare(n - 5, 5, ".lock") == 0 && names.count(entry.substr(0, n - 5))) return true;
        if (n < 2 || entry[0] != '.') return false;
        if (n > 18 && entry.compare(n - 17, 5, ".tmp-") == 0 && randomTail(entry, n - 12, 12) &&
            shortNames.count(entry.substr(1, n - 18)))
            return true;
        return n > 10 && entry[n - 9] == '.' && randomTail(entry, n - 8, 8) && names.count(entry.substr(1, n - 10));
    }
};

// Removes the leftovers of `names` in the folder held by `at`.
int removeLeftoversIn(const SafePath& at, const SiblingNames& names) {
    const int dirFd = DirectoryAccess::descriptor(at.folder());
    const int listFd = detail::duplicateDescriptor(dirFd);
    if (listFd < 0) return 0;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return 0;
    }
    std::vector<std::string> stale;
    while (struct dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (names.leftover(entryName)) stale.push_back(entryName);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& entry : stale) {
        const int fd = ::openat(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        Descriptor file(fd);
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const bool lock = entry.size() > 5 && entry.compare(entry.size() - 5, 5, ".lock") == 0 &&
                          names.names.count(entry.substr(0, entry.size() - 5));
        if (lock) {
            // A lock file someone holds, or one with content, is not ours.
            if (st.st_size != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        }
        // Still the file that was checked (not swapped meanwhile).
        struct stat now{};
        if (detail::statAt(dirFd, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev)
            continue;
        if (::unlinkat(dirFd, entry.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace

int removeStaleSiblings(const std::string& path) { return removeStaleSiblings(std::vector<std::string>{path}); }

int removeStaleSiblings(const std::vector<std::string>& paths) {
    // The paths of one folder (as written) are handled together: the
    // folder is walked by the safe path's rule once, held, and listed once,
    // and what is removed is looked at and unlinked in that one folder.
    struct Named {
        const std::string* path;
        std::string name;
    };
    std::unordered_map<std::string, std::vector<Named>> byFolder;
    std::vector<std::string> order;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        auto [it, fresh] = byFolder.try_emplace(folder);
        if (fresh) order.push_back(folder);
        it->second.push_back({&path, slash == std::string::npos ? path : path.substr(slash + 1)});
    }
    int removed = 0;
    for (const std::string& folder : order) {
        SafePath at;
        SiblingNames names;
        bool opened = false;
        for (const Named& named : byFolder[folder]) {
            const std::string& name = named.name;
            if (!validName(name.c_str()) || name == "." || name == "..") continue;
            // One walk serves the folder: the first path of it that opens.
            if (!opened && at.open(named.path->c_str()) != err::Success) continue;
            opened = true;
            names.add(name);
        }
        if (opened) removed += removeLeftoversIn(at, names);
    }
    return removed;
}

}  // namespace platform
