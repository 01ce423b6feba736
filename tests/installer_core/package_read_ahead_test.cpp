// The install run's read-ahead: the thread reads the run's items in order
// within its budget, hands each to the run once it is at that entry, and
// leaves to the run whatever does not fit the plan (a file larger than it
// holds, a failed read, a read of another record, an entry it has passed).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/core/package_read_ahead.h"

namespace {

using Item = PackageReadAhead::Item;

// Stands for a blob: the items name records of it by index.
const int kBlob = 0;
const void* const blob = &kBlob;

// The content the fake reader gives for record `index`: `size` bytes that
// tell the record.
std::vector<uint8_t> contentOf(int32_t index, int64_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(index * 31 + int(i));
    return bytes;
}

struct FakeReads {
    std::atomic<int> calls{0};
    std::vector<int32_t> failing;  // records whose reads fail
    PackageReadAhead::Read read() {
        return [this](const Item& item, std::vector<uint8_t>& out) {
            ++calls;
            for (int32_t index : failing) {
                if (index == item.index) {
                    out.push_back(1);  // half a read, then the failure
                    return false;
                }
            }
            const std::vector<uint8_t> bytes = contentOf(item.index, item.capacity);
            out.insert(out.end(), bytes.begin(), bytes.end());
            return true;
        };
    }
};

// Waits until the thread waits (for room or for the run) and returns its
// count of reads.
int64_t settledReads(const PackageReadAhead& ahead) {
    for (int rounds = 0; rounds < 20000 && !ahead.idle(); ++rounds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ahead.idle());
    return ahead.readsAhead();
}

// Waits for a mark: `reached` true, checked every millisecond (five
// minutes at most, a limit only a hung test meets).
template <typename Mark>
void until(Mark reached) {
    for (int rounds = 0; rounds < 300000 && !reached(); ++rounds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// `count` entries reading records 0, 1, ... of `size` bytes each.
std::vector<Item> entries(int32_t count, int64_t size) {
    std::vector<Item> order;
    for (int32_t i = 0; i < count; ++i) order.push_back({blob, i, size, true});
    return order;
}

bool takes(PackageReadAhead& ahead, int32_t index, std::vector<uint8_t>* bytes) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!ahead.take(blob, index, &data, &size)) return false;
    bytes->assign(data, data + size);
    return true;
}

TEST(PackageReadAhead, TheRunGetsEachEntrysBytesAndReadsItselfWhatDoesNotFit) {
    FakeReads reads;
    reads.failing = {4};
    // Entry 2 reads nothing, 3 is larger than the thread holds, 4 fails.
    const std::vector<Item> order = {{blob, 0, 100, true},  {blob, 1, 250, true}, {nullptr, -1, 0, false},
                                     {blob, 3, 5000, true}, {blob, 4, 10, true},  {blob, 5, 64, true},
                                     {blob, 5, 64, true}};
    PackageReadAhead ahead(order, reads.read(), 1 << 20, 1000);
    ASSERT_TRUE(ahead.running());
    std::vector<uint8_t> bytes;

    struct Step {
        size_t entry;
        int32_t record;
        bool served;  // false: the run reads it itself
    };
    const Step steps[] = {
        {0, 0, true},  {0, 0, true},  // a second read of the entry (a backup's checksum, then the write)
        {1, 1, true},  {1, 0, false},  // a record other than the entry's
        {2, 2, false}, {3, 3, false},  // nothing planned; too large
        {4, 4, false},                 // the thread's read failed: the run meets the failure itself
        {5, 5, true},  {6, 5, true},   // one record for two entries: read for each
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.entry) + "/" + std::to_string(step.record));
        ahead.moveTo(step.entry);
        EXPECT_EQ(takes(ahead, step.record, &bytes), step.served);
        if (step.served) {
            EXPECT_EQ(bytes, contentOf(step.record, order[step.entry].capacity));
        }
    }
    ahead.moveTo(order.size());
    EXPECT_FALSE(takes(ahead, 5, &bytes)) << "past the order";
    // Records 0, 1, 4, 5 and 5 again; never the large one.
    EXPECT_EQ(reads.calls.load(), 5);
}

TEST(PackageReadAhead, TheThreadStaysWithinItsBudgetAndGoesOnWhenHalfIsFree) {
    FakeReads reads;
    // Room for 10 buffers of 100 bytes; the buffers may be a little larger.
    PackageReadAhead ahead(entries(40, 100), reads.read(), 1000, 500);
    const int64_t first = settledReads(ahead);
    EXPECT_GE(first, 8);
    EXPECT_LE(first, 10);

    // Two entries on: not yet half free, the thread waits on.
    ahead.moveTo(2);
    EXPECT_EQ(settledReads(ahead), first);
    // Past half: it fills the budget again.
    ahead.moveTo(size_t(first) - 2);
    const int64_t second = settledReads(ahead);
    EXPECT_GE(second, first + 6);
    EXPECT_LE(second, first + 8);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(takes(ahead, int32_t(first) - 2, &bytes));
    EXPECT_EQ(bytes, contentOf(int32_t(first) - 2, 100));
}

// The lock the two threads share is taken by the run once per batch, not
// for each file: on a busy machine every wait for it (the reading thread
// holding it, or waiting for its turn while it does) cost the run a turn
// behind the other runnable tasks, some 1,200 times an install of 50,000
// files. Entries read ahead are served and dropped without it; so are
// those of a thread waiting for room, until half the budget is free.
TEST(PackageReadAhead, TheRunTakesTheSharedLockOncePerBatchNotForEachFile) {
    struct Case {
        const char* what;
        int32_t entries;
        int64_t budget;
        int32_t walked;     // the run takes entries 0 .. walked - 1
        int64_t mostLocks;
        bool threadWaitsOn;  // the thread still waits for room after the walk
    };
    const Case cases[] = {
        {"all read ahead, the thread done", 1000, 1 << 20, 1000, 2, false},
        {"the thread waiting for room, less than half the budget freed", 40, 1000, 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeReads reads;
        PackageReadAhead ahead(entries(c.entries, 100), reads.read(), c.budget, 500);
        const int64_t before = settledReads(ahead);
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < c.walked; ++i) {
            ahead.moveTo(size_t(i));
            ASSERT_TRUE(takes(ahead, i, &bytes));
            ASSERT_EQ(bytes, contentOf(i, 100));
        }
        ahead.moveTo(size_t(c.walked));
        EXPECT_LE(ahead.runLocks(), c.mostLocks) << "for " << c.walked << " entries";
        if (c.threadWaitsOn) EXPECT_EQ(settledReads(ahead), before) << "woken before half the budget was free";
    }
}

TEST(PackageReadAhead, ARunThatJumpsAheadIsServedFromThereAndSkippedEntriesAreNotRead) {
    FakeReads reads;
    PackageReadAhead ahead(entries(1000, 100), reads.read(), 1000, 500);
    const int64_t before = settledReads(ahead);
    // Entries whose condition fails are passed over by the hundreds.
    ahead.moveTo(700);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(takes(ahead, 700, &bytes)) << "the run waits for the thread's read of its entry";
    EXPECT_EQ(bytes, contentOf(700, 100));
    ahead.moveTo(999);
    ASSERT_TRUE(takes(ahead, 999, &bytes));
    EXPECT_EQ(bytes, contentOf(999, 100));
    EXPECT_LT(reads.calls.load(), before + 40) << "the entries between were never read";
}

TEST(PackageReadAhead, ALargeEntryHoldsTheThreadUntilTheRunIsPastIt) {
    FakeReads reads;
    const std::vector<Item> order = {{blob, 0, 10, true}, {blob, 1, 10, true}, {blob, 2, 4000, true},
                                     {blob, 3, 10, true}};
    PackageReadAhead ahead(order, reads.read(), 1 << 20, 1000);
    // The run streams the large one itself: the thread does not read past
    // it meanwhile (in a solid stripe both would walk the same stream).
    EXPECT_EQ(settledReads(ahead), 2);
    ahead.moveTo(2);
    EXPECT_EQ(settledReads(ahead), 2);
    ahead.moveTo(3);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(takes(ahead, 3, &bytes));
    EXPECT_EQ(bytes, contentOf(3, 10));
}

// Files larger than the budget (though not than the largest the thread
// reads) are still read a few ahead of the run: held to the budget alone,
// the thread would read the next one only once the run had let go of its
// own, and the two would take turns instead of overlapping.
TEST(PackageReadAhead, FilesLargerThanTheBudgetAreStillReadAheadOfTheRun) {
    FakeReads reads;
    PackageReadAhead ahead(entries(20, 3000), reads.read(), 1000, 5000);
    const int64_t first = settledReads(ahead);
    EXPECT_GE(first, 2) << "the next file is read while the run is at the first";
    EXPECT_LE(first, 4) << "a few files, never the whole order";
    std::vector<uint8_t> bytes;
    ahead.moveTo(0);
    ASSERT_TRUE(takes(ahead, 0, &bytes));
    ahead.moveTo(1);
    EXPECT_GT(settledReads(ahead), first) << "the thread goes on once the run moves";
    ASSERT_TRUE(takes(ahead, 1, &bytes));
    EXPECT_EQ(bytes, contentOf(1, 3000));
}

// A file of more than half the budget after a few small ones: the thread
// waits for room for it, once, rather than waking to find none over and
// over (it spun, holding the lock the run needs, for minutes of a test).
// Judged by marks, never by a window of time: either the thread went to
// sleep for room (giving the lock up), or it began far more waits than
// one. The marks are read without the lock, which a spinning thread never
// gives up: such a thread is left to itself, so that the test ends and
// says so.
TEST(PackageReadAhead, AThreadWaitingForRoomForALargerFileSleeps) {
    FakeReads reads;
    std::vector<Item> order = entries(4, 100);
    order.push_back(Item{blob, 4, 700, true});
    auto ahead = std::make_unique<PackageReadAhead>(order, reads.read(), 1000, 1000);
    until([&] { return ahead->roomWaits() > 0; });
    const int64_t waits = ahead->roomWaits();
    until([&] { return ahead->roomSleeps() > 0 || ahead->roomWaits() > waits + 1000; });
    EXPECT_EQ(reads.calls.load(), 4);
    if (ahead->roomSleeps() == 0) {
        ADD_FAILURE() << "the thread began " << ahead->roomWaits() - waits << " more waits for room and never slept";
        (void)ahead.release();
        return;
    }
    // Asleep, nothing wakes it: the run has not moved.
    EXPECT_EQ(ahead->roomWaits(), waits);
    // With room for it, the larger file is read.
    ahead->moveTo(4);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(takes(*ahead, 4, &bytes));
    EXPECT_EQ(bytes, contentOf(4, 700));
}

TEST(PackageReadAhead, StoppingWhileTheThreadWaitsOrReadsEndsPromptly) {
    // Waiting for room.
    {
        FakeReads reads;
        std::vector<Item> order(100, Item{blob, 1, 100, true});
        PackageReadAhead ahead(order, reads.read(), 300, 200);
        settledReads(ahead);
    }
    // In the middle of a read: the read ends first, and what it read is dropped.
    std::atomic<bool> inRead{false};
    {
        PackageReadAhead ahead(
            {Item{blob, 0, 10, true}, Item{blob, 1, 10, true}},
            [&](const Item&, std::vector<uint8_t>& out) {
                inRead = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                out.assign(10, 7);
                return true;
            },
            1 << 20, 1000);
        while (!inRead) std::this_thread::yield();
    }
    SUCCEED();
}

// A run that caught up with the thread waits for a batch of entries (64),
// (or a quarter of the budget), not for the next one alone: each wake-up
// costs both threads a switch, and it used to wait once a file. Here
// the run waits before anything is read; then the first entry is read and
// the next read is held back. Once the thread is in that read, it has
// handed the first entry over and decided whether to wake the run: a run
// it woke takes the entry with one read ahead (waited for, it will), one
// it left asleep takes it only once a batch is read.
TEST(PackageReadAhead, ARunThatCaughtUpWaitsForABatchNotForEachFile) {
    std::atomic<int32_t> releasedThrough{-1};  // the reads let through
    std::atomic<int32_t> reading{-1};          // the read the thread is in
    PackageReadAhead ahead(
        entries(200, 100),
        [&](const Item& item, std::vector<uint8_t>& out) {
            reading = item.index;
            while (item.index > releasedThrough) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::vector<uint8_t> bytes = contentOf(item.index, item.capacity);
            out.insert(out.end(), bytes.begin(), bytes.end());
            return true;
        },
        1 << 20, 1000);
    ASSERT_TRUE(ahead.running());
    std::atomic<int64_t> readsWhenTaken{-1};
    std::vector<uint8_t> bytes;
    std::thread run([&] {
        ahead.moveTo(0);
        if (takes(ahead, 0, &bytes)) readsWhenTaken = ahead.readsAhead();
        else readsWhenTaken = 0;
    });
    until([&] { return ahead.runWaits(); });
    EXPECT_TRUE(ahead.runWaits());
    releasedThrough = 0;
    until([&] { return reading.load() >= 1; });
    EXPECT_EQ(reading.load(), 1);
    if (ahead.runWakes() > 0) until([&] { return readsWhenTaken.load() >= 0; });
    releasedThrough = 1 << 30;
    run.join();
    EXPECT_EQ(bytes, contentOf(0, 100));
    EXPECT_GE(readsWhenTaken.load(), 64) << "the run took its entry with only that many read ahead";
}

}  // namespace
