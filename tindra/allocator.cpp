// The host allocator with its counters and fault injection.
#include <atomic>
#include <cstdlib>

#include "tindra/host_support.h"
#include "tindra/host_internal.h"
#include "tindra/tindra.h"

namespace TUtils::HostControl {
namespace detail {
std::atomic<long> liveBlocks{0};
std::atomic<long> vmallocCalls{0};
std::atomic<long> vfreeCalls{0};
// -1 means off here, since 0 already means that the next call fails; vmallocFailAt uses 0 for off.
std::atomic<long> vmallocFailAfter{-1};
std::atomic<long> vmallocFailAt{0};
std::atomic<long> liveListDescs{0};
std::atomic<long> liveParameterLists{0};
std::atomic<long> addCalls{0};
std::atomic<long> frameBeginCalls{0};
std::atomic<long> throwOnAdd{0};
std::atomic<long> throwOnListDesc{0};
std::atomic<int> listMode{static_cast<int>(ListMode::Normal)};
TraceFn traceFn = nullptr;
void* traceContext = nullptr;

void trace(Event event, const void* object) {
    if (traceFn) traceFn(traceContext, event, object);
}
}  // namespace detail

// The live counts stay, because a block or list made before a reset may be released after it,
// which would take a zeroed count below zero.
void reset() {
    detail::vmallocCalls = 0;
    detail::vfreeCalls = 0;
    detail::vmallocFailAfter = -1;
    detail::vmallocFailAt = 0;
    detail::addCalls = 0;
    detail::frameBeginCalls = 0;
    detail::throwOnAdd = 0;
    detail::throwOnListDesc = 0;
    detail::listMode = static_cast<int>(ListMode::Normal);
    detail::traceFn = nullptr;
    detail::traceContext = nullptr;
}

long liveBlocks() { return detail::liveBlocks; }
long vmallocCalls() { return detail::vmallocCalls; }
long vfreeCalls() { return detail::vfreeCalls; }
long liveListDescs() { return detail::liveListDescs; }
long liveParameterLists() { return detail::liveParameterLists; }
long addCalls() { return detail::addCalls; }
long frameBeginCalls() { return detail::frameBeginCalls; }
void failVmallocAfter(long n) { detail::vmallocFailAfter = n < 0 ? -1 : n; }
void failVmallocAt(long n) { detail::vmallocFailAt = n < 0 ? 0 : n; }
void setNewParameterListMode(ListMode mode) { detail::listMode = static_cast<int>(mode); }
void throwOnAddCall(long n) { detail::throwOnAdd = n < 0 ? 0 : n; }
void throwOnListDescConstruct(long n) { detail::throwOnListDesc = n < 0 ? 0 : n; }
void setTrace(TraceFn fn, void* context) {
    detail::traceFn = fn;
    detail::traceContext = context;
}

}  // namespace TUtils::HostControl

extern "C" void* vmalloc(std::size_t size) {
    using namespace TUtils::HostControl::detail;
    ++vmallocCalls;
    // With failVmallocAt(2) the first call stores 1 and goes on, the second stores 0 and answers
    // null, and the third is served again.
    if (long at = vmallocFailAt.load(); at > 0) {
        vmallocFailAt = at - 1;
        if (at == 1) return nullptr;
    }
    // With failVmallocAfter(2) two calls count down from 2 to 0, then each later call answers null
    // until the switch is set anew. A call failed by the switch above does not use up this
    // allowance.
    long left = vmallocFailAfter.load();
    if (left == 0) return nullptr;
    if (left > 0) vmallocFailAfter = left - 1;
    // malloc(0) may answer null, which a caller would take for a failed allocation, so one byte is
    // requested instead.
    void* block = std::malloc(size ? size : 1);
    if (block) ++liveBlocks;
    return block;
}

extern "C" void vfree(void* block) {
    using namespace TUtils::HostControl::detail;
    ++vfreeCalls;
    // Traced before the block is freed, so the callback gets a pointer that is still valid; null
    // is traced too.
    trace(TUtils::HostControl::Event::VFree, block);
    if (!block) return;
    --liveBlocks;
    std::free(block);
}
