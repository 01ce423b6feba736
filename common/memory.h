// Allocation functions and small ownership helpers.
//
// The program's own code allocates raw memory through memAlloc / memRealloc /
// memFree, so that every block can be traced to one pair of functions. The
// global operator new is the standard one (it throws std::bad_alloc); where a
// large buffer may legitimately be unavailable, the caller allocates it with
// memAlloc and turns a null result into an error record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

void* memAlloc(size_t size);
void* memRealloc(void* pointer, size_t size);
void memFree(void* pointer);

// A block whose returned address is a multiple of 128, for per-thread records
// that must not share a cache line with anything else. The block is size +
// 256 bytes from memAlloc; the pointer to it is kept in the 8 bytes just
// before the returned address. Null when the allocation fails.
void* alignedAlloc128(size_t size);
// Frees a block of alignedAlloc128; null does nothing.
void alignedFree128(void* pointer);

// Fills the buffer with zero bytes in a way the optimiser may not drop (used
// to wipe digest state and other secrets after use). Returns 0.
int zeroMemory(void* buffer, size_t size);

// Releases an owned polymorphic object: the holder is set to null first, then
// the object is deleted through its virtual destructor.
template <class T>
void deleteOwned(T*& holder) {
    if (T* object = holder) {
        holder = nullptr;
        delete object;
    }
}

// Releases an owned raw buffer of memAlloc: the holder is set to null first.
template <class T>
void freeOwned(T*& holder) {
    if (T* buffer = holder) {
        holder = nullptr;
        memFree(const_cast<void*>(static_cast<const void*>(buffer)));
    }
}

// An object shared by several holders, with its owner count in a separately
// allocated int. The count is a plain integer: a shared object belongs to one
// thread at a time and is handed over, never shared, between threads.
template <class T>
class SharedPtr {
public:
    SharedPtr() noexcept = default;
    // Takes ownership of the object with an owner count of 1. Null gives an
    // empty holder. When the count cannot be allocated the object is deleted
    // and std::bad_alloc thrown.
    explicit SharedPtr(T* object) {
        if (!object) return;
        count_ = new (std::nothrow_t{}) int32_t(1);
        if (!count_) {
            delete object;
            throw std::bad_alloc();
        }
        object_ = object;
    }
    SharedPtr(const SharedPtr& other) noexcept : object_(other.object_), count_(other.count_) {
        if (count_) ++*count_;
    }
    SharedPtr(SharedPtr&& other) noexcept : object_(other.object_), count_(other.count_) {
        other.object_ = nullptr;
        other.count_ = nullptr;
    }
    // Both assignments let go of the old object only after taking the new
    // one, so assigning a holder of the same object never frees it.
    SharedPtr& operator=(const SharedPtr& other) noexcept {
        SharedPtr copy(other);
        swap(copy);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept {
        SharedPtr moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~SharedPtr() { release(); }

    // Drops this holder's share: without a count only the object pointer is
    // cleared; otherwise the count goes down and, at 0 or below, the object is
    // deleted (through its virtual destructor) and the count freed. Both
    // pointers are null afterwards.
    void release() noexcept {
        T* object = object_;
        int32_t* count = count_;
        object_ = nullptr;
        count_ = nullptr;
        if (count) dropShare(object, count);
    }

    void swap(SharedPtr& other) noexcept {
        T* o = object_;
        int32_t* c = count_;
        object_ = other.object_;
        count_ = other.count_;
        other.object_ = o;
        other.count_ = c;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Holders sharing the object; 0 for an empty holder.
    int32_t useCount() const noexcept { return count_ ? *count_ : 0; }

private:
    // Kept out of line: g++ 12 cannot tell that a shared count stays above
    // zero and would warn about every inlined use after a release.
    [[gnu::noinline]] static void dropShare(T* object, int32_t* count) noexcept {
        if (--*count <= 0) {
            delete object;
            delete count;
        }
    }

    T* object_ = nullptr;
    int32_t* count_ = nullptr;
};

// A buffer of `Count` elements of the calling thread, one for each `Site` (a
// type of the caller's own, so that two callers never share one), made on
// its first use and freed when the thread ends. An array in thread-local
// storage would instead be cleared for every thread, the program's first
// among them, as it starts, whether or not it is ever used.
template <typename Site, typename Element, size_t Count>
Element* threadBuffer() {
    static thread_local std::unique_ptr<Element[]> buffer;
    if (!buffer) buffer.reset(new Element[Count]);
    return buffer.get();
}
