#include "platform/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/file_owner.h"
#include "platform/safe_path.h"
#include "platform/status_calls.h"
#include "platform/unique_descriptor.h"

namespace platform {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Iterative wildcard match with one back-track point for the last '*'.
bool matchWild(const char* name, const char* mask) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (*mask == '?' || (*mask && lowerAscii(*mask) == lowerAscii(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return *mask == 0;
}

// Attributes from lstat data; for a link, `targetIsDirectory` tells whether
// it leads to a folder.
std::uint32_t attributesFrom(const struct stat& st, bool targetIsDirectory, const std::string& name) {
    std::uint32_t a = 0;
    if (S_ISLNK(st.st_mode)) {
        a |= attr::ReparsePoint;
        if (targetIsDirectory) a |= attr::Directory;
    } else if (S_ISDIR(st.st_mode)) {
        a |= attr::Directory;
    } else if (!S_ISREG(st.st_mode)) {
        a |= attr::Device;
    }
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) a |= attr::ReadOnly;
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= attr::Hidden;
    if (a == 0) a = attr::Normal;
    return a;
}

// Attributes of `name` inside the open folder `dirFd` (AT_FDCWD for a path).
bool attributesAt(int dirFd, const char* name, const std::string& shownName, std::uint32_t* attributes) {
    struct stat st{};
    if (detail::statAt(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    bool targetIsDirectory = false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target{};
        targetIsDirectory = detail::statAt(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    *attributes = attributesFrom(st, targetIsDirectory, shownName);
    return true;
}

// Reads a listing and closes it. FileNotFound when nothing matched.
ErrorCode listMatching(DIR* d, const char* mask, std::vector<DirEntry>* out) {
    for (;;) {
        errno = 0;
        struct dirent* entry = ::readdir(d);
        if (!entry) {
            int e = errno;
            if (e != 0) {
                ::closedir(d);
                out->clear();
                return fromErrno(e);
            }
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (!matchesMask(name, mask)) continue;
        DirEntry item;
        item.name = name;
        // An entry that vanished since readdir is not reported.
        if (!attributesAt(::dirfd(d), name, item.name, &item.attributes)) continue;
        out->push_back(std::move(item));
    }
    ::closedir(d);
    return out->empty() ? err::FileNotFound : err::Success;
}

std::string lastComponent(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    size_t slash = path.rfind('/', end - 1);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end - start);
}

// The path cut at its last separator, or "" / "/" when nothing is left.
bool cutLastComponent(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        if (path.empty()) return false;
        path.clear();
        return true;
    }
    if (slash == 0) {
        if (path == "/") return false;
        path = "/";
        return true;
    }
    path.resize(slash);
    return true;
}

// The nearest existing ancestor of a path (the path itself when it exists);
// "." stands for a relative path's current folder.
bool nearestExisting(const char* path, std::string* out, struct stat* st) {
    std::string p = nativePath(path);
    for (;;) {
        const char* probe = p.empty() ? "." : p.c_str();
        if (detail::statPath(probe, st) == 0) {
            *out = probe;
            return true;
        }
        if (!cutLastComponent(p)) return false;
    }
}

// Copies the file `fromName` of folder `fromFd` to the new name `toName` of
// `toFd` (another file system) and removes the source once the copy is whole.
ErrorCode copyFileNoReplace(int fromFd, const char* fromName, int toFd, const char* toName, const struct stat& st) {
    int in = ::openat(fromFd, fromName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return fromErrno(errno);
    struct stat opened{};
    if (::fstat(in, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino) {
        ::close(in);
        return err::BadFileType;
    }
    int out = ::openat(toFd, toName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 07777);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return fromErrno(e);
    }
    char buffer[65536];
    // One file write as the fault injection counts them, however long the
    // copy; it fails as a full disk does.
    int failure = faults::shouldFail(faults::FileWrite, nullptr) ? ENOSPC : 0;
    for (; !failure;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        if (n == 0) break;
        const char* p = buffer;
        while (n > 0) {
            ssize_t w = ::write(out, p, size_t(n));
            if (w < 0) {
                if (errno == EINTR) continue;
                failure = errno;
                break;
            }
            p += w;
            n -= w;
        }
        if (failure) break;
    }
    // The copy stands in for the file: it keeps the owner and group (before
    // the mode, since a change of owner clears the set-id bits) and the
    // times, so a move is not told from a rename.
    if (!failure) {
        struct stat made{};
        if (::fstat(out, &made) != 0) failure = errno;
        else if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(out, st.st_uid, st.st_gid) != 0)
            failure = errno;
    }
    if (!failure && ::fchmod(out, st.st_mode & 07777) != 0) failure = errno;
    if (!failure) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0) failure = errno;
    }
    if (!failure && faults::shouldFail(faults::FileSync, nullptr)) failure = ENOSPC;
    if (!failure && faults::countSync() && ::fsync(out) != 0) failure = errno;
    if (::close(out) != 0 && !failure) failure = errno;
    ::close(in);
    if (failure) {
        ::unlinkat(toFd, toName, 0);
        return fromErrno(failure);
    }
    if (::unlinkat(fromFd, fromName, 0) != 0) return fromErrno(errno);
    return err::Success;
}

// Undoes the octal escapes (\040 for a blank ...) of a mountinfo field.
std::string unescapeMountField(const char* text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\\' && i + 3 < n && text[i + 1] >= '0' && text[i + 1] <= '3' && text[i + 2] >= '0' &&
            text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isPathPrefix(const std::string& prefix, const std::string& path) {
    if (prefix == "/") return true;
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

}  // namespace

std::string nativePath(const char* path) {
    std::string native(path ? path : "");
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

ErrorCode fileAttributes(const char* path, std::uint32_t* attributes) {
    *attributes = attr::Invalid;
    if (!path || !*path) return err::PathNotFound;
    std::string p = nativePath(path);
    // "a/" names the entry "a" whatever it is, as on Windows.
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (!attributesAt(AT_FDCWD, p.c_str(), lastComponent(p), attributes)) {
        *attributes = attr::Invalid;
        return fromErrnoForPath(errno, p.c_str());
    }
    return err::Success;
}

bool pathExists(const char* path) {
    std::uint32_t a;
    return fileAttributes(path, &a) == err::Success;
}

bool isDirectory(const char* path) {
    if (!path || !*path) return false;
    struct stat st{};
    return detail::statPath(nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool matchesMask(const char* name, const char* mask) {
    if (!name || !mask) return false;
    if (std::strcmp(mask, "*.*") == 0) return true;
    return matchWild(name, mask);
}

ErrorCode findFiles(const char* directory, const char* mask, std::vector<DirEntry>* out) {
    out->clear();
    std::string dir = nativePath(directory);
    if (dir.empty()) dir.assign(1, '.');
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        int e = errno;
        if (e == ENOTDIR) return err::PathNotFound;
        return fromErrno(e, ObjectKind::File, e == ENOENT);
    }
    return listMatching(d, mask, out);
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DirectoryHandle::~DirectoryHandle() { close(); }

void DirectoryHandle::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

ErrorCode openFolderAt(int dirFd, const char* name, int* out) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        *out = fd;
        return err::Success;
    }
    int e = errno;
    if (e == ELOOP || e == ENOTDIR) return err::Directory;
    return fromErrno(e);
}

}  // namespace

namespace detail {

// A folder made by mkdirat gets exactly `mode`, whatever the umask took
// away: made root-only, then given its mode through a descriptor of the
// folder itself, once it is known to be a folder of ours (not a link or
// another's folder put at the name meanwhile). The descriptor is kept in
// *out when asked for.
ErrorCode makeFolderAt(int dirFd, const char* name, unsigned mode, int* out, FileIdentity* identity) {
    if (::mkdirat(dirFd, name, 0700) != 0) return fromErrno(errno, ObjectKind::Directory);
    int fd = -1;
    if (ErrorCode code = openFolderAt(dirFd, name, &fd); code.failed()) return code;
    struct stat st{};
    ErrorCode code = err::Success;
    if (::fstat(fd, &st) != 0) {
        code = fromErrno(errno);
    } else if (st.st_uid != ::geteuid()) {
        code = err::AccessDenied;
    } else if (::fchmod(fd, mode_t(mode & 07777)) != 0) {
        code = fromErrno(errno);
    } else if (identity) {
        *identity = FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    }
    if (code != err::Success || !out) {
        ::close(fd);
        return code;
    }
    *out = fd;
    return err::Success;
}

}  // namespace detail

using detail::makeFolderAt;

ErrorCode DirectoryHandle::open(const char* path) {
    close();
    if (!path || !*path) return err::PathNotFound;
    const std::string p = normalizePath(path);
    if (p == "/" || p == "." || p == "..") return openFolderAt(AT_FDCWD, p.c_str(), &fd_);
    // The folders on the way are walked by the safe path's rule; the last
    // component is never a link.
    SafePath walked;
    if (ErrorCode code = walked.open(p.c_str()); code.failed()) return code;
    ErrorCode code = openFolderAt(DirectoryAccess::descriptor(walked.folder()), walked.leaf().c_str(), &fd_);
    if (code == err::FileNotFound) return fromErrnoForPath(ENOENT, p.c_str());
    return code;
}

ErrorCode DirectoryHandle::openFollowingLinks(const char* path) {
    close();
    return openFolderSafely(path, this);
}

ErrorCode DirectoryHandle::openOrCreateChild(const DirectoryHandle& parent, const char* name) {
    close();
    if (!parent.isOpen()) return err::InvalidHandle;
    if (!name || !*name || std::strchr(name, '/')) return err::InvalidName;
    const ErrorCode made = makeFolderAt(parent.fd_, name, 0755, &fd_);
    if (made == err::Success) return made;
    if (made != err::AlreadyExists) return made;
    // Whatever holds the name now, a link or file is refused by the open.
    return openFolderAt(parent.fd_, name, &fd_);
}

ErrorCode DirectoryHandle::createChild(const DirectoryHandle& parent, const char* name, unsigned mode,
                                       FileIdentity* identity) {
    close();
    if (!parent.isOpen()) return err::InvalidHandle;
    if (!name || !*name || std::strchr(name, '/')) return err::InvalidName;
    if (ErrorCode injected = 0; faults::shouldFail(faults::DirectoryCreate, &injected)) return injected;
    return makeFolderAt(parent.fd_, name, mode, &fd_, identity);
}

ErrorCode DirectoryHandle::openParent(const DirectoryHandle& child) {
    close();
    if (!child.isOpen()) return err::InvalidHandle;
    return openFolderAt(child.fd_, "..", &fd_);
}

ErrorCode DirectoryHandle::identity(FileIdentity* out) const {
    *out = FileIdentity{};
    if (!isOpen()) return err::InvalidHandle;
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return fromErrno(errno);
    out->device = std::uint64_t(st.st_dev);
    out->inode = std::uint64_t(st.st_ino);
    return err::Success;
}

ErrorCode DirectoryHandle::openChild(const DirectoryHandle& parent, const char* name) {
    close();
    if (!parent.isOpen()) return err::InvalidHandle;
    if (!name || !*name || std::strchr(name, '/')) return err::InvalidName;
    return openFolderAt(parent.fd_, name, &fd_);
}

ErrorCode DirectoryHandle::find(const char* mask, std::vector<DirEntry>* out) const {
    out->clear();
    if (!isOpen()) return err::InvalidHandle;
    // A fresh descriptor of the same folder, so every listing starts at its
    // beginning; closedir closes it.
    int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno);
    DIR* d = ::fdopendir(fd);
    if (!d) {
        int e = errno;
        ::close(fd);
        return fromErrno(e);
    }
    return listMatching(d, mask, out);
}

ErrorCode DirectoryHandle::deleteFile(const char* name) const {
    if (!isOpen()) return err::InvalidHandle;
    if (!name || !*name || std::strchr(name, '/')) return err::InvalidName;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    if (::unlinkat(fd_, name, 0) != 0) {
        int e = errno;
        if (e == EISDIR) return err::AccessDenied;
        return fromErrno(e);
    }
    return err::Success;
}

// Removes the empty folder `name` of `dirFd` (the fault seam consulted as
// a deletion): DirNotEmpty when it holds anything, Directory for no folder.
static ErrorCode removeFolderName(int dirFd, const char* name) {
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) {
        int e = errno;
        if (e == ENOTDIR) return err::Directory;
        if (e == EEXIST) e = ENOTEMPTY;
        return fromErrno(e, ObjectKind::Directory);
    }
    return err::Success;
}

ErrorCode DirectoryHandle::removeDirectory(const char* name) const {
    if (!isOpen()) return err::InvalidHandle;
    if (!name || !*name || std::strchr(name, '/')) return err::InvalidName;
    return removeFolderName(fd_, name);
}

ErrorCode DirectoryHandle::removeMadeChild(const char* name, const FileIdentity& identity) const {
    if (!isOpen()) return err::InvalidHandle;
    if (!name || !*name || std::strchr(name, '/')) return err::InvalidName;
    const auto isIt = [&](const char* entry) {
        struct stat st{};
        return detail::statAt(fd_, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
               FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)} == identity;
    };
    // Twice at most: a folder exchanged in at the name between the look
    // and the removal leaves the one made at another name of this folder.
    ErrorCode code = err::FileNotFound;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (isIt(name)) {
            code = detail::removeFolderKnownBy(fd_, name, &identity);
        } else {
            std::vector<DirEntry> entries;
            if (ErrorCode listed = find("*", &entries); listed.failed()) return listed;
            code = err::FileNotFound;
            for (const DirEntry& entry : entries)
                if (isIt(entry.name.c_str())) {
                    code = detail::removeFolderKnownBy(fd_, entry.name.c_str(), &identity);
                    break;
                }
        }
        if (code != err::FolderReplaced) return code;
    }
    return code;
}

ErrorCode detail::removeFolderKnownBy(int dirFd, const char* name, const FileIdentity* expected) {
    // What is at the name, held: its identity and owner are those of the
    // folder the removal is meant for, whatever the name holds later.
    int fd;
    do {
        fd = ::openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOTDIR || e == ELOOP) return err::Directory;
        return e == ENOENT ? err::FileNotFound : fromErrno(e, ObjectKind::Directory);
    }
    detail::Descriptor judged(fd);
    struct stat st{}, parent{};
    if (::fstat(judged.get(), &st) != 0 || ::fstat(dirFd, &parent) != 0) return fromErrno(errno);
    const std::uint32_t self = effectiveUserId();
    const bool othersChange = (parent.st_uid != 0 && parent.st_uid != self) || (parent.st_mode & 022) != 0;
    if (expected) {
        if (FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)} != *expected) return err::FolderReplaced;
    } else if (othersChange && st.st_uid != 0 && st.st_uid != self) {
        return err::InvalidOwner;
    }
    if (ErrorCode removed = removeFolderName(dirFd, name); removed.failed()) return removed;
    // A removed folder has no links left; one that still has its own was
    // not the one removed.
    if (::fstat(judged.get(), &st) == 0 && st.st_nlink != 0) return err::FolderReplaced;
    return err::Success;
}

ErrorCode createDirectory(const char* path, unsigned mode) {
    if (!path || !*path) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::DirectoryCreate, &injected)) return injected;
    SafePath at;
    if (ErrorCode code = at.open(path); code.failed()) return code == err::InvalidName ? err::AlreadyExists : code;
    return makeFolderAt(DirectoryAccess::descriptor(at.folder()), at.leaf().c_str(), mode, nullptr);
}

ErrorCode removeDirectory(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    SafePath at;
    if (ErrorCode code = at.open(path); code.failed()) return code == err::InvalidName ? err::AccessDenied : code;
    return at.removeDirectory();
}

ErrorCode removeOwnDirectory(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    SafePath at;
    if (ErrorCode code = at.open(path); code.failed()) return code == err::InvalidName ? err::AccessDenied : code;
    if (ErrorCode code = at.checkOwnEntry(); code.failed()) return code;
    return at.removeDirectory();
}

ErrorCode deleteFile(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    SafePath at;
    if (ErrorCode code = at.open(path); code.failed()) return code == err::InvalidName ? err::AccessDenied : code;
    return at.unlink();
}

ErrorCode renameNoReplace(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::Rename, &injected)) return injected;
    SafePath source, target;
    if (ErrorCode code = source.open(from); code.failed()) return code;
    if (ErrorCode code = target.open(to); code.failed()) return code;
    const int fromFd = DirectoryAccess::descriptor(source.folder());
    const int toFd = DirectoryAccess::descriptor(target.folder());
    const char* fromName = source.leaf().c_str();
    const char* toName = target.leaf().c_str();
    struct stat st{};
    if (detail::statAt(fromFd, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return fromErrno(errno);
    ObjectKind kind = S_ISDIR(st.st_mode) ? ObjectKind::Directory : ObjectKind::File;
    if (::renameat2(fromFd, fromName, toFd, toName, RENAME_NOREPLACE) == 0) return err::Success;
    int e = errno;
    if (e == EINVAL || e == ENOSYS) {
        // A file system without the no-replace flag: a hard link is made
        // only when the target name is free, then the old name goes.
        struct stat there{};
        if (kind == ObjectKind::File) {
            if (::linkat(fromFd, fromName, toFd, toName, 0) == 0) {
                ::unlinkat(fromFd, fromName, 0);
                return err::Success;
            }
            e = errno;
            if (e == EPERM || e == EMLINK) {
                if (detail::statAt(toFd, toName, &there, AT_SYMLINK_NOFOLLOW) == 0) return err::FileExists;
                if (::renameat(fromFd, fromName, toFd, toName) == 0) return err::Success;
                e = errno;
            }
        } else {
            if (detail::statAt(toFd, toName, &there, AT_SYMLINK_NOFOLLOW) == 0) return err::AlreadyExists;
            if (::renameat(fromFd, fromName, toFd, toName) == 0) return err::Success;
            e = errno;
        }
    }
    if (e == EXDEV) {
        if (kind == ObjectKind::Directory || !S_ISREG(st.st_mode)) return err::NotSameDevice;
        return copyFileNoReplace(fromFd, fromName, toFd, toName, st);
    }
    return fromErrno(e, kind);
}

ErrorCode createNewFile(const char* path, unsigned mode) {
    if (!path || !*path) return err::PathNotFound;
    SafePath at;
    if (ErrorCode code = at.open(path); code.failed()) return code == err::InvalidName ? err::FileExists : code;
    int fd = ::openat(DirectoryAccess::descriptor(at.folder()), at.leaf().c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return fromErrno(errno);
    ::close(fd);
    return err::Success;
}

ErrorCode diskFreeSpace(const char* path, std::uint64_t* freeBytes) {
    *freeBytes = 0;
    if (!path || !*path) return err::PathNotFound;
    std::string p = nativePath(path);
    struct statvfs vfs{};
    if (::statvfs(p.c_str(), &vfs) != 0) return fromErrnoForPath(errno, p.c_str());
    *freeBytes = std::uint64_t(vfs.f_bfree) * std::uint64_t(vfs.f_frsize);
    return err::Success;
}

ErrorCode fileSystemId(const char* path, std::uint64_t* device) {
    *device = 0;
    if (!path || !*path) return err::PathNotFound;
    std::string existing;
    struct stat st{};
    if (!nearestExisting(path, &existing, &st)) return err::FileNotFound;
    *device = std::uint64_t(st.st_dev);
    return err::Success;
}

ErrorCode mountPointOf(const char* path, std::string* mountPoint) {
    mountPoint->assign(1, '/');
    if (!path || !*path) return err::PathNotFound;
    std::string existing;
    struct stat st{};
    if (!nearestExisting(path, &existing, &st)) return err::FileNotFound;
    char resolved[PATH_MAX];
    if (!::realpath(existing.c_str(), resolved)) return fromErrno(errno);
    std::string real = resolved;
    FILE* info = std::fopen("/proc/self/mountinfo", "re");
    if (!info) return err::Success;
    // Fields: id parent major:minor root mount-point options ...; the mount
    // whose point is the longest prefix of the path and whose device is the
    // path's own wins.
    char* line = nullptr;
    size_t capacity = 0;
    std::string best;
    while (::getline(&line, &capacity, info) > 0) {
        const char* fields[5] = {};
        size_t lengths[5] = {};
        const char* p = line;
        int k = 0;
        while (k < 5 && *p) {
            while (*p == ' ') ++p;
            fields[k] = p;
            while (*p && *p != ' ' && *p != '\n') ++p;
            lengths[k] = size_t(p - fields[k]);
            ++k;
        }
        if (k < 5) continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(fields[2], "%u:%u", &major, &minor) != 2) continue;
        if (makedev(major, minor) != st.st_dev) continue;
        std::string point = unescapeMountField(fields[4], lengths[4]);
        if (isPathPrefix(point, real) && point.size() >= best.size()) best = point;
    }
    std::free(line);
    std::fclose(info);
    if (!best.empty()) *mountPoint = best;
    return err::Success;
}

ErrorCode readRegularFile(const char* path, std::uint64_t maxBytes, std::string* out) {
    out->clear();
    if (!path || !*path) return err::PathNotFound;
    SafePath at;
    if (ErrorCode code = at.open(path, LeafLinks::FollowTrusted); code.failed()) return code;
    return at.readAll(out, maxBytes);
}

std::FILE* openCFile(const char* path, const char* mode) {
    if (!path || !*path || !mode) {
        errno = ENOENT;
        return nullptr;
    }
    std::string m;
    for (const char* c = mode; *c; ++c) {
        if (*c != 't') m += *c;  // text mode is the only mode here
    }
    const bool plus = m.find('+') != std::string::npos;
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (m.empty() ? 0 : m[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (m.find('x') != std::string::npos) flags |= O_EXCL;
    SafePath at;
    if (ErrorCode code = at.open(path, LeafLinks::FollowTrusted); code.failed()) {
        errno = code == err::StoppedOnLink ? ELOOP : code == err::InvalidName ? EISDIR : ENOENT;
        return nullptr;
    }
    // Never waiting on what is at the name, and only a plain file handed
    // out (checked on what was opened): a FIFO without a writer would hold
    // the run for good, a device would feed it without end.
    int fd = ::openat(DirectoryAccess::descriptor(at.folder()), at.leaf().c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        if (errno == ENXIO) errno = EINVAL;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return nullptr;
    }
    const int status = ::fcntl(fd, F_GETFL);
    // Refused, reads of the file return what is there instead of waiting: nothing is lost.
    if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    std::string streamMode = m;
    streamMode.erase(std::remove(streamMode.begin(), streamMode.end(), 'x'), streamMode.end());
    std::FILE* file = ::fdopen(fd, streamMode.c_str());
    if (!file) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return file;
}

}  // namespace platform
