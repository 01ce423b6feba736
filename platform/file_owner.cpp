#include "platform/file_owner.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filesystem.h"

namespace platform {

namespace {

void fill(const struct stat& st, FileOwnership* out) {
    out->owner = st.st_uid;
    out->group = st.st_gid;
    out->mode = unsigned(st.st_mode & 07777);
    out->regular = S_ISREG(st.st_mode);
    out->link = S_ISLNK(st.st_mode);
}

}  // namespace

ErrorCode fileOwnership(const char* path, FileOwnership* out) {
    if (!out) return err::InvalidParameter;
    *out = FileOwnership{};
    if (!path || !*path) return err::PathNotFound;
    std::string native = nativePath(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return fromErrnoForPath(errno, native.c_str());
    fill(st, out);
    return err::Success;
}

ErrorCode streamOwnership(std::FILE* stream, FileOwnership* out) {
    if (!out) return err::InvalidParameter;
    *out = FileOwnership{};
    if (!stream) return err::InvalidHandle;
    int fd = ::fileno(stream);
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

ErrorCode setHandleMode(int handle, unsigned mode) {
    if (handle < 0) return err::InvalidHandle;
    if (::fchmod(handle, mode_t(mode & 07777)) != 0) return fromErrno(errno);
    return err::Success;
}

std::uint32_t effectiveUserId() { return std::uint32_t(::geteuid()); }

}  // namespace platform
