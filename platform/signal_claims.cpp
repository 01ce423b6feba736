#include "platform/signal_claims.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

constexpr int kClaimSlots = 32;
// Signals 1..63: one bit each in a claim's mask.
constexpr int kSignalLimit = 64;

using Kind = SignalAnswer::Kind;
using InfoHandler = void (*)(int, siginfo_t*, void*);

// A claim's slot. The handler reads it without a lock: every field is an
// atomic, and a slot is in use while its mask is not 0 (written last when
// a claim begins, cleared first when it ends).
struct Slot {
    std::atomic<std::uint64_t> signals{0};
    std::atomic<std::uint64_t> order{0};  // larger: begun later
    std::atomic<int> kind{0};
    std::atomic<SignalHandler> handler{nullptr};
    std::atomic<bool> restart{true};
    std::atomic<bool> fallback{false};
};

// What the process had for a signal before the first claim on it, kept
// while a claim on it lives: the whole action to put back (under the
// lock), and for the handler what it is and whom it calls.
enum class Before { Default, Ignored, Handler, HandlerWithInfo };
struct Kept {
    struct sigaction action {};
    bool kept = false;
    std::atomic<int> before{int(Before::Default)};
    std::atomic<SignalHandler> handler{nullptr};
    std::atomic<InfoHandler> infoHandler{nullptr};
};

Slot slots[kClaimSlots];
Kept kept[kSignalLimit];
std::mutex claimsLock;
std::uint64_t nextOrder = 1;  // under claimsLock

std::uint64_t bit(int signal) { return std::uint64_t(1) << signal; }

bool claims(const Slot& slot, int signal) { return (slot.signals.load() & bit(signal)) != 0; }

// The claim that answers `signal` now: the latest of those that answer; a
// fallback only where no other does and the signal was not ignored before
// the first claim. Safe in a signal handler.
const Slot* answeringSlot(int signal) {
    const Slot* latest = nullptr;
    const Slot* latestFallback = nullptr;
    for (const Slot& slot : slots) {
        if (!claims(slot, signal) || Kind(slot.kind.load()) == Kind::GuardEnding) continue;
        const Slot*& best = slot.fallback.load() ? latestFallback : latest;
        if (!best || slot.order.load() > best->order.load()) best = &slot;
    }
    if (latest) return latest;
    if (latestFallback && Before(kept[signal].before.load()) != Before::Ignored) return latestFallback;
    return nullptr;
}

// The guards of `signal`, the latest first.
void callGuards(int signal) {
    std::uint64_t below = UINT64_MAX;
    for (;;) {
        const Slot* guard = nullptr;
        for (const Slot& slot : slots) {
            if (!claims(slot, signal) || Kind(slot.kind.load()) != Kind::GuardEnding) continue;
            const std::uint64_t order = slot.order.load();
            if (order < below && (!guard || order > guard->order.load())) guard = &slot;
        }
        if (!guard) return;
        below = guard->order.load();
        if (const SignalHandler handler = guard->handler.load()) handler(signal);
    }
}

// No claim answers: the signal goes on to what the process had before,
// the guards first (an ignored one ends nothing and needs none).
void goOnAsBefore(int signal, siginfo_t* info, void* context) {
    const Before before = Before(kept[signal].before.load());
    if (before == Before::Ignored) return;
    callGuards(signal);
    if (before == Before::Handler) {
        if (const SignalHandler handler = kept[signal].handler.load()) handler(signal);
        return;
    }
    if (before == Before::HandlerWithInfo) {
        if (const InfoHandler handler = kept[signal].infoHandler.load()) handler(signal, info, context);
        return;
    }
    // The default action: raised again with it, the signal is delivered
    // (and ends the process) as this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void dispatch(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    if (signal > 0 && signal < kSignalLimit) {
        if (const Slot* answering = answeringSlot(signal)) {
            const SignalHandler handler = answering->handler.load();
            if (Kind(answering->kind.load()) == Kind::Handle && handler) handler(signal);
        } else {
            goOnAsBefore(signal, info, context);
        }
    }
    errno = saved;
}

// Keeps what the process has for `signal` before its first claim; under
// the lock.
void keepBefore(int signal) {
    Kept& k = kept[signal];
    if (k.kept) return;
    if (::sigaction(signal, nullptr, &k.action) != 0) {
        k.action = {};
        k.action.sa_handler = SIG_DFL;
    }
    Before before = Before::Default;
    if (k.action.sa_flags & SA_SIGINFO) {
        // Never our own: with no claim, the handling from before is back.
        before = k.action.sa_sigaction == dispatch ? Before::Default : Before::HandlerWithInfo;
        k.infoHandler.store(k.action.sa_sigaction);
    } else if (k.action.sa_handler == SIG_IGN) {
        before = Before::Ignored;
    } else if (k.action.sa_handler != SIG_DFL) {
        before = Before::Handler;
        k.handler.store(k.action.sa_handler);
    }
    k.before.store(int(before));
    k.kept = true;
}

// Puts in place what the live claims on `signal` say; under the lock.
void settle(int signal) {
    Kept& k = kept[signal];
    const Slot* any = nullptr;
    for (const Slot& slot : slots)
        if (claims(slot, signal)) any = &slot;
    if (!any) {
        if (k.kept) ::sigaction(signal, &k.action, nullptr);
        k.kept = false;
        return;
    }
    const Slot* answering = answeringSlot(signal);
    struct sigaction action {};
    if (answering && Kind(answering->kind.load()) == Kind::Ignore) {
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
    } else if (!answering && Before(k.before.load()) == Before::Ignored) {
        action = k.action;  // ignored it stays, as it was
    } else {
        const bool restart = answering ? answering->restart.load() : (k.action.sa_flags & SA_RESTART) != 0;
        action.sa_sigaction = dispatch;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | (restart ? SA_RESTART : 0);
    }
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

SignalClaim::SignalClaim(std::initializer_list<int> signals, const SignalAnswer& answer) {
    std::uint64_t mask = 0;
    for (const int signal : signals)
        if (signal > 0 && signal < kSignalLimit) mask |= bit(signal);
    if (mask == 0) return;
    std::lock_guard<std::mutex> hold(claimsLock);
    int free = -1;
    for (int i = 0; i < kClaimSlots && free < 0; ++i)
        if (slots[i].signals.load() == 0) free = i;
    if (free < 0) return;
    for (int signal = 1; signal < kSignalLimit; ++signal)
        if (mask & bit(signal)) keepBefore(signal);
    Slot& slot = slots[free];
    slot.order.store(nextOrder++);
    slot.kind.store(int(answer.kind));
    slot.handler.store(answer.handler);
    slot.restart.store(answer.restart);
    slot.fallback.store(answer.fallback);
    slot.signals.store(mask);
    slot_ = free;
    sigset_t answered;
    sigemptyset(&answered);
    for (int signal = 1; signal < kSignalLimit; ++signal) {
        if (!(mask & bit(signal))) continue;
        settle(signal);
        sigaddset(&answered, signal);
    }
    // A signal blocked by whoever started the process (the mask is
    // inherited through exec) would never reach the claim: it would wait,
    // pending, while a question is put again and again. What the claim is
    // to answer comes through to this thread at least; one ignored before
    // stays ignored by the disposition, not by the mask.
    if (answer.kind != Kind::Ignore) ::pthread_sigmask(SIG_UNBLOCK, &answered, nullptr);
}

SignalClaim::~SignalClaim() {
    if (slot_ < 0) return;
    std::lock_guard<std::mutex> hold(claimsLock);
    const std::uint64_t mask = slots[slot_].signals.exchange(0);
    for (int signal = 1; signal < kSignalLimit; ++signal)
        if (mask & bit(signal)) settle(signal);
}

SignalHandler answeringSignalHandler(int signal) {
    if (signal <= 0 || signal >= kSignalLimit) return nullptr;
    std::lock_guard<std::mutex> hold(claimsLock);
    const Slot* answering = answeringSlot(signal);
    return answering && Kind(answering->kind.load()) == Kind::Handle ? answering->handler.load() : nullptr;
}

}  // namespace platform
