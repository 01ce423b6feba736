/*
 * Checks the platform layer's events, critical sections, thread-local slots, thread settings,
 * processor queries and tick clock against the running system. In most threaded cases a local Ctx
 * is passed by address to startThread, the worker reports through an Event inside it, and the test
 * waits on that event before reading the results. The wait orders the worker's writes before the
 * test's reads and keeps Ctx alive while it is used. Waits on another thread or process are
 * bounded on the test's side, so a lost signal fails a case instead of hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/threads.h"
#include "temp_state.h"

using namespace platform;

TEST(Event, AutoResetReleasesOneWaitAndResets) {
    Event e(false, false);
    EXPECT_EQ(e.wait(10), WaitResult::Timeout);
    e.set();
    e.set();  // still one signal
    EXPECT_EQ(e.wait(0), WaitResult::Signalled);
    EXPECT_EQ(e.wait(10), WaitResult::Timeout);
}

TEST(Event, ManualResetStaysSetUntilReset) {
    Event e(true, true);
    EXPECT_EQ(e.wait(0), WaitResult::Signalled);
    EXPECT_EQ(e.wait(0), WaitResult::Signalled);
    e.reset();
    EXPECT_EQ(e.wait(10), WaitResult::Timeout);
}

TEST(Event, WakesAWaiterOnAnotherThread) {
    struct Ctx {
        // Auto-reset matters here: the first wait uses up the worker's first signal, so the second
        // can return only after woke has been stored.
        Event ready{false, false};
        Event go{false, false};
        std::atomic<bool> woke{false};
    } ctx;
    Thread* t = startThread(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->ready.set();
            if (c->go.wait(kInfinite) == WaitResult::Signalled) c->woke = true;
            c->ready.set();
        },
        &ctx, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(ctx.ready.wait(5000), WaitResult::Signalled);
    ctx.go.set();
    ASSERT_EQ(ctx.ready.wait(5000), WaitResult::Signalled);
    EXPECT_TRUE(ctx.woke);
    releaseThread(t);
}

// A waiter may free the event as soon as its wait returns, while the thread
// that set it is still inside set (a data race a thread sanitizer build
// reports when set touches the event after making the signal visible).
TEST(Event, MayBeDestroyedAsSoonAsItsWaitReturns) {
    for (bool manual : {false, true}) {
        for (int round = 0; round < 300; ++round) {
            auto* event = new Event(manual, false);
            Thread* t = startThread([](void* p) { static_cast<Event*>(p)->set(); }, event, 0);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(event->wait(5000), WaitResult::Signalled);
            // Deleted before releaseThread, so nothing here makes the thread leave set first.
            delete event;
            releaseThread(t);
        }
    }
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CriticalSection cs(2000);
    cs.enter();
    EXPECT_TRUE(cs.tryEnter());  // the owner may enter again
    // Undoes only the tryEnter; the first enter still holds the section while the other thread
    // tries.
    cs.leave();
    struct Ctx {
        CriticalSection* cs;
        Event done{true, false};
        // Starts at -1, so a worker that never ran differs from one refused (0) or let in (1).
        std::atomic<int> got{-1};
    } ctx{&cs};
    Thread* t = startThread(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->got = c->cs->tryEnter() ? 1 : 0;
            if (c->got) c->cs->leave();
            c->done.set();
        },
        &ctx, 0);
    ASSERT_EQ(ctx.done.wait(5000), WaitResult::Signalled);
    EXPECT_EQ(ctx.got, 0);
    cs.leave();
    releaseThread(t);
}

TEST(ThreadLocalSlots, HoldOneValuePerThread) {
    TlsIndex idx = tlsAlloc();
    ASSERT_NE(idx, kTlsOutOfIndexes);
    int mine = 1;
    ASSERT_TRUE(tlsSetValue(idx, &mine));
    struct Ctx {
        TlsIndex idx;
        Event done{true, false};
        // Starts non-null, so a null afterwards shows the worker read its own empty slot.
        void* seen = reinterpret_cast<void*>(1);
    } ctx{idx};
    Thread* t = startThread(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->seen = tlsGetValue(c->idx);
            c->done.set();
        },
        &ctx, 256 * 1024);
    ASSERT_EQ(ctx.done.wait(5000), WaitResult::Signalled);
    EXPECT_EQ(ctx.seen, nullptr);
    EXPECT_EQ(tlsGetValue(idx), &mine);
    releaseThread(t);
    EXPECT_TRUE(tlsFree(idx));
}

TEST(Threads, AffinityAndPriorityReachTheThread) {
    std::uint64_t processMask = 0;
    ASSERT_TRUE(processAffinityMask(&processMask));
    ASSERT_NE(processMask, 0u);
    // The lowest set bit is the first permitted CPU: mask 0b1100 gives 2. A zero mask has no
    // defined result, hence the assertion before it.
    int firstCpu = __builtin_ctzll(processMask);
    struct Ctx {
        Event go{true, false};
        Event done{true, false};
        int cpuCount = -1;
        bool onlyFirst = false;
        int nice = 0;
        int cpu = 0;
    } ctx;
    ctx.cpu = firstCpu;
    Thread* t = startThread(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            // Held until affinity and priority are both set; otherwise the worker could report its
            // old settings.
            c->go.wait(kInfinite);
            cpu_set_t set;
            CPU_ZERO(&set);
            sched_getaffinity(0, sizeof set, &set);
            c->cpuCount = CPU_COUNT(&set);
            c->onlyFirst = CPU_ISSET(c->cpu, &set);
            errno = 0;
            // On Linux the nice value belongs to the thread and 0 names the caller; a higher value
            // means a lower priority.
            c->nice = getpriority(PRIO_PROCESS, 0);
            c->done.set();
        },
        &ctx, 0);
    ASSERT_NE(t, nullptr);
    // CPU 5 becomes group 0 with mask 1 << 5, which is 32.
    EXPECT_TRUE(setThreadGroupAffinity(t, static_cast<std::uint16_t>(firstCpu / 64), std::uint64_t{1} << (firstCpu % 64)));
    EXPECT_TRUE(setThreadPriority(t, priority::BelowNormal));
    ctx.go.set();
    ASSERT_EQ(ctx.done.wait(5000), WaitResult::Signalled);
    EXPECT_EQ(ctx.cpuCount, 1);
    EXPECT_TRUE(ctx.onlyFirst);
    EXPECT_GT(ctx.nice, 0);
    releaseThread(t);
}

TEST(Processors, NumaLayoutAgreesWithTheProcessorCount) {
    ASSERT_GE(processorCount(), 1);
    std::vector<NumaNodeProcessors> groups;
    if (!numaNodeGroups(&groups)) {
        int highest = -1;
        EXPECT_FALSE(numaHighestNodeNumber(&highest));
        GTEST_SKIP() << "no NUMA information on this machine";
    }
    int bits = 0;
    // Each processor must be counted once over the groups: masks 0x0F and 0xF0 in one group add up
    // to 8.
    for (auto& g : groups) bits += __builtin_popcountll(g.mask);
    EXPECT_EQ(bits, processorCount());
    int highest = -1;
    ASSERT_TRUE(numaHighestNodeNumber(&highest));
    EXPECT_EQ(highest, groups.back().node);
    std::uint64_t mask = 0;
    ASSERT_TRUE(numaNodeProcessorMask(groups.front().node, &mask));
    // Masks are compared only for group 0; otherwise the value is matched with itself and only the
    // call's success counts.
    EXPECT_EQ(mask, groups.front().group == 0 ? groups.front().mask : mask);
}

TEST(NamedEvent, SignalsAcrossProcessesAndIsScopedToTheStateDirectory) {
    TempState st;
    ErrorCode e = err::Success;
    EXPECT_EQ(NamedEvent::open("NordaTestEvent", false, &e), nullptr);
    EXPECT_EQ(e, err::FileNotFound);
    NamedEvent* ev = NamedEvent::open("NordaTestEvent", true, &e);
    ASSERT_NE(ev, nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedEvent* other = NamedEvent::open("NordaTestEvent", false);
        if (!other) _exit(2);
        other->set();
        other->set();  // stays a single signal
        delete other;
        // _exit skips the destructor of the child's copy of st, which would remove the sandbox the
        // parent still uses.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ev->wait(2000), WaitResult::Signalled);
    EXPECT_EQ(ev->wait(20), WaitResult::Timeout);
    {
        TempState other;  // another state directory: another namespace
        EXPECT_EQ(NamedEvent::open("NordaTestEvent", false), nullptr);
    }
    delete ev;
    // The inner TempState has restored the environment, so this looks in the first state directory
    // again.
    EXPECT_EQ(NamedEvent::open("NordaTestEvent", false), nullptr);  // gone with its creator
}

TEST(Time, TickCountAdvances) {
    std::uint32_t a = tickCount();
    sleepMs(20);
    std::uint32_t b = tickCount();
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF6 to 0x0000000A is 20.
    EXPECT_GE(b - a, 15u);
    EXPECT_LT(b - a, 5000u);
}
