// Table<T>: the program's dynamic array. It does not lock: it is used by one
// thread at a time.
//
// Allocation failure: an operation that cannot get memory leaves the table
// as it was and says so through its result (resize gives false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "common/memory.h"
// ---------------------------------------------------------------------------
// Table<T>: dynamic array {count, step, capacity, data}.
//
// Element types with a constructor or destructor have every allocated
// element, in use or not, constructed when the array is made and destroyed
// when it is freed. Plain element types live in a raw block whose new slots
// are zero-filled.
//
// Shrinking only lowers count: the elements past it stay in the array until
// they are overwritten, the table grows again over them, or it is cleared.
template <class T>
class Table {
    // A function, not a constant, so that a record may hold a Table of its
    // own type: the element type need only be complete where the table is
    // used, not where it is declared.
    static constexpr bool plain() {
        return std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;
    }

public:
    int32_t count = 0;
    int32_t step = 100;
    int32_t capacity = 0;
    T* data = nullptr;

    Table() noexcept = default;
    explicit Table(int32_t growthStep) noexcept : step(growthStep) {}
    // A deep copy: the same count, step and capacity, every allocated element
    // copied (records copy their members, shared handles are shared). When
    // the array cannot be allocated the copy is empty.
    Table(const Table& other) : step(other.step) { copyFrom(other); }
    Table(Table&& other) noexcept { takeFrom(other); }
    Table& operator=(const Table& other) {
        if (this != &other) {
            Table copy(other);
            clear();
            takeFrom(copy);
        }
        return *this;
    }
    Table& operator=(Table&& other) noexcept {
        if (this != &other) {
            clear();
            takeFrom(other);
        }
        return *this;
    }
    ~Table() { clear(); }

    // Makes the table hold n elements. When the capacity is too small the
    // array is replaced by one of capacity: n when exact; else, with a
    // positive step, the next multiple of step strictly above n (capped at
    // INT32_MAX); else n when the capacity is 0, or the capacity doubled
    // until it holds n. The first count elements are carried over. Returns
    // false (table unchanged) when n is negative or the array cannot be
    // allocated.
    bool resize(int32_t n, bool exact = false) {
        if (n < 0) return false;
        if (capacity < n) {
            int64_t newCapacity;
            if (exact) {
                newCapacity = n;
            } else if (step > 0) {
                newCapacity = int64_t(n) + step - (n % step);
            } else if (capacity <= 0) {
                newCapacity = n;
            } else {
                newCapacity = capacity;
                while (newCapacity < n) newCapacity *= 2;
            }
            if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
            if (!reallocate(int32_t(newCapacity))) return false;
        }
        count = n;
        return true;
    }

    // Appends a copy of value (resize(count + 1), then assigns the last
    // element). False when the table could not grow.
    // The value may be an element of this table: it is taken before the
    // array can move.
    bool append(const T& value) {
        if (count < capacity) {
            data[count] = value;
            ++count;
            return true;
        }
        T copy(value);
        if (!resize(count + 1)) return false;
        data[count - 1] = std::move(copy);
        return true;
    }
    bool append(T&& value) {
        T moved(std::move(value));
        if (!resize(count + 1)) return false;
        data[count - 1] = std::move(moved);
        return true;
    }

    // Makes room for k more elements without changing count.
    bool reserve(int32_t k) {
        if (k < 0 || count > INT32_MAX - k - 1) return false;
        int32_t keep = count;
        if (!resize(count + k + 1, true)) return false;
        count = keep;
        return true;
    }

    // count = capacity = 0; every allocated element destroyed and the array
    // freed. The step stays.
    void clear() noexcept {
        T* old = data;
        int32_t oldCapacity = capacity;
        data = nullptr;
        count = 0;
        capacity = 0;
        destroyArray(old, oldCapacity);
    }

    int32_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T& operator[](int32_t i) noexcept { return data[i]; }
    const T& operator[](int32_t i) const noexcept { return data[i]; }
    T& last() noexcept { return data[count - 1]; }
    T* begin() noexcept { return data; }
    T* end() noexcept { return data + count; }
    const T* begin() const noexcept { return data; }
    const T* end() const noexcept { return data + count; }

    // The index of the first element equal to `value`, -1 when none. Text
    // elements (anything with c_str(), such as RefString) compare their
    // bytes exactly, letter case included; a null text equals only a null
    // text. Other elements compare with ==.
    template <class U>
    int32_t indexOf(const U& value) const {
        for (int32_t i = 0; i < count; ++i) {
            if (sameElement(data[i], value)) return i;
        }
        return -1;
    }

    // Removes the element at `index`, shifting the later ones down by one;
    // false (nothing changed) for an index outside 0..count-1.
    bool removeAt(int32_t index) {
        if (index < 0 || index >= count) return false;
        if constexpr (plain()) {
            std::memmove(static_cast<void*>(data + index), data + index + 1, size_t(count - index - 1) * sizeof(T));
        } else {
            for (int32_t i = index; i + 1 < count; ++i) data[i] = std::move(data[i + 1]);
        }
        --count;
        return true;
    }

private:
    template <class V>
    static const char* textOf(const V& v) {
        if constexpr (requires { v.c_str(); }) {
            return v.c_str();
        } else {
            return static_cast<const char*>(v);
        }
    }
    template <class U>
    static bool sameElement(const T& element, const U& value) {
        if constexpr (requires { element.c_str(); }) {
            const char* a = element.c_str();
            const char* b = textOf(value);
            if (!a || !b) return a == b;
            return std::strcmp(a, b) == 0;
        } else {
            return element == value;
        }
    }

    static T* makeArray(int32_t n) {
        if (n <= 0) return nullptr;
        if (size_t(n) > SIZE_MAX / sizeof(T)) return nullptr;
        void* block = memAlloc(size_t(n) * sizeof(T));
        if (!block) return nullptr;
        T* array = static_cast<T*>(block);
        if constexpr (plain()) {
            std::memset(block, 0, size_t(n) * sizeof(T));
        } else {
            int32_t made = 0;
            try {
                for (; made < n; ++made) new (array + made) T();
            } catch (...) {
                destroyArray(array, made);
                throw;
            }
        }
        return array;
    }

    static void destroyArray(T* array, int32_t n) noexcept {
        if (!array) return;
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int32_t i = 0; i < n; ++i) array[i].~T();
        }
        memFree(array);
    }

    bool reallocate(int32_t newCapacity) {
        if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                      std::is_nothrow_default_constructible_v<T>) {
            // Records that may move as bytes grow in place where the
            // allocator can (a large block is remapped, not copied), so a
            // table of many records never holds its old and new array at
            // once.
            if (newCapacity > 0 && size_t(newCapacity) <= SIZE_MAX / sizeof(T)) {
                void* block = memRealloc(data, size_t(newCapacity) * sizeof(T));
                if (!block) return false;
                T* array = static_cast<T*>(block);
                const int32_t kept = count < newCapacity ? count : newCapacity;
                // The slots past the records in use start fresh, as a new array's.
                if constexpr (plain()) {
                    std::memset(static_cast<void*>(array + kept), 0, size_t(newCapacity - kept) * sizeof(T));
                } else {
                    for (int32_t i = kept; i < newCapacity; ++i) new (array + i) T();
                }
                data = array;
                capacity = newCapacity;
                return true;
            }
        }
        T* fresh = makeArray(newCapacity);
        if (!fresh && newCapacity > 0) return false;
        if constexpr (plain()) {
            if (count > 0) std::memcpy(static_cast<void*>(fresh), data, size_t(count) * sizeof(T));
        } else {
            for (int32_t i = 0; i < count; ++i) fresh[i] = std::move(data[i]);
        }
        destroyArray(data, capacity);
        data = fresh;
        capacity = newCapacity;
        return true;
    }

    void copyFrom(const Table& other) {
        if (other.capacity <= 0) return;
        T* fresh = makeArray(other.capacity);
        if (!fresh) return;
        if constexpr (plain()) {
            std::memcpy(static_cast<void*>(fresh), other.data, size_t(other.capacity) * sizeof(T));
        } else {
            try {
                for (int32_t i = 0; i < other.capacity; ++i) fresh[i] = other.data[i];
            } catch (...) {
                destroyArray(fresh, other.capacity);
                throw;
            }
        }
        data = fresh;
        capacity = other.capacity;
        count = other.count;
    }

    void takeFrom(Table& other) noexcept {
        count = other.count;
        step = other.step;
        capacity = other.capacity;
        data = other.data;
        other.count = 0;
        other.capacity = 0;
        other.data = nullptr;
    }
};
