// The program's locks: re-entrant critical sections, as a rule made with a
// spin count of 2000, and a scoped holder that leaves one on every way out of
// a scope.
#pragma once

#include "platform/threads.h"

// The spin count of the utility library's locks.
inline constexpr unsigned kCriticalSectionSpinCount = 2000;

// A critical section made the way the program's components make their
// locks (spin count 2000). Meant to initialise a member or a variable:
//     platform::CriticalSection lock_{criticalSectionInit()};
inline platform::CriticalSection criticalSectionInit() {
    return platform::CriticalSection(kCriticalSectionSpinCount);
}

// Enters the section on construction and leaves it when the scope ends,
// also when an exception passes.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(platform::CriticalSection& section) : section_(section) { section_.enter(); }
    ~CriticalSectionLock() { section_.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    platform::CriticalSection& section_;
};
