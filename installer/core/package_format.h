// Byte layout of the installation package appended to the installer.
//
// All integers are little-endian two's complement. The structs below are
// packed so that their bytes are the bytes in the file: readers copy a
// record out of a buffer with memcpy and use its fields by value. The
// writer in tools/package-writer uses the same definitions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the package structs are read by memcpy; a big-endian host needs byte swapping");

namespace package {

inline constexpr uint32_t kControlWord1 = 0x321F72ABu;
inline constexpr uint32_t kControlWord2 = 0x489EB1ADu;
inline constexpr uint32_t kControlWord3 = 0x6BDAF312u;

// Header flag: blob 1 is present and blob2Size is the real size of blob 2.
inline constexpr uint32_t kHeaderHasBlob1 = 1u;

inline constexpr uint32_t kFileRecordTag = 0x63280020u;
inline constexpr uint32_t kEndRecordTag = 0x63280013u;
// Record flag: the file shares the data of the record named by targetAlias.
inline constexpr uint32_t kDuplicateFlag = 2u;
// The longest alias an installation description can name a packaged file
// by (a file entry's alias, also one derived from its path): the record's
// field holds more, but a longer alias could never be installed.
inline constexpr size_t kLongestAlias = 258;

inline constexpr uint32_t kSolidVersion = 100u;
inline constexpr uint32_t kSolidFormatTag = 0x20121111u;
inline constexpr int32_t kMaxStripes = 256;

}  // namespace package

#pragma pack(push, 1)

struct PackageHeader {
    uint32_t control[3];
    uint8_t unused1[8];
    int64_t blob2Size;
    int32_t blob2Count;
    uint32_t flags;
    uint8_t unused2[4];
    int32_t blob1Size;
    int32_t blob1Count;
    // Relative to the package offset; 0 or less: no installations blob.
    int64_t installationsHeaderOffset;
    uint8_t unused3[16];
};

struct FileRecord {
    uint32_t tag;
    int64_t contentSize;
    int64_t storedSize;
    uint32_t flags;
    uint8_t digest[16];
    char targetAlias[300];
    char alias[276];
};

struct InstallationsHeader {
    uint32_t count;
    int64_t dataSize;
    uint8_t unused[32];
};

struct InstallationRecord {
    uint8_t unused[300];
    char alias[260];
    int64_t payloadSize;
};

struct SolidHeader {
    char magic[8];  // "SolidHD" and a NUL
    uint32_t version;
    uint32_t formatTag;
    int32_t stripeCount;
};

struct StripeRecord {
    int64_t uncompressedOffset;
    int64_t uncompressedSize;
    int64_t compressedOffset;
    int64_t compressedSize;
};

#pragma pack(pop)

static_assert(sizeof(PackageHeader) == 72);
static_assert(sizeof(FileRecord) == 616);
static_assert(sizeof(InstallationsHeader) == 44);
static_assert(sizeof(InstallationRecord) == 568);
static_assert(sizeof(SolidHeader) == 20);
static_assert(sizeof(StripeRecord) == 32);

namespace package {
inline constexpr char kSolidMagic[8] = {'S', 'o', 'l', 'i', 'd', 'H', 'D', '\0'};
}  // namespace package
