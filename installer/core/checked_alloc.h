// Buffers whose size comes from package data: allocated with a checked call,
// so that a failure becomes an error record with the size in its text rather
// than an exception or a crash. Freed with delete[].
#pragma once

#include <cstdint>
#include <new>

namespace installer_core {

// new[] that reports failure instead of throwing; `message` gets the
// allocator's text. A size of 0 gives a one-byte buffer.
inline std::uint8_t* tryAllocate(std::int64_t size, const char** message) {
    *message = "";
    if (size < 0 || std::uint64_t(size) > SIZE_MAX) {
        *message = "size out of range";
        return nullptr;
    }
    try {
        return new std::uint8_t[std::size_t(size == 0 ? 1 : size)];
    } catch (const std::bad_alloc& e) {
        *message = e.what();
        return nullptr;
    }
}

}  // namespace installer_core
