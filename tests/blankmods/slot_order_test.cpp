// The places of the virtual operations in each class's table: the binary
// interface with the host, which calls every operation by its place.
//
// A pointer to a virtual member function holds 1 + the byte offset of its
// entry in the table; a virtual destructor takes the first two entries (the
// destroying and the deleting form), so an operation's entry number equals
// its place counted from 1 with the destructor as place 1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_test_support.h"

namespace {

using blankmods::LibDesc;
using blankmods::TypeDesc;
using blankmods::TypeInstance;
using frame_test::HostTest;
using frame_test::OneType;
namespace hc = TUtils::HostControl;

// Checks the place of virtual operations in two ways. First, entryOf decodes pointers to member
// functions into table entry numbers, which expectPlaces compares with the numbers written in the
// tests. Then the last two tests use such numbers to call real objects through their raw tables,
// and check that the right operation answers. A changed order of virtual functions in a class
// header therefore fails here.
struct MemberRep {
    // For a virtual function this is an odd number, 1 + the byte offset; otherwise it is the
    // address of the function.
    std::uintptr_t ptr;
    // Bytes to add to the object's address before the call; not zero when the function belongs to
    // a base part that does not lie at the start of the object.
    std::ptrdiff_t adjust;
};

// The language gives no access to the inside of a member pointer, so its bytes are copied out. The
// size check stops the build where such pointers are not made of these two words.
template <class M>
MemberRep repOf(M member) {
    static_assert(sizeof(M) == sizeof(MemberRep));
    MemberRep rep;
    std::memcpy(&rep, &member, sizeof rep);
    return rep;
}

// The table entry of a virtual member function; -1 when it is not virtual.
template <class M>
long entryOf(M member) {
    MemberRep rep = repOf(member);
    // The -1 returned here matches no expected place, so an operation that loses its virtual
    // keyword fails the comparison. With 8-byte pointers, a ptr of 49 gives (49 - 1) / 8 = entry
    // 6.
    if ((rep.ptr & 1) == 0) return -1;
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

struct Slot {
    std::string name;
    long entry;
    long place;
};
// The function must not be overloaded, because entryOf deduces its type from the bare name.
#define SLOT(cls, fn, place) Slot{#cls "::" #fn, entryOf(&cls::fn), place}

// Does not stop at the first mismatch, so one run names all the operations that have moved.
void expectPlaces(const std::vector<Slot>& slots) {
    for (const Slot& s : slots) EXPECT_EQ(s.entry, s.place) << s.name;
}

// The destructor fills entries 0 and 1, so the first operation is at 2.
TEST(SlotOrder, PluginInterface) {
    expectPlaces({SLOT(PluginInterface, getInterfaceID, 2), SLOT(PluginInterface, getPlugin, 3),
                  SLOT(PluginInterface, getInterfaceName, 4), SLOT(PluginInterface, release, 5)});
}

TEST(SlotOrder, PluginBase) {
    expectPlaces({SLOT(PluginBase, getInterface, 2), SLOT(PluginBase, releaseInterface, 3),
                  SLOT(PluginBase, addInterface, 4), SLOT(PluginBase, removeInterface, 5)});
}

// The PluginBase operations keep entries 2 to 5, and those that Plugin adds follow from 6.
TEST(SlotOrder, Plugin) {
    expectPlaces({SLOT(Plugin, getInterface, 2), SLOT(Plugin, removeInterface, 5), SLOT(Plugin, getPluginDesc, 6),
                  SLOT(Plugin, setName, 7)});
}

// TypeDesc is listed beside PluginDesc because an override shares the entry of the function it
// overrides. A function whose signature differs would not override, but would get a new entry
// after the inherited ones and fail here.
TEST(SlotOrder, PluginDescAndTheCatalogueDescriptor) {
    expectPlaces({SLOT(PluginDesc, getInterface, 2),       SLOT(PluginDesc, removeInterface, 5),
                  SLOT(PluginDesc, getClassID, 6),         SLOT(PluginDesc, newPlugin, 7),
                  SLOT(PluginDesc, deletePlugin, 8),       SLOT(PluginDesc, supportsInterface, 9),
                  SLOT(PluginDesc, getName, 10),           SLOT(PluginDesc, registerPlugin, 11),
                  SLOT(PluginDesc, unregisterPlugin, 12),  SLOT(PluginDesc, extensionQueryA, 13),
                  SLOT(PluginDesc, getDescription, 14),    SLOT(PluginDesc, extensionQueryB, 15),
                  SLOT(PluginDesc, extensionQueryC, 16),   SLOT(TypeDesc, getClassID, 6),
                  SLOT(TypeDesc, newPlugin, 7),            SLOT(TypeDesc, deletePlugin, 8),
                  SLOT(TypeDesc, supportsInterface, 9),    SLOT(TypeDesc, getName, 10),
                  SLOT(TypeDesc, registerPlugin, 11),      SLOT(TypeDesc, unregisterPlugin, 12),
                  SLOT(TypeDesc, getDescription, 14)});
}

TEST(SlotOrder, PluginLibDescAndTheLibraryDescriptor) {
    expectPlaces({SLOT(PluginLibDesc, getInterface, 2), SLOT(PluginLibDesc, getName, 6),
                  SLOT(PluginLibDesc, getDescription, 7), SLOT(PluginLibDesc, enumPluginDescs, 8),
                  SLOT(LibDesc, getName, 6), SLOT(LibDesc, getDescription, 7), SLOT(LibDesc, enumPluginDescs, 8)});
}

TEST(SlotOrder, TindraPluginInterface) {
    using TUtils::TindraPluginInterface;
    expectPlaces({SLOT(TindraPluginInterface, getInterfaceID, 2), SLOT(TindraPluginInterface, getPlugin, 3),
                  SLOT(TindraPluginInterface, getInterfaceName, 4), SLOT(TindraPluginInterface, release, 5),
                  SLOT(TindraPluginInterface, hostHookA, 6), SLOT(TindraPluginInterface, hostHookB, 7),
                  SLOT(TindraPluginInterface, frameBegin, 8), SLOT(TindraPluginInterface, hostHookC, 9),
                  SLOT(TindraPluginInterface, setParameter, 10), SLOT(TindraPluginInterface, getParameter, 11)});
}

TEST(SlotOrder, TindraPluginHasThePluginTableFirstAndTheInterfaceTableSecond) {
    using TUtils::TindraPlugin;
    expectPlaces({SLOT(TindraPlugin, getInterface, 2), SLOT(TindraPlugin, releaseInterface, 3),
                  SLOT(TindraPlugin, addInterface, 4), SLOT(TindraPlugin, removeInterface, 5),
                  SLOT(TindraPlugin, getPluginDesc, 6), SLOT(TindraPlugin, setName, 7),
                  SLOT(TypeInstance, getInterface, 2)});

    // Operations of the interface part, seen from the whole instance: same
    // places, in the table of the part that follows the Plugin part.
    int (TindraPlugin::*set)(TUtils::TindraPluginParameter*) = &TindraPlugin::setParameter;
    // The explicit pointer types matter: the address of an inherited member has the type of the
    // class that declares it, and only the conversion to TindraPlugin brings in the adjustment
    // checked below.
    void (TindraPlugin::*frame)(TUtils::TindraRenderer*) = &TindraPlugin::frameBegin;
    for (MemberRep rep : {repOf(set), repOf(frame)})
        EXPECT_EQ(rep.adjust, static_cast<std::ptrdiff_t>(sizeof(Plugin)));
    EXPECT_EQ(entryOf(set), 10);
    EXPECT_EQ(entryOf(frame), 8);
}

// The enumerator's operation is at entry 0, so no virtual destructor may be declared before it.
TEST(SlotOrder, HostObjectAndEnumerator) {
    using TUtils::TindraPluginHost;
    expectPlaces({SLOT(TindraPluginHost, addPluginDesc, 6), SLOT(TindraPluginHost, removePluginDesc, 7),
                  SLOT(PluginDescEnumerator, onPluginDesc, 0)});
}

// ---- calls through the raw tables, as the host makes them -----------------

void** tableOf(void* object) { return *static_cast<void***>(object); }

// The object goes first, as the hidden this argument. The function type is built from the argument
// types as passed, and nothing converts them to the real parameter types, so callers must spell
// out exact types such as std::uint64_t{1}.
template <class R, class... A>
R call(void* object, int entry, A... args) {
    return reinterpret_cast<R (*)(void*, A...)>(tableOf(object)[entry])(object, args...);
}

const blankmods::catalogue::Record kRecords[] = {BM_INT("level", 3, -1, nullptr, nullptr)};
const blankmods::catalogue::TypeEntry kRow = {9, "TexRaw", 0x200808191729ull,
                                              blankmods::catalogue::InterfaceSet::Volume, kRecords, 1};

TEST_F(HostTest, HostCallsThroughTheTablesReachTheRightOperations) {
    OneType type(kRow);
    // Converted to PluginDesc* before the type is lost in void*, so that the table read is the one
    // of the PluginDesc part.
    void* desc = static_cast<PluginDesc*>(type.desc);
    EXPECT_EQ(call<std::uint64_t>(desc, 6), 0x200808191729ull);
    EXPECT_TRUE(call<bool>(desc, 9, std::uint64_t{0x2005072410}));
    EXPECT_STREQ(call<const char*>(desc, 10), "TexRaw");
    EXPECT_EQ(call<void*>(desc, 13, std::uint64_t{1}, static_cast<void*>(nullptr)), nullptr);
    EXPECT_STREQ(call<const char*>(desc, 14), "Dummy");

    // Each round ends by destroying its instance, once through each table, so each needs a new
    // one.
    for (bool throughInterface : {false, true}) {
        auto* instance = call<Plugin*>(desc, 7);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(call<PluginDesc*>(instance, 6), type.desc);
        auto* iface = call<PluginInterface*>(instance, 2, TUtils::IID_TINDRA_PLUGIN);
        // Ends the test on a mismatch, since the calls below read a table at this address.
        ASSERT_EQ(reinterpret_cast<char*>(iface), reinterpret_cast<char*>(instance) + sizeof(Plugin));
        EXPECT_EQ(call<std::uint64_t>(iface, 2), TUtils::IID_TINDRA_PLUGIN);
        EXPECT_EQ(call<PluginBase*>(iface, 3), instance);
        EXPECT_STREQ(call<const char*>(iface, 4), "EXT_TINDRA_PLUGIN");
        const long frames = hc::frameBeginCalls();
        call<void>(iface, 8, static_cast<TUtils::TindraRenderer*>(nullptr));
        EXPECT_EQ(hc::frameBeginCalls(), frames + 1);  // the host's own body
        auto* param = call<TUtils::TindraPluginParameter*>(iface, 11, "level");
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->getInt(), 3);

        // The deleting destructor of either table frees the whole instance.
        const long blocks = hc::liveBlocks();
        // Entry 1 is the deleting destructor; entry 0 would destroy without freeing. Called on the
        // interface part, it must first step back to the start of the instance, because that is
        // the address that was allocated. Neither pointer may be used afterwards.
        call<void>(throughInterface ? static_cast<void*>(iface) : static_cast<void*>(instance), 1);
        EXPECT_EQ(hc::liveBlocks(), blocks - 1);
    }
}

TEST_F(HostTest, HostObjectIsCalledAtItsSixthAndSeventhPlaces) {
    OneType type(kRow);
    TUtils::TindraPluginHost host;
    // Entries 6 and 7 take the same argument, so swapping them would not crash. The counts tell
    // them apart: 1 after adding, 0 after removing.
    call<int>(&host, 6, static_cast<PluginDesc*>(type.desc));
    EXPECT_EQ(host.getPluginDescCount(), 1);
    EXPECT_EQ(host.findPluginDesc(0x200808191729ull), type.desc);
    call<int>(&host, 7, static_cast<PluginDesc*>(type.desc));
    EXPECT_EQ(host.getPluginDescCount(), 0);
}

}  // namespace
