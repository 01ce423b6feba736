/*
 * Wraps the C heap functions and builds on them aligned blocks that remember their own start.
 */
#include "common/memory.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

void* memAlloc(size_t size) { return std::malloc(size); }

void* memRealloc(void* pointer, size_t size) { return std::realloc(pointer, size); }

void memFree(void* pointer) { std::free(pointer); }

void* alignedAlloc128(size_t size) {
    if (size > SIZE_MAX - 256) return nullptr;
    // At most 135 of the extra bytes lie before the returned address. A block at 0x1010 gives
    // 0x1097, rounded down to 0x1080.
    void* block = memAlloc(size + 256);
    if (!block) return nullptr;
    // First multiple of 128 that leaves room for the block pointer before it.
    uintptr_t address = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + 127) & ~uintptr_t(127);
    void* aligned = reinterpret_cast<void*>(address);
    std::memcpy(static_cast<char*>(aligned) - sizeof(void*), &block, sizeof(void*));
    return aligned;
}

// Takes only pointers from alignedAlloc128, since the bytes before them are read as the block's
// address.
void alignedFree128(void* pointer) {
    if (!pointer) return;
    void* block;
    std::memcpy(&block, static_cast<char*>(pointer) - sizeof(void*), sizeof(void*));
    memFree(block);
}

int zeroMemory(void* buffer, size_t size) {
    if (buffer && size) explicit_bzero(buffer, size);
    return 0;
}
