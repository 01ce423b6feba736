#include "platform/deferred_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_injection.h"
#include "platform/file_replace.h"

namespace platform {

DeferredNames::DeferredNames(std::function<ErrorCode()> makeRecordsDurable)
    : makeRecordsDurable_(std::move(makeRecordsDurable)) {
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 160) {
        capacity_ = std::min<size_t>(1024, size_t(limit.rlim_cur - 128) / 2);
    } else if (limit.rlim_cur == RLIM_INFINITY) {
        capacity_ = 1024;
    }
}

DeferredNames::~DeferredNames() { drop(); }

void DeferredNames::drop() {
    for (Waiting& file : files_) ::close(file.fd);
    for (int fd : folders_) ::close(fd);
    files_.clear();
    folders_.clear();
    labels_.clear();
    lastDevice_ = lastInode_ = 0;
}

int DeferredNames::createUnnamed(int dirFd, unsigned mode) {
    if (unsupported_) return -1;
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    // A filesystem (or kernel) without anonymous files says so in one of
    // these ways; it is not asked again.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unsupported_ = true;
    return -1;
}

ErrorCode DeferredNames::keep(int dirFd, const char* name, int fd, const char* label) {
    struct stat folder{};
    if (::fstat(dirFd, &folder) != 0) {
        const ErrorCode code = fromErrno(errno);
        ::close(fd);
        return code;
    }
    if (folders_.empty() || folder.st_dev != lastDevice_ || folder.st_ino != lastInode_) {
        const int held = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (held < 0) {
            const ErrorCode code = fromErrno(errno);
            ::close(fd);
            return code;
        }
        folders_.push_back(held);
        lastDevice_ = folder.st_dev;
        lastInode_ = folder.st_ino;
    }
    files_.push_back(Waiting{int(folders_.size()) - 1, name, label ? label : name, fd});
    labels_.insert(files_.back().label);
    return err::Success;
}

namespace {

// Links the unnamed file at `name`; never replaces what is there (errno
// says why not).
bool link(int fd, int dirFd, const char* name) {
    if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0) return true;
    // Naming a file by its descriptor alone needs a privilege; without it
    // the descriptor's entry under /proc names the same file.
    if (errno != ENOENT && errno != EPERM) return false;
    char own[64];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, own, dirFd, name, AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file its name. A name taken since the file was written
// (a link or file put there meanwhile) is replaced in one step, as a write
// at that moment would have replaced it: the file gets a random name of its
// own beside it first and is renamed over it. A folder there is refused.
ErrorCode nameFile(int fd, int dirFd, const char* name) {
    ErrorCode code = err::Success;
    if (faults::shouldFail(faults::Rename, &code)) return code;
    if (link(fd, dirFd, name)) return err::Success;
    if (errno != EEXIST) return fromErrno(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary;
        if (ErrorCode e = temporarySiblingName(name, &temporary); e.failed()) return e;
        if (!link(fd, dirFd, temporary.c_str())) {
            if (errno == EEXIST) continue;
            return fromErrno(errno);
        }
        if (::renameat(dirFd, temporary.c_str(), dirFd, name) == 0) return err::Success;
        code = fromErrno(errno);
        ::unlinkat(dirFd, temporary.c_str(), 0);
        return code;
    }
    return err::FileExists;
}

}  // namespace

bool DeferredNames::nameAll(const std::function<void(const std::string&, ErrorCode)>& failed) {
    if (files_.empty()) return true;
    bool all = true;
    if (const ErrorCode code = makeRecordsDurable(); code.failed()) {
        // Without their records on the disk the files must not appear.
        for (const Waiting& file : files_) failed(file.label, code);
        drop();
        return false;
    }
    for (const Waiting& file : files_) {
        const ErrorCode code = nameFile(file.fd, folders_[size_t(file.folder)], file.name.c_str());
        if (code != err::Success) {
            all = false;
            failed(file.label, code);
        }
    }
    drop();
    return all;
}

}  // namespace platform
