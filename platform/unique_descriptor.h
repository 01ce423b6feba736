// A file descriptor owned by one scope, for the platform layer's own use:
// the walks and rewrites open several descriptors on the way and must close
// each on every path out, including the error paths. Not part of the
// interface callers see.
#pragma once

#include <unistd.h>

namespace platform::detail {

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
