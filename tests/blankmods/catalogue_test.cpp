// The catalogue table as the frame walks it: positions in registration
// order, names and class ids that identify one type each, and, once every
// range is present, the totals of the whole catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "blankmods/plugins/catalogue.h"

namespace {

using namespace blankmods::catalogue;

// Counts what a record list amounts to once its blocks are opened: a Block record adds the records
// inside it, at any depth, and nothing for itself. Two plain records and a block of three give 5.
// With a count of 0 the pointer is not touched, so a row with null records is fine.
std::int32_t recordsOf(const Record* records, std::int32_t count) {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < count; ++k)
        n += records[k].op == Op::Block ? recordsOf(records[k].block->records, records[k].block->count) : 1;
    return n;
}

TEST(Catalogue, RowsAreInPositionOrderAndIdentifyOneTypeEach) {
    std::int32_t rangeCount = 0;
    const Range* all = ranges(&rangeCount);
    // Not reset between ranges, so positions must rise strictly across the whole table. Starting
    // from 0 makes 1 the lowest position that passes.
    int last = 0;
    std::set<std::string> names;
    std::set<std::uint64_t> classIds;
    for (std::int32_t r = 0; r < rangeCount; ++r) {
        for (std::int32_t k = 0; k < all[r].count; ++k) {
            const TypeEntry& t = all[r].types[k];
            ASSERT_NE(t.name, nullptr);
            EXPECT_GT(t.position, last) << t.name;
            EXPECT_LE(t.position, 501) << t.name;
            last = t.position;
            // insert reports false in its second member when the value is already in the set,
            // which is how a repeat is found.
            EXPECT_TRUE(names.insert(t.name).second) << "name twice: " << t.name;
            EXPECT_TRUE(classIds.insert(t.classId).second) << "class id twice: " << t.name;
            // The pointer is null exactly when the count is zero; neither may occur without the
            // other.
            EXPECT_EQ(t.records == nullptr, t.recordCount == 0) << t.name;
            for (std::int32_t n = 0; n < t.recordCount; ++n)
                if (t.records[n].op == Op::Block) {
                    ASSERT_NE(t.records[n].block, nullptr) << t.name;
                } else {
                    // Only the row's own records are looked at; those inside a block are not
                    // opened here.
                    EXPECT_NE(t.records[n].name, nullptr) << t.name << " record " << n + 1;
                }
        }
    }
}

TEST(Catalogue, CompleteCatalogueHasItsKnownTotals) {
    std::int32_t rangeCount = 0;
    const Range* all = ranges(&rangeCount);
    int types = 0, records = 0, withoutRecords = 0;
    std::map<InterfaceSet, int> bySet;
    for (std::int32_t r = 0; r < rangeCount; ++r)
        for (std::int32_t k = 0; k < all[r].count; ++k) {
            const TypeEntry& t = all[r].types[k];
            ++types;
            const int n = recordsOf(t.records, t.recordCount);
            records += n;
            // The comparison adds 1 or 0. It uses the opened count, so a row holding nothing but
            // empty blocks would count as well.
            withoutRecords += n == 0;
            ++bySet[t.interfaces];
        }
    // The totals below hold for the full table alone, so a partial one is skipped and not failed.
    if (types != 501) GTEST_SKIP() << types << " of 501 types present";
    EXPECT_EQ(records, 8468);
    EXPECT_EQ(withoutRecords, 11);
    const std::map<InterfaceSet, int> want = {
        {InterfaceSet::Generic, 85},
        {InterfaceSet::ColorTexture, 177},
        {InterfaceSet::FloatTexture, 53},
        {InterfaceSet::Brdf, 44},
        {InterfaceSet::RenderChannel, 27},
        {InterfaceSet::GeometrySource, 23},
        {InterfaceSet::BrdfMaterial, 21},
        {InterfaceSet::UvwGenerator, 13},
        {InterfaceSet::Light, 11},
        {InterfaceSet::Volume, 9},
        {InterfaceSet::ColorFloatTexture, 7},
        {InterfaceSet::IntTexture, 6},
        {InterfaceSet::Node, 4},
        {InterfaceSet::NodeLight, 4},
        {InterfaceSet::LightUvwGenerator, 3},
        {InterfaceSet::TransformTexture, 2},
        {InterfaceSet::RenderView, 2},
        {InterfaceSet::BitmapBuffer, 2},
        {InterfaceSet::NodeGeometrySource, 1},
        {InterfaceSet::MapChannels, 1},
        {InterfaceSet::MatrixTexture, 1},
        {InterfaceSet::VectorTexture, 1},
        {InterfaceSet::LightLinker, 1},
        {InterfaceSet::NodeGeometrySourceVolume, 1},
        {InterfaceSet::BrdfMaterialColorTexture, 1},
        {InterfaceSet::BrdfMaterialVolume, 1},
    };
    // Comparing whole maps also catches an interface set that is missing from the list. The
    // expected counts add up to 501, so a type moved to another set changes two of them.
    EXPECT_EQ(bySet, want);
    EXPECT_STREQ(all[0].types[0].name, "PluginParameterStore");
    // The last row of the last range, which relies on that range having at least one row.
    EXPECT_STREQ(all[rangeCount - 1].types[all[rangeCount - 1].count - 1].name, "FilterArea");
}

}  // namespace
