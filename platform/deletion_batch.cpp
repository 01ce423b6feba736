#include "platform/deletion_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Below this many names the threads would cost more than they save: the
// batch is deleted in the caller's thread.
constexpr std::size_t kThreadedFrom = 64;
// The waits are the disk's, not the processor's: more threads than cores
// still help, up to about this many (measured on a discarding ext4).
constexpr std::size_t kMaxThreads = 16;
// Each thread takes at least this many names.
constexpr std::size_t kNamesPerThread = 32;

std::atomic<bool> holdAfterFirstUnlink{false};

}  // namespace

void holdDeletionBatchesAfterFirstUnlinks(bool on) { holdAfterFirstUnlink.store(on); }

DeletionBatch::~DeletionBatch() { clear(); }

ErrorCode DeletionBatch::add(int folderFd, std::uint64_t generation, const std::string& leaf, std::size_t* slot) {
    // The first name, or the first of another folder than the one before.
    if (folders_.empty() || generation != lastGeneration_) {
        const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return fromErrno(errno);
        folders_.push_back(copy);
        lastGeneration_ = generation;
    }
    *slot = leaves_.size();
    folderOf_.push_back(std::uint32_t(folders_.size() - 1));
    leaves_.push_back(leaf);
    return err::Success;
}

void DeletionBatch::unlinkFrom(std::atomic<std::size_t>& next) {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < leaves_.size();) {
        // Without AT_REMOVEDIR the kernel refuses a folder itself (EISDIR),
        // which is AccessDenied, as SafePath::unlink says.
        if (::unlinkat(folders_[folderOf_[i]], leaves_[i].c_str(), 0) == 0) {
            results_[i] = err::Success;
            if (holdAfterFirstUnlink.load(std::memory_order_relaxed))
                for (;;) ::pause();
        } else {
            const int e = errno;
            results_[i] = e == EISDIR ? err::AccessDenied : fromErrno(e);
        }
    }
}

void DeletionBatch::finish() {
    results_.assign(leaves_.size(), err::Success);
    const std::size_t count = leaves_.size();
    const std::size_t threads = count < kThreadedFrom ? 1 : std::min(kMaxThreads, count / kNamesPerThread);
    // Each thread takes the next name not taken yet: one that waits long
    // for the disk holds up no share of the others.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> helpers;
    for (std::size_t started = 1; started < threads; ++started) {
        try {
            helpers.emplace_back([this, &next] { unlinkFrom(next); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there do the rest
        }
    }
    unlinkFrom(next);
    for (std::thread& helper : helpers) helper.join();
}

void DeletionBatch::clear() noexcept {
    for (int fd : folders_) ::close(fd);
    folders_.clear();
    folderOf_.clear();
    leaves_.clear();
    results_.clear();
}

}  // namespace platform
