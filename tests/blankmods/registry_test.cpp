// The registry on a small table: registration order, enumeration and its
// stop, unload order, descriptions built when first needed, and what a
// failing host leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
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
    const blankmods::packer::PackedCatalogue packed{kRanges, kRangeCount};
    DescSlot slots[8];
};

TEST_F(RegistryTest, EnumerationYieldsTheNewestFirst) {
    Library library(slots, 8);
    library.load(packed.view());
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

    // No description is built at load. Once asked for, every descriptor's
    // description is complete and its own, also without records.
    EXPECT_EQ(hc::liveListDescs(), 0);
    EXPECT_EQ(hc::addCalls(), 0);
    for (std::int32_t k = 0; k < library.builtCount(); ++k) {
        blankmods::TypeDesc* d = library.built(k);
        EXPECT_EQ(d->paramListDesc, nullptr) << d->getName();
        EXPECT_EQ(d->description(), d->paramListDesc) << d->getName();
        auto* own = reinterpret_cast<const unsigned char*>(d);
        auto* list = reinterpret_cast<const unsigned char*>(d->paramListDesc);
        EXPECT_TRUE(list >= own && list < own + sizeof(blankmods::TypeDesc)) << d->getName();
    }
    EXPECT_EQ(hc::addCalls(), 5);
}

TEST_F(RegistryTest, EnumeratorAnsweringZeroStopsAfterThatDescriptor) {
    Library library(slots, 8);
    library.load(packed.view());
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
        library.load(packed.view());
        for (std::int32_t k = 0; k < library.builtCount(); ++k)
            descriptions.push_back(library.built(k)->description());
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
    library.load(packed.view());
    Names all;
    EXPECT_EQ(library.libDesc()->enumPluginDescs(nullptr), 3);
    EXPECT_EQ(library.libDesc()->enumPluginDescs(&all), 3);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"Delta", "Gamma", "Alpha"}));
    EXPECT_EQ(library.builtCount(), 4);

    hc::failVmallocAfter(0);  // no node at all from here
    Library none(slots + 4, 4);
    none.load(packed.view());
    EXPECT_EQ(none.libDesc()->enumPluginDescs(nullptr), 0);
    EXPECT_EQ(none.libDesc()->enumPluginDescs(&all), 0);
    EXPECT_EQ(none.builtCount(), 4);
    // The fixture checks that all eight descriptions are destroyed.
}

struct Failure {
    const char* what;
    void (*arm)();  // armed just before Beta's description is asked for
    long descriptionsDestroyed;
    bool throughNewPlugin;  // asked for by newPlugin instead of registerPlugin
};

class RegistryFailure : public RegistryTest, public ::testing::WithParamInterface<Failure> {};

// The host fails while Beta's description is built on first need: what was
// built of it is taken apart again, the exception passes on, the host has
// not heard of Beta, and the next ask builds the description whole.
TEST_P(RegistryFailure, HalfBuiltDescriptionIsTakenApartAndTheNextAskBuildsIt) {
    Library library(slots, 8);
    library.load(packed.view());
    blankmods::TypeDesc* alpha = library.built(0);
    blankmods::TypeDesc* beta = library.built(1);
    TUtils::TindraPluginHost host;
    alpha->registerPlugin(&host);
    const long blocks = hc::liveBlocks();
    {
        TraceLog log;
        GetParam().arm();
        if (GetParam().throughNewPlugin)
            EXPECT_THROW(beta->newPlugin(), TUtils::HostFault);
        else
            EXPECT_THROW(beta->registerPlugin(&host), TUtils::HostFault);
        EXPECT_EQ(log.count(hc::Event::ListDescDestroyed), GetParam().descriptionsDestroyed);
        EXPECT_EQ(log.count(hc::Event::AddPluginDesc), 0);
    }
    hc::reset();
    EXPECT_EQ(hc::liveBlocks(), blocks);
    EXPECT_EQ(hc::liveListDescs(), 1);  // Alpha's
    EXPECT_EQ(beta->paramListDesc, nullptr);
    EXPECT_FALSE(beta->descriptionBuilt());
    EXPECT_EQ(host.getPluginDescCount(), 1);
    EXPECT_EQ(library.registry().pluginDescCount, 4);  // the registry is not touched

    beta->registerPlugin(&host);
    EXPECT_EQ(host.getPluginDescCount(), 2);
    ASSERT_NE(host.parametersOf(beta), nullptr);
    EXPECT_EQ(host.parametersOf(beta), beta->paramListDesc);
    EXPECT_EQ(beta->paramListDesc->callCount(), 2);
    alpha->unregisterPlugin(&host);
    beta->unregisterPlugin(&host);
    // The destructor unloads what was built; the fixture checks it is all gone.
}

INSTANTIATE_TEST_SUITE_P(
    HostFaults, RegistryFailure,
    ::testing::Values(Failure{"add", [] { hc::throwOnAddCall(2); }, 1, false},  // Beta's second record
                      Failure{"construct", [] { hc::throwOnListDescConstruct(1); }, 0, false},
                      Failure{"addForAnInstance", [] { hc::throwOnAddCall(2); }, 1, true},
                      Failure{"constructForAnInstance", [] { hc::throwOnListDescConstruct(1); }, 0, true}),
    [](const auto& info) { return std::string(info.param.what); });

// Asked for again and again, by registration, by instances and directly, a
// description is built once; the unload destroys only those that were built.
TEST_F(RegistryTest, DescriptionIsBuiltOnceOnFirstNeedAndOnlyBuiltOnesAreDestroyed) {
    TraceLog log;
    std::vector<const void*> built;
    {
        Library library(slots, 8);
        library.load(packed.view());
        EXPECT_EQ(log.count(hc::Event::ListDescConstructed), 0);
        blankmods::TypeDesc* alpha = library.built(0);
        blankmods::TypeDesc* delta = library.built(3);
        TUtils::TindraPluginHost host;
        for (int round = 0; round < 3; ++round) {
            alpha->registerPlugin(&host);
            alpha->unregisterPlugin(&host);
            Plugin* instance = delta->newPlugin();
            ASSERT_NE(instance, nullptr);
            delta->deletePlugin(instance);
            EXPECT_EQ(alpha->description(), alpha->paramListDesc);
        }
        EXPECT_EQ(log.objects(hc::Event::ListDescConstructed),
                  (std::vector<const void*>{alpha->paramListDesc, delta->paramListDesc}));
        EXPECT_EQ(hc::addCalls(), 3);  // two of Alpha's records, one of Delta's
        EXPECT_FALSE(library.built(1)->descriptionBuilt());
        EXPECT_FALSE(library.built(2)->descriptionBuilt());
        built = {alpha->paramListDesc, delta->paramListDesc};
    }
    EXPECT_EQ(log.objects(hc::Event::ListDescDestroyed), (std::vector<const void*>{built[1], built[0]}));
}

// Threads that ask for the same descriptions at once all get the one
// description of each type, built once.
TEST_F(RegistryTest, ThreadsAskingAtOnceShareOneDescriptionPerType) {
    Library library(slots, 8);
    library.load(packed.view());
    constexpr int kThreads = 8;
    std::vector<std::vector<const void*>> seen(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            // Half the threads walk the types from the last, so that two
            // threads meet on every type.
            for (std::int32_t k = 0; k < library.builtCount(); ++k) {
                const std::int32_t at = t % 2 ? library.builtCount() - 1 - k : k;
                seen[static_cast<std::size_t>(t)].push_back(library.built(at)->description());
            }
        });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(hc::liveListDescs(), 4);
    EXPECT_EQ(hc::addCalls(), 5);
    for (std::int32_t k = 0; k < library.builtCount(); ++k) {
        const void* description = library.built(k)->paramListDesc;
        ASSERT_NE(description, nullptr);
        for (int t = 0; t < kThreads; ++t) {
            const std::int32_t at = t % 2 ? library.builtCount() - 1 - k : k;
            EXPECT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(at)], description) << t;
        }
    }
}

TEST_F(RegistryTest, RowsBeyondTheStorageAreNotRegistered) {
    Library library(slots, 2);
    library.load(packed.view());
    Names all;
    EXPECT_EQ(library.libDesc()->enumPluginDescs(&all), 2);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"Beta", "Alpha"}));
}

TEST_F(RegistryTest, EmptyCatalogueStillHasALibraryDescriptor) {
    const blankmods::packer::PackedCatalogue empty(nullptr, 0);
    Library library(slots, 8);
    library.load(empty.view());
    Names all;
    EXPECT_EQ(library.libDesc()->enumPluginDescs(nullptr), 0);
    EXPECT_EQ(library.libDesc()->enumPluginDescs(&all), 0);
}

}  // namespace
