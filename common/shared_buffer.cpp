/*
 * Keeps a heap buffer alive for as long as some holder refers to it. allocate and adopt start a
 * control block with a count of 1, copying adds one through addReference, and moving hands the
 * reference over with the count untouched. mode tells which type the untyped control pointer has,
 * so the two must change together. The counts are atomic, but the fields of a single holder are
 * not guarded.
 */
#include "common/shared_buffer.h"

#include <new>
#include <utility>

#include "common/memory.h"

namespace {

void destroyCallbackControl(SharedBuffer::CallbackControl* control) {
    control->~CallbackControl();
    memFree(control);
}

}  // namespace

SharedBuffer::SharedBuffer(const SharedBuffer& other) noexcept
    : data(other.data), control(other.control), size(other.size), mode(other.mode) {
    addReference();
}

SharedBuffer::SharedBuffer(SharedBuffer&& other) noexcept
    : data(other.data), control(other.control), size(other.size), mode(other.mode) {
    other.data = nullptr;
    other.control = nullptr;
    other.size = 0;
    other.mode = 0;
}

SharedBuffer& SharedBuffer::operator=(const SharedBuffer& other) noexcept {
    // Holders with the same control already share the buffer, so the count stays as it is.
    // Otherwise the copy takes its reference before the move releases the old one.
    if (this != &other && control != other.control) {
        SharedBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SharedBuffer& SharedBuffer::operator=(SharedBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data = other.data;
        control = other.control;
        size = other.size;
        mode = other.mode;
        other.data = nullptr;
        other.control = nullptr;
        other.size = 0;
        other.mode = 0;
    }
    return *this;
}

void SharedBuffer::addReference() noexcept {
    if (!control) return;
    if (mode == 1)
        static_cast<AllocatorControl*>(control)->refCount.fetch_add(1, std::memory_order_relaxed);
    else if (mode == 2)
        static_cast<CallbackControl*>(control)->refCount.fetch_add(1, std::memory_order_relaxed);
}

bool SharedBuffer::allocate(int bytes) {
    release();
    if (bytes < 0) return false;
    void* block = memAlloc(sizeof(AllocatorControl));
    if (!block) return false;
    // A size of 0 asks for one byte, so a null result means failure and not an empty request.
    void* buffer = memAlloc(bytes > 0 ? size_t(bytes) : 1);
    if (!buffer) {
        memFree(block);
        return false;
    }
    auto* c = new (block) AllocatorControl{memAlloc, memFree, {0}};
    c->refCount.fetch_add(1, std::memory_order_relaxed);
    data = buffer;
    control = c;
    size = bytes;
    mode = 1;
    return true;
}

bool SharedBuffer::adopt(void* buffer, int bytes, void (*onRelease)(void*, int, void*), void* user) {
    release();
    void* block = memAlloc(sizeof(CallbackControl));
    if (!block) return false;
    auto* c = new (block) CallbackControl{destroyCallbackControl, {0}, onRelease, user};
    c->refCount.fetch_add(1, std::memory_order_relaxed);
    data = buffer;
    control = c;
    size = bytes;
    mode = 2;
    return true;
}

void SharedBuffer::release() noexcept {
    // The fields are emptied before onRelease can run, so a callback that reaches this holder
    // finds it empty.
    void* d = data;
    void* c = control;
    const int s = size;
    const int m = mode;
    data = nullptr;
    control = nullptr;
    size = 0;
    mode = 0;
    if (!c) return;
    if (m == 1) {
        auto* a = static_cast<AllocatorControl*>(c);
        // fetch_sub returns the count before the subtraction, so 1 means this was the last
        // reference.
        if (a->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Read out first, because the control block that stores this pointer is itself freed
            // through it.
            void (*freeFunction)(void*) = a->free;
            freeFunction(d);
            a->~AllocatorControl();
            freeFunction(a);
        }
    } else if (m == 2) {
        auto* b = static_cast<CallbackControl*>(c);
        if (b->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (b->onRelease) b->onRelease(d, s, b->user);
            b->destroy(b);
        }
    }
}

int32_t SharedBuffer::useCount() const noexcept {
    if (!control) return 0;
    if (mode == 1) return static_cast<const AllocatorControl*>(control)->refCount.load();
    if (mode == 2) return static_cast<const CallbackControl*>(control)->refCount.load();
    return 0;
}
