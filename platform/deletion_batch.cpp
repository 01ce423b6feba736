#include "platform/deletion_batch.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// Below this many names the threads would cost more than they save: the
// batch is deleted in the caller's thread at finish().
constexpr std::size_t kThreadedFrom = 64;
// The waits are the disk's, not the processor's: more threads than cores
// still help, up to about this many (measured on a discarding ext4).
constexpr std::size_t kThreads = 16;

}  // namespace

DeletionBatch::~DeletionBatch() { clear(); }

ErrorCode DeletionBatch::add(int folderFd, std::uint64_t generation, const std::string& leaf, std::size_t* slot) {
    if (!haveGeneration_ || generation != lastGeneration_ || folders_.empty()) {
        const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return fromErrno(errno);
        folders_.push_back(copy);
        lastGeneration_ = generation;
        haveGeneration_ = true;
    }
    {
        std::lock_guard<std::mutex> held(lock_);
        *slot = names_.size();
        names_.push_back(Name{folders_.back(), leaf});
    }
    if (!threads_.empty()) {
        queuedMore_.notify_one();
    } else if (names_.size() >= kThreadedFrom) {
        startThreads();
    }
    return err::Success;
}

void DeletionBatch::startThreads() {
    for (std::size_t i = 0; i < kThreads; ++i) {
        try {
            threads_.emplace_back([this] { work(true); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there (or finish) do the rest
        }
    }
}

void DeletionBatch::work(bool wait) {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        if (next_ < names_.size()) {
            Name& name = names_[next_++];
            held.unlock();
            // Without AT_REMOVEDIR the kernel refuses a folder itself
            // (EISDIR), which is AccessDenied, as SafePath::unlink says.
            if (::unlinkat(name.folder, name.leaf.c_str(), 0) != 0) {
                const int e = errno;
                name.result = e == EISDIR ? err::AccessDenied : fromErrno(e);
            }
            held.lock();
        } else if (!wait || ending_) {
            return;
        } else {
            queuedMore_.wait(held);
        }
    }
}

void DeletionBatch::join() noexcept {
    {
        std::lock_guard<std::mutex> held(lock_);
        ending_ = true;
    }
    queuedMore_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void DeletionBatch::finish() {
    // The caller's thread takes its share of what is left, then waits for
    // the names the threads still hold.
    work(false);
    join();
}

void DeletionBatch::clear() noexcept {
    join();
    for (int fd : folders_) ::close(fd);
    folders_.clear();
    names_.clear();
    next_ = 0;
    ending_ = false;
    haveGeneration_ = false;
}

}  // namespace platform
