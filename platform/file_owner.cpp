/*
 * Reads owner, mode, size and times with the stat calls, puts them back on open files and folders,
 * and finds a folder on a path that another user could change. fill() is the one conversion from
 * the system's record, and the readers clear a non-null `out` before looking, so a failed look
 * leaves defaults rather than old values. Both attribute setters for handles end in
 * setOwnerModeTimes(), where the order owner, mode, times matters. The folder search follows links
 * itself, one at a time, because the links on the way must be judged as well.
 */
#include "platform/file_owner.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory_access.h"
#include "platform/filesystem.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

void fill(const struct stat& st, FileOwnership* out) {
    out->owner = st.st_uid;
    out->group = st.st_gid;
    out->mode = unsigned(st.st_mode & 07777);
    out->regular = S_ISREG(st.st_mode);
    out->link = S_ISLNK(st.st_mode);
    // The size stays 0 for anything but a plain file, and the test for a positive value keeps a
    // signed size from turning into a huge unsigned one.
    out->size = S_ISREG(st.st_mode) && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    out->names = std::uint64_t(st.st_nlink);
}

}  // namespace

ErrorCode fileOwnership(const char* path, FileOwnership* out) {
    if (!out) return err::InvalidParameter;
    *out = FileOwnership{};
    if (!path || !*path) return err::PathNotFound;
    std::string native = nativePath(path);
    struct stat st {};
    // The path goes along with errno so that a missing file and a missing parent folder get
    // different codes.
    if (detail::statLink(native.c_str(), &st) != 0) return fromErrnoForPath(errno, native.c_str());
    fill(st, out);
    return err::Success;
}

ErrorCode streamOwnership(std::FILE* stream, FileOwnership* out) {
    if (!out) return err::InvalidParameter;
    *out = FileOwnership{};
    if (!stream) return err::InvalidHandle;
    int fd = ::fileno(stream);
    // A stream need not have a descriptor, for example one opened on memory.
    if (fd < 0) return err::InvalidHandle;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fromErrno(errno);
    fill(st, out);
    return err::Success;
}

ErrorCode handleOwnership(int handle, FileOwnership* out) {
    if (!out) return err::InvalidParameter;
    *out = FileOwnership{};
    if (handle < 0) return err::InvalidHandle;
    struct stat st {};
    if (::fstat(handle, &st) != 0) return fromErrno(errno);
    fill(st, out);
    return err::Success;
}

ErrorCode handleAttributes(int handle, FileAttributes* out) {
    std::uint64_t device = 0, inode = 0;
    return handleAttributes(handle, out, &device, &inode);
}

// `device` and `inode` must not be null; they are written only once fstat has succeeded, so on
// failure they keep the caller's values.
ErrorCode handleAttributes(int handle, FileAttributes* out, std::uint64_t* device, std::uint64_t* inode) {
    if (!out) return err::InvalidParameter;
    *out = FileAttributes{};
    if (handle < 0) return err::InvalidHandle;
    struct stat st {};
    if (::fstat(handle, &st) != 0) return fromErrno(errno);
    *device = std::uint64_t(st.st_dev);
    *inode = std::uint64_t(st.st_ino);
    fill(st, &out->ownership);
    out->hasTimes = true;
    out->accessSeconds = std::int64_t(st.st_atim.tv_sec);
    out->accessNanoseconds = std::int64_t(st.st_atim.tv_nsec);
    out->modifySeconds = std::int64_t(st.st_mtim.tv_sec);
    out->modifyNanoseconds = std::int64_t(st.st_mtim.tv_nsec);
    return err::Success;
}

namespace {

// The owner and group where they differ from `owner`/`group`, the mode
// where `modeDiffers` or the owner changed (a change of owner clears the
// set-id bits), and the times when the attributes hold them.
ErrorCode setOwnerModeTimes(int handle, std::uint32_t owner, std::uint32_t group, bool modeDiffers,
                            const FileAttributes& attributes) {
    const FileOwnership& want = attributes.ownership;
    // Owner and group go in one call when either differs. The result also forces the mode below:
    // with 04755 both now and wanted, a change of owner can leave 0755, which a comparison made
    // beforehand would not show.
    const bool chown = owner != want.owner || group != want.group;
    if (chown && ::fchown(handle, uid_t(want.owner), gid_t(want.group)) != 0) return fromErrno(errno);
    if ((chown || modeDiffers) && ::fchmod(handle, mode_t(want.mode & 07777)) != 0) return fromErrno(errno);
    if (attributes.hasTimes) {
        const struct timespec times[2] = {{time_t(attributes.accessSeconds), long(attributes.accessNanoseconds)},
                                          {time_t(attributes.modifySeconds), long(attributes.modifyNanoseconds)}};
        if (::futimens(handle, times) != 0) return fromErrno(errno);
    }
    return err::Success;
}

}  // namespace

ErrorCode setHandleAttributes(int handle, const FileAttributes& attributes) {
    if (handle < 0) return err::InvalidHandle;
    struct stat st {};
    if (::fstat(handle, &st) != 0) return fromErrno(errno);
    // Only the owner and group come from this look; `true` has the mode set even where it is
    // already right.
    return setOwnerModeTimes(handle, std::uint32_t(st.st_uid), std::uint32_t(st.st_gid), true, attributes);
}

ErrorCode setHandleAttributesOver(int handle, const FileAttributes& now, const FileAttributes& attributes) {
    if (handle < 0) return err::InvalidHandle;
    // `now` must describe this same file and still hold: a difference it does not show is not put
    // right. The masks keep file type bits out of the comparison.
    return setOwnerModeTimes(handle, now.ownership.owner, now.ownership.group,
                             (now.ownership.mode & 07777) != (attributes.ownership.mode & 07777), attributes);
}

ErrorCode folderAttributes(const DirectoryHandle& folder, FileAttributes* out) {
    // fstat also works on a path handle, so the held descriptor serves here without the reopening
    // that setFolderTimes() needs.
    return handleAttributes(DirectoryAccess::descriptor(folder), out);
}

ErrorCode setFolderTimes(const DirectoryHandle& folder, const FileAttributes& attributes) {
    if (!folder.isOpen()) return err::InvalidHandle;
    if (!attributes.hasTimes) return err::Success;
    // The held descriptor may be a path handle, which takes no times: the
    // folder itself is opened through it.
    const int fd = ::openat(DirectoryAccess::descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, ObjectKind::Directory);
    const struct timespec times[2] = {{time_t(attributes.accessSeconds), long(attributes.accessNanoseconds)},
                                      {time_t(attributes.modifySeconds), long(attributes.modifyNanoseconds)}};
    const int set = ::futimens(fd, times);
    // Saved before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    return set == 0 ? err::Success : fromErrno(e, ObjectKind::Directory);
}

ErrorCode setHandleMode(int handle, unsigned mode) {
    if (handle < 0) return err::InvalidHandle;
    if (::fchmod(handle, mode_t(mode & 07777)) != 0) return fromErrno(errno);
    return err::Success;
}

std::uint32_t effectiveUserId() { return std::uint32_t(::geteuid()); }

std::string userDescription(std::uint32_t user) {
    std::string text = "user " + std::to_string(user);
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // An id without an entry gives 0 with `found` null, so both are tested. The name lies in
    // `buffer` and is copied into the text before that goes; an entry too large for the buffer is
    // an error and leaves the plain number.
    if (::getpwuid_r(uid_t(user), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        found->pw_name[0])
        text += std::string(" (") + found->pw_name + ")";
    return text;
}

}  // namespace platform

namespace platform {

namespace {

// Root and the effective user are the two owners the folder search accepts.
bool foreignOwner(const struct stat& st) { return st.st_uid != 0 && st.st_uid != ::geteuid(); }

// Looks at one prefix of the path after another and returns the first that fails, or "" when none
// does. At a link it starts over on the path with the link replaced by its target; `links` counts
// these restarts.
std::string changeableFolder(const std::string& folder, int links) {
    if (folder.empty() || folder[0] != '/') return folder;
    // Bounds the recursion when links form a loop: after more than 32 of them the path counts as
    // changeable and is returned.
    if (links > 32) return folder;
    // Each prefix in turn: "/", "/a", "/a/b" ...
    size_t end = 0;
    while (end != std::string::npos) {
        end = folder.find('/', end + 1);
        // Slashes at the end are cut below, so the second prefix of "/a//b", "/a/", is looked at
        // as "/a". With the slash left on, the look would follow a link instead of showing it.
        std::string prefix = folder.substr(0, end == std::string::npos ? folder.size() : end);
        while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
        // GCC 12 warns here of an overlapping copy (-Wrestrict) when it
        // inlines the assignment of a literal at -O2: a known false alarm
        // of that version (a literal never overlaps the string's buffer).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        if (prefix.empty()) prefix = "/";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        struct stat st{};
        if (detail::statLink(prefix.c_str(), &st) != 0) return {};
        if (S_ISLNK(st.st_mode)) {
            // A link is judged by its owner alone and before the mode test below, since the
            // permission bits of a link say nothing about who may change it.
            if (foreignOwner(st)) return prefix;
            // One link at a time, so that each link on the way is looked at.
            char target[4096];
            const ssize_t length = ::readlink(prefix.c_str(), target, sizeof target - 1);
            if (length <= 0) return {};
            // readlink writes no terminating zero, so the length makes the string.
            std::string next(target, size_t(length));
            // A relative target starts from the folder that holds the link: "/a/l" pointing to "x"
            // gives "/a/" + "x", and with the rest "/c" the search goes on with "/a/x/c".
            if (next[0] != '/') next = prefix.substr(0, prefix.rfind('/') + 1) + next;
            std::string rest = end == std::string::npos ? std::string() : folder.substr(end);
            // Starts again at the front, because the target may lead through folders not looked at
            // yet.
            return changeableFolder(next + rest, links + 1);
        }
        if (!S_ISDIR(st.st_mode)) return {};
        // A root-owned folder with mode 0775 is returned, one with 1777 passes thanks to the
        // sticky bit, and 1777 owned by another user is returned all the same.
        if (foreignOwner(st) || ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))) return prefix;
    }
    return {};
}

}  // namespace

std::string folderOthersCanChange(const std::string& folder) { return changeableFolder(folder, 0); }

}  // namespace platform
