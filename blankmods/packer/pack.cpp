// Packing catalogue rows, and writing packed tables as a source file.
#include "blankmods/packer/pack.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace blankmods::packer {

using catalogue::Block;
using catalogue::Op;
using catalogue::PackedBlock;
using catalogue::PackedRecord;
using catalogue::PackedType;
using catalogue::Record;

struct PackedCatalogue::Builder {
    PackedCatalogue& out;
    std::map<std::string, std::uint32_t> texts;
    std::map<std::vector<std::uint32_t>, std::uint32_t> valueRuns;
    std::map<const Block*, std::uint32_t> packedBlocks;

    std::uint32_t text(const char* chars) {
        if (!chars) return catalogue::kNone;
        auto [it, added] = texts.try_emplace(chars, static_cast<std::uint32_t>(out.text_.size()));
        if (added) out.text_.append(chars, std::strlen(chars) + 1);
        return it->second;
    }

    std::uint32_t values(const float* v, int n) {
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(n));
        std::memcpy(bits.data(), v, sizeof(float) * static_cast<std::size_t>(n));
        auto [it, added] = valueRuns.try_emplace(bits, static_cast<std::uint32_t>(out.values_.size()));
        if (added) out.values_.insert(out.values_.end(), bits.begin(), bits.end());
        return it->second;
    }

    // Reserves `count` consecutive records and fills them from `records`;
    // the index of the first. Blocks met on the way are packed after them.
    std::uint32_t run(const Record* records, std::int32_t count) {
        const auto first = static_cast<std::uint32_t>(out.records_.size());
        if (!records || count <= 0) return first;
        out.records_.resize(out.records_.size() + static_cast<std::size_t>(count));
        for (std::int32_t k = 0; k < count; ++k) {
            const PackedRecord packed = record(records[k]);
            out.records_[first + static_cast<std::uint32_t>(k)] = packed;
        }
        return first;
    }

    std::uint32_t block(const Block* b) {
        if (!b) return catalogue::kNone;
        if (auto it = packedBlocks.find(b); it != packedBlocks.end()) return it->second;
        // Known before its records are packed, so that a block met again
        // inside itself refers back to it instead of being packed anew.
        const auto index = static_cast<std::uint32_t>(out.blocks_.size());
        packedBlocks.emplace(b, index);
        out.blocks_.push_back({0, 0});
        const std::int32_t count = b->records && b->count > 0 ? b->count : 0;
        const std::uint32_t first = run(b->records, count);
        out.blocks_[index] = {first, count};
        return index;
    }

    PackedRecord record(const Record& r) {
        PackedRecord p{};
        p.op = r.op;
        p.count = r.count;
        p.i = r.i;
        p.name = text(r.name);
        p.description = text(r.description);
        p.uiGuides = text(r.uiGuides);
        p.s = text(r.s);
        const int n = catalogue::valueCountOf(r.op);
        p.values = n ? values(r.v, n) : 0;
        p.block = r.op == Op::Block ? block(r.block) : catalogue::kNone;
        p.plugin = r.plugin;
        std::memcpy(&p.doubleBits, &r.d, sizeof r.d);
        return p;
    }

    void type(const catalogue::TypeEntry& row) {
        PackedType t{};
        t.position = row.position;
        t.name = text(row.name);
        t.classId = row.classId;
        t.interfaces = row.interfaces;
        t.recordCount = row.records && row.recordCount > 0 ? row.recordCount : 0;
        out.types_.push_back(t);
        const std::size_t at = out.types_.size() - 1;
        const std::uint32_t first = run(row.records, t.recordCount);
        out.types_[at].firstRecord = first;
    }
};

PackedCatalogue::PackedCatalogue(const catalogue::Range* ranges, std::int32_t rangeCount) {
    Builder b{*this, {}, {}, {}};
    for (std::int32_t r = 0; r < rangeCount; ++r) {
        if (!ranges[r].types) continue;  // a range without rows yet
        for (std::int32_t k = 0; k < ranges[r].count; ++k) b.type(ranges[r].types[k]);
    }
    finish();
}

PackedCatalogue::PackedCatalogue(const catalogue::TypeEntry& row) {
    Builder b{*this, {}, {}, {}};
    b.type(row);
    finish();
}

void PackedCatalogue::finish() {
    view_.text = text_.data();
    view_.values = values_.data();
    view_.records = records_.data();
    view_.blocks = blocks_.data();
    view_.blockCount = static_cast<std::int32_t>(blocks_.size());
    view_.types = types_.data();
    view_.typeCount = static_cast<std::int32_t>(types_.size());
}

// ---- the source file ------------------------------------------------------

namespace {

std::string number(const char* format, unsigned long long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string u(std::uint64_t value) { return number("%llu", value); }
std::string hex(std::uint64_t value) { return number("0x%llX", value); }
std::string i32(std::int32_t value) {
    // INT32_MIN cannot be written as a negated literal of type int.
    if (value == INT32_MIN) return "(-2147483647 - 1)";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

// The texts as adjacent string literals, 96 bytes each. Every byte outside
// plain printable ASCII, and every quote, backslash and question mark, is a
// three-digit octal escape, which a following digit cannot extend.
std::string textLiteral(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += 96) {
        out += "    \"";
        for (std::size_t k = at; k < text.size() && k < at + 96; ++k) {
            const auto ch = static_cast<unsigned char>(text[k]);
            if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\' && ch != '?') {
                out += static_cast<char>(ch);
            } else {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\%03o", ch);
                out += esc;
            }
        }
        out += "\"\n";
    }
    if (text.empty()) out += "    \"\"\n";
    return out;
}

}  // namespace

std::string sourceOf(const PackedCatalogue& packed) {
    std::string out;
    out += "// Written at build time by blankmods_pack_catalogue from the rows of\n"
           "// blankmods/plugins. Do not edit: change the rows.\n"
           "#include \"blankmods/plugins/packed_catalogue.h\"\n\n"
           "namespace blankmods::catalogue {\n\nnamespace {\n\n";

    out += "const char kText[] =\n" + textLiteral(packed.text()) + ";\n\n";

    out += "const std::uint32_t kValues[] = {\n";
    for (std::uint32_t v : packed.values()) out += "    " + hex(v) + ",\n";
    if (packed.values().empty()) out += "    0,\n";
    out += "};\n\n";

    out += "// op, count, i, name, description, uiGuides, s, values, block, plugin, doubleBits\n"
           "const PackedRecord kRecords[] = {\n";
    for (const PackedRecord& r : packed.records())
        out += "    {static_cast<Op>(" + u(static_cast<unsigned>(r.op)) + "), " + i32(r.count) + ", " + i32(r.i) +
               ", " + u(r.name) + "u, " + u(r.description) + "u, " + u(r.uiGuides) + "u, " + u(r.s) + "u, " +
               u(r.values) + "u, " + u(r.block) + "u, " + hex(r.plugin) + "ull, " + hex(r.doubleBits) + "ull},\n";
    if (packed.records().empty()) out += "    {},\n";
    out += "};\n\n";

    out += "const PackedBlock kBlocks[] = {\n";
    for (const PackedBlock& b : packed.blocks()) out += "    {" + u(b.first) + "u, " + i32(b.count) + "},\n";
    if (packed.blocks().empty()) out += "    {},\n";
    out += "};\n\n";

    out += "// position, name, classId, interfaces, firstRecord, recordCount\n"
           "const PackedType kTypes[] = {\n";
    for (const PackedType& t : packed.types())
        out += "    {" + i32(t.position) + ", " + u(t.name) + "u, " + hex(t.classId) +
               "ull, static_cast<InterfaceSet>(" + u(static_cast<unsigned>(t.interfaces)) + "), " + u(t.firstRecord) +
               "u, " + i32(t.recordCount) + "},\n";
    if (packed.types().empty()) out += "    {},\n";
    out += "};\n\n";

    out += "constexpr Packed kPacked = {kText, kValues, kRecords, kBlocks, " +
           i32(static_cast<std::int32_t>(packed.blocks().size())) + ", kTypes, " +
           i32(static_cast<std::int32_t>(packed.types().size())) + "};\n\n";
    out += "}  // namespace\n\nconst Packed& packedCatalogue() { return kPacked; }\n\n"
           "}  // namespace blankmods::catalogue\n";
    return out;
}

}  // namespace blankmods::packer
