// One catalogue type's descriptor and instance: interface answers, instance
// life cycle with its parameter list, and registration with a host object.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_test_support.h"

namespace {

using namespace blankmods::catalogue;
using blankmods::TypeDesc;
using frame_test::HostTest;
using frame_test::OneType;
using frame_test::TraceLog;
namespace hc = TUtils::HostControl;

// Default rows for row(), used by the tests below. The int default 3 is what a new instance must
// report for "level" before anything is set, and the two rows give the call count of 2 that
// DescriptorAnswersItsRow expects.
const Record kRecords[] = {
    BM_INT("level", 3, -1, "how much", nullptr),
    BM_FLOAT("scale", 1.5f, -1, nullptr, nullptr),
};

// count must equal the length of records; the default 2 belongs to kRecords, so a caller passing
// other records has to pass their count too. The class id needs more than 32 bits: cut to its low
// half it would be 0xF0000001, and the getClassID check would fail.
TypeEntry row(InterfaceSet set, const Record* records = kRecords, std::int32_t count = 2) {
    return {7, "TexSample", 0x2F0000001ull, set, records, count};
}

// The answer expected for an id of the type's own set. It is a marker that the tests compare by
// address and do not dereference.
PluginInterface* const kDummy = reinterpret_cast<PluginInterface*>(DUMMY_INTERFACE);

// An interface the host adds to an instance's list.
struct HostInterface final : PluginInterface {
    // The id is chosen by the test, so one instance can pose as an interface inside or outside the
    // set under test. The tests compare just its address, which is why getPlugin can answer null.
    explicit HostInterface(std::uint64_t i) : id(i) {}
    std::uint64_t id;
    std::uint64_t getInterfaceID() const override { return id; }
    PluginBase* getPlugin() override { return nullptr; }
};

// ---- interface answers --------------------------------------------------

struct SetCase {
    InterfaceSet set;
    // Ids for which getInterface has to give kDummy. The list is empty for Generic, which leaves
    // the generic id as the sole accepted one.
    std::vector<std::uint64_t> own;
    // Becomes the suffix of the generated test name, so it has to be unique in kSets and made of
    // letters and digits.
    const char* name;
};

// The sets as the host sees them, each with its own ids.
const SetCase kSets[] = {
    {InterfaceSet::Generic, {}, "Generic"},
    {InterfaceSet::ColorTexture, {0x77780002}, "ColorTexture"},
    {InterfaceSet::FloatTexture, {0x7782F8E5}, "FloatTexture"},
    {InterfaceSet::Brdf, {0x77770020}, "Brdf"},
    {InterfaceSet::RenderChannel, {0x77836B59}, "RenderChannel"},
    {InterfaceSet::GeometrySource, {0x77770003}, "GeometrySource"},
    {InterfaceSet::BrdfMaterial, {0x77770020, 0x77770002}, "BrdfMaterial"},
    {InterfaceSet::UvwGenerator, {0x780B88A9}, "UvwGenerator"},
    {InterfaceSet::Light, {0x77780005}, "Light"},
    {InterfaceSet::Volume, {0x2005072410}, "Volume"},
    {InterfaceSet::ColorFloatTexture, {0x77780002, 0x7782F8E5}, "ColorFloatTexture"},
    {InterfaceSet::IntTexture, {0x7782F8EA}, "IntTexture"},
    {InterfaceSet::Node, {0x77790001}, "Node"},
    {InterfaceSet::NodeLight, {0x77790001, 0x77780005}, "NodeLight"},
    {InterfaceSet::LightUvwGenerator, {0x77780005, 0x780B88A9}, "LightUvwGenerator"},
    {InterfaceSet::TransformTexture, {0x7782F8E9}, "TransformTexture"},
    {InterfaceSet::RenderView, {0x77770004}, "RenderView"},
    {InterfaceSet::BitmapBuffer, {0x77780003, 0x177780003}, "BitmapBuffer"},
    {InterfaceSet::NodeGeometrySource, {0x77790001, 0x77770003}, "NodeGeometrySource"},
    {InterfaceSet::MapChannels, {0x77780010}, "MapChannels"},
    {InterfaceSet::MatrixTexture, {0x7782F8E7}, "MatrixTexture"},
    {InterfaceSet::VectorTexture, {0x7782F8E6}, "VectorTexture"},
    {InterfaceSet::LightLinker, {0x77DE86C8}, "LightLinker"},
    {InterfaceSet::NodeGeometrySourceVolume, {0x77790001, 0x77770003, 0x2005072410}, "NodeGeometrySourceVolume"},
    {InterfaceSet::BrdfMaterialColorTexture, {0x77770020, 0x77770002, 0x77780002}, "BrdfMaterialColorTexture"},
    {InterfaceSet::BrdfMaterialVolume, {0x77770020, 0x77770002, 0x2005072410}, "BrdfMaterialVolume"},
};

// Compares all 64 bits. An empty list gives false, so in the Generic case no probe counts as an
// own id.
bool contains(const std::vector<std::uint64_t>& v, std::uint64_t id) {
    for (std::uint64_t x : v)
        if (x == id) return true;
    return false;
}

// HostTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class InterfaceAnswers : public HostTest, public ::testing::WithParamInterface<SetCase> {};

// Every id that matters: each known id, each of them with any one of its 64
// bits flipped, 0 and the powers of two. Only the set's own ids and the
// generic id are answered; everything else goes to the (empty) interface list.
TEST_P(InterfaceAnswers, OnlyTheSetsOwnIdsAndTheGenericIdInAll64Bits) {
    const SetCase& c = GetParam();
    const TypeEntry entry = row(c.set);
    OneType type(entry);
    Plugin* instance = type.desc->newPlugin();
    ASSERT_NE(instance, nullptr);

    int knownCount = 0;
    const std::uint64_t* known = TUtils::Dump::interfaceIds(&knownCount);
    // With n known ids the list grows to 1 + 65n + 64 probes. Flipping high bits catches a
    // comparison that drops the upper half: 0x77780002 with bit 32 flipped is 0x177780002 and has
    // to be refused.
    std::vector<std::uint64_t> probes = {0};
    for (int k = 0; k < knownCount; ++k) {
        probes.push_back(known[k]);
        for (int bit = 0; bit < 64; ++bit) probes.push_back(known[k] ^ (std::uint64_t{1} << bit));
    }
    for (int bit = 0; bit < 64; ++bit) probes.push_back(std::uint64_t{1} << bit);

    for (std::uint64_t id : probes) {
        // The expectation comes from the id itself and not from how the probe was made, because a
        // flipped id can be another valid one. For BitmapBuffer, 0x77780003 with bit 32 flipped is
        // 0x177780003, which is also in its set.
        const bool own = contains(c.own, id);
        const bool generic = id == TUtils::IID_TINDRA_PLUGIN;
        // Descriptor and instance are asked about the same id, so a set known to one and not to
        // the other shows up here.
        EXPECT_EQ(type.desc->supportsInterface(id), own || generic) << std::hex << id;
        PluginInterface* got = instance->getInterface(id);
        // For the generic id the answer is a base part of the instance itself. The casts go down
        // to TindraPlugin and up to TindraPluginInterface so that the compiler adjusts the address
        // to that base before the comparison.
        if (own)
            EXPECT_EQ(got, kDummy) << std::hex << id;
        else if (generic)
            EXPECT_EQ(got, static_cast<TUtils::TindraPluginInterface*>(static_cast<TUtils::TindraPlugin*>(instance)));
        else
            EXPECT_EQ(got, nullptr) << std::hex << id;
    }
    type.desc->deletePlugin(instance);
}

// The lambda names each run after its set, so a failure reads AllSets/...Volume instead of an
// index.
INSTANTIATE_TEST_SUITE_P(AllSets, InterfaceAnswers, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, IdsThatLookLikeOwnIdsAreNotAnswered) {
    // Pairs a set with an id that resembles one of its own but differs from it in some of the 64
    // bits.
    struct Case {
        InterfaceSet set;
        std::uint64_t id;
    };
    const Case cases[] = {
        {InterfaceSet::Volume, 0x05072410},                  // low 32 bits of the volume id
        {InterfaceSet::Volume, 2005072410},                  // its digits read as decimal
        {InterfaceSet::BitmapBuffer, 0x277780003},           // bit 33 instead of bit 32
        {InterfaceSet::BitmapBuffer, 0x377780003},           // bits 32 and 33
        {InterfaceSet::BitmapBuffer, std::uint64_t{1} << 32},
        {InterfaceSet::ColorTexture, 0x7782F8E5},            // a float texture id
    };
    for (const Case& c : cases) {
        // The set belongs to the descriptor, so each case builds its own type and instance.
        const TypeEntry entry = row(c.set);
        OneType type(entry);
        Plugin* instance = type.desc->newPlugin();
        ASSERT_NE(instance, nullptr);
        EXPECT_FALSE(type.desc->supportsInterface(c.id)) << std::hex << c.id;
        EXPECT_EQ(instance->getInterface(c.id), nullptr) << std::hex << c.id;
        type.desc->deletePlugin(instance);
    }
}

TEST_F(HostTest, IdsOutsideTheSetReachInterfacesTheHostAdded) {
    const TypeEntry entry = row(InterfaceSet::ColorTexture);
    OneType type(entry);
    Plugin* instance = type.desc->newPlugin();
    ASSERT_NE(instance, nullptr);
    // One id outside the set, one of 0 and one that the set itself owns. The objects live on the
    // stack until the end of the test, so they are still there when deletePlugin runs on the
    // instance whose list holds them.
    HostInterface floatTexture(0x7782F8E5), zero(0), colour(0x77780002);
    ASSERT_TRUE(instance->addInterface(&floatTexture, 0));
    ASSERT_TRUE(instance->addInterface(&zero, 0));
    // Adding an interface under an own id succeeds, although a lookup of that id will not reach
    // it.
    ASSERT_TRUE(instance->addInterface(&colour, 0));

    EXPECT_EQ(instance->getInterface(0x7782F8E5), &floatTexture);
    EXPECT_EQ(instance->getInterface(0), &zero);           // 0 falls through to the list
    EXPECT_EQ(instance->getInterface(0x77780002), kDummy);  // own ids win over the list
    EXPECT_FALSE(type.desc->supportsInterface(0x7782F8E5));  // the descriptor answers from its set only
    type.desc->deletePlugin(instance);
}

// ---- descriptor answers ---------------------------------------------------

TEST_F(HostTest, DescriptorAnswersItsRow) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    EXPECT_EQ(type.desc->getClassID(), 0x2F0000001ull);
    EXPECT_STREQ(type.desc->getName(), "TexSample");
    EXPECT_STREQ(type.desc->getDescription(), "Dummy");
    // The three extension queries get a usable pointer and still have to answer null.
    EXPECT_EQ(type.desc->extensionQueryA(1, &type), nullptr);
    EXPECT_EQ(type.desc->extensionQueryB(2, &type), nullptr);
    EXPECT_EQ(type.desc->extensionQueryC(3, &type), nullptr);
    // One call for each of the two rows in kRecords.
    EXPECT_EQ(type.desc->paramListDesc->callCount(), 2);
}

// ---- instances ----------------------------------------------------------

TEST_F(HostTest, GenericInterfaceLeadsBackToInstanceAndDescriptor) {
    const TypeEntry entry = row(InterfaceSet::Light);
    OneType type(entry);
    Plugin* instance = type.desc->newPlugin();
    ASSERT_NE(instance, nullptr);
    // The round trip starts from the instance, takes its generic interface and has to arrive back
    // at the same Plugin pointer and the same descriptor.
    PluginInterface* generic = instance->getInterface(TUtils::IID_TINDRA_PLUGIN);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->getInterfaceID(), TUtils::IID_TINDRA_PLUGIN);
    EXPECT_STREQ(generic->getInterfaceName(), "EXT_TINDRA_PLUGIN");
    EXPECT_EQ(generic->getPlugin(), instance);
    EXPECT_EQ(instance->getPluginDesc(), type.desc);
    // State of a new instance before a host has filled it in: tag -1 and no name.
    EXPECT_EQ(instance->hostTag, -1);
    EXPECT_EQ(instance->name, nullptr);
    generic->release();  // the owner's releaseInterface does nothing
    // The same pointer coming back shows that release neither destroyed the interface nor detached
    // it from the instance.
    EXPECT_EQ(instance->getInterface(TUtils::IID_TINDRA_PLUGIN), generic);
    type.desc->deletePlugin(instance);
}

TEST_F(HostTest, ParametersAreSetAndReadThroughTheGenericInterface) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    Plugin* instance = type.desc->newPlugin();
    ASSERT_NE(instance, nullptr);
    // This downcast is valid because the generic id yields a TindraPluginInterface. The answer for
    // an own id is the kDummy marker, which must not be cast and used this way.
    auto* ti = static_cast<TUtils::TindraPluginInterface*>(instance->getInterface(TUtils::IID_TINDRA_PLUGIN));

    TUtils::TindraPluginParameter* level = ti->getParameter("level");
    ASSERT_NE(level, nullptr);
    // No value has been set yet, so this is the default from the "level" row.
    EXPECT_EQ(level->getInt(), 3);
    TUtils::TindraPluginParameter value("level", TUtils::TYPE_INT);
    value.setInt(-8);
    // setParameter finds its target by the name and type carried in value; 1 means accepted, and
    // the next read has to show -8 in place of 3.
    EXPECT_EQ(ti->setParameter(&value), 1);
    EXPECT_EQ(ti->getParameter("level")->getInt(), -8);

    // The name exists but its row is an int, so a float parameter is refused with 0.
    TUtils::TindraPluginParameter wrongType("level", TUtils::TYPE_FLOAT);
    EXPECT_EQ(ti->setParameter(&wrongType), 0);  // the host's answer, passed on
    EXPECT_EQ(ti->getParameter("missing"), nullptr);
    type.desc->deletePlugin(instance);
}

TEST_F(HostTest, DeletingAnInstanceGivesItsListBackOnce) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    // Two ways to end an instance: through its descriptor, and by deleting an interface pointer,
    // which depends on the virtual destructor to destroy the whole object.
    for (bool throughInterface : {false, true}) {
        TraceLog log;
        Plugin* instance = type.desc->newPlugin();
        ASSERT_NE(instance, nullptr);
        auto* ti = static_cast<TUtils::TindraPluginInterface*>(instance->getInterface(TUtils::IID_TINDRA_PLUGIN));
        // Saved now because ti->params cannot be read once the instance is gone.
        const void* list = ti->params;
        ASSERT_NE(list, nullptr);
        if (throughInterface)
            delete static_cast<PluginInterface*>(ti);
        else
            type.desc->deletePlugin(instance);
        // Comparing with a one-element list checks the count as well as the address: a second
        // release of the list would add an entry and fail.
        EXPECT_EQ(log.objects(hc::Event::DeleteParameterList), std::vector<const void*>{list});
        EXPECT_EQ(log.objects(hc::Event::VFree), std::vector<const void*>{instance});
    }
    type.desc->deletePlugin(nullptr);  // nothing
}

TEST_F(HostTest, NoMemoryForAnInstanceGivesNullAndCallsNothing) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    TraceLog log;
    // Set after OneType has been built, so the allocation that fails is the one newPlugin makes
    // for the instance.
    hc::failVmallocAt(1);
    EXPECT_EQ(type.desc->newPlugin(), nullptr);
    // The instance memory comes first; without it no parameter list may be requested, since nobody
    // would own it.
    EXPECT_EQ(log.count(hc::Event::NewParameterList), 0);
}

TEST_F(HostTest, InstanceWithoutParameterListAnswersEmpty) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    // A null list is not an error for newPlugin: the instance is still made, and its parameter
    // calls have to cope with params being null.
    hc::setNewParameterListMode(hc::ListMode::ReturnNull);
    Plugin* instance = type.desc->newPlugin();
    ASSERT_NE(instance, nullptr);
    auto* ti = static_cast<TUtils::TindraPluginInterface*>(instance->getInterface(TUtils::IID_TINDRA_PLUGIN));
    EXPECT_EQ(ti->params, nullptr);
    TUtils::TindraPluginParameter value("level", TUtils::TYPE_INT);
    EXPECT_EQ(ti->setParameter(&value), 0);
    EXPECT_EQ(ti->getParameter("level"), nullptr);
    // Begins after creation, so the log covers the deletion alone. With no list there is nothing
    // to give back.
    TraceLog log;
    type.desc->deletePlugin(instance);
    EXPECT_EQ(log.count(hc::Event::DeleteParameterList), 0);
}

TEST_F(HostTest, HostExceptionWhileMakingTheListFreesTheInstance) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    hc::setNewParameterListMode(hc::ListMode::Throw);
    // Taken after the type is built and before newPlugin, so a difference can come only from the
    // failed creation.
    const long before = hc::liveBlocks();
    // The exception has to reach the caller, and the memory already obtained for the instance has
    // to be released on the way.
    EXPECT_THROW(type.desc->newPlugin(), TUtils::HostFault);
    EXPECT_EQ(hc::liveBlocks(), before);
}

// An instance of the base class with a descriptor of choice.
struct BareInstance final : TUtils::TindraPlugin {
    using TindraPlugin::TindraPlugin;
    // The inherited constructors take a descriptor pointer, which lets the test below pass null or
    // a half-built descriptor without going through newPlugin.
    PluginBase* getPlugin() override { return this; }
};

TEST_F(HostTest, InstanceWithoutDescriptionNeverCallsTheHostForItsList) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    // Kept so that it can be put back: the loop clears the descriptor's field, and OneType should
    // be torn down with the descriptor in the state it was built in.
    TUtils::TindraParameterListDesc* description = type.desc->paramListDesc;
    TraceLog log;
    // First no descriptor at all, then one whose paramListDesc is null. Both must give an instance
    // with null params.
    for (TUtils::TindraPluginDesc* desc : {static_cast<TUtils::TindraPluginDesc*>(nullptr),
                                           static_cast<TUtils::TindraPluginDesc*>(type.desc)}) {
        type.desc->paramListDesc = nullptr;  // a descriptor still being built
        auto* instance = new BareInstance(desc);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->params, nullptr);
        EXPECT_EQ(instance->getParameter("level"), nullptr);
        delete instance;
    }
    type.desc->paramListDesc = description;
    EXPECT_EQ(log.count(hc::Event::NewParameterList), 0);
    EXPECT_EQ(log.count(hc::Event::DeleteParameterList), 0);
}

// ---- registration with a host object ------------------------------------

TEST_F(HostTest, RegisteringAddsTheDescriptorThenItsParameters) {
    const TypeEntry entry = row(InterfaceSet::Generic);
    OneType type(entry);
    TUtils::TindraPluginHost host;
    {
        // Each block has its own log, so the events of one step do not mix with those of the next.
        TraceLog log;
        type.desc->registerPlugin(&host);
        // Events hold untyped addresses, so the descriptor must be converted to its PluginDesc
        // base first; the address of another base part could differ. The order matters too: the
        // descriptor is added before its parameters.
        const std::vector<std::pair<hc::Event, const void*>> want = {
            {hc::Event::AddPluginDesc, static_cast<PluginDesc*>(type.desc)},
            {hc::Event::RegisterParameters, static_cast<PluginDesc*>(type.desc)},
        };
        EXPECT_EQ(log.events, want);
        EXPECT_EQ(host.parametersOf(type.desc), type.desc->paramListDesc);
    }
    {
        TraceLog log;
        type.desc->unregisterPlugin(&host);
        // Removing the descriptor is the single event expected; there is no separate one for its
        // parameters.
        const std::vector<std::pair<hc::Event, const void*>> want = {
            {hc::Event::RemovePluginDesc, static_cast<PluginDesc*>(type.desc)}};
        EXPECT_EQ(log.events, want);
        EXPECT_EQ(host.getPluginDescCount(), 0);
    }
    {
        TraceLog log;
        // Without a host both calls return having logged nothing.
        type.desc->registerPlugin(nullptr);
        type.desc->unregisterPlugin(nullptr);
        EXPECT_TRUE(log.events.empty());
    }
}

}  // namespace
