// The little-endian numbers of a backup file and of the lists of its saved
// files' attributes, each of a given width in bytes: one spelling for the
// writer and the reader of each.
#pragma once

#include <cstdint>
#include <string>

namespace backup_bytes {

inline void putNumber(std::string& out, uint64_t value, int bytes) {
    char spelled[8];
    for (int i = 0; i < bytes; ++i) spelled[i] = char(uint8_t(value >> (8 * i)));
    out.append(spelled, size_t(bytes));
}

inline uint64_t numberAt(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(at[i]) << (8 * i);
    return value;
}

}  // namespace backup_bytes
