#include "platform/deletion_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/directory_access.h"
#include "platform/fault_injection.h"
#include "platform/safe_path.h"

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
// The caller's thread judges the disk by windows of this many unlinks: a
// window in which its thread slept for at least half of them (the kernel
// made it wait, for the disk's discards or the journal) doubles the
// threads. Where unlinks only cost processor time (a tmpfs, an ext4
// mounted without discard) the thread does not sleep, and the batch stays
// in the one thread, as rm -rf does: more threads there only spend more
// processor time on the folder's lock for the same wall time.
constexpr std::size_t kWindow = 16;

// How many times this thread has slept in the kernel so far (its voluntary
// context switches).
long sleepsSoFar() {
    rusage usage{};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// The processor time this thread has used so far, in nanoseconds.
std::int64_t threadProcessorNanos() {
    timespec used{};
    return ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) == 0 ? std::int64_t(used.tv_sec) * 1000000000 + used.tv_nsec
                                                                 : 0;
}

// The unlinks a started batch's thread times alone, for the caller's help
// to compare with.
constexpr std::size_t kTimedAlone = 64;
// The caller helps a started batch only while its unlinks cost at most
// this many times the processor time the batch's thread spent on each
// alone: where two unlinks at once take turns at the file system's shared
// state (an ext4's journal and bitmaps) each costs about twice as much,
// and the help would buy little time for much processor time; on a tmpfs
// they cost about the same.
constexpr std::int64_t kHelpCostPercent = 150;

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

bool DeletionBatch::unlinkNext(bool fromTheBack) {
    // The names not taken are [front, back), both in one word so that a
    // name is taken once whichever end it is taken from.
    std::uint64_t span = untaken_.load(std::memory_order_relaxed);
    std::size_t i;
    for (;;) {
        const std::uint64_t front = span >> 32, back = span & 0xFFFFFFFFu;
        if (front >= back) return false;
        const std::uint64_t taken = fromTheBack ? (front << 32) | (back - 1) : ((front + 1) << 32) | back;
        if (untaken_.compare_exchange_weak(span, taken, std::memory_order_relaxed)) {
            i = std::size_t(fromTheBack ? back - 1 : front);
            break;
        }
    }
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
    return true;
}

void DeletionBatch::start() {
    // A small batch costs less in the caller's thread than a thread's start.
    if (runner_.joinable() || deleted_ || leaves_.size() < kThreadedFrom) return;
    // Made ready here, so that finish() can take names at once.
    prepare();
    try {
        runner_ = std::thread([this] { deleteAll(); });
    } catch (const std::system_error&) {
        deleteAll();  // no thread to be had: done here, as finish would
    }
}

void DeletionBatch::finish() {
    if (runner_.joinable()) {
        // The caller, done with its own work, takes the names the batch's
        // threads have not taken yet rather than wait idle for them: from
        // the last one back, in another folder than theirs (two unlinks in
        // one folder take turns at its lock) until the two meet.
        const std::int64_t before = threadProcessorNanos();
        std::int64_t helped = 0;
        for (bool more = true; more;) {
            std::size_t done = 0;
            while (done < kWindow && (more = unlinkNext(true))) ++done;
            helped += std::int64_t(done);
            // Judged once enough names were helped with for a fair mean.
            const std::int64_t alone = aloneNanosPerName_.load(std::memory_order_relaxed);
            if (more && alone > 0 && helped >= std::int64_t(kTimedAlone) &&
                (threadProcessorNanos() - before) * 100 > kHelpCostPercent * alone * helped)
                break;
        }
        runner_.join();
    }
    if (!deleted_) {
        prepare();
        deleteAll();
    }
}

void DeletionBatch::prepare() {
    deleted_ = true;
    results_.assign(leaves_.size(), err::Success);
    untaken_.store(std::uint64_t(leaves_.size()), std::memory_order_relaxed);
    aloneNanosPerName_.store(0, std::memory_order_relaxed);
}

void DeletionBatch::deleteAll() {
    const std::size_t count = leaves_.size();
    const std::size_t most = count < kThreadedFrom ? 1 : std::min(kMaxThreads, count / kNamesPerThread);
    // Each thread takes the next name not taken yet: one that waits long
    // for the disk holds up no share of the others.
    std::vector<std::thread> helpers;
    const auto threadsUpTo = [&](std::size_t wanted) {
        while (helpers.size() + 1 < std::min(wanted, most)) {
            try {
                helpers.emplace_back([this] {
                    while (unlinkNext(false)) {
                    }
                });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones there do the rest
            }
        }
    };
    // The batch before on a slow disk left its count: half of it start
    // (the disk is likely the same; if not, the next windows tell).
    threadsUpTo(startThreads_);
    const std::int64_t started = threadProcessorNanos();
    std::size_t unlinked = 0;
    for (bool more = true; more;) {
        const bool judging = helpers.size() + 1 < most;
        const long sleptBefore = judging ? sleepsSoFar() : 0;
        std::size_t done = 0;
        while (done < kWindow && (more = unlinkNext(false))) ++done;
        if (unlinked < kTimedAlone && (unlinked += done) >= kTimedAlone)
            aloneNanosPerName_.store(std::max<std::int64_t>(1, (threadProcessorNanos() - started) / std::int64_t(unlinked)),
                                     std::memory_order_relaxed);
        if (judging && done == kWindow && 2 * (sleepsSoFar() - sleptBefore) >= long(kWindow))
            threadsUpTo(2 * (helpers.size() + 1));
    }
    for (std::thread& helper : helpers) helper.join();
    startThreads_ = std::max<std::size_t>(1, (helpers.size() + 1) / 2);
}

void DeletionBatch::clear() noexcept {
    // The started round's thread still uses the folders and names.
    if (runner_.joinable()) runner_.join();
    deleted_ = false;
    for (int fd : folders_) ::close(fd);
    folders_.clear();
    folderOf_.clear();
    leaves_.clear();
    results_.clear();
}

DeletionsSyncAhead::~DeletionsSyncAhead() { (void)end(); }

void DeletionsSyncAhead::begin(const char* path) {
    if (!path || !*path) return;
    // Counted, failed or killed at here, in the caller's thread, as every
    // sync of a folder is, whether or not the one before has ended: a
    // sweep's numbering does not depend on the disk's pace.
    if (ErrorCode injected = 0; faults::shouldFail(faults::FileSync, &injected)) {
        begun_ = true;
        if (!failure_.failed()) failure_ = injected;
        return;
    }
    if (!faults::countSync()) {
        begun_ = true;
        return;
    }
    // One still under way is not waited for (a discarding disk's commit
    // can take long): what it does not commit, the next sync does.
    if (running_ && !synced_.load(std::memory_order_acquire)) return;
    (void)end();
    begun_ = true;
    threadFailure_ = err::Success;
    SafePath at;
    // A folder gone with its names has nothing left to commit; the sync
    // after the last deletion still comes, and a later begin may start one.
    if (at.open(path).failed()) return;
    // Only synced, never written through: the folder walked to is opened
    // again for the thread, whatever is at its name by then.
    folder_ = ::openat(DirectoryAccess::descriptor(at.folder()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        if (!failure_.failed()) failure_ = fromErrno(errno, ObjectKind::Directory);
        return;
    }
    running_ = true;
    synced_.store(false, std::memory_order_relaxed);
    const auto sync = [this] {
        const int synced = ::fsync(folder_);
        const int e = errno;
        // A file system that cannot sync a folder has nothing to push.
        if (synced != 0 && e != EINVAL && e != EROFS) threadFailure_ = fromErrno(e, ObjectKind::Directory);
        synced_.store(true, std::memory_order_release);
    };
    try {
        syncer_ = std::thread(sync);
    } catch (const std::system_error&) {
        sync();
    }
}

ErrorCode DeletionsSyncAhead::end() {
    if (syncer_.joinable()) syncer_.join();
    running_ = false;
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
    if (!failure_.failed()) failure_ = threadFailure_;
    return failure_;
}

}  // namespace platform
