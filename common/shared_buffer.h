// A heap buffer shared by several holders through a reference-counted
// control block. The counts change atomically, so holders may be released on
// different threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class SharedBuffer {
public:
    // Mode 1: the buffer came from `allocate` and goes back to `free`.
    struct AllocatorControl {
        void* (*allocate)(size_t size);
        void (*free)(void* pointer);
        std::atomic<int32_t> refCount;
    };
    // Mode 2: a buffer owned elsewhere; the last release hands it to the
    // callback (when there is one) and then destroys the control block.
    struct CallbackControl {
        void (*destroy)(CallbackControl* control);
        std::atomic<int32_t> refCount;
        void (*onRelease)(void* data, int size, void* user);
        void* user;
    };

    // Fields in this order.
    void* data = nullptr;
    void* control = nullptr;
    int size = 0;
    int mode = 0;

    SharedBuffer() noexcept = default;
    SharedBuffer(const SharedBuffer& other) noexcept;  // one more reference
    SharedBuffer(SharedBuffer&& other) noexcept;
    SharedBuffer& operator=(const SharedBuffer& other) noexcept;
    SharedBuffer& operator=(SharedBuffer&& other) noexcept;
    ~SharedBuffer() { release(); }

    // Releases what the holder had and makes it hold a new buffer of `size`
    // bytes (mode 1, the program's allocation functions). False (holder
    // empty) when size is negative or memory ran out.
    bool allocate(int size);

    // Releases what the holder had and makes it share `buffer` (mode 2):
    // when the last holder lets go, onRelease (when not null) receives the
    // buffer, its size and `user`. False (holder empty, callback not called)
    // when the control block cannot be allocated.
    bool adopt(void* buffer, int size, void (*onRelease)(void* data, int size, void* user), void* user);

    // Drops one reference; the last one frees the buffer and the control
    // block (mode 1) or runs the release callback and destroys the control
    // block (mode 2). The holder is empty afterwards, so a second release
    // does nothing.
    void release() noexcept;

    // References to the buffer; 0 for an empty holder.
    int32_t useCount() const noexcept;

private:
    void addReference() noexcept;
};
