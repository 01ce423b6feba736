// The completion events of the dialog manager's background work: the
// worker thread says "the initialisation is done" (4312) or "the operation
// is done" (4316), and the thread that drives the dialogs handles the event
// by calling the dialog manager (runUI, operationFinished).
//
// The core only posts; how an event reaches the driving thread is the front
// end's business. The graphical front end binds a sink that turns each
// event into one of its queued toolkit events; without one the dialog
// manager keeps its own queue, which the driving thread (or a test) drains.
// Posting never blocks and is safe from any thread.
#pragma once

#include <cstdint>
#include <deque>

#include "common/critical_section.h"
#include "platform/threads.h"

// Posted after the installer's initialisation ran on the worker thread.
inline constexpr int kDialogEventRunUI = 4312;
// Posted after an operation (install, uninstall, ...) ran on the worker.
inline constexpr int kDialogEventOperationDone = 4316;

class DialogEventSink {
public:
    virtual ~DialogEventSink() = default;
    // Hands the event to the driving thread; called from the worker thread.
    virtual void postDialogEvent(int eventId) = 0;
};

// A first-in first-out queue of events, guarded by its own lock.
class DialogEventQueue final : public DialogEventSink {
public:
    void postDialogEvent(int eventId) override;
    // The oldest event, without waiting; false when none is queued.
    bool take(int& eventId);
    // The oldest event, waiting up to timeoutMs for one; false on timeout.
    bool waitAndTake(int& eventId, uint32_t timeoutMs);
    int pending();

private:
    platform::CriticalSection lock_{kCriticalSectionSpinCount};
    platform::Event posted_{false, false};
    std::deque<int> events_;
};
