// The catalogue in the form the library reads at run time: the same rows and
// records as catalogue.h, with every text an offset into one block of
// characters and every reference an index instead of a pointer.
//
// Why: the rows written with pointers needed some 17,000 relocations, and
// the loader wrote every one of them at load, so every page of the tables was
// copied into the process before the host had asked for anything. These
// tables hold no address: they stay read-only, shared with the file, and a
// page is read only when a type's records are asked for.
//
// The packed tables of the library are written at build time from the rows
// of catalogue.h (blankmods/packer); tests pack small tables of their own at
// run time with the same packer.
#pragma once

#include <cstdint>
#include <cstring>

#include "blankmods/plugins/catalogue.h"

namespace blankmods::catalogue {

// An offset or index that stands for "none": a null text, a block record
// without its block.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct PackedRecord {
    Op op;
    std::int32_t count;           // as Record::count
    std::int32_t i;               // as Record::i
    std::uint32_t name;           // text offsets, kNone for null
    std::uint32_t description;
    std::uint32_t uiGuides;
    std::uint32_t s;
    std::uint32_t values;         // first of the op's float components in the value pool
    std::uint32_t block;          // Op::Block: index of the block, kNone for none
    std::uint64_t plugin;         // as Record::plugin
    std::uint64_t doubleBits;     // Record::d, bit for bit
};

// A shared run of records: `count` records from index `first`.
struct PackedBlock {
    std::uint32_t first;
    std::int32_t count;
};

struct PackedType {
    std::int32_t position;
    std::uint32_t name;           // text offset
    std::uint64_t classId;
    InterfaceSet interfaces;
    std::uint32_t firstRecord;    // index of the type's first record
    std::int32_t recordCount;     // as TypeEntry::recordCount (a block record counts once)
};

// One packed catalogue: its types in registration order and what they refer to.
struct Packed {
    const char* text;             // NUL-terminated texts, one after the other
    const std::uint32_t* values;  // float components, bit for bit
    const PackedRecord* records;
    const PackedBlock* blocks;
    std::int32_t blockCount;
    const PackedType* types;
    std::int32_t typeCount;

    const char* textAt(std::uint32_t offset) const { return offset == kNone ? nullptr : text + offset; }
    float valueAt(std::uint32_t index) const {
        float v;
        std::memcpy(&v, &values[index], sizeof v);
        return v;
    }
    double doubleOf(const PackedRecord& r) const {
        double d;
        std::memcpy(&d, &r.doubleBits, sizeof d);
        return d;
    }
};

// How many float components an add operation of `op` takes from the pool.
constexpr int valueCountOf(Op op) {
    switch (op) {
        case Op::Float:
        case Op::TextureFloat: return 1;
        case Op::Color:
        case Op::Vector:
        case Op::TextureVector: return 3;
        case Op::AColor:
        case Op::Texture: return 4;
        case Op::Matrix:
        case Op::TextureMatrix: return 9;
        case Op::Transform:
        case Op::TextureTransform: return 12;
        default: return 0;
    }
}

// The library's own catalogue, written at build time (packed_catalogue.cpp in
// the build tree).
const Packed& packedCatalogue();

}  // namespace blankmods::catalogue
