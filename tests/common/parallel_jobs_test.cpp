/*
 * Checks how job threads are spread over processors, how many are used by default and how runJob
 * carries out its parts. The placement tests build a ProcessorTopology from given masks and step a
 * PlacementCursor through it without starting threads. The runJob tests create a manager, run
 * small jobs that record what each part saw, and delete the manager themselves. The thread count
 * test changes variables of the whole process and puts the old values back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../platform/temp_state.h"
#include "common/parallel_jobs.h"
#include "common/thread_manager.h"
#include "platform/threads.h"

using namespace TUtils;

namespace {

// The entry index each of `threads` job threads is placed on (-1: none).
std::vector<int> placements(const ProcessorTopology& topology, int threads) {
    // The cursor remembers how far it has got, so one cursor must serve all the threads of a job,
    // in thread order.
    PlacementCursor cursor;
    std::vector<int> out;
    for (int i = 0; i < threads; ++i) {
        const TopologyEntry* entry = cursor.next(topology);
        // The distance from the start of the array is the entry's index; a null entry means that
        // the thread is not placed.
        out.push_back(entry ? int(entry - topology.entries.data) : -1);
    }
    return out;
}

// An empty optional removes the variable, which keeps "not set" apart from "set to an empty text".
void restoreVariable(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::optional<std::string> saveVariable(const char* name) {
    const char* v = std::getenv(name);
    // The value is copied, because a later setenv or unsetenv may invalidate the pointer from
    // getenv.
    return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

TEST(ProcessorPlacement, EnvironmentSwitchesTheProcessorInformation) {
    // The first two fields are the texts of the variables, null when not set. The two texts are
    // read differently: "off" switches affinity off but leaves groups on, as the rows show. When
    // the information is not available, both results are false whatever the texts say.
    struct Case {
        const char* affinity;
        const char* groups;
        bool available;
        bool numa;
        bool grouped;
    } cases[] = {
        {nullptr, nullptr, true, true, true},
        {"1", nullptr, true, true, true},
        {"0", nullptr, true, false, false},
        {"off", nullptr, true, false, false},  // no number: atoi gives 0, switched off
        {"0", "1", true, false, false},        // affinity off switches groups off too
        {nullptr, "0", true, true, false},
        {nullptr, "0x0", true, true, false},   // read as an integer with %i
        {nullptr, "off", true, true, true},    // no number: groups stay on
        {nullptr, "2", true, true, true},
        {nullptr, nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        const ProcessorFunctions f = processorFunctionsFor(c.affinity, c.groups, c.available);
        // A null text is shown as "-", since streaming a null character pointer is not allowed.
        EXPECT_EQ(f.numaNodes, c.numa) << (c.affinity ? c.affinity : "-") << " " << (c.groups ? c.groups : "-");
        EXPECT_EQ(f.processorGroups, c.grouped) << (c.affinity ? c.affinity : "-") << " " << (c.groups ? c.groups : "-");
    }
}

TEST(ProcessorPlacement, ThreadsFillTheEntriesInOrderAndWrapAround) {
    // A node is given as number, group and processor mask, and an entry takes as many threads in a
    // row as its mask has bits. With masks 0x3 and 0xC, threads 0 and 1 go to entry 0, threads 2
    // and 3 to entry 1, and thread 4 starts over. Fewer than two non-empty nodes give no placement
    // at all.
    struct Case {
        const char* label;
        std::vector<platform::NumaNodeProcessors> nodes;
        int threads;
        std::vector<int> expected;
    } cases[] = {
        {"two nodes of two", {{0, 0, 0x3}, {1, 0, 0xC}}, 6, {0, 0, 1, 1, 0, 0}},
        {"node in the second group", {{0, 0, 0x1}, {1, 1, 0x7}}, 5, {0, 1, 1, 1, 0}},
        {"an empty node is skipped", {{0, 0, 0x1}, {1, 0, 0x0}, {2, 0, 0x6}}, 4, {0, 2, 2, 0}},
        {"one node: no placement", {{0, 0, 0xF}}, 3, {-1, -1, -1}},
        {"one non-empty node: no placement", {{0, 0, 0x0}, {1, 0, 0x3}}, 2, {-1, -1}},
        {"no nodes", {}, 2, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessorTopology topology;
        topology.fromGroups(c.nodes);
        // Empty nodes keep their entry, so the indexes still match the node list: the third node
        // is entry 2 even when the second is empty.
        EXPECT_EQ(topology.entryCount, int(c.nodes.size()));
        EXPECT_EQ(placements(topology, c.threads), c.expected);
    }
    ProcessorTopology topology;
    topology.fromGroups({{0, 0, 0x3}, {1, 1, 0x7}});
    EXPECT_EQ(topology.totalProcessors, 5);
    EXPECT_EQ(topology.nonEmptyCount, 2);
    // cumulative is the running total of processors up to and including the entry: 2, then 2 + 3 =
    // 5.
    EXPECT_EQ(topology.entries[0].cumulative, 2);
    EXPECT_EQ(topology.entries[1].cumulative, 5);
    EXPECT_EQ(topology.entries[1].group, 1);
    // The thread whose number equals the processor count is back on the first entry.
    EXPECT_EQ(placements(topology, 6)[5], 0);
}

TEST(ProcessorPlacement, NumaNodesAreCutToTheProcessMask) {
    ProcessorTopology topology;
    // Each node mask is ANDed with the process mask: 0x0F & 0x3C is 0x0C and 0xF0 & 0x3C is 0x30.
    // Two processors remain on each node, so the fifth thread wraps around to entry 0.
    topology.fromNumaNodes({0x0F, 0xF0}, 0x3C);
    ASSERT_EQ(topology.entryCount, 2);
    EXPECT_EQ(topology.totalProcessors, 4);
    EXPECT_EQ(topology.entries[0].mask, 0x0Cu);
    EXPECT_EQ(topology.entries[1].mask, 0x30u);
    EXPECT_EQ(placements(topology, 5), (std::vector<int>{0, 0, 1, 1, 0}));

    // A node whose mask cannot be read switches placement off.
    topology.fromNumaNodes({0x0F, std::nullopt, 0xF0}, 0xFF);
    // The same object held two entries from the call before, so these zeros also show that the old
    // layout is dropped.
    EXPECT_EQ(topology.entryCount, 0);
    EXPECT_EQ(topology.nonEmptyCount, 0);
    EXPECT_EQ(topology.totalProcessors, 0);
    EXPECT_EQ(placements(topology, 1), (std::vector<int>{-1}));
}

TEST(DefaultThreadCount, EnvironmentRules) {
    // Both values are saved before the first unsetenv, as later tests in this process see the same
    // environment.
    const auto savedCount = saveVariable("TINDRA_NUM_THREADS");
    const auto savedAffinity = saveVariable("TINDRA_USE_THREAD_AFFINITY");
    ::unsetenv("TINDRA_NUM_THREADS");
    ::unsetenv("TINDRA_USE_THREAD_AFFINITY");
    // Taken with both variables unset, this is the reference for the rows that expect 0.
    const int machine = computeDefaultThreadCount();
    EXPECT_GT(machine, 0);

    // A positive count wins even with affinity switched off: "12" with "0" gives 12. A count that
    // is zero, negative or no number is passed over; then an affinity text that reads as 0, such
    // as "x", gives the processors online, and otherwise the machine's own count applies.
    struct Case {
        const char* count;
        const char* affinity;
        int expected;  // 0: the machine's count without variables; -1: the processors online
    } cases[] = {
        {"3", nullptr, 3},   {"12", "0", 12}, {"0", nullptr, 0}, {"-2", nullptr, 0},
        {"abc", nullptr, 0}, {nullptr, "0", -1}, {nullptr, "x", -1}, {"0", "0", -1},
    };
    for (const Case& c : cases) {
        restoreVariable("TINDRA_NUM_THREADS", c.count ? std::optional<std::string>(c.count) : std::nullopt);
        restoreVariable("TINDRA_USE_THREAD_AFFINITY", c.affinity ? std::optional<std::string>(c.affinity) : std::nullopt);
        const int expected = c.expected == 0 ? machine : c.expected == -1 ? platform::processorCount() : c.expected;
        EXPECT_EQ(computeDefaultThreadCount(), expected)
            << (c.count ? c.count : "-") << " " << (c.affinity ? c.affinity : "-");
    }
    // The loop uses EXPECT, which goes on after a failure, so the variables are restored even when
    // a row fails.
    restoreVariable("TINDRA_NUM_THREADS", savedCount);
    restoreVariable("TINDRA_USE_THREAD_AFFINITY", savedAffinity);
}

// ---------------------------------------------------------------------------
// runJob

namespace {

// Each part records its index, the thread count it was told and the
// processors its thread may run on.
class RecordingJob : public ThreadJob {
public:
    // The vectors get their full size up front, so a part writes to its own slot and nothing is
    // reallocated while parts run.
    explicit RecordingJob(int threads) : masks(size_t(threads)), counts(size_t(threads)) {}
    void run(int*, int*, int threadIndex, int threadCount) override {
        uint64_t mask = 0;
        platform::currentThreadAffinityMask(&mask);
        // The parts run on different threads, and parts is a plain int, so the lock is needed for
        // the count to be right.
        std::lock_guard<std::mutex> g(lock);
        // An index out of range is not stored but still counted below, so a surplus part shows up
        // as a wrong total instead of a write past the end.
        if (threadIndex >= 0 && size_t(threadIndex) < masks.size()) {
            masks[size_t(threadIndex)] = mask;
            counts[size_t(threadIndex)] = threadCount;
        }
        ++parts;
    }
    std::mutex lock;
    std::vector<uint64_t> masks;
    std::vector<int> counts;
    int parts = 0;
};

class TestProgress : public JobProgress {
public:
    void updateProgress(int value) override {
        lastProgress.store(value);
        // Remembers that the total was seen once, even if another value is reported afterwards. A
        // job part can wait for this flag.
        if (value == expectedTotal) progressSeen.store(true);
    }
    int checkAbort() override {
        // Tells a waiting job part that the caller has asked for the abort code.
        abortAsked.store(true);
        return abortCode;
    }
    bool pumpsMessages() override { return pumps; }
    void pumpMessages() override { pumped.fetch_add(1); }
    void print(int a, int b, const char* format, ...) override {
        char text[256];
        va_list args;
        va_start(args, format);
        // Text longer than 255 characters is cut. The two leading numbers are kept in front of the
        // text, so the tests can compare them too.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::lock_guard<std::mutex> g(lock);
        printed.push_back(std::to_string(a) + "," + std::to_string(b) + ":" + text);
    }
    void beginWork() override { ++begun; }
    void endWork() override { ++ended; }

    int abortCode = 0;
    bool pumps = false;
    int expectedTotal = -1;
    std::atomic<int> lastProgress{-1};
    std::atomic<bool> progressSeen{false};
    std::atomic<bool> abortAsked{false};
    std::atomic<int> pumped{0};
    std::mutex lock;
    std::vector<std::string> printed;
    int begun = 0;
    int ended = 0;
};

class ParallelJobs : public ::testing::Test {
protected:
    // Each test starts without the variable, whatever environment the test program was launched
    // with.
    void SetUp() override { ::unsetenv("NORDA_INSTALLER_DEBUG_OUTPUT"); }
    TempState state_;
};


TEST_F(ParallelJobs, ThreadsArePlacedOnThisMachinesLayout) {
    WinThreadManager* manager = createThreadManager();
    RecordingJob warmUp(1);
    manager->runJob(1, &warmUp, nullptr, false);  // detects the layout
    const ProcessorTopology& topology = manager->processorTopology();
    ASSERT_GE(topology.entryCount, 0);

    // One thread more than processors, so the placement wraps once.
    const int threads = topology.nonEmptyCount > 1 ? topology.totalProcessors + 1 : 3;
    RecordingJob job(threads);
    EXPECT_EQ(manager->runJob(threads, &job, nullptr, false), 0);
    EXPECT_EQ(job.parts, threads);
    uint64_t ownMask = 0;
    ASSERT_TRUE(platform::processAffinityMask(&ownMask));
    // Replays the placement from the start to predict the entry for each part. next must be called
    // once per index and in order, so the call stands before the branches.
    PlacementCursor cursor;
    for (int m = 0; m < threads; ++m) {
        EXPECT_EQ(job.counts[size_t(m)], threads);
        const TopologyEntry* entry = cursor.next(topology);
        if (!entry) {
            EXPECT_EQ(job.masks[size_t(m)], ownMask) << m;  // no placement: the threads keep the process's processors
        } else if (entry->group == 0 && (entry->mask & ownMask) != 0) {
            // Bound to the entry's processors (a cpuset may narrow them further).
            EXPECT_NE(job.masks[size_t(m)], 0u) << m;
            // No bit may lie outside the entry's mask; fewer bits than the mask has are accepted.
            EXPECT_EQ(job.masks[size_t(m)] & ~entry->mask, 0u) << m;
        }
    }
    delete manager;
}

TEST_F(ParallelJobs, ThreadsAreBoundToTheEntriesOfAGivenLayout) {
    uint64_t ownMask = 0;
    ASSERT_TRUE(platform::processAffinityMask(&ownMask));
    if (std::popcount(ownMask) < 2) GTEST_SKIP() << "needs two processors";
    // Two entries: the lowest processor, and the rest.
    const uint64_t lowest = ownMask & (~ownMask + 1);
    ProcessorTopology layout;
    layout.fromGroups({{0, 0, lowest}, {1, 0, ownMask & ~lowest}});
    WinThreadManager* manager = createThreadManager();
    // Handed over before the first job, so the threads follow these two entries whatever nodes the
    // machine has.
    manager->useProcessorTopology(layout);
    // One more than the processors. With four of them there are five threads: number 0 on the
    // lowest processor, 1 to 3 on the rest, and 4 back on the lowest.
    const int threads = layout.totalProcessors + 1;
    RecordingJob job(threads);
    EXPECT_EQ(manager->runJob(threads, &job, nullptr, false), 0);
    EXPECT_EQ(job.masks[0], lowest);
    for (int m = 1; m < threads - 1; ++m) EXPECT_EQ(job.masks[size_t(m)], ownMask & ~lowest) << m;
    EXPECT_EQ(job.masks[size_t(threads - 1)], lowest);  // wrapped around to the first entry
    delete manager;
}

TEST_F(ParallelJobs, ProgressIsSummedAndReported) {
    WinThreadManager* manager = createThreadManager();
    TestProgress progress;
    // Two parts report 5 each, so the caller has to add them up to reach 10.
    progress.expectedTotal = 2 * 5;
    struct Job : ThreadJob {
        TestProgress* progress;
        void run(int*, int* myProgress, int, int) override {
            // Stored atomically, because the caller adds up the progress values while the parts
            // are still running.
            std::atomic_ref<int>(*myProgress).store(5);
            // Held until the waiting caller has reported the sum of all parts.
            while (!progress->progressSeen.load()) platform::sleepMs(1);
        }
    } job;
    job.progress = &progress;
    EXPECT_EQ(manager->runJob(2, &job, &progress, true), 0);
    EXPECT_EQ(progress.lastProgress.load(), 10);
    // beginWork and endWork are called once for the job, not once per part.
    EXPECT_EQ(progress.begun, 1);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(progress.printed,
              (std::vector<std::string>{"0,30000:Setting up 2 thread(s)\n", "0,30000:Threads completed\n"}));
    delete manager;
}

TEST_F(ParallelJobs, AbortCodeBecomesTheResultAndLaterPartsAreSkipped) {
    WinThreadManager* manager = createThreadManager();
    TestProgress progress;
    progress.abortCode = 9;
    progress.pumps = true;
    struct Job : ThreadJob {
        TestProgress* progress;
        std::atomic<int> ran{0};
        void run(int*, int*, int threadIndex, int) override {
            ran.fetch_add(1);
            // The part stays busy until checkAbort has been called. Without the wait it could end
            // before the caller asked, and the abort code 9 would not be seen.
            if (threadIndex == 0)
                while (!progress->abortAsked.load()) platform::sleepMs(1);
        }
    } job;
    job.progress = &progress;
    EXPECT_EQ(manager->runJob(1, &job, &progress, false), 9);
    // The code is kept in the job as well as returned, so both must be 9.
    EXPECT_EQ(job.result, 9);
    EXPECT_GT(progress.pumped.load(), 0);
    // With the result set, a new job starts from 0 again; a part that finds a
    // non-zero result skips its work.
    struct Failing : ThreadJob {
        std::atomic<int> ran{0};
        void run(int* result, int*, int, int) override {
            // Here the part itself sets the result, with no progress object involved, and runJob
            // returns the 4.
            ran.fetch_add(1);
            std::atomic_ref<int>(*result).store(4);
        }
    } failing;
    EXPECT_EQ(manager->runJob(1, &failing, nullptr, false), 4);
    EXPECT_EQ(failing.ran.load(), 1);
    delete manager;
}

TEST_F(ParallelJobs, ZeroThreadsMeansTheDefaultCount) {
    WinThreadManager* manager = createThreadManager();
    // The job's vectors need a size before runJob picks the number, so the test asks for the
    // default count itself.
    const int threads = getDefaultThreadCount();
    RecordingJob job(threads);
    EXPECT_EQ(manager->runJob(0, &job, nullptr, false), 0);
    EXPECT_EQ(job.parts, threads);
    // The part is told the count actually used, not the 0 that was passed in.
    EXPECT_EQ(job.counts[0], threads);
    // A second job reuses the counter and the pool's threads.
    RecordingJob again(threads);
    EXPECT_EQ(manager->runJob(0, &again, nullptr, false), 0);
    EXPECT_EQ(again.parts, threads);
    delete manager;
}

// Ending the pool from another thread while jobs run: every part of every
// job still runs once, and nothing the parts use is freed under them.
TEST_F(ParallelJobs, EveryPartRunsWhileThePoolIsEnded) {
    // Shared by the test and the helper thread. It lives on the stack of a round, so the round
    // must not end while the helper can still touch it.
    struct Ender {
        WinThreadManager* manager = nullptr;
        std::atomic<bool> running{true};
        platform::Event done{true, false};
    };
    for (int round = 0; round < 10; ++round) {
        Ender ender;
        ender.manager = createThreadManager();
        platform::Thread* t = platform::startThread(
            [](void* p) {
                auto* e = static_cast<Ender*>(p);
                while (e->running.load()) e->manager->terminateThreads(false);
                // The last use of the Ender by the helper: once the event is signalled, the helper
                // no longer needs the Ender or the manager.
                e->done.set();
            },
            &ender, 0);
        ASSERT_NE(t, nullptr);
        // Twenty short jobs in a row give the helper many chances to end the pool before, during
        // and between them; each must still run its three parts.
        for (int job = 0; job < 20; ++job) {
            RecordingJob parts(3);
            EXPECT_EQ(ender.manager->runJob(3, &parts, nullptr, false), 0);
            EXPECT_EQ(parts.parts, 3);
        }
        // The order matters: clear the flag so the helper leaves its loop, wait for its signal,
        // and then delete the manager, which the helper calls until then. The wait has a limit of
        // 30 seconds, so a stuck helper fails the test instead of hanging it.
        ender.running = false;
        ASSERT_EQ(ender.done.wait(30000), platform::WaitResult::Signalled);
        platform::releaseThread(t);
        delete ender.manager;
    }
}

}  // namespace
