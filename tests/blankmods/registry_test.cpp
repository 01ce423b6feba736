// The registry on a small table: registration order, enumeration and its
// stop, unload order, and what a failing host leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"

namespace {

using namespace blankmods::catalogue;
using blankmods::DescSlot;
using blankmods::Library;
using frame_test::HostTest;
using frame_test::TraceLog;
namespace hc = TUtils::HostControl;

const Record kAlpha[] = {
    BM_INT("a1", 1, -1, nullptr, nullptr),
    BM_INT("a2", 2, -1, nullptr, nullptr),
};
const Record kBeta[] = {
    BM_FLOAT("b1", 1, -1, nullptr, nullptr),
    BM_FLOAT("b2", 2, -1, nullptr, nullptr),
};
const Record kDelta[] = {BM_BOOL("d1", 1, -1, nullptr, nullptr)};

const TypeEntry kFirst[] = {
    {1, "Alpha", 101, InterfaceSet::Generic, kAlpha, 2},
    {2, "Beta", 102, InterfaceSet::ColorTexture, kBeta, 2},
    {3, "Gamma", 103, InterfaceSet::Light, nullptr, 0},
};
const TypeEntry kLater[] = {{7, "Delta", 0x1000000007ull, InterfaceSet::Volume, kDelta, 1}};

// A range not transcribed yet sits between the two.
const Range kRanges[] = {{kFirst, 3}, {nullptr, 0}, {kLater, 1}};
constexpr std::int32_t kRangeCount = 3;

struct Names final : PluginDescEnumerator {
    std::vector<std::string> seen;
    int stopAt = 0;  // answer 0 at this call; 0 never
    int onPluginDesc(PluginDesc* desc) override {
        seen.emplace_back(desc->getName());
        return static_cast<int>(seen.size()) == stopAt ? 0 : 1;
    }
};

class RegistryTest : public HostTest {
protected:
    DescSlot slots[8];
};

TEST_F(RegistryTest, EnumerationYieldsTheNewestFirst) {
    Library library(slots, 8);
    library.load(kRanges, kRangeCount);
    PluginLibDesc* lib = library.libDesc();
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getName(), "Dummy Library");
    ASSERT_NE(lib->getDescription(), nullptr);
    EXPECT_STREQ(lib->getDescription(), "");
    EXPECT_EQ(lib->spare, 0u);

    EXPECT_EQ(lib->enumPluginDescs(nullptr), 4);
    Names all;
    EXPECT_EQ(lib->enumPluginDescs(&all), 4);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"Delta", "Gamma", "Beta", "Alpha"}));

    // Every descriptor's description is complete and its own, also without
    // records.
    for (std::int32_t k = 0; k < library.builtCount(); ++k) {
        blankmods::TypeDesc* d = library.built(k);
        auto* own = reinterpret_cast<const unsigned char*>(d);
        auto* list = reinterpret_cast<const unsigned char*>(d->paramListDesc);
        EXPECT_TRUE(list >= own && list < own + sizeof(blankmods::TypeDesc)) << d->getName();
    }
}

TEST_F(RegistryTest, EnumeratorAnsweringZeroStopsAfterThatDescriptor) {
    Library library(slots, 8);
    library.load(kRanges, kRangeCount);
    const std::vector<std::string> order = {"Delta", "Gamma", "Beta", "Alpha"};
    for (int k = 1; k <= 4; ++k) {
        Names names;
        names.stopAt = k;
        EXPECT_EQ(library.libDesc()->enumPluginDescs(&names), k);
        EXPECT_EQ(names.seen, std::vector<std::string>(order.begin(), order.begin() + k));
    }
}

TEST_F(RegistryTest, UnloadFreesTheListBeforeTearingDownDescriptorsNewestFirst) {
    std::vector<const void*> descriptions;
    TraceLog log;
    {
        Library library(slots, 8);
        library.load(kRanges, kRangeCount);
        for (std::int32_t k = 0; k < library.builtCount(); ++k)
            descriptions.push_back(library.built(k)->paramListDesc);
        log.events.clear();

        library.unload();
        EXPECT_EQ(library.registry().pluginDescListHead, nullptr);
        EXPECT_EQ(library.registry().pluginDescCount, 4);  // kept
        EXPECT_EQ(library.libDesc(), nullptr);
    }
    // Four nodes freed, then the four descriptions destroyed, newest first.
    ASSERT_EQ(log.events.size(), 8u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(log.events[k].first, hc::Event::VFree);
    EXPECT_EQ(log.objects(hc::Event::ListDescDestroyed),
              (std::vector<const void*>{descriptions[3], descriptions[2], descriptions[1], descriptions[0]}));
}

TEST_F(RegistryTest, DescriptorWithoutANodeIsNeitherCountedNorListedButTornDown) {
    Library library(slots, 8);
    hc::failVmallocAt(2);  // the node of the second type
    library.load(kRanges, kRangeCount);
    Names all;
    EXPECT_EQ(library.libDesc()->enumPluginDescs(nullptr), 3);
    EXPECT_EQ(library.libDesc()->enumPluginDescs(&all), 3);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"Delta", "Gamma", "Alpha"}));
    EXPECT_EQ(library.builtCount(), 4);

    hc::failVmallocAfter(0);  // no node at all from here
    Library none(slots + 4, 4);
    none.load(kRanges, kRangeCount);
    EXPECT_EQ(none.libDesc()->enumPluginDescs(nullptr), 0);
    EXPECT_EQ(none.libDesc()->enumPluginDescs(&all), 0);
    EXPECT_EQ(none.builtCount(), 4);
    // The fixture checks that all eight descriptions are destroyed.
}

struct Failure {
    const char* what;
    void (*arm)();
    long descriptionsDestroyedBeforeUnload;
};

class RegistryFailure : public RegistryTest, public ::testing::WithParamInterface<Failure> {};

// The host fails while the second type is built: that type is taken apart
// again, the first stays registered, and the exception leaves the load.
TEST_P(RegistryFailure, HalfBuiltDescriptorIsTakenApartAndEarlierOnesStay) {
    TraceLog log;
    Library library(slots, 8);
    GetParam().arm();
    EXPECT_THROW(library.load(kRanges, kRangeCount), TUtils::HostFault);
    EXPECT_EQ(library.builtCount(), 1);
    EXPECT_EQ(library.registry().pluginDescCount, 1);
    ASSERT_NE(library.registry().pluginDescListHead, nullptr);
    EXPECT_STREQ(library.registry().pluginDescListHead->desc->getName(), "Alpha");
    EXPECT_EQ(library.registry().pluginDescListHead->next, nullptr);
    EXPECT_EQ(library.libDesc(), nullptr);
    EXPECT_EQ(hc::liveListDescs(), 1);
    EXPECT_EQ(log.count(hc::Event::ListDescDestroyed), GetParam().descriptionsDestroyedBeforeUnload);
    hc::reset();
    // The destructor unloads what was built; the fixture checks it is all gone.
}

INSTANTIATE_TEST_SUITE_P(
    HostFaults, RegistryFailure,
    ::testing::Values(Failure{"add", [] { hc::throwOnAddCall(4); }, 1},  // Beta's second record
                      Failure{"construct", [] { hc::throwOnListDescConstruct(2); }, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RegistryTest, RowsBeyondTheStorageAreNotRegistered) {
    Library library(slots, 2);
    library.load(kRanges, kRangeCount);
    Names all;
    EXPECT_EQ(library.libDesc()->enumPluginDescs(&all), 2);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"Beta", "Alpha"}));
}

TEST_F(RegistryTest, EmptyCatalogueStillHasALibraryDescriptor) {
    Library library(slots, 8);
    library.load(nullptr, 0);
    Names all;
    EXPECT_EQ(library.libDesc()->enumPluginDescs(nullptr), 0);
    EXPECT_EQ(library.libDesc()->enumPluginDescs(&all), 0);
}

}  // namespace
