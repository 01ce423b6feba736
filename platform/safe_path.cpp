#include "platform/safe_path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/file_owner.h"
#include "platform/link_rule.h"
#include "platform/unique_descriptor.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

using detail::kMaxLinks;

using detail::Descriptor;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            std::string part = path.substr(start, end - start);
            if (part != ".") out.push_back(std::move(part));
        }
        start = end + 1;
    }
    return out;
}

// The kernel's own walk refusing every link: one call for the common case
// of a path without links. -1 when the kernel lacks it or the path holds a
// link (or anything else fails): the component walk then decides.
int openWithoutLinks(const std::string& path) {
    static std::atomic<bool> missing{false};
    if (missing.load(std::memory_order_relaxed)) return -1;
    struct open_how how{};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd;
    faults::countOpen();
    do {
        fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    if (fd < 0 && errno == ENOSYS) missing.store(true, std::memory_order_relaxed);
    return fd < 0 ? -1 : int(fd);
}

ErrorCode walk(int startFd, const std::vector<std::string>& parts, int* links, int* outFd);

}  // namespace

// A link that the rule allows: it sits in a folder neither its group nor
// others can write. Reads the link's owner and text through a handle of its
// own, so owner and text belong to one link even when the name is swapped.
ErrorCode detail::readTrustedLink(int dirFd, const char* name, uid_t* owner, std::string* target) {
    Descriptor link(::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (link.get() < 0) return errno == ENOENT ? err::PathNotFound : fromErrno(errno);
    struct stat linkStat{}, folderStat{};
    if (::fstat(link.get(), &linkStat) != 0 || ::fstat(dirFd, &folderStat) != 0) return fromErrno(errno);
    if (!S_ISLNK(linkStat.st_mode)) return err::PathNotFound;  // a file where a folder is expected
    if (folderStat.st_mode & (S_IWGRP | S_IWOTH)) return err::StoppedOnLink;
    char text[PATH_MAX];
    ssize_t n = ::readlinkat(link.get(), "", text, sizeof text);
    if (n < 0) return fromErrno(errno);
    if (n == 0 || size_t(n) >= sizeof text) return err::StoppedOnLink;
    *owner = linkStat.st_uid;
    target->assign(text, size_t(n));
    return err::Success;
}

namespace {

using detail::readTrustedLink;

// Follows the link `name` in `dirFd` to the folder it names, under the rule.
ErrorCode followFolderLink(int dirFd, const char* name, int* links, int* outFd) {
    if (++*links > kMaxLinks) return err::StoppedOnLink;
    uid_t owner = 0;
    std::string target;
    if (ErrorCode e = readTrustedLink(dirFd, name, &owner, &target); e.failed()) return e;
    Descriptor start(target[0] == '/' ? ::open("/", kFolderFlags) : ::openat(dirFd, ".", kFolderFlags));
    if (start.get() < 0) return fromErrno(errno);
    int reached = -1;
    if (ErrorCode e = walk(start.get(), components(target), links, &reached); e.failed()) return e;
    Descriptor folder(reached);
    struct stat st{};
    if (::fstat(folder.get(), &st) != 0) return fromErrno(errno);
    if (owner != 0 && owner != st.st_uid) return err::StoppedOnLink;
    *outFd = folder.release();
    return err::Success;
}

// Opens the folder that `parts` name below `startFd`, one component at a
// time, entering a link only through followFolderLink.
ErrorCode walk(int startFd, const std::vector<std::string>& parts, int* links, int* outFd) {
    Descriptor current(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0) return fromErrno(errno);
    for (const std::string& part : parts) {
        // ".." comes only from a link's text: the folder's real parent,
        // which is never a link.
        faults::countOpen();
        int next = ::openat(current.get(), part.c_str(), kFolderFlags | O_NOFOLLOW);
        if (next < 0) {
            const int e = errno;
            if (e == ENOENT) return err::PathNotFound;
            if (e != ELOOP && e != ENOTDIR) return fromErrno(e);
            if (ErrorCode code = followFolderLink(current.get(), part.c_str(), links, &next);
                code.failed()) return code;
        }
        current.reset(next);
    }
    *outFd = current.release();
    return err::Success;
}

// Opens the folder `folderPath` (normalised; "" is the current folder).
ErrorCode openFolderPath(const std::string& folderPath, int* links, int* outFd) {
    const std::string& shown = folderPath.empty() ? std::string(".") : folderPath;
    int fd = openWithoutLinks(shown);
    if (fd >= 0) {
        *outFd = fd;
        return err::Success;
    }
    Descriptor start(folderPath[0] == '/' ? ::open("/", kFolderFlags) : ::open(".", kFolderFlags));
    if (start.get() < 0) return fromErrno(errno);
    return walk(start.get(), components(folderPath), links, outFd);
}

void splitLast(const std::string& path, std::string* folder, std::string* leaf) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder->clear();
        *leaf = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *leaf = path.substr(slash + 1);
    }
}

EntryType typeOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryType::Regular;
    if (S_ISDIR(mode)) return EntryType::Directory;
    if (S_ISLNK(mode)) return EntryType::Link;
    if (S_ISFIFO(mode)) return EntryType::Fifo;
    if (S_ISSOCK(mode)) return EntryType::Socket;
    return EntryType::Device;
}

// What a status call says of an entry (a size only for a plain file).
EntryStatus statusOf(const struct stat& st) {
    EntryStatus status;
    status.type = typeOf(st.st_mode);
    status.size = S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.mode = unsigned(st.st_mode & 07777);
    status.identity.device = std::uint64_t(st.st_dev);
    status.identity.inode = std::uint64_t(st.st_ino);
    return status;
}

}  // namespace

ErrorCode openFolderSafely(const char* path, DirectoryHandle* out) {
    out->close();
    if (!path || !*path) return err::PathNotFound;
    const std::string normal = normalizePath(path);
    int links = 0;
    int fd = -1;
    if (normal == "/" || normal == "." || normal == "..") {
        fd = ::open(normal.c_str(), kFolderFlags);
        if (fd < 0) return fromErrno(errno);
    } else {
        std::string folder, leaf;
        splitLast(normal, &folder, &leaf);
        int parentFd = -1;
        if (ErrorCode e = openFolderPath(folder, &links, &parentFd); e.failed()) return e;
        Descriptor parent(parentFd);
        if (leaf == "..") {
            fd = ::openat(parent.get(), "..", kFolderFlags);
            if (fd < 0) return fromErrno(errno);
        } else {
            fd = ::openat(parent.get(), leaf.c_str(), kFolderFlags | O_NOFOLLOW);
            if (fd < 0) {
                const int e = errno;
                if (e == ENOENT) return fromErrnoForPath(e, normal.c_str());
                if (e != ELOOP && e != ENOTDIR) return fromErrno(e, ObjectKind::Directory);
                struct stat st{};
                if (detail::statAt(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fromErrno(errno);
                if (!S_ISLNK(st.st_mode)) return err::Directory;
                ErrorCode code = followFolderLink(parent.get(), leaf.c_str(), &links, &fd);
                if (code == err::PathNotFound) return err::Directory;
                if (code.failed()) return code;
            }
        }
    }
    Descriptor held(fd);
    DirectoryHandle handle;
    // The handle takes the descriptor over.
    DirectoryAccess::adopt(handle, held.release());
    *out = std::move(handle);
    return err::Success;
}

ErrorCode SafePath::open(const char* path, LeafLinks leafLinks) {
    folder_.close();
    leaf_.clear();
    path_.clear();
    if (!path || !*path) return err::InvalidName;
    const std::string normal = normalizePath(path);
    std::string folderPath, leaf;
    splitLast(normal, &folderPath, &leaf);
    if (leaf.empty() || leaf == "." || leaf == "..") return err::InvalidName;
    int links = 0;
    int fd = -1;
    if (ErrorCode e = openFolderPath(folderPath, &links, &fd); e.failed()) return e;
    Descriptor folder(fd);

    if (leafLinks == LeafLinks::FollowTrusted) {
        std::vector<uid_t> linkOwners;
        for (;;) {
            struct stat st{};
            if (detail::statAt(folder.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) return fromErrno(errno);
                // A new file through a dangling link only when root made
                // every link on the way.
                for (uid_t owner : linkOwners) {
                    if (owner != 0) return err::StoppedOnLink;
                }
                break;
            }
            if (!S_ISLNK(st.st_mode)) {
                for (uid_t owner : linkOwners) {
                    if (owner != 0 && owner != st.st_uid) return err::StoppedOnLink;
                }
                break;
            }
            if (++links > kMaxLinks) return err::StoppedOnLink;
            uid_t owner = 0;
            std::string target;
            if (ErrorCode e = readTrustedLink(folder.get(), leaf.c_str(), &owner, &target); e.failed()) return e;
            linkOwners.push_back(owner);
            std::string targetFolder, targetLeaf;
            splitLast(target, &targetFolder, &targetLeaf);
            if (targetLeaf.empty() || targetLeaf == "." || targetLeaf == "..") return err::BadFileType;
            Descriptor start(target[0] == '/' ? ::open("/", kFolderFlags) : ::openat(folder.get(), ".", kFolderFlags));
            if (start.get() < 0) return fromErrno(errno);
            int next = -1;
            if (ErrorCode e = walk(start.get(), components(targetFolder), &links, &next); e.failed()) return e;
            folder.reset(next);
            leaf = targetLeaf;
        }
    }
    DirectoryAccess::adopt(folder_, folder.release());
    leaf_ = leaf;
    path_ = normal;
    return err::Success;
}

ErrorCode SafePath::retarget(std::string_view leaf, std::string_view normalPath) {
    if (!isOpen()) return err::InvalidHandle;
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string_view::npos) return err::InvalidName;
    leaf_.assign(leaf);
    path_.assign(normalPath);
    return err::Success;
}

namespace {

bool ownedByRootOrSelf(std::uint32_t owner, std::uint32_t self) { return owner == 0 || owner == self; }

// A folder only root (or the running user) can change holds no entry
// another user swapped in. Only its owner (or root) can change its owner
// or mode, so the verdict holds for as long as the folder is held.
bool onlyOwnCanChange(const EntryStatus& folder, std::uint32_t self) {
    return ownedByRootOrSelf(folder.owner, self) && !(folder.mode & 022);
}

}  // namespace

ErrorCode HeldFolderWalk::open(const char* path, SafePath** out, bool* reused) {
    return walkTo(path, false, 0, out, reused, nullptr, nullptr);
}

ErrorCode HeldFolderWalk::openMaking(const char* path, SafePath** out, int* made, bool* makingFailed,
                                     int missingLevels) {
    return walkTo(path, true, missingLevels, out, nullptr, made, makingFailed);
}

ErrorCode HeldFolderWalk::walkTo(const char* path, bool make, int missingLevels, SafePath** out, bool* reused,
                                 int* made, bool* makingFailed) {
    *out = nullptr;
    if (reused) *reused = false;
    if (made) *made = 0;
    if (makingFailed) *makingFailed = false;
    missingBelow_.clear();
    heldMade_ = false;
    madeFolders_.clear();
    replaced_.clear();
    if (!path || !*path) {
        forget();
        return err::InvalidName;
    }
    // A path that is normal already (a run's records are) is used as it
    // is: one name after another in the held folder costs no copies.
    std::string normalised;
    std::string_view normal(path);
    if (!isNormalAbsolutePath(normal)) {
        normalised = normalizePath(path);
        normal = normalised;
    }
    const size_t slash = normal.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : slash == 0 ? std::string_view("/") : normal.substr(0, slash);
    const std::string_view leaf = slash == std::string_view::npos ? normal : normal.substr(slash + 1);
    if (!folder_.empty() && folder == folder_ && held_.retarget(leaf, normal) == err::Success) {
        *out = &held_;
        if (reused) *reused = true;
        return err::Success;
    }
    // Whatever the walk below holds is another folder than before.
    ++heldGeneration_;
    // The names are copied first, as the path given may be the held one's
    // own text, which the walk below replaces.
    const std::string walked(normal);
    const std::string walkedFolder(folder);
    const std::string walkedLeaf(leaf);
    const auto depth = std::count(walkedFolder.begin(), walkedFolder.end(), '/');
    if (walkedFolder.size() < 2 || walkedFolder[0] != '/' || depth > kMaxHeldDepth || walkedLeaf.empty() ||
        walkedLeaf == "." || walkedLeaf == "..") {
        // Walked whole, as a single name is.
        forget();
        if (ErrorCode e = held_.open(walked.c_str()); e.failed()) return e;
        // Only the folder reached is known here, not each on its way.
        if (!expected_.empty() && !walkedFolder.empty()) {
            if (ErrorCode e = checkExpected(walkedFolder, DirectoryAccess::descriptor(held_.folder_), -1);
                e.failed()) {
                held_ = SafePath();
                return e;
            }
        }
        if (!walkedFolder.empty() && walkedFolder[0] == '/') folder_ = walkedFolder;
        *out = &held_;
        return err::Success;
    }

    // The held folder joins the folders above it; of those, the ones on
    // the way to the new folder stay.
    if (held_.isOpen() && heldBelowAncestors_) ancestors_.push_back(Ancestor{folder_, std::move(held_.folder_)});
    held_ = SafePath();
    folder_.clear();
    heldBelowAncestors_ = false;
    while (!ancestors_.empty()) {
        const std::string& above = ancestors_.back().path;
        const bool onTheWay = above == "/" || (walkedFolder.size() > above.size() &&
                                               walkedFolder.compare(0, above.size(), above) == 0 &&
                                               walkedFolder[above.size()] == '/');
        if (onTheWay) break;
        ancestors_.pop_back();
    }
    // Only "/" is as good as a fresh walk.
    if (reused) *reused = ancestors_.size() > 1;
    if (ancestors_.empty()) {
        Descriptor root(::open("/", kFolderFlags));
        if (root.get() < 0) return fromErrno(errno);
        ancestors_.push_back(Ancestor{"/", DirectoryHandle()});
        DirectoryAccess::adopt(ancestors_.back().folder, root.release());
    }
    // Down from the deepest held folder one component at a time, each
    // opened without following a link (a link is entered only under the
    // rule, as by the walk of a single name).
    int links = 0;
    size_t start = ancestors_.back().path == "/" ? 1 : ancestors_.back().path.size() + 1;
    // The components still to walk, this one included.
    auto left = std::count(walkedFolder.begin() + std::ptrdiff_t(start), walkedFolder.end(), '/') + 1;
    for (;; --left) {
        size_t end = walkedFolder.find('/', start);
        if (end == std::string::npos) end = walkedFolder.size();
        const std::string part = walkedFolder.substr(start, end - start);
        const int parentFd = DirectoryAccess::descriptor(ancestors_.back().folder);
        int next = -1;
        // A level the caller knows to be missing is made first: only a
        // name that is taken meanwhile is then opened (and looked at, as
        // any other level is), not every new level looked for in vain.
        if (make && left <= missingLevels) {
            ErrorCode code = err::Success;
            if (!faults::shouldFail(faults::DirectoryCreate, &code))
                code = detail::makeFolderAt(parentFd, part.c_str(), 0755, &next, &madeIdentity_);
            if (code == err::Success) {
                if (made) ++*made;
                if (left == 1) heldMade_ = true;
                madeFolders_.push_back(MadeFolder{walkedFolder.substr(0, end), madeIdentity_});
            } else if (code != err::AlreadyExists) {
                if (makingFailed) *makingFailed = true;
                return code;
            }
        }
        if (next < 0) {
            faults::countOpen();
            next = ::openat(parentFd, part.c_str(), kFolderFlags | O_NOFOLLOW);
        }
        if (next < 0) {
            const int e = errno;
            if (e == ENOENT && !make) {
                missingBelow_ = ancestors_.back().path;
                return err::PathNotFound;
            }
            if (e == ENOENT) {
                ErrorCode code = err::Success;
                if (!faults::shouldFail(faults::DirectoryCreate, &code))
                    code = detail::makeFolderAt(parentFd, part.c_str(), 0755, &next, &madeIdentity_);
                if (code != err::Success) {
                    if (makingFailed) *makingFailed = true;
                    return code;
                }
                if (made) ++*made;
                if (left == 1) heldMade_ = true;
                madeFolders_.push_back(MadeFolder{walkedFolder.substr(0, end), madeIdentity_});
            } else if (e == ELOOP || e == ENOTDIR) {
                if (ErrorCode code = followFolderLink(parentFd, part.c_str(), &links, &next);
                    code.failed()) return code;
            } else {
                return fromErrno(e);
            }
        }
        Descriptor reached(next);
        if (!expected_.empty()) {
            if (ErrorCode e = checkExpected(std::string_view(walkedFolder).substr(0, end), reached.get(), parentFd);
                e.failed())
                return e;
        }
        if (end == walkedFolder.size()) {
            DirectoryAccess::adopt(held_.folder_, reached.release());
            held_.leaf_ = walkedLeaf;
            held_.path_ = walked;
            folder_ = walkedFolder;
            heldBelowAncestors_ = true;
            *out = &held_;
            return err::Success;
        }
        ancestors_.push_back(Ancestor{walkedFolder.substr(0, end), DirectoryHandle()});
        DirectoryAccess::adopt(ancestors_.back().folder, reached.release());
        start = end + 1;
    }
}

ErrorCode HeldFolderWalk::deleteFile(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    return deleteByWalk(path, 2);
}

ErrorCode HeldFolderWalk::queueDeletion(const char* path, DeletionBatch& batch, std::size_t* slot, bool* reused) {
    *reused = false;
    if (!path || !*path) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileDelete, &injected)) return injected;
    SafePath* at = nullptr;
    const ErrorCode code = open(path, &at, reused);
    if (code == err::InvalidName) return err::AccessDenied;
    if (code.failed()) return code;
    // The names of one held folder share its check: a folder only root or
    // the running user can change is looked at once, not once a name (two
    // calls a file of an uninstallation that rm -rf does not make).
    if (ownFolderGeneration_ != heldGeneration_) {
        EntryStatus folder;
        if (at->folderStatus(&folder) == err::Success && onlyOwnCanChange(folder, effectiveUserId()))
            ownFolderGeneration_ = heldGeneration_;
        else if (const ErrorCode own = at->checkOwnEntry(); own.failed())
            return own;
    }
    return batch.add(DirectoryAccess::descriptor(at->folder_), heldGeneration_, at->leaf_, slot);
}

ErrorCode HeldFolderWalk::deleteFileAfresh(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    forget();
    return deleteByWalk(path, 1, true);
}

// A name that a held folder does not lead to (any more) is looked for
// again by a fresh walk, once, while attempts are left.
ErrorCode HeldFolderWalk::deleteByWalk(const char* path, int attempts, bool onlyOwn) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        SafePath* at = nullptr;
        bool reused = false;
        ErrorCode code = open(path, &at, &reused);
        if (code == err::Success && onlyOwn) code = at->checkOwnEntry();
        if (code == err::Success) code = at->unlink();
        else if (code == err::InvalidName) return err::AccessDenied;
        if (!(reused && (code == err::FileNotFound || code == err::PathNotFound))) return code;
        forget();
    }
    return err::FileNotFound;
}

bool HeldFolderWalk::heldFolderMade(FileIdentity* identity) const noexcept {
    if (!heldMade_ || !held_.isOpen()) return false;
    *identity = madeIdentity_;
    return true;
}

void HeldFolderWalk::expectFolder(const std::string& normalPath, FileIdentity identity, bool keepHeld) {
    expected_[normalPath] = identity;
    if (keepHeld) return;
    // A folder held already was opened without this expectation.
    auto atOrBelow = [&normalPath](const std::string& held) {
        return held.size() >= normalPath.size() && held.compare(0, normalPath.size(), normalPath) == 0 &&
               (held.size() == normalPath.size() || held[normalPath.size()] == '/');
    };
    bool held = atOrBelow(folder_);
    for (const Ancestor& above : ancestors_) held = held || atOrBelow(above.path);
    if (held) forget();
}

// Whether a user other than root (or the running user) can change the
// folder `fd`: only such a user can have swapped a folder in below it.
static bool othersCanChange(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return true;
    return (st.st_uid != 0 && st.st_uid != effectiveUserId()) || (st.st_mode & 022) != 0;
}

int HeldFolderWalk::expectedBelow(const std::string& normalPath) const {
    int count = 0;
    for (const auto& [path, identity] : expected_)
        if (path.size() > normalPath.size() + 1 && path.compare(0, normalPath.size(), normalPath) == 0 &&
            path[normalPath.size()] == '/')
            ++count;
    return count;
}

ErrorCode HeldFolderWalk::checkExpected(std::string_view normalPath, int fd, int parentFd) {
    const auto found = expected_.find(std::string(normalPath));
    if (found == expected_.end()) return err::Success;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return fromErrno(errno);
    if (std::uint64_t(st.st_dev) == found->second.device && std::uint64_t(st.st_ino) == found->second.inode)
        return err::Success;
    // In a folder only root can change, another identity at the name is
    // root's own doing (nobody else can put a folder there): the entries'
    // owners decide in it, as for a log without identities. In a folder
    // another user can change, that user may have exchanged root's folder
    // with any other in it, root's own ones included (another product's,
    // a sibling the same run made): never entered.
    if (parentFd >= 0 && !othersCanChange(parentFd)) return err::Success;
    replaced_ = found->first;
    return err::FolderReplaced;
}

ErrorCode HeldFolderWalk::removeMadeFolder(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    SafePath* at = nullptr;
    if (ErrorCode code = open(path, &at); code.failed()) return code == err::InvalidName ? err::AccessDenied : code;
    // As a walk enters it: in a folder only root can change, another
    // identity at the name is root's own doing, judged by its owner.
    const int parentFd = DirectoryAccess::descriptor(at->folder());
    const auto found = expected_.find(at->path());
    const bool strict = found != expected_.end() && othersCanChange(parentFd);
    const ErrorCode code = detail::removeFolderKnownBy(parentFd, at->leaf().c_str(), strict ? &found->second : nullptr);
    if (code == err::FolderReplaced) replaced_ = at->path();
    return code;
}

void HeldFolderWalk::forget() noexcept {
    ++heldGeneration_;
    held_ = SafePath();
    heldMade_ = false;
    folder_.clear();
    ancestors_.clear();
    heldBelowAncestors_ = false;
    missingBelow_.clear();
}

ErrorCode SafePath::status(EntryStatus* out) const {
    *out = EntryStatus{};
    if (!isOpen()) return err::InvalidHandle;
    struct stat st{};
    if (detail::statAt(DirectoryAccess::descriptor(folder_), leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return err::Success;
        return fromErrno(errno);
    }
    *out = statusOf(st);
    return err::Success;
}

ErrorCode SafePath::folderStatus(EntryStatus* out) const {
    *out = EntryStatus{};
    if (!isOpen()) return err::InvalidHandle;
    struct stat st{};
    if (::fstat(DirectoryAccess::descriptor(folder_), &st) != 0) return fromErrno(errno);
    *out = statusOf(st);
    return err::Success;
}

ErrorCode SafePath::checkOwnEntry() const {
    const std::uint32_t self = effectiveUserId();
    EntryStatus folder, entry;
    ErrorCode code = folderStatus(&folder);
    if (code.failed()) return code;
    if (onlyOwnCanChange(folder, self)) return err::Success;
    if ((code = status(&entry)).failed()) return code;
    if (entry.type == EntryType::Missing || ownedByRootOrSelf(entry.owner, self)) return err::Success;
    return err::InvalidOwner;
}

ErrorCode SafePath::createExclusive(unsigned mode, FileHandle* out) const {
    *out = kInvalidFile;
    if (!isOpen()) return err::InvalidHandle;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileWrite, &injected)) return injected;
    int fd = ::openat(DirectoryAccess::descriptor(folder_), leaf_.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 07777));
    if (fd < 0) return fromErrno(errno);
    // Exactly the mode asked for, whatever the umask.
    if (::fchmod(fd, mode_t(mode & 07777)) != 0) {
        const int e = errno;
        ::unlinkat(DirectoryAccess::descriptor(folder_), leaf_.c_str(), 0);
        ::close(fd);
        return fromErrno(e);
    }
    *out = fd;
    return err::Success;
}

ErrorCode SafePath::openForRead(FileHandle* out) const {
    *out = kInvalidFile;
    if (!isOpen()) return err::InvalidHandle;
    const int dirFd = DirectoryAccess::descriptor(folder_);
    // The name is looked at first, so a device is never opened at all; what
    // is opened is checked again, since the name may change in between.
    struct stat seen{};
    if (detail::statAt(dirFd, leaf_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return fromErrno(errno);
    if (S_ISLNK(seen.st_mode)) return err::StoppedOnLink;
    if (!S_ISREG(seen.st_mode)) return err::BadFileType;
    int fd;
    faults::countOpen();
    do {
        fd = ::openat(dirFd, leaf_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fromErrno(errno);
    Descriptor held(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0) return fromErrno(errno);
    if (!S_ISREG(st.st_mode)) return err::BadFileType;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fromErrno(errno);
    *out = held.release();
    return err::Success;
}

ErrorCode SafePath::readAll(std::string* out, std::uint64_t cap) const {
    out->clear();
    FileHandle raw = kInvalidFile;
    if (ErrorCode e = openForRead(&raw); e.failed()) return e;
    Descriptor fd(raw);
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return fromErrno(errno);
    // Refused before a byte is read: the bound is what the file may cost.
    if (std::uint64_t(st.st_size) > cap) return err::FileTooLarge;
    out->reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out->clear();
            return fromErrno(errno);
        }
        if (n == 0) break;
        if (out->size() + size_t(n) > cap) {
            out->clear();
            return err::FileTooLarge;
        }
        out->append(buffer, size_t(n));
    }
    return err::Success;
}

ErrorCode SafePath::replace(std::string_view data, const ReplaceOptions& options) const {
    if (!isOpen()) return err::InvalidHandle;
    return replaceFileIn(folder_, leaf_.c_str(), data, options);
}

ErrorCode SafePath::unlink() const {
    if (!isOpen()) return err::InvalidHandle;
    const int dirFd = DirectoryAccess::descriptor(folder_);
    // Without AT_REMOVEDIR the kernel refuses a folder itself (EISDIR): no
    // look at the name first.
    if (::unlinkat(dirFd, leaf_.c_str(), 0) != 0) {
        const int e = errno;
        return e == EISDIR ? err::AccessDenied : fromErrno(e);
    }
    return err::Success;
}

ErrorCode SafePath::removeDirectory() const {
    if (!isOpen()) return err::InvalidHandle;
    const int dirFd = DirectoryAccess::descriptor(folder_);
    struct stat st{};
    if (detail::statAt(dirFd, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return err::Directory;
    if (::unlinkat(dirFd, leaf_.c_str(), AT_REMOVEDIR) != 0) {
        int e = errno;
        if (e == ENOTDIR) return err::Directory;
        if (e == EEXIST) e = ENOTEMPTY;
        return fromErrno(e, ObjectKind::Directory);
    }
    return err::Success;
}

ErrorCode SafePath::renameTo(const SafePath& to, bool replaceExisting) const {
    if (!isOpen() || !to.isOpen()) return err::InvalidHandle;
    if (ErrorCode injected = 0; faults::shouldFail(faults::Rename, &injected)) return injected;
    const int fromFd = DirectoryAccess::descriptor(folder_);
    const int toFd = DirectoryAccess::descriptor(to.folder_);
    struct stat st{};
    if (detail::statAt(fromFd, leaf_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fromErrno(errno);
    const ObjectKind kind = S_ISDIR(st.st_mode) ? ObjectKind::Directory : ObjectKind::File;
    const unsigned flags = replaceExisting ? 0 : RENAME_NOREPLACE;
    if (::renameat2(fromFd, leaf_.c_str(), toFd, to.leaf_.c_str(), flags) == 0) return err::Success;
    const int e = errno;
    if (e == EISDIR) return err::AccessDenied;
    return fromErrno(e, kind);
}

}  // namespace platform
