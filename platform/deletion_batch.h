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
// in the caller's thread too and adds threads only while its unlinks make
// the thread wait: where frees are cheap (a tmpfs, an ext4 mounted without
// discard) more threads would spend two to three times rm -rf's processor
// time for the same wall time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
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
    // Deletes every queued name and waits until all are done; result(slot)
    // then tells each one's outcome (as SafePath::unlink reports it).
    void finish();
    ErrorCode result(std::size_t slot) const { return results_.at(slot); }
    // Forgets the names, results and folders of the last round.
    void clear() noexcept;

private:
    friend class HeldFolderWalk;
    // Queues `leaf` of the folder `folderFd`; the folder is duplicated once
    // per `generation` (the walk's count of folders it held), so the names
    // of one folder share one descriptor.
    ErrorCode add(int folderFd, std::uint64_t generation, const std::string& leaf, std::size_t* slot);
    // Unlinks the next name not taken; false when none was left.
    bool unlinkNext(std::atomic<std::size_t>& next);

    std::vector<int> folders_;          // duplicates, closed by clear()
    std::vector<std::uint32_t> folderOf_;  // per slot: index into folders_
    std::vector<std::string> leaves_;
    std::vector<ErrorCode> results_;
    std::uint64_t lastGeneration_ = 0;  // of folders_.back()
    // Threads the next round starts with: half of what the last one
    // ended with (kept by clear()).
    std::size_t startThreads_ = 1;
};

}  // namespace platform
