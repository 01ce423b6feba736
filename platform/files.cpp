/*
 * Opens, reads, writes, syncs and renames files directly through Linux system calls, returning a
 * failed call's errno as an ErrorCode. Calls that open, rename or change something by path first
 * walk it with SafePath, then act on the leaf name inside the folder held open; pathFileSize and
 * isExecutableFile only look and query the path directly. Handles are plain descriptors, which the
 * caller ends with closeFile. The faults hooks come before the write, sync and rename calls, so an
 * injected error leaves the file system untouched. Renaming does not make a change durable: that
 * takes flushFile on the content before the rename and a folder sync after it.
 */
#include "platform/files.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/safe_path.h"
#include "platform/status_calls.h"

namespace platform {


ErrorCode openFile(const char* path, std::uint32_t access, std::uint32_t share, int disposition,
                   std::uint32_t flags, FileHandle* out) {
    // The process's umask still comes off 0644, and a file that already exists keeps its mode.
    return openFile(path, access, share, disposition, flags, 0644, out);
}

ErrorCode setFileMode(const char* path, unsigned mode) {
    if (!path || !*path) return err::PathNotFound;
    SafePath at;
    if (ErrorCode code = at.open(path, LeafLinks::FollowTrusted); code.failed()) return code;
    // The mask drops file type bits, so a whole st_mode of 0100755 becomes 0755. Unlike a mode
    // given at creation, this one is not reduced by the umask.
    if (::fchmodat(DirectoryAccess::descriptor(at.folder()), at.leaf().c_str(), mode_t(mode & 07777), 0) != 0)
        return fromErrno(errno);
    return err::Success;
}

ErrorCode syncFolderAt(int folderDescriptor) {
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileSync, &injected)) return injected;
    // When countSync returns false the sync is skipped and reported as done.
    if (!faults::countSync()) return err::Success;
    // The descriptor may be a path handle, which cannot be synced: the
    // folder itself is opened through it.
    const int fd = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, ObjectKind::Directory);
    const int synced = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    // A file system that cannot sync a folder has nothing to push.
    if (synced != 0 && e != EINVAL && e != EROFS) return fromErrno(e, ObjectKind::Directory);
    return err::Success;
}

// Syncs the folder that holds the path, not the path itself: for /a/b/c that is /a/b, which makes
// the name c durable but not its content.
ErrorCode syncFolderOf(const char* path) {
    if (!path || !*path) return err::PathNotFound;
    SafePath at;
    if (ErrorCode code = at.open(path); code.failed()) return code;
    return syncFolderAt(DirectoryAccess::descriptor(at.folder()));
}

// The rename replaces what is at `to` in one step, and a link there is replaced rather than
// followed. Both names must lie on one file system: no copy is tried when the kernel refuses to
// rename across two.
ErrorCode replaceFileByRename(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return err::PathNotFound;
    if (ErrorCode injected = 0; faults::shouldFail(faults::Rename, &injected)) return injected;
    SafePath source, target;
    if (ErrorCode code = target.open(to); code.failed()) return code;
    // A file written beside its final name (the usual case) lies in the
    // folder just walked to: its name is taken in that folder, not walked
    // to a second time.
    const std::string fromPath = normalizePath(from);
    const size_t cut = fromPath.rfind('/');
    const std::string_view fromFolder =
        cut == std::string::npos ? std::string_view() : std::string_view(fromPath).substr(0, cut);
    const std::string_view toPath = target.path();
    const size_t toCut = toPath.rfind('/');
    // With /a/b/.x.tmp renamed to /a/b/x, both cuts are 4 and both folders are /a/b, so the walk
    // to the target serves for both. A `from` without a slash, or with nothing after its last one,
    // goes through its own walk instead.
    const bool beside = cut != std::string::npos && toCut == cut && toPath.substr(0, toCut) == fromFolder &&
                        cut + 1 < fromPath.size();
    if (!beside)
        if (ErrorCode code = source.open(from); code.failed()) return code;
    // `source` was opened only when the names are not beside each other, so its folder and leaf
    // may be used only then.
    const DirectoryHandle& fromIn = beside ? target.folder() : source.folder();
    const std::string fromLeaf = beside ? fromPath.substr(cut + 1) : source.leaf();
    if (::renameat(DirectoryAccess::descriptor(fromIn), fromLeaf.c_str(),
                   DirectoryAccess::descriptor(target.folder()), target.leaf().c_str()) != 0) {
        int e = errno;
        // The target is a folder and the source is not; openFile reports a folder at the name the
        // same way.
        if (e == EISDIR) return err::AccessDenied;
        return fromErrno(e);
    }
    return err::Success;
}

ErrorCode openFile(const char* path, std::uint32_t access, std::uint32_t /*share*/, int disposition,
                   std::uint32_t flags, unsigned newFileMode, FileHandle* out) {
    *out = kInvalidFile;
    if (!path || !*path) return err::PathNotFound;
    // Access with neither read nor write asked for also opens for reading.
    int mode = O_RDONLY;
    bool canRead = (access & file::GenericRead) != 0;
    bool canWrite = (access & file::GenericWrite) != 0;
    if (canRead && canWrite) mode = O_RDWR;
    else if (canWrite) mode = O_WRONLY;
    int oflags = mode | O_CLOEXEC;
    switch (disposition) {
    // O_EXCL makes a name already taken, even by a dangling link, an error instead of an open.
    case file::CreateNew: oflags |= O_CREAT | O_EXCL; break;
    case file::CreateAlways: oflags |= O_CREAT | O_TRUNC; break;
    case file::OpenExisting: break;
    case file::OpenAlways: oflags |= O_CREAT; break;
    case file::TruncateExisting: oflags |= O_TRUNC; break;
    default: return err::InvalidParameter;
    }
    // Linux may truncate even on a read-only open, so CreateAlways or TruncateExisting without
    // GenericWrite is refused before anything is touched.
    if ((oflags & O_TRUNC) && !canWrite) return err::InvalidParameter;
    if (flags & file::FlagWriteThrough) oflags |= O_DSYNC;
    if (flags & file::FlagNoFollow) oflags |= O_NOFOLLOW;
    if (flags & file::FlagAppend) oflags |= O_APPEND;
    // The folders on the way are walked by the safe path's rule; a link at
    // the name is followed by the same rule unless the caller refuses links,
    // and what it led to is then opened without following anything.
    SafePath at;
    if (ErrorCode code = at.open(path, (flags & file::FlagNoFollow) ? LeafLinks::Keep : LeafLinks::FollowTrusted);
        code.failed())
        return code == err::InvalidName ? err::AccessDenied : code;
    // Never waiting on what is at the name: a FIFO without a writer would
    // hold the run (and the product's lock) for good.
    oflags |= O_NOFOLLOW | O_NONBLOCK;
    int fd;
    faults::countOpen();
    do {
        fd = ::openat(DirectoryAccess::descriptor(at.folder()), at.leaf().c_str(), oflags,
                      mode_t(newFileMode & 07777));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int e = errno;
        // EISDIR is a folder opened for writing; ELOOP is a link at the name, which O_NOFOLLOW
        // refuses.
        if (e == EISDIR || e == ELOOP) return err::AccessDenied;
        // A FIFO opened for writing that nobody reads.
        if (e == ENXIO) return err::BadFileType;
        return fromErrno(e);
    }
    // The type is read from the open descriptor, not the name, so it describes the very object
    // that was opened even if the name changes meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fromErrno(e);
    }
    // A folder opens without error for reading, so it is caught here and gets the same code as one
    // opened for writing.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return err::AccessDenied;
    }
    // With FlagAnyType a FIFO or device is handed out still non-blocking, so its reads can fail
    // with EAGAIN instead of waiting.
    if (!S_ISREG(st.st_mode) && !(flags & file::FlagAnyType)) {
        ::close(fd);
        return err::BadFileType;
    }
    // A plain file is read and written blocking, as callers expect.
    if (S_ISREG(st.st_mode)) {
        const int status = ::fcntl(fd, F_GETFL);
        // Refused, reads of the file return what is there instead of waiting: nothing is lost.
        if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
#ifdef POSIX_FADV_SEQUENTIAL
    // Advice only: refused, the reads go on as they would have.
    if (flags & file::FlagSequentialScan) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    *out = fd;
    return err::Success;
}

// The copy shares one open file description with the original, so O_APPEND and the file position
// apply to both handles.
ErrorCode duplicateForAppend(FileHandle handle, FileHandle* out) {
    *out = kInvalidFile;
    if (handle < 0) return err::InvalidHandle;
    const int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fromErrno(errno);
    const int status = ::fcntl(copy, F_GETFL);
    if (status < 0 || ::fcntl(copy, F_SETFL, status | O_APPEND) != 0) {
        // The copy is closed on failure, so `out` stays kInvalidFile and no descriptor leaks.
        const int e = errno;
        ::close(copy);
        return fromErrno(e);
    }
    *out = copy;
    return err::Success;
}

ErrorCode closeFile(FileHandle handle) {
    if (handle < 0) return err::InvalidHandle;
    // Linux releases the descriptor even when close reports an error, so it
    // is never retried.
    if (::close(handle) != 0 && errno != EINTR) return fromErrno(errno);
    return err::Success;
}

// Reads at `offset` without moving the handle's position. Success with `got` below `n` means the
// end was reached: asking 100 bytes where 60 remain reads 60, then 0, and returns `got` 60.
ErrorCode readFileAt(FileHandle handle, std::int64_t offset, void* buffer, std::size_t n, std::size_t* got) {
    *got = 0;
    if (handle < 0) return err::InvalidHandle;
    if (offset < 0) return err::InvalidParameter;
    char* p = static_cast<char*>(buffer);
    while (*got < n) {
        faults::countRead();
        const ssize_t r = ::pread(handle, p + *got, n - *got, off_t(offset + std::int64_t(*got)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return fromErrno(errno);
        }
        if (r == 0) break;
        *got += std::size_t(r);
    }
    return err::Success;
}

// Reads on from the handle's position and advances it. On an error `got` still counts the bytes
// already placed in the buffer.
ErrorCode readFile(FileHandle handle, void* buffer, std::size_t n, std::size_t* got) {
    *got = 0;
    if (handle < 0) return err::InvalidHandle;
    char* p = static_cast<char*>(buffer);
    while (*got < n) {
        faults::countRead();
        ssize_t r = ::read(handle, p + *got, n - *got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return fromErrno(errno);
        }
        if (r == 0) break;
        *got += std::size_t(r);
    }
    return err::Success;
}

ErrorCode writeFile(FileHandle handle, const void* data, std::size_t n, std::size_t* put) {
    *put = 0;
    if (handle < 0) return err::InvalidHandle;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileWrite, &injected)) return injected;
    const char* p = static_cast<const char*>(data);
    // A write may take only part of the data, so the rest is offered again from `put`. After an
    // error `put` tells how much was accepted; with `n` 0 nothing is called.
    while (*put < n) {
        ssize_t w = ::write(handle, p + *put, n - *put);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fromErrno(errno);
        }
        // A write that takes nothing without an error would otherwise loop forever.
        if (w == 0) return err::DiskFull;
        *put += std::size_t(w);
    }
    return err::Success;
}

ErrorCode flushFile(FileHandle handle) {
    if (handle < 0) return err::InvalidHandle;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileSync, &injected)) return injected;
    if (!faults::countSync()) return err::Success;
    if (::fsync(handle) != 0) {
        // Pipes and terminals cannot be synced; there is nothing to push.
        if (errno == EINVAL || errno == EROFS) return err::Success;
        return fromErrno(errno);
    }
    return err::Success;
}

// Pushes everything pending on the file system that holds the handle, so one call can serve many
// files written there.
ErrorCode syncFileSystemOf(FileHandle handle) {
    if (handle < 0) return err::InvalidHandle;
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileSync, &injected)) return injected;
    if (!faults::countSync()) return err::Success;
    // Since Linux 5.8 a write-back error of the file system is reported here.
    if (::syncfs(handle) != 0) return fromErrno(errno);
    return err::Success;
}

// Only starts writing dirty pages of the range and does not make them durable: flushFile or
// syncFileSystemOf is still needed. A `length` of 0 means to the end of the file.
ErrorCode startWriteBack(FileHandle handle, std::int64_t offset, std::int64_t length) {
    if (handle < 0) return err::InvalidHandle;
    if (offset < 0 || length < 0) return err::InvalidParameter;
    faults::countWriteBackStart();
    if (::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE) != 0) {
        // The handle is not something whose pages can be pushed early; as this is only a head
        // start, that is no failure.
        if (errno == ESPIPE || errno == EINVAL) return err::Success;
        return fromErrno(errno);
    }
    return err::Success;
}

ErrorCode handleDevice(FileHandle handle, std::uint64_t* device) {
    if (handle < 0 || !device) return err::InvalidHandle;
    struct stat st;
    if (::fstat(handle, &st) != 0) return fromErrno(errno);
    *device = std::uint64_t(st.st_dev);
    return err::Success;
}

// Both handles share one file position but are closed separately. On failure `out` is left as it
// was.
ErrorCode duplicateHandle(FileHandle handle, FileHandle* out) {
    if (handle < 0 || !out) return err::InvalidHandle;
    const int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fromErrno(errno);
    *out = copy;
    return err::Success;
}

ErrorCode seekFile(FileHandle handle, std::int64_t distance, SeekOrigin origin, std::int64_t* position) {
    if (handle < 0) return err::InvalidHandle;
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    faults::countRead();
    off_t r = ::lseek(handle, off_t(distance), whence);
    // EINVAL here means the resulting position would be negative, such as -10 from the beginning.
    if (r < 0) return errno == EINVAL ? err::InvalidParameter : fromErrno(errno);
    if (position) *position = std::int64_t(r);
    return err::Success;
}

ErrorCode fileSize(FileHandle handle, std::int64_t* size) {
    if (handle < 0) return err::InvalidHandle;
    struct stat st;
    if (::fstat(handle, &st) != 0) return fromErrno(errno);
    *size = std::int64_t(st.st_size);
    return err::Success;
}

// Sets the file's end at the handle's current position: at 10 in a 100-byte file it leaves 10
// bytes, and past the end it extends the file with zeros. Seek first.
ErrorCode truncateFile(FileHandle handle) {
    if (handle < 0) return err::InvalidHandle;
    off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here < 0) return fromErrno(errno);
    int r;
    do {
        r = ::ftruncate(handle, here);
    } while (r != 0 && errno == EINTR);
    // The lseek above proved the descriptor open, so EBADF can only mean it was not opened for
    // writing.
    if (r != 0) return errno == EBADF ? err::AccessDenied : fromErrno(errno);
    return err::Success;
}

ErrorCode pathFileSize(const char* path, std::int64_t* size) {
    if (!path || !*path) return err::PathNotFound;
    std::string native = nativePath(path);
    struct stat st;
    if (detail::statPath(native.c_str(), &st) != 0) return fromErrnoForPath(errno, native.c_str());
    *size = S_ISDIR(st.st_mode) ? 0 : std::int64_t(st.st_size);
    return err::Success;
}

bool isExecutableFile(const char* path, ErrorCode* whyNot) {
    ErrorCode ignored = err::Success;
    ErrorCode& why = whyNot ? *whyNot : ignored;
    // `why` is set ahead of each check, so every early return already carries its reason; any
    // failed stat is reported as FileNotFound.
    why = err::FileNotFound;
    if (!path || !*path) return false;
    struct stat st{};
    if (detail::statPath(path, &st) != 0) return false;
    // The effective user's rights, as execve judges them (root: any
    // execute bit).
    why = err::AccessDenied;
    // Folders carry execute bits too, hence the test for a regular file. AT_EACCESS matters
    // because the plain check uses the real user: a 0644 file gives AccessDenied even for root.
    if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) != 0) return false;
    why = err::Success;
    return true;
}

}  // namespace platform
