// The two fields of the installer's data that the packaging step patches.
//
// The package-offset field holds "_BINARYIMAGEOFFSET_" until a package is
// appended to the executable; the packaging step then writes the package's
// offset (signed 32-bit, little-endian, from the start of the file) over its
// first four bytes. The override block holds "_INSTALL_STATIC_CMD_OVERRIDE_"
// and zeros until the packaging step writes an "ICO1" rule list over its
// 4096 bytes; the end text follows the block directly so that the step can
// find the block between the two texts.
//
// The packaging step searches the executable's bytes for these texts, so
// each must occur exactly once in the program image: include this header,
// never spell the texts anywhere else in the program. The definitions are
// inline variables marked used, so every program that includes the header
// carries one copy of each, whether or not it reads them.
#pragma once

#include <cstdint>
#include <cstring>

struct OverrideBlockField {
    char block[4096];
    char end[34];
};

[[gnu::used]] inline char binaryImageOffsetField[20] = "_BINARYIMAGEOFFSET_";
[[gnu::used]] inline OverrideBlockField overrideBlockField = {"_INSTALL_STATIC_CMD_OVERRIDE_",
                                                             "_INSTALL_CMD_OVERRIDE_BUFFER_END_"};

// True once the packaging step has written an offset over the field.
inline bool isBinaryOffsetPatched() {
    // Read through volatile: the value is changed in the file, after the
    // compiler has seen the initialiser.
    const volatile char* field = binaryImageOffsetField;
    return !(field[0] == '_' && field[1] == 'B' && field[2] == 'I' && field[3] == 'N');
}

// The package offset written into the field (meaningful only when patched).
inline int32_t patchedPackageOffset() {
    const volatile char* field = binaryImageOffsetField;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(field[i]);
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

// A copy of the 4096-byte override block as the executable carries it.
inline void copyOverrideBlock(char out[4096]) {
    const volatile char* block = overrideBlockField.block;
    for (int i = 0; i < 4096; ++i) out[i] = block[i];
}
