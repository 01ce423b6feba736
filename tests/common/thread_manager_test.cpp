/*
 * Exercises the thread pool of WinThreadManager, then the scoped section lock and the block-based
 * sequence. Pool tests start Probe procedures, poll with waitUntil for what other threads report,
 * and release held probes before these go out of scope. The fixture sends debug output to a file,
 * so tests can check which steps the manager took. It also compares the process-wide count of live
 * thread records with the count from before the test, which shows whether ended threads gave their
 * records back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../platform/temp_state.h"
#include "common/critical_section.h"
#include "common/sequence.h"
#include "common/thread_manager.h"
#include "platform/state_dir.h"
#include "platform/threads.h"

using namespace TUtils;

namespace {

bool waitUntil(const std::function<bool()>& condition, uint32_t ms = 5000) {
    // The unsigned difference from this start stays right when the tick counter wraps around to 0.
    const uint32_t start = platform::tickCount();
    while (!condition()) {
        if (platform::tickCount() - start > ms) return false;
        platform::sleepMs(1);
    }
    return true;
}

// A procedure that records where it ran and may hold its thread until
// released.
class Probe : public ThreadProcedure {
public:
    // The gate starts open unless hold is true, so an ordinary probe runs straight through.
    explicit Probe(WinThreadManager* manager, const char* name = nullptr, bool hold = false)
        : manager_(manager), name_(name), gate_(true, !hold) {}
    void run(void*) override {
        threadId = platform::currentThreadId();
        threadIndex = manager_->getThreadIndex();
        // Set after both ids, so a test that has seen started can read them. The manager is used
        // only before the gate, so a held probe can go on after its manager is deleted. finished
        // is the last member that run touches.
        started.store(true);
        gate_.wait(platform::kInfinite);
        finished.store(true);
    }
    const char* name() override { return name_; }
    void release() { gate_.set(); }

    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<uint32_t> threadId{0};
    // -100 stands apart from the -1 that getThreadIndex gives for a thread it does not know.
    std::atomic<int> threadIndex{-100};

private:
    WinThreadManager* manager_;
    const char* name_;
    platform::Event gate_;
};

// Global because the pump is a plain function without an argument; tests that install it set the
// count to 0 first.
std::atomic<int> gPumped{0};
void countingPump() { gPumped.fetch_add(1); }

class ThreadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("NORDA_INSTALLER_DEBUG_OUTPUT");
        log_ = state_.root() + "/debug.txt";
        // Must be set before a test creates its manager, since the constructor's own line is
        // expected in the log.
        ASSERT_EQ(platform::setSetting("debug.output", log_), platform::err::Success);
        baseline_ = WinThreadManager::liveThreadRecords();
    }
    void TearDown() override {
        platform::setMessagePump(nullptr);
        // Threads may give back their records after the manager is gone, so this polls. It also
        // keeps a late thread from distorting the next test's baseline.
        EXPECT_TRUE(waitUntil([&] { return WinThreadManager::liveThreadRecords() == baseline_; }));
    }
    std::string debugText() {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempState state_;
    std::string log_;
    int baseline_ = 0;
};


TEST_F(ThreadManagerTest, BusyThreadsAddToThePoolAndTheFirstIdleIsReused) {
    WinThreadManager* manager = createThreadManager();
    ASSERT_NE(manager, nullptr);
    Probe first(manager, nullptr, true), second(manager, nullptr, true);
    EXPECT_EQ(manager->startProcedure(&first, nullptr), 0);
    EXPECT_EQ(manager->startProcedure(&second, nullptr), 0);
    ASSERT_TRUE(waitUntil([&] { return first.started && second.started; }));
    EXPECT_EQ(manager->poolSize(), 2);
    EXPECT_NE(first.threadId.load(), second.threadId.load());

    second.release();
    first.release();
    // finished is set while run is still on the stack, so it does not yet mean idle. Starting the
    // third probe before both threads are back in state 0 could find them busy and grow the pool.
    ASSERT_TRUE(waitUntil([&] { return manager->poolThreadState(0) == 0 && manager->poolThreadState(1) == 0; }));
    Probe third(manager);
    EXPECT_EQ(manager->startProcedure(&third, nullptr), 0);
    ASSERT_TRUE(waitUntil([&] { return third.finished.load(); }));
    // The second probe was released first, yet the thread in slot 0 gets the work: the search goes
    // by pool order, not by who became idle first.
    EXPECT_EQ(third.threadId.load(), first.threadId.load());
    EXPECT_EQ(manager->poolSize(), 2);
    delete manager;
}

TEST_F(ThreadManagerTest, ThreadIndexIsTheOneTheWorkWasStartedWith) {
    WinThreadManager* manager = createThreadManager();
    // The test's own thread does not belong to the pool.
    EXPECT_EQ(manager->getThreadIndex(), -1);
    Probe plain(manager), indexed(manager);
    manager->startProcedure(&plain, nullptr);
    manager->startProcedureOnThread(&indexed, nullptr, 5);
    ASSERT_TRUE(waitUntil([&] { return plain.finished && indexed.finished; }));
    EXPECT_EQ(plain.threadIndex.load(), 0);
    EXPECT_EQ(indexed.threadIndex.load(), 5);
    // Another manager's slot knows nothing of these threads.
    WinThreadManager* other = createThreadManager();
    Probe foreign(other);
    // The probe runs on a thread of manager but asks other for its index, so it gets -1 although
    // the thread is a pool thread.
    manager->startProcedure(&foreign, nullptr);
    ASSERT_TRUE(waitUntil([&] { return foreign.finished.load(); }));
    EXPECT_EQ(foreign.threadIndex.load(), -1);
    delete other;
    delete manager;
}

TEST_F(ThreadManagerTest, NamedProcedureNamesItsThread) {
    WinThreadManager* manager = createThreadManager();
    Probe named(manager, "norda-worker", true);
    manager->startProcedure(&named, nullptr);
    ASSERT_TRUE(waitUntil([&] { return named.started.load(); }));
    // The probe is held so that its thread, and with it this entry in /proc, still exists during
    // the read. Linux keeps at most 15 characters of a thread name; this one has 12.
    std::ifstream comm("/proc/self/task/" + std::to_string(named.threadId.load()) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, "norda-worker");
    named.release();
    delete manager;
}

TEST_F(ThreadManagerTest, EndingThreadsFreesEveryRecordAndKeepsTheManagerUsable) {
    WinThreadManager* manager = createThreadManager();
    Probe a(manager), b(manager, nullptr, true);
    manager->startProcedure(&a, nullptr);
    manager->startProcedure(&b, nullptr);
    ASSERT_TRUE(waitUntil([&] { return a.finished && b.started; }));
    EXPECT_EQ(WinThreadManager::liveThreadRecords(), baseline_ + 2);
    // Released before the ending, so the wait does not run into its timeout and log "did not
    // terminate".
    b.release();
    manager->terminateThreads(false);
    EXPECT_EQ(manager->poolSize(), 0);
    EXPECT_TRUE(waitUntil([&] { return WinThreadManager::liveThreadRecords() == baseline_; }));

    Probe later(manager);
    EXPECT_EQ(manager->startProcedure(&later, nullptr), 0);
    ASSERT_TRUE(waitUntil([&] { return later.finished.load(); }));
    EXPECT_NE(later.threadId.load(), a.threadId.load());
    delete manager;

    const std::string log = debugText();
    // The 2 comes from the explicit ending and the 1 from the destructor, which ends the thread
    // started for the later probe.
    for (const char* line : {"[WinThreadManager] Constructor.\n", "[WinThreadManager] Terminating 2 threads\n",
                             "[WinThreadManager] Waiting for TGL thread to finish...\n",
                             "[WinThreadManager] Terminating thread 0\n", "[WinThreadManager] Thread is terminating\n",
                             "[WinThreadManager] All threads terminated\n", "[WinThreadManager] Destructor.\n",
                             "[WinThreadManager] Terminating 1 threads\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("did not terminate"), std::string::npos);
}

// Ending the pool from one thread while another starts work: a thread taken
// for new work may be told to end before its work is queued. Every start
// that answered 0 must still run, and the starter must never touch a record
// that the ending freed (the sanitizer builds catch that).
TEST_F(ThreadManagerTest, WorkStartedWhileThePoolIsEndedStillRuns) {
    // Silent debugger output keeps the ending loop tight.
    ASSERT_EQ(platform::removeSetting("debug.output"), platform::err::Success);
    // One object serves all rounds and starts, so runs adds up to the total at the end.
    struct Counting : ThreadProcedure {
        std::atomic<int> runs{0};
        void run(void*) override { runs.fetch_add(1); }
    } counting;
    struct Ender {
        WinThreadManager* manager = nullptr;
        std::atomic<bool> starting{true};
        platform::Event done{true, false};
    };
    constexpr int kRounds = 20, kStarts = 100;
    int accepted = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The ending thread works through a pointer to this local object, so the round must not
        // finish before done is set.
        Ender ender;
        ender.manager = createThreadManager();
        platform::Thread* t = platform::startThread(
            [](void* p) {
                auto* e = static_cast<Ender*>(p);
                while (e->starting.load()) e->manager->terminateThreads(false);
                e->done.set();
            },
            &ender, 0);
        ASSERT_NE(t, nullptr);
        // Each comparison adds 1 when the start answered 0; over 20 rounds of 100 starts all 2000
        // have to be accepted.
        for (int i = 0; i < kStarts; ++i) accepted += ender.manager->startProcedure(&counting, nullptr) == 0;
        ender.starting = false;
        // The manager may be deleted only after the other thread has left its loop, because that
        // thread calls terminateThreads on it.
        ASSERT_EQ(ender.done.wait(30000), platform::WaitResult::Signalled);
        platform::releaseThread(t);
        delete ender.manager;
    }
    EXPECT_EQ(accepted, kRounds * kStarts);
    // Polled because accepted work may still be running after its manager was deleted.
    EXPECT_TRUE(waitUntil([&] { return counting.runs.load() == accepted; })) << counting.runs.load();
}

// The two tests below wait the full 2000 ms for a thread that does not end.

TEST_F(ThreadManagerTest, DestroyingWithAStuckProcedureWaitsDispatchingMessagesAndLeavesItRunning) {
    platform::setMessagePump(countingPump);
    gPumped = 0;
    WinThreadManager* manager = createThreadManager();
    Probe stuck(manager, "stuck-job", true);
    manager->startProcedure(&stuck, nullptr);
    ASSERT_TRUE(waitUntil([&] { return stuck.started.load(); }));
    const uint32_t start = platform::tickCount();
    delete manager;
    // Leaves 100 ms of slack below the full wait for coarse ticks.
    EXPECT_GE(platform::tickCount() - start, 1900u);
    EXPECT_GT(gPumped.load(), 0);
    EXPECT_NE(debugText().find("[WinThreadManager] Thread with name \"stuck-job\" did not terminate for the "
                               "timeout interval.\n"),
              std::string::npos);
    // Still running, on a record that is still alive.
    EXPECT_FALSE(stuck.finished.load());
    // The record belongs to the running thread now, so it outlives the manager and goes away only
    // after the release below.
    EXPECT_EQ(WinThreadManager::liveThreadRecords(), baseline_ + 1);
    stuck.release();
    EXPECT_TRUE(waitUntil([&] { return stuck.finished.load(); }));
    EXPECT_TRUE(waitUntil([&] { return WinThreadManager::liveThreadRecords() == baseline_; }));
}

TEST_F(ThreadManagerTest, ForcedEndOfAStuckProcedureNeverKillsOrFreesUnderIt) {
    platform::setMessagePump(countingPump);
    gPumped = 0;
    WinThreadManager* manager = createThreadManager();
    Probe stuck(manager, nullptr, true);
    manager->startProcedure(&stuck, nullptr);
    ASSERT_TRUE(waitUntil([&] { return stuck.started.load(); }));
    manager->terminateThreads(true);
    // The forced ending waits without dispatching messages, unlike the destructor in the test
    // above.
    EXPECT_EQ(gPumped.load(), 0);
    EXPECT_NE(debugText().find("[WinThreadManager] Thread did not terminate for the timeout interval.\n"),
              std::string::npos);
    // The stuck thread is dropped from the pool even though it still runs, so the destructor finds
    // 0 threads and does not wait a second time.
    EXPECT_EQ(manager->poolSize(), 0);
    delete manager;
    EXPECT_NE(debugText().find("[WinThreadManager] Terminating 0 threads\n"), std::string::npos);

    // The thread outlives its manager and ends by itself once let go.
    EXPECT_FALSE(stuck.finished.load());
    EXPECT_EQ(WinThreadManager::liveThreadRecords(), baseline_ + 1);
    stuck.release();
    EXPECT_TRUE(waitUntil([&] { return stuck.finished.load(); }));
    EXPECT_TRUE(waitUntil([&] { return WinThreadManager::liveThreadRecords() == baseline_; }));
}

TEST(CriticalSectionLockTest, LeavesTheSectionWhenAnExceptionPasses) {
    platform::CriticalSection section{criticalSectionInit()};
    try {
        CriticalSectionLock hold(section);
        // Unwinding destroys hold, and that destructor is what has to leave the section.
        throw 1;
    } catch (int) {
    }
    std::atomic<int> entered{-1};
    struct Arg {
        platform::CriticalSection* section;
        std::atomic<int>* entered;
    } arg{&section, &entered};
    // Tried from a second thread, because a section that lets its owner enter again would accept
    // this thread even if it were still held.
    platform::Thread* t = platform::startThread(
        [](void* p) {
            auto* a = static_cast<Arg*>(p);
            const bool got = a->section->tryEnter();
            if (got) a->section->leave();
            // Stored after leaving, so the section is free again by the time the test sees the
            // answer and destroys it.
            a->entered->store(got ? 1 : 0);
        },
        &arg, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(waitUntil([&] { return entered.load() != -1; }));
    EXPECT_EQ(entered.load(), 1);
    platform::releaseThread(t);
}

TEST(SequenceTest, ElementsStayInPlaceAcrossBlocksAndIterateInOrder) {
    SequenceST<int, 4> sequence;
    // Kept across all later appends: growth adds blocks and must not move elements, or this
    // pointer would dangle.
    int* first = sequence.append();
    *first = 100;
    for (int i = 1; i < 6; ++i) *sequence.append() = 100 + i;
    int* wide = sequence.append(7);  // larger than a block: a block of its own
    for (int i = 0; i < 7; ++i) wide[i] = 106 + i;
    *sequence.append() = 113;
    EXPECT_EQ(*first, 100);
    // Six single elements, seven in the wide block and one after it make 14, with the values 100
    // to 113.
    EXPECT_EQ(sequence.size(), 14);
    int expected = 100;
    for (int value : sequence) EXPECT_EQ(value, expected++);
    // 114 is one past the last value, so the loop really visited all 14 elements and did not stop
    // early.
    EXPECT_EQ(expected, 114);
    sequence.clear();
    EXPECT_TRUE(sequence.empty());
    EXPECT_EQ(sequence.begin(), sequence.end());
}

}  // namespace
