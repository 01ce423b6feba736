// SequenceST<T, BlockSize>: an append-only sequence kept in a chain of
// blocks. Elements never move once appended, so pointers to them stay valid
// until the sequence is cleared; that is what the thread manager relies on
// when it hands a pool record or a countdown counter to another thread.
//
// Not locked: the owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "common/error.h"
#include "common/memory.h"

namespace SequenceDetail {

template <class T>
struct Block {
    Block* next;
    Block* previous;
    int32_t used;
    int32_t capacity;
    T* elements;
};

}  // namespace SequenceDetail

namespace TUtils {

template <class T, int BlockSize>
class SequenceST {
    static_assert(BlockSize > 0, "blocks hold at least one element");
    using Block = SequenceDetail::Block<T>;

public:
    SequenceST() noexcept = default;
    SequenceST(const SequenceST&) = delete;
    SequenceST& operator=(const SequenceST&) = delete;
    ~SequenceST() { clear(); }

    // Appends n value-initialised elements, contiguous, and returns the
    // first. They come from the last block when it has room for all n, else
    // from a new block of max(BlockSize, n) elements linked at the end.
    // Throws TUtils::ExceptionMsg when memory runs out (nothing appended).
    T* append(int32_t n = 1) {
        if (n <= 0) return nullptr;
        Block* block = last_;
        if (!block || block->capacity - block->used < n) block = addBlock(n < BlockSize ? BlockSize : n);
        T* first = block->elements + block->used;
        for (int32_t i = 0; i < n; ++i) new (first + i) T();
        block->used += n;
        count_ += n;
        return first;
    }

    // Destroys every element and frees every block.
    void clear() noexcept {
        Block* block = first_;
        while (block) {
            Block* next = block->next;
            for (int32_t i = 0; i < block->used; ++i) block->elements[i].~T();
            memFree(block->elements);
            memFree(block);
            block = next;
        }
        first_ = last_ = nullptr;
        count_ = 0;
    }

    int32_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    // Iteration over the blocks in order and, within each, over its used
    // elements.
    class iterator {
    public:
        iterator(Block* block, int32_t index) noexcept : block_(block), index_(index) { skipEmpty(); }
        T& operator*() const noexcept { return block_->elements[index_]; }
        T* operator->() const noexcept { return block_->elements + index_; }
        iterator& operator++() noexcept {
            ++index_;
            skipEmpty();
            return *this;
        }
        bool operator==(const iterator& other) const noexcept {
            return block_ == other.block_ && index_ == other.index_;
        }
        bool operator!=(const iterator& other) const noexcept { return !(*this == other); }

    private:
        void skipEmpty() noexcept {
            while (block_ && index_ >= block_->used) {
                block_ = block_->next;
                index_ = 0;
            }
        }
        Block* block_;
        int32_t index_;
    };

    iterator begin() noexcept { return iterator(first_, 0); }
    iterator end() noexcept { return iterator(nullptr, 0); }

private:
    Block* addBlock(int32_t capacity) {
        auto* block = static_cast<Block*>(memAlloc(sizeof(Block)));
        T* elements = nullptr;
        if (block && size_t(capacity) <= SIZE_MAX / sizeof(T))
            elements = static_cast<T*>(memAlloc(size_t(capacity) * sizeof(T)));
        if (!elements) {
            memFree(block);
            throw ExceptionMsg("[SequenceDetail::Block] Could not allocate memory");
        }
        block->next = nullptr;
        block->previous = last_;
        block->used = 0;
        block->capacity = capacity;
        block->elements = elements;
        if (last_)
            last_->next = block;
        else
            first_ = block;
        last_ = block;
        return block;
    }

    Block* first_ = nullptr;
    Block* last_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace TUtils
