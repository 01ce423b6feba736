// The trusted reader's whole-file reads and views (platform/trusted_file.h):
// a file opened under the trusted reader's checks, read from its first byte
// and never past its cap, also when it grows while it is read.
#include "platform/trusted_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/diagnostics.h"
#include "platform/fault_injection.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/trusted_file_checks.h"

namespace platform {

using detail::checkStat;
using detail::say;
using detail::sizeText;

namespace {

// Reads from `fd`, from the file's first byte, into `sink` until the end,
// refusing more than maxBytes; the descriptor's position is left alone.
template <typename Sink>
ErrorCode readCapped(int fd, std::uint64_t maxBytes, std::string* reason, Sink sink) {
    char buffer[65536];
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            say(reason, std::string("it cannot be read (") + std::strerror(e) + ")");
            return fromErrno(e);
        }
        if (n == 0) return err::Success;
        total += std::uint64_t(n);
        if (total > maxBytes) {
            say(reason, "it grew larger than " + sizeText(maxBytes) + " while it was read");
            return err::FileTooLarge;
        }
        if (ErrorCode code = sink(buffer, size_t(n)); code != err::Success) return code;
    }
}

}  // namespace

ErrorCode readTrustedFile(const char* path, std::uint64_t maxBytes, std::string* content, std::string* reason,
                          FileAttributes* attributes) {
    if (!content) return err::InvalidParameter;
    content->clear();
    FileHandle fd = kInvalidFile;
    std::uint64_t size = 0;
    ErrorCode code = openTrustedFile(path, maxBytes, &fd, &size, reason);
    if (code != err::Success) return code;
    // Attributes that cannot be read are left as they were (the caller's defaults).
    if (attributes) (void)handleAttributes(fd, attributes);
    content->reserve(size_t(size));
    code = readCapped(fd, maxBytes, reason, [content](const char* data, size_t n) {
        content->append(data, n);
        return err::Success;
    });
    ::close(fd);
    if (code != err::Success) content->clear();
    return code;
}

ErrorCode readTrustedFilePieces(const char* path, std::uint64_t maxBytes,
                                const std::function<void(std::string_view)>& piece, std::string* reason) {
    FileHandle fd = kInvalidFile;
    std::uint64_t size = 0;
    ErrorCode code = openTrustedFile(path, maxBytes, &fd, &size, reason);
    if (code != err::Success) return code;
    code = readCapped(fd, maxBytes, reason, [&piece](const char* data, size_t n) {
        piece(std::string_view(data, n));
        return err::Success;
    });
    ::close(fd);
    return code;
}

TrustedFileView::~TrustedFileView() { reset(); }

void TrustedFileView::reset() {
    if (mapped_) ::munmap(mapped_, size_);
    mapped_ = nullptr;
    size_ = 0;
    owned_.clear();
    owned_.shrink_to_fit();
}

ErrorCode TrustedFileView::take(FileHandle handle, std::uint64_t size, std::uint64_t maxBytes, std::string* reason) {
    reset();
    if (size == 0) return err::Success;
    // The pages made present in the same call: one trap for the file, not
    // one for each page as it is first read.
    void* at = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle, 0);
    if (at != MAP_FAILED) {
        mapped_ = at;
        size_ = size_t(size);
        return err::Success;
    }
    // A file system that cannot map the file: read into the view's memory.
    owned_.reserve(size_t(size));
    const ErrorCode code = readCapped(handle, maxBytes, reason, [this](const char* data, size_t n) {
        owned_.append(data, n);
        return err::Success;
    });
    if (code != err::Success) owned_.clear();
    return code;
}

ErrorCode viewTrustedFile(const char* path, std::uint64_t maxBytes, TrustedFileView* view, std::string* reason) {
    if (!view) return err::InvalidParameter;
    view->reset();
    FileHandle fd = kInvalidFile;
    std::uint64_t size = 0;
    ErrorCode code = openTrustedFile(path, maxBytes, &fd, &size, reason);
    if (code != err::Success) return code;
    code = view->take(fd, size, maxBytes, reason);
    // A mapping outlives its descriptor.
    ::close(fd);
    return code;
}

ErrorCode viewTrustedHandle(FileHandle handle, std::uint64_t maxBytes, TrustedFileView* view, std::string* reason) {
    if (!view) return err::InvalidParameter;
    view->reset();
    if (reason) reason->clear();
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0) {
        say(reason, "it cannot be examined");
        return err::InvalidHandle;
    }
    if (ErrorCode code = checkStat(st, maxBytes, reason); code != err::Success) return code;
    return view->take(handle, std::uint64_t(st.st_size), maxBytes, reason);
}

ErrorCode viewTrustedStream(std::FILE* stream, std::uint64_t maxBytes, TrustedFileView* view, std::string* reason) {
    if (!stream) {
        if (view) view->reset();
        say(reason, "it cannot be examined");
        return err::InvalidHandle;
    }
    return viewTrustedHandle(::fileno(stream), maxBytes, view, reason);
}

ErrorCode trustedFileEquals(const char* path, std::uint64_t maxBytes, std::string_view expected, bool* same,
                            std::string* reason, FileAttributes* attributes) {
    if (!same) return err::InvalidParameter;
    *same = false;
    FileHandle fd = kInvalidFile;
    std::uint64_t size = 0;
    ErrorCode code = openTrustedFile(path, maxBytes, &fd, &size, reason);
    if (code != err::Success) return code;
    // Attributes that cannot be read are left as they were (the caller's defaults).
    if (attributes) (void)handleAttributes(fd, attributes);
    // Read to the end even past a difference: a file that cannot be read,
    // or grew past the cap, is refused as readTrustedFile refuses it.
    std::size_t at = 0;
    bool differs = size != expected.size();
    code = readCapped(fd, maxBytes, reason, [&](const char* data, size_t n) {
        if (!differs && (n > expected.size() - at || std::memcmp(data, expected.data() + at, n) != 0)) differs = true;
        if (!differs) at += n;
        return err::Success;
    });
    ::close(fd);
    if (code == err::Success) *same = !differs && at == expected.size();
    return code;
}

ErrorCode copyTrustedFile(const char* path, std::uint64_t maxBytes, const char* destination, std::string* reason,
                          FileAttributes* attributes, bool durable) {
    if (!destination || !*destination) return err::InvalidParameter;
    FileHandle in = kInvalidFile;
    std::uint64_t size = 0;
    ErrorCode code = openTrustedFile(path, maxBytes, &in, &size, reason);
    if (code != err::Success) return code;
    // Attributes that cannot be read are left as they were (the caller's defaults).
    if (attributes) (void)handleAttributes(in, attributes);
    const std::string target = nativePath(destination);
    // A new file, or an empty one of ours reserved for the copy (a unique
    // temporary name); never through a link, never anything else.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        say(reason, "its copy " + target + " cannot be made (" + std::strerror(e) + ")");
        return fromErrno(e);
    }
    struct stat made {};
    if (::fstat(out, &made) != 0 || !S_ISREG(made.st_mode) || made.st_size != 0 || made.st_uid != ::geteuid() ||
        made.st_nlink != 1 || ::fchmod(out, 0600) != 0) {
        ::close(out);
        ::close(in);
        say(reason, "its copy " + target + " cannot be made (the name is taken)");
        return err::FileExists;
    }
    // One file write as the fault injection counts them, however long the
    // copy.
    if (faults::shouldFail(faults::FileWrite, &code)) {
        ::close(out);
        ::close(in);
        ::unlink(target.c_str());
        say(reason, "its copy " + target + " cannot be written");
        return code;
    }
    code = readCapped(in, maxBytes, reason, [out, &target, reason](const char* data, size_t n) {
        while (n > 0) {
            ssize_t put = ::write(out, data, n);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                const int e = put < 0 ? errno : ENOSPC;
                say(reason, "its copy " + target + " cannot be written (" + std::strerror(e) + ")");
                return fromErrno(e);
            }
            data += put;
            n -= size_t(put);
        }
        return err::Success;
    });
    ::close(in);
    // The system's words for a failed sync or close: a disk that refuses
    // is what the person has to hear of.
    auto notWritten = [&](ErrorCode failed) {
        std::string why = win32ErrorMessage(failed.value());
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) why.pop_back();
        say(reason, "its copy " + target + " cannot be written (" + why + ")");
    };
    if (!durable) {
        // Nothing to sync: a failed write said so above, a failed close below.
    } else if (code == err::Success && faults::shouldFail(faults::FileSync, &code)) {
        notWritten(code);
    } else if (code == err::Success && faults::countSync() && ::fsync(out) != 0) {
        code = fromErrno(errno);
        notWritten(code);
    }
    if (::close(out) != 0 && code == err::Success) {
        code = fromErrno(errno);
        notWritten(code);
    }
    if (code != err::Success) ::unlink(target.c_str());
    return code;
}

}  // namespace platform
