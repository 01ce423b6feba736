// A file descriptor owned by one scope, for the platform layer's own use:
// the walks and rewrites open several descriptors on the way and must close
// each on every path out, including the error paths. Not part of the
// interface callers see.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace platform::detail {

// A second descriptor of what `fd` has open (sharing its offset, as a
// listing through fdopendir needs), closed on exec like every descriptor
// this layer takes: a program another thread starts meanwhile must not get
// it. -1 with errno on failure.
inline int duplicateDescriptor(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace platform::detail
