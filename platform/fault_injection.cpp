/*
 * Process-wide atomics hold a plan for the platform's operations: which call is to report a
 * failure, run a test's action or end the process. The arming functions all go through arm(),
 * which wipes the previous plan, and shouldFail() counts the matching calls and carries the plan
 * out. The tallies of syncs, failed looks, opens, reads and write-back starts stand apart from it:
 * arming does not reset them, so a test takes the difference of two readings.
 */
#include "platform/fault_injection.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform::faults {

namespace {
std::atomic<unsigned> armedKinds{0};
std::atomic<std::int64_t> failAtCall{0};
std::atomic<std::int64_t> calls{0};
std::atomic<bool> hasFired{false};
std::atomic<bool> killing{false};
std::atomic<bool> onward{false};
// The kinds whose calls are counted and may fail (armedKinds also holds
// those that only count towards a kill after the failure).
std::atomic<unsigned> failingKinds{0};
std::atomic<unsigned> killAfterFailureKinds{0};
std::atomic<std::int64_t> killAfterFailureAt{0};
std::atomic<std::int64_t> callsAfterFailure{0};
std::atomic<ErrorCode> faultCode{err::DiskFull};
std::atomic<bool> syncsOff{false};
std::atomic<std::int64_t> syncs{0};
std::atomic<std::int64_t> failedLooks{0};
std::atomic<std::int64_t> opens{0};
std::atomic<std::int64_t> reads{0};
std::atomic<std::int64_t> writeBackStarts{0};
std::atomic<std::int64_t> actionAt{0};
std::atomic<void (*)(void*)> actionToRun{nullptr};
std::atomic<void*> actionContext{nullptr};
}  // namespace

void arm(unsigned kinds, std::int64_t failAt, ErrorCode code) {
    // Zero first, the new kinds last: shouldFail() returns at once while this is 0, so a call that
    // starts in between is not counted against a half-written plan.
    armedKinds.store(0);
    calls.store(0);
    hasFired.store(false);
    killing.store(false);
    onward.store(false);
    failAtCall.store(failAt);
    faultCode.store(code);
    failingKinds.store(kinds);
    killAfterFailureKinds.store(0);
    callsAfterFailure.store(0);
    actionAt.store(0);
    actionToRun.store(nullptr);
    armedKinds.store(kinds);
}

void armAction(unsigned kinds, std::int64_t actAt, void (*action)(void* context), void* context, std::int64_t failAt,
               ErrorCode code) {
    arm(kinds, failAt, code);
    // Shut again what arm() has just opened, until the action is complete; its position is stored
    // last.
    armedKinds.store(0);
    actionContext.store(context);
    actionToRun.store(action);
    actionAt.store(actAt);
    armedKinds.store(kinds);
}

void armFailThenKill(unsigned kinds, std::int64_t failAt, unsigned killKinds, std::int64_t killAfter, ErrorCode code) {
    arm(kinds, failAt, code);
    armedKinds.store(0);
    killAfterFailureAt.store(killAfter);
    killAfterFailureKinds.store(killKinds);
    // The kill kinds must pass shouldFail()'s first check too. Those not in failingKinds still
    // never advance `calls`.
    armedKinds.store(kinds | killKinds);
}

void armFrom(unsigned kinds, std::int64_t failFrom, ErrorCode code) {
    arm(kinds, failFrom, code);
    onward.store(true);
}

void armKill(unsigned kinds, std::int64_t killAt) {
    arm(kinds, killAt);
    killing.store(true);
}

// The counter and the fired flag stay, so counted() and fired() can be read after disarming.
void disarm() { armedKinds.store(0); }

std::int64_t counted() { return calls.load(); }

bool fired() { return hasFired.load(); }

void skipSyncs(bool skip) { syncsOff.store(skip, std::memory_order_relaxed); }

bool syncsSkipped() { return syncsOff.load(std::memory_order_relaxed); }

bool countSync() {
    syncs.fetch_add(1, std::memory_order_relaxed);
    return !syncsSkipped();
}

std::int64_t syncsCounted() { return syncs.load(std::memory_order_relaxed); }

void countFailedLook() { failedLooks.fetch_add(1, std::memory_order_relaxed); }

std::int64_t failedLooksCounted() { return failedLooks.load(std::memory_order_relaxed); }

void countOpen() { opens.fetch_add(1, std::memory_order_relaxed); }

std::int64_t opensCounted() { return opens.load(std::memory_order_relaxed); }

void countRead() { reads.fetch_add(1, std::memory_order_relaxed); }

std::int64_t readsCounted() { return reads.load(std::memory_order_relaxed); }

void countWriteBackStart() { writeBackStarts.fetch_add(1, std::memory_order_relaxed); }

std::int64_t writeBackStartsCounted() { return writeBackStarts.load(std::memory_order_relaxed); }

bool shouldFail(Kind kind, ErrorCode* code) {
    if ((armedKinds.load(std::memory_order_relaxed) & kind) == 0) return false;
    // hasFired is tested before the increment, so neither earlier calls nor the failing one count.
    // With killAfter 2, the first matching call after the failure makes 1 and goes on, the second
    // makes 2 and is killed.
    if ((killAfterFailureKinds.load() & kind) != 0 && hasFired.load() &&
        callsAfterFailure.fetch_add(1) + 1 == killAfterFailureAt.load()) {
        ::kill(::getpid(), SIGKILL);
        // Keeps this thread from reaching the operation before the signal takes effect.
        for (;;) ::pause();
    }
    if ((failingKinds.load() & kind) == 0) return false;
    const std::int64_t number = calls.fetch_add(1) + 1;
    // The exchange takes the pointer out, so the action runs once. It comes before the failure
    // test: with both positions at 3, call 3 runs the action and then fails.
    if (number == actionAt.load())
        if (void (*action)(void*) = actionToRun.exchange(nullptr)) action(actionContext.load());
    const std::int64_t failAt = failAtCall.load();
    // With failAt 3, arm() fails call 3 alone, armFrom() fails 3, 4, 5 and on. Numbers start at 1,
    // so 0 matches no call, and `failAt > 0` keeps armFrom() from failing them all.
    if (number != failAt && !(onward.load() && failAt > 0 && number > failAt)) return false;
    hasFired.store(true);
    if (killing.load()) {
        ::kill(::getpid(), SIGKILL);
        for (;;) ::pause();
    }
    if (code) *code = faultCode.load();
    return true;
}

}  // namespace platform::faults
