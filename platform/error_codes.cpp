/*
 * Turns errno values into the platform's Win32-style codes. The mapping is a plain switch, except
 * that ENOENT and EEXIST need context that errno lacks. The path variant finds that context for
 * ENOENT by looking at the parent folder on disk, then hands over to the same switch.
 */
#include "platform/error_codes.h"
#include "platform/status_calls.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace platform {

ErrorCode fromErrno(int e, ObjectKind kind, bool parentMissing) {
    switch (e) {
    case 0: return err::Success;
    case ENOENT: return parentMissing ? err::PathNotFound : err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES:
    case EPERM: return err::AccessDenied;
    case EROFS: return err::WriteProtect;
    case EEXIST: return kind == ObjectKind::Directory ? err::AlreadyExists : err::FileExists;
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    case ENOTEMPTY: return err::DirNotEmpty;
    case ENOMEM: return err::NotEnoughMemory;
    case EMFILE:
    case ENFILE: return err::TooManyOpenFiles;
    case EBADF: return err::InvalidHandle;
    case EINVAL: return err::InvalidParameter;
    case ENAMETOOLONG: return err::FilenameTooLong;
    case EXDEV: return err::NotSameDevice;
    case EBUSY:
    case ETXTBSY: return err::SharingViolation;
    case EISDIR: return err::AccessDenied;  // opening a folder as a file
    case EPIPE: return err::BrokenPipe;
    case ENOEXEC: return err::BadExeFormat;
    case ETIMEDOUT: return err::Timeout;
    case EAGAIN: return err::LockViolation;
    case ENOTSUP: return err::NotSupported;
    case EFBIG: return err::FileTooLarge;
    case ELOOP: return err::StoppedOnLink;
    case EIO: return err::IoDevice;  // the disk failed a read, write or sync
    // Unlisted values become indistinguishable from EINVAL here.
    default: return err::InvalidParameter;
    }
}

ErrorCode fromErrnoForPath(int e, const char* path, ObjectKind kind) {
    bool parentMissing = false;
    if (e == ENOENT && path) {
        // Trailing slashes go first: for "/a/b/" the parent must come out as "/a", not "/a/b". A
        // lone "/" is kept.
        std::string p(path);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        auto slash = p.rfind('/');
        // A name without a slash lies in the current folder, so it stays FileNotFound.
        if (slash != std::string::npos) {
            std::string parent = slash == 0 ? "/" : p.substr(0, slash);
            struct stat st{};
            // Any failure to stat the parent counts as missing, and so does a parent that is not a
            // folder.
            parentMissing = detail::statPath(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
        }
    }
    return fromErrno(e, kind, parentMissing);
}

}  // namespace platform
