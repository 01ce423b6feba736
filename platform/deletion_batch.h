// Many names deleted at once, from a few threads.
//
// On a disk mounted to discard what it frees, each unlink of a file with
// data waits until the disk has discarded the file's blocks, and the waits
// of one thread add up: 5,000 small files take 0.6-1 s from one thread
// where 16 threads take 0.15-0.3 s. The removal of an installation (the
// registered uninstall, a revert, the earlier installation removed before
// a reinstall) deletes thousands of files, so it hands its unlinks to a
// batch.
//
// The walk to each name stays in the caller's thread and in the caller's
// order (HeldFolderWalk::queueDeletion: it vets every folder as any walk
// does and consults the fault seam there); the batch only unlinks, each
// name relative to a duplicate of the folder descriptor its walk reached,
// so a folder swapped for a link meanwhile is never entered. The results
// come back by slot, in the order the names were queued. A small batch is
// deleted in the caller's thread, as deleteFile would. A larger one starts
// in one thread and adds threads only while its unlinks make the thread
// wait: where frees are cheap (a tmpfs, an ext4 mounted without discard)
// more threads would spend two to three times rm -rf's processor time for
// the same wall time. That one thread may be the batch's own (start()):
// the caller walks to the names of its next batch meanwhile, and then
// takes what is left of this one from its other end, so that the walk
// and the unlinks share the time instead of following each other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

// A test seam: with `on`, every thread of a batch (the caller's too) stops
// for good after its first unlink, so that a test can kill a run whose
// batch is part done, with the names of it deleted in no set order.
void holdDeletionBatchesAfterFirstUnlinks(bool on);

class DeletionBatch {
public:
    // Names queued at most before the caller should finish() the batch:
    // bounds its memory and the time between two rounds of results.
    static constexpr std::size_t kMaxQueued = 4096;

    DeletionBatch() = default;
    ~DeletionBatch();
    DeletionBatch(const DeletionBatch&) = delete;
    DeletionBatch& operator=(const DeletionBatch&) = delete;

    std::size_t queued() const noexcept { return leaves_.size(); }
    // Starts deleting the queued names on a thread of the batch's own (which
    // starts alone and adds threads as finish does) and returns at once, so
    // that the caller can walk to the names of its next batch meanwhile:
    // where unlinks are cheap the walk and the unlinks then share the time
    // rather than follow each other. Where no thread can be had, the names
    // are deleted before start returns; a small batch is left to finish().
    // No name may be queued after start until clear().
    void start();
    // Deletes every queued name until all are done (after start(), the
    // caller's thread takes the names the batch's threads have not taken
    // yet while each costs it about what one cost the batch's thread
    // alone, then waits for them); result(slot) then tells each one's
    // outcome (as SafePath::unlink reports it).
    void finish();
    ErrorCode result(std::size_t slot) const { return results_.at(slot); }
    // Forgets the names, results and folders of the last round (after
    // waiting for a round started and not finished).
    void clear() noexcept;

private:
    friend class HeldFolderWalk;
    // Queues `leaf` of the folder `folderFd`; the folder is duplicated once
    // per `generation` (the walk's count of folders it held), so the names
    // of one folder share one descriptor.
    ErrorCode add(int folderFd, std::uint64_t generation, const std::string& leaf, std::size_t* slot);
    // Unlinks the first name not taken (or the last, `fromTheBack`); false
    // when none was left.
    bool unlinkNext(bool fromTheBack);
    // The results made ready and the names not taken yet (deleted_ set).
    void prepare();
    // finish()'s work, after prepare(): every queued name deleted, from as
    // many threads as the unlinks' waits call for.
    void deleteAll();

    std::vector<int> folders_;          // duplicates, closed by clear()
    std::vector<std::uint32_t> folderOf_;  // per slot: index into folders_
    std::vector<std::string> leaves_;
    std::vector<ErrorCode> results_;
    std::uint64_t lastGeneration_ = 0;  // of folders_.back()
    // Threads the next round starts with: half of what the last one
    // ended with (kept by clear()).
    std::size_t startThreads_ = 1;
    // The thread start() began, and whether this round's names are done.
    std::thread runner_;
    bool deleted_ = false;
    // The slots no thread has taken yet: the first in the high half, the
    // one after the last in the low half.
    std::atomic<std::uint64_t> untaken_{0};
    // The processor time a name cost the started batch's thread in its
    // first unlinks (0 until timed).
    std::atomic<std::int64_t> aloneNanosPerName_{0};
};

// The disk's commit of the deletions made so far, begun while the last ones
// are made. The sync a removal makes after its last deletion (before the
// registration goes) is also the one that makes a journalled file system
// (an ext4) commit every unlink since its last commit: for 50,000 names
// 25-45 ms, all of it after the last unlink. Begun once most names are
// gone, the sync of a folder whose names were deleted commits those while
// the rest are deleted, and the later sync commits only what came after.
// It adds a sync or two to a large removal and takes none away: what the
// later sync guards it still guards. The fault seam counts it (and fails it, or kills at it) in the
// caller's thread as it begins, so that a sweep's numbering of the syncs
// does not depend on the threads; its outcome is what end() returns.
class DeletionsSyncAhead {
public:
    // Begins the sync of the folder that holds `path` (a name deleted) on a
    // thread of its own; nothing while one begun before is still under
    // way. Where no thread can be had, the sync is made before begin
    // returns.
    void begin(const char* path);
    // Whether a sync was begun (and maybe ended) on this object.
    bool begun() const noexcept { return begun_; }
    // Waits for the sync begun; the outcome of the syncs begun so far: the
    // first failure, or Success (also when none was begun, or when the
    // folder was gone: nothing of it was left to commit).
    ErrorCode end();

    DeletionsSyncAhead() = default;
    // Waits for a sync under way; what it gave is end()'s to tell.
    ~DeletionsSyncAhead();
    // Not copied: its thread syncs the folder it holds.
    DeletionsSyncAhead(const DeletionsSyncAhead&) = delete;
    DeletionsSyncAhead& operator=(const DeletionsSyncAhead&) = delete;

private:
    bool begun_ = false;
    bool running_ = false;
    std::atomic<bool> synced_{false};  // the thread's sync is done
    int folder_ = -1;
    std::thread syncer_;
    // The first failure of the syncs ended (the caller's), and the last
    // one's (its thread's, until end() takes it).
    ErrorCode failure_ = err::Success;
    ErrorCode threadFailure_ = err::Success;
};

}  // namespace platform
