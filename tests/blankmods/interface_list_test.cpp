// The interface list every plug-in object carries, and the name of an
// instance.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame_test_support.h"

namespace {

using frame_test::HostTest;
namespace hc = TUtils::HostControl;

// An owner that records which interfaces were handed back to it.
struct Owner final : PluginBase {
    // While this is null a release is accepted but not recorded; the fixture points it at its own
    // vector.
    std::vector<int>* released = nullptr;
    void releaseInterface(PluginInterface* iface) override;
};

// The id is what a lookup matches, while the tag tells apart interfaces that share an id. The
// counter shows which interfaces a lookup really queried; it is mutable because getInterfaceID()
// is const.
struct Iface final : PluginInterface {
    Iface(std::uint64_t i, int t, Owner* o) : id(i), tag(t), owner(o) {}
    std::uint64_t id;
    int tag;
    Owner* owner;
    mutable int asked = 0;
    std::uint64_t getInterfaceID() const override {
        ++asked;
        return id;
    }
    PluginBase* getPlugin() override { return owner; }
};

// Defined after Iface because the cast needs the complete type. The cast holds as long as each
// interface handed to an Owner here is an Iface.
void Owner::releaseInterface(PluginInterface* iface) {
    if (released) released->push_back(static_cast<Iface*>(iface)->tag);
}

class InterfaceList : public HostTest {
protected:
    std::vector<int> released;
    Owner owner;  // owns the interfaces, is told of their release
    void SetUp() override {
        // The base takes its counts of live blocks first, so what the test allocates afterwards is
        // measured against them.
        HostTest::SetUp();
        owner.released = &released;
    }
};

TEST_F(InterfaceList, FreshObjectHasNone) {
    Iface a(5, 1, &owner);
    PluginBase object;  // declared after the interfaces: destroyed first
    EXPECT_EQ(object.getInterface(5), nullptr);
    EXPECT_EQ(object.getInterface(0), nullptr);
    EXPECT_FALSE(object.removeInterface(&a));
    EXPECT_FALSE(object.removeInterface(nullptr));
}

TEST_F(InterfaceList, NewestOfTheSameIdWinsAndOlderOnesAreNotAsked) {
    Iface old(9, 1, &owner), other(8, 2, &owner), newer(9, 3, &owner);
    PluginBase object;
    ASSERT_TRUE(object.addInterface(&old, 0));
    ASSERT_TRUE(object.addInterface(&other, 0));
    ASSERT_TRUE(object.addInterface(&newer, 0));
    EXPECT_EQ(object.getInterface(9), &newer);
    // The search starts at the newest node and stops at the first match, so the older interface
    // with id 9 was never reached. This must be checked before the next lookup, which may walk
    // further.
    EXPECT_EQ(old.asked, 0);
    EXPECT_EQ(object.getInterface(8), &other);
    EXPECT_EQ(object.getInterface(7), nullptr);
}

TEST_F(InterfaceList, SameInterfaceTwiceIsRemovedNewestFirst) {
    {
        Iface a(5, 1, &owner);
        PluginBase object;
        ASSERT_TRUE(object.addInterface(&a, 1));  // would be released
        ASSERT_TRUE(object.addInterface(&a, 0));
        EXPECT_TRUE(object.removeInterface(&a));  // the newest: owned 0
        // The remaining node is the owned one: released at teardown.
    }
    // Checked after the inner scope, because the release happens when the object is destroyed.
    EXPECT_EQ(released, std::vector<int>{1});
    released.clear();
    {
        Iface a(5, 1, &owner);
        PluginBase object;
        ASSERT_TRUE(object.addInterface(&a, 1));
        // Each add makes a node of its own, even for the same pointer, so two removals succeed and
        // the third finds nothing.
        ASSERT_TRUE(object.addInterface(&a, 1));
        EXPECT_TRUE(object.removeInterface(&a));
        EXPECT_TRUE(object.removeInterface(&a));
        EXPECT_FALSE(object.removeInterface(&a));
        EXPECT_EQ(object.getInterface(5), nullptr);
    }
    EXPECT_TRUE(released.empty());  // taken out, never released
}

TEST_F(InterfaceList, NullInterfaceIsSkippedRemovableAndNeverReleased) {
    {
        Iface a(0, 1, &owner);
        PluginBase object;
        ASSERT_TRUE(object.addInterface(&a, 0));
        ASSERT_TRUE(object.addInterface(nullptr, 1));
        // Id 0 is used on purpose: a lookup that treated the null node as having id 0 would return
        // the wrong answer.
        EXPECT_EQ(object.getInterface(0), &a);  // the null node is stepped over
        EXPECT_TRUE(object.removeInterface(nullptr));
        EXPECT_FALSE(object.removeInterface(nullptr));
        // Put back as owned, so that teardown meets an owned node with no interface in it.
        ASSERT_TRUE(object.addInterface(nullptr, 1));
    }
    EXPECT_TRUE(released.empty());
}

TEST_F(InterfaceList, TeardownReleasesOwnedInterfacesOldestFirst) {
    {
        Iface first(1, 1, &owner), second(2, 2, &owner), third(3, 3, &owner), orphan(4, 4, nullptr);
        PluginBase object;
        ASSERT_TRUE(object.addInterface(&first, 1));
        // The second argument is 2, not 1. The expected result lacks tag 2, so only the value 1
        // makes the list release an interface.
        ASSERT_TRUE(object.addInterface(&second, 2));
        ASSERT_TRUE(object.addInterface(&orphan, 1));  // no owner: release does nothing
        ASSERT_TRUE(object.addInterface(&third, 1));
    }
    EXPECT_EQ(released, (std::vector<int>{1, 3}));
}

TEST_F(InterfaceList, LongListIsTornDownWithoutDeepRecursion) {
    constexpr int kNodes = 300000;
    const long before = hc::liveBlocks();
    {
        Iface a(1, 1, &owner);
        PluginBase object;
        // Only the oldest node is owned. Lookups start at the newest, so that single release shows
        // teardown got through to the far end; one nested call per node could exhaust the stack at
        // this length.
        for (int k = 0; k < kNodes; ++k) ASSERT_TRUE(object.addInterface(&a, k == 0 ? 1 : 0));
        EXPECT_EQ(hc::liveBlocks(), before + kNodes);
    }
    EXPECT_EQ(released, std::vector<int>{1});
}

TEST_F(InterfaceList, NoMemoryForANodeLeavesTheListIntact) {
    Iface a(1, 1, &owner), b(2, 2, &owner);
    PluginBase object;
    ASSERT_TRUE(object.addInterface(&a, 1));
    // Makes the next allocation fail. It is set after the first add, so the node for b is the one
    // that gets no memory.
    hc::failVmallocAt(1);
    EXPECT_FALSE(object.addInterface(&b, 1));
    EXPECT_EQ(object.getInterface(1), &a);
    EXPECT_EQ(object.getInterface(2), nullptr);
}

// ---- the name of a plug-in ------------------------------------------------

TEST_F(HostTest, NameIsAPrivateCopyOrNull) {
    Plugin plugin;
    EXPECT_EQ(plugin.hostTag, -1);
    EXPECT_EQ(plugin.getPluginDesc(), nullptr);
    char text[] = "sphere01";
    plugin.setName(text);
    ASSERT_NE(plugin.name, nullptr);
    EXPECT_NE(plugin.name, text);
    text[0] = 'X';
    EXPECT_STREQ(plugin.name, "sphere01");

    // Three characters into "sphere01" lies "ere01". The new copy must be made before the old
    // block is given back, or the source would already be gone.
    plugin.setName(plugin.name + 3);  // a text inside the name it replaces
    EXPECT_STREQ(plugin.name, "ere01");
    plugin.setName("");
    // An empty name is a real string in a block of its own, unlike a null name; the count below
    // drops by one when that block goes back.
    EXPECT_STREQ(plugin.name, "");

    const long before = hc::liveBlocks();
    plugin.setName(nullptr);
    EXPECT_EQ(plugin.name, nullptr);
    EXPECT_EQ(hc::liveBlocks(), before - 1);
}

TEST_F(HostTest, NameWithoutMemoryEndsNull) {
    Plugin plugin;
    plugin.setName("first");
    hc::failVmallocAt(1);
    plugin.setName("second");
    EXPECT_EQ(plugin.name, nullptr);  // neither dangling nor the stale name
}

TEST_F(HostTest, AllocationFailureGivesNullObjectsNotExceptions) {
    hc::failVmallocAt(1);
    Plugin* plugin = new Plugin;
    // For new to yield null with the constructor skipped, the class needs an operator new declared
    // not to throw.
    EXPECT_EQ(plugin, nullptr);
    plugin = new Plugin;
    ASSERT_NE(plugin, nullptr);
    plugin->setName("named");
    // Nothing is asserted here: the fixture's teardown compares the live blocks and fails if
    // either was kept.
    delete plugin;  // name and object go back to the host
}

}  // namespace
