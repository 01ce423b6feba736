#include "platform/heap_reuse.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

void keepFreedMemoryForReuse(std::size_t expected) {
    // Fixed values also stop the allocator's own adjustment of them.
    constexpr std::size_t kLargestFromHeap = std::size_t(32) << 20;
    constexpr std::size_t kKeptFree = std::size_t(64) << 20;
    // Advice only: refused, the allocation goes on as it would have.
    (void)::mallopt(M_MMAP_THRESHOLD, int(kLargestFromHeap));
    (void)::mallopt(M_TRIM_THRESHOLD, int(kKeptFree));
    if (expected == 0) return;
    // One block of the expected size from the heap (of the calling
    // thread's arena), its pages made present in one call and handed
    // back: the heap keeps them for what comes. A block as large as the
    // mapping threshold would be mapped apart and unmapped when freed, so
    // the block stays a little under it.
    constexpr std::size_t kMostAtOnce = kLargestFromHeap - (std::size_t(1) << 20);
    const std::size_t size = std::min(expected, kMostAtOnce);
    void* block = std::malloc(size);
    if (!block) return;
    const auto within = [&](std::uintptr_t unit, std::uintptr_t* first, std::uintptr_t* end) {
        const std::uintptr_t start = std::uintptr_t(block);
        *first = (start + unit - 1) & ~(unit - 1);
        *end = (start + size) & ~(unit - 1);
        return *end > *first;
    };
    std::uintptr_t first = 0, end = 0;
    // Small pages, never large ones asked for: with the large pages'
    // defragmentation left to those who ask (the usual setting), asking
    // makes the call compact the system's memory first, and on a machine
    // whose memory is fragmented that took 180-370 ms for 25 MiB (10 ms
    // in small pages), more than the whole install run it was to speed up.
    const long page = ::sysconf(_SC_PAGESIZE);
    // A system without the request leaves the pages to come one by one.
    if (page > 0 && within(std::uintptr_t(page), &first, &end))
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    std::free(block);
}

}  // namespace platform
