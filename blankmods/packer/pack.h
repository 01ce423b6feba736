// Packing: turns catalogue rows written with pointers (catalogue.h) into the
// packed form the library reads (packed_catalogue.h). The build packs the
// library's own catalogue with it and writes the result out as a source file;
// tests pack small tables of their own at run time.
//
// Texts are stored once each, whatever the number of records that use them;
// a null text stays null and "" stays "". A block shared by many records is
// packed once, and a block that refers to itself stays a reference, so the
// frame's depth limit applies to packed tables as it did to the rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blankmods/plugins/packed_catalogue.h"

namespace blankmods::packer {

class PackedCatalogue {
public:
    // Packs the rows of the ranges in order; a range without rows is skipped.
    PackedCatalogue(const catalogue::Range* ranges, std::int32_t rangeCount);
    // Packs one row.
    explicit PackedCatalogue(const catalogue::TypeEntry& row);

    PackedCatalogue(const PackedCatalogue&) = delete;
    PackedCatalogue& operator=(const PackedCatalogue&) = delete;

    // The tables; valid while this object lives and is not moved.
    const catalogue::Packed& view() const { return view_; }

    const std::string& text() const { return text_; }
    const std::vector<std::uint32_t>& values() const { return values_; }
    const std::vector<catalogue::PackedRecord>& records() const { return records_; }
    const std::vector<catalogue::PackedBlock>& blocks() const { return blocks_; }
    const std::vector<catalogue::PackedType>& types() const { return types_; }

private:
    struct Builder;
    void finish();

    std::string text_;
    std::vector<std::uint32_t> values_;
    std::vector<catalogue::PackedRecord> records_;
    std::vector<catalogue::PackedBlock> blocks_;
    std::vector<catalogue::PackedType> types_;
    catalogue::Packed view_{};
};

// The C++ source of a translation unit that defines
// blankmods::catalogue::packedCatalogue() answering these tables.
std::string sourceOf(const PackedCatalogue& packed);

}  // namespace blankmods::packer
