#include "installer/core/dialog_events.h"

void DialogEventQueue::postDialogEvent(int eventId) {
    {
        CriticalSectionLock hold(lock_);
        events_.push_back(eventId);
    }
    posted_.set();
}

bool DialogEventQueue::take(int& eventId) {
    CriticalSectionLock hold(lock_);
    if (events_.empty()) return false;
    eventId = events_.front();
    events_.pop_front();
    return true;
}

bool DialogEventQueue::waitAndTake(int& eventId, uint32_t timeoutMs) {
    const uint32_t start = platform::tickCount();
    for (;;) {
        if (take(eventId)) return true;
        const uint32_t waited = platform::tickCount() - start;
        if (waited >= timeoutMs) return false;
        // The event is auto-reset and may have been set for an event that a
        // take above already consumed: wait in short slices and look again.
        const uint32_t slice = timeoutMs - waited < 50 ? timeoutMs - waited : 50;
        posted_.wait(slice);
    }
}

int DialogEventQueue::pending() {
    CriticalSectionLock hold(lock_);
    return int(events_.size());
}
