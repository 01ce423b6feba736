// Counters and fault switches shared by the stand-in host's own sources.
#pragma once

#include <atomic>

#include "tindra/host_support.h"

namespace TUtils::HostControl::detail {
extern std::atomic<long> liveListDescs;
extern std::atomic<long> liveParameterLists;
extern std::atomic<long> addCalls;
extern std::atomic<long> frameBeginCalls;
extern std::atomic<long> throwOnAdd;
extern std::atomic<long> throwOnListDesc;
extern std::atomic<int> listMode;

void trace(Event event, const void* object);

// Counts down a "throw on the n-th call" switch; true when this call is it.
inline bool countdown(std::atomic<long>& n) {
    long left = n.load();
    if (left <= 0) return false;
    n = left - 1;
    return left == 1;
}
}  // namespace TUtils::HostControl::detail
