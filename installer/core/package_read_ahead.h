// Reading the install run's packaged files ahead of it, on a thread of its
// own.
//
// The install run takes its files one after the other, in the order of its
// file entries, and for each inflates the content and writes it out.
// Inflating (and reading the package) is about a third of that work; done
// ahead on a second thread, the writes no longer wait for it.
//
// `PackageReadAhead` is given the run's reads up front: one item per file
// entry, in entry order, naming the record the entry reads (or nothing).
// Its thread reads the items in that order into memory, at most `budget`
// bytes ahead of the run (or a few entries, when they are larger), with
// the read function it is given, which is the run's own read (the same
// reader, under the same lock). The run moves to each entry (`moveTo`) and
// takes the content there (`take`).
//
// The budget is small on purpose, as a pipe's is: the two threads then
// hand over often and each sleeps often. On a busy machine the scheduler
// runs a thread that wakes from a sleep at once, on whichever processor is
// free, while one that is always runnable waits its turn behind every
// runnable task on its own processor; a run that never waits gets a
// fraction of the processor time a pipe of two processes gets.
//
// What the threads share they share under one lock, and on a busy machine
// every wait for that lock costs a turn behind the other runnable tasks
// (the thread holding it may itself be waiting for its turn). So the run
// takes the lock once per batch, not per file: it takes every read handed
// over so far into a batch of its own (`taken_`), serves its entries and
// drops them without the lock, and tells the thread what it freed when it
// next takes a batch, or as soon as that frees the room the thread waits
// for. Each thread wakes the other after it has given the lock up, so the
// woken one does not wake only to wait for the lock.
//
// Whatever does not fit the plan the run reads itself, as before: an item
// larger than `largest` (the thread waits until the run is past it, so that
// the two never walk one solid stripe at once), an item whose read failed
// (the run's own read then meets the failure and reports it as it always
// did), a read of another record than the entry's. So reading ahead
// changes when the bytes are read, never which bytes or which errors the
// run sees. The thread writes nothing: a killed run loses only memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PackageReadAhead {
public:
    struct Item {
        const void* blob = nullptr;  // null: the entry reads nothing ahead
        int32_t index = -1;          // the record in the blob
        int64_t capacity = 0;        // the most bytes the read may give
        bool direct = false;         // the record carries the entry's alias
    };
    // Reads the item's content, appending it to `out`; false when the read
    // failed (what it appended is then dropped).
    using Read = std::function<bool(const Item& item, std::vector<uint8_t>& out)>;

    // Starts the thread; when no thread can be started the run reads
    // everything itself.
    PackageReadAhead(std::vector<Item> order, Read read, int64_t budget, int64_t largest);
    // Stops the thread (a read under way ends first).
    ~PackageReadAhead();
    PackageReadAhead(const PackageReadAhead&) = delete;
    PackageReadAhead& operator=(const PackageReadAhead&) = delete;

    bool running() const { return thread_.joinable(); }

    // The run is at entry `position` of the order: what lies before it is
    // dropped, and the thread goes on from there when it was behind.
    void moveTo(size_t position);
    // The content of the blob's record `index` when that is the current
    // entry's item and the thread has read it (waiting for a read under
    // way or next in turn): valid until the next moveTo. False: the run
    // reads it itself.
    bool take(const void* blob, int32_t index, const uint8_t** data, size_t* size);

    // The current entry's item (false past the order's end).
    bool current(Item* item) const;

    // For tests: the reads the thread has made (failed ones included), and
    // whether it waits (for room or for the run) or has ended.
    int64_t readsAhead() const;
    bool idle() const;
    // For tests: whether the run waits in take() for the thread, how often
    // the thread has begun to wait for room and how often it went to sleep
    // for it (the lock given up), and how often it woke a waiting run. The
    // counts are read without the lock: a thread that spun holding it
    // would keep a test that asks from ever saying so.
    bool runWaits() const;
    int64_t roomWaits() const;
    int64_t roomSleeps() const;
    int64_t runWakes() const;
    // For tests: how often the run took the lock it shares with the thread
    // (moveTo and take).
    int64_t runLocks() const;

private:
    enum class State : uint8_t { Ready, Failed, Skipped };
    struct Slot {
        State state = State::Skipped;
        std::vector<uint8_t> bytes;
    };

    void run();
    // The thread counts a wake of the run (under the lock); the wake
    // itself follows once the lock is given up.
    void wakeRun();
    size_t next() const { return base_ + slots_.size(); }
    void dropBefore(size_t position);
    // The run's side, its own and unlocked: drops its batch's entries
    // before `position_`, counting what they held for the next sync.
    void dropTakenBefore(size_t position);
    // Whether the run at `at_` has its entry in its own batch.
    bool inTaken(size_t position) const {
        return position >= takenBase_ && position < takenBase_ + taken_.size();
    }
    // Whether what the run dropped since its last sync may let the waiting
    // thread go (read without the lock: a hint; the sync decides).
    bool freedEnough() const;
    // The run's side, under the lock: gives back what its batch freed,
    // drops what lies before its entry, takes what the thread handed over
    // when its entry is there, and says whether the thread is to be woken.
    bool sync();
    // Under the lock, while the thread waits: what the run must free
    // before a sync may let it go.
    void setWakeMarks();
    // Whether the thread may read `item` next: it fits the budget, or
    // fewer than a few slots are held.
    bool hasRoomFor(const Item& item) const;
    // Whether the thread, waiting at waitAt_, may go on.
    bool threadMayGo() const;
    // Whether the run, waiting for the entry at position_, may go on: the
    // thread handed over a batch, or will hand over no more.
    bool runMayGo() const;

    const std::vector<Item> order_;
    const Read read_;
    const int64_t budget_;
    const int64_t largest_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool waiting_ = false;   // the run waits for a read
    size_t position_ = 0;    // the run's entry as of its last sync
    size_t base_ = 0;        // the order position of slots_.front()
    std::deque<Slot> slots_;  // handed over, not yet taken by the run
    int64_t ahead_ = 0;      // bytes held in slots_ and taken_ (their buffers' room), as last synced
    size_t held_ = 0;        // entries held in slots_ and taken_, as last synced
    std::vector<std::vector<uint8_t>> spare_;  // buffers of dropped slots
    int64_t spareRoom_ = 0;
    bool finished_ = false;  // the thread has gone through the order
    std::atomic<bool> threadWaits_{false};  // set and cleared under the lock
    size_t waitAt_ = 0;      // the entry the thread waits at
    // What the run must have freed since its last sync for the waiting
    // thread to go (set under the lock, read by the run without it).
    std::atomic<int64_t> wakeAfterRoom_{0};
    std::atomic<size_t> wakeAfterEntries_{0};
    int64_t reads_ = 0;
    std::atomic<int64_t> roomWaits_{0};
    std::atomic<int64_t> roomSleeps_{0};
    std::atomic<int64_t> runWakes_{0};
    std::atomic<int64_t> runLocks_{0};

    // The run's own, never touched by the thread: its entry, its batch
    // (order positions takenBase_ on; base_ follows it), and what it
    // dropped from the batch since its last sync.
    size_t at_ = 0;
    size_t takenBase_ = 0;
    std::deque<Slot> taken_;
    int64_t freedRoom_ = 0;
    size_t freedEntries_ = 0;
    std::vector<std::vector<uint8_t>> freedBuffers_;
    int64_t freedBuffersRoom_ = 0;
    std::thread thread_;
};
