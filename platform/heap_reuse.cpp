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
    // One block of the expected size from the heap, its pages made present
    // in one call and handed back: the heap keeps them for what comes.
    const std::size_t size = std::min(expected, kLargestFromHeap);
    void* block = std::malloc(size);
    if (!block) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uintptr_t start = std::uintptr_t(block);
    const std::uintptr_t first = page > 0 ? (start + std::uintptr_t(page) - 1) & ~std::uintptr_t(page - 1) : start;
    const std::uintptr_t end = page > 0 ? (start + size) & ~std::uintptr_t(page - 1) : start;
    // A system without the request leaves the pages to come one by one.
    if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    std::free(block);
}

}  // namespace platform
