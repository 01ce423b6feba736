/*
 * Checks a growing array, hash maps and a set with text or integer keys, and helpers for memory
 * and shared ownership, largely by reading their fields after each operation. Map tests pick keys
 * whose hashes fall on chosen home slots, insert them, and then scan the slot array with
 * neighbourhoodHolds to confirm that lookups can still reach every entry. Handle use counts and
 * static live counters tell whether values were shared, moved or freed. The live counters are
 * global, so the tests using them set them to zero first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common/containers.h"
#include "common/memory.h"
#include "common/strings.h"

namespace {

// ---------------------------------------------------------------------------
// Table

struct GrowthCase {
    // A positive step is the amount the capacity grows by; zero or a negative step selects
    // doubling.
    int32_t step;
    int32_t startCapacity;  // reached with an exact resize first
    int32_t n;
    // Takes n itself as the new capacity, without rounding up by the step.
    bool exact;
    int32_t expectedCapacity;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
    *os << "step " << c.step << ", capacity " << c.startCapacity << ", n " << c.n << (c.exact ? " exact" : "");
}

class TableGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(TableGrowth, CapacityFollowsTheGrowthRule) {
    const GrowthCase& c = GetParam();
    Table<int> table(c.step);
    if (c.startCapacity > 0) {
        // The exact resize fixes the capacity, and resize(0) then lowers count while keeping the
        // array, so the case starts from startCapacity with no elements.
        ASSERT_TRUE(table.resize(c.startCapacity, true));
        table.resize(0);
    }
    ASSERT_TRUE(table.resize(c.n, c.exact));
    EXPECT_EQ(table.capacity, c.expectedCapacity);
    EXPECT_EQ(table.count, c.n);
}

// With a positive step, whole steps are added until the capacity is above n: from 16 with step 8,
// n 17 gives 24, and from 0 with step 100, n 100 gives 200. Doubling needs a capacity to start
// from; at 0 the table takes n as it is.
INSTANTIATE_TEST_SUITE_P(Rules, TableGrowth,
                         ::testing::Values(GrowthCase{100, 0, 1, false, 100},    // first element
                                           GrowthCase{100, 0, 100, false, 200},  // strictly above n
                                           GrowthCase{100, 0, 7, true, 7},       // exact request
                                           GrowthCase{32, 0, 33, false, 64},
                                           GrowthCase{8, 16, 17, false, 24},
                                           GrowthCase{0, 3, 10, false, 12},  // 3, 6, 12
                                           GrowthCase{-4, 3, 10, false, 12},
                                           GrowthCase{0, 0, 10, false, 10},     // nothing to double
                                           GrowthCase{100, 200, 150, false, 200}  // fits: no change
                                           ));

TEST(Table, NewTableIsEmptyWithStep100) {
    Table<int> table;
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.step, 100);
    EXPECT_EQ(table.capacity, 0);
    // A new table owns no memory; the array appears with the first element.
    EXPECT_EQ(table.data, nullptr);
}

TEST(Table, ShrinkingKeepsElementsUntilTheyAreOverwritten) {
    Table<RefString> table;
    const char* words[] = {"zero", "one", "two", "three", "four"};
    for (const char* w : words) ASSERT_TRUE(table.append(RefString::fromCString(w)));
    ASSERT_TRUE(table.resize(2));
    // Five elements fit the existing capacity, so growing back just raises count and the old
    // strings show again. Code that needs fresh elements after such a resize has to assign them.
    ASSERT_TRUE(table.resize(5));
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(table[i].c_str(), words[i]);
}

TEST(Table, GrowthCarriesSharedHandlesOverBySharing) {
    Table<RefString> table(2);
    RefString kept = RefString::fromCString("shared");
    ASSERT_TRUE(table.append(kept));
    // The address of the shared block identifies the string; a copy of the text would have
    // another.
    const RefString::Data* block = kept.block();
    ASSERT_EQ(kept.useCount(), 2);
    // With a step of 2 the array moves many times during these appends. The use count of 2
    // afterwards shows that each old array gave up its handle once the new one had taken it.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(table.append(RefString::fromCString("filler")));
    EXPECT_EQ(table[0].block(), block);
    EXPECT_EQ(kept.useCount(), 2);
    table.clear();
    EXPECT_EQ(kept.useCount(), 1);
}

TEST(Table, AppendingAnElementOfTheSameTableSurvivesGrowth) {
    Table<RefString> table(1);
    ASSERT_TRUE(table.append(RefString::fromCString("first")));
    ASSERT_EQ(table.capacity, 2);
    ASSERT_TRUE(table.append(table[0]));  // fits
    // Count and capacity are both 2 here, so the append has to enlarge the array while its
    // argument refers to an element of the old one. The value must be taken over before that array
    // is freed.
    ASSERT_TRUE(table.append(table[1]));  // the array moves
    EXPECT_STREQ(table[2].c_str(), "first");
    // Three elements now share the block of "first"; no text was duplicated.
    EXPECT_EQ(table[0].useCount(), 3);
}

struct Counted {
    static int alive;
    // The default 7 tells a freshly constructed element from one that was assigned.
    int value = 7;
    Counted() { ++alive; }
    // Copies count as living objects as well. Assignment is defaulted because it creates and
    // destroys nothing.
    Counted(const Counted& o) : value(o.value) { ++alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Table, EveryAllocatedElementIsConstructedAndDestroyed) {
    Counted::alive = 0;
    {
        Table<Counted> table(10);
        ASSERT_TRUE(table.resize(3));
        EXPECT_EQ(Counted::alive, 10);  // the whole capacity, not only count
        table[2].value = 42;
        // Count 11 exceeds capacity 10, so a second step gives 20 elements. A total of 20 and not
        // 30 shows that the ten old ones were destroyed after their values were carried over.
        ASSERT_TRUE(table.resize(11));
        EXPECT_EQ(Counted::alive, 20);
        EXPECT_EQ(table[2].value, 42);
        // Index 15 lies beyond count 11 but within the capacity, and the element there is already
        // constructed.
        EXPECT_EQ(table[15].value, 7);
        table.clear();
        EXPECT_EQ(Counted::alive, 0);
        // clear frees the elements and keeps the growth step.
        EXPECT_EQ(table.step, 10);
        // Leaves an allocated array behind, so that the check after the block tests the table's
        // destructor.
        ASSERT_TRUE(table.resize(1));
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Table, NewPointerSlotsAreZeroed) {
    Table<void*> table;
    ASSERT_TRUE(table.resize(1));
    table[0] = &table;
    // The capacity goes from 100 to 200. The loop below runs to capacity and not to count, because
    // the spare slots must be null too.
    ASSERT_TRUE(table.resize(150));
    EXPECT_EQ(table[0], &table);
    for (int i = 1; i < table.capacity; ++i) ASSERT_EQ(table[i], nullptr) << i;
}

TEST(Table, ReserveMakesRoomWithoutChangingCount) {
    Table<int> table;
    ASSERT_TRUE(table.append(1));
    ASSERT_TRUE(table.reserve(500));
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.capacity, 502);  // exact: count + k + 1
    EXPECT_EQ(table[0], 1);
}

TEST(Table, NegativeSizeIsRefused) {
    Table<int> table;
    ASSERT_TRUE(table.append(5));
    // The refusal leaves count and contents as they were.
    EXPECT_FALSE(table.resize(-1));
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table[0], 5);
}

TEST(Table, CopyIsDeep) {
    Table<int> original;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(original.append(i));
    Table<int> copy(original);
    // Writing to the copy must not show in the original, so the two need separate arrays.
    copy[0] = 99;
    EXPECT_EQ(original[0], 0);
    EXPECT_EQ(copy.count, 5);
    EXPECT_EQ(copy.capacity, original.capacity);
}

// ---------------------------------------------------------------------------
// Hash maps

// Every entry lies fewer than probeLimit slots after its home, and every slot
// between its home and it is occupied (a lookup stops at the first gap).
template <class Map, class HomeOf>
::testing::AssertionResult neighbourhoodHolds(const Map& map, HomeOf homeOf, bool (*empty)(const typename Map::Entry&)) {
    // Capacity has to be a power of two for this mask to select a slot.
    const uint32_t mask = map.capacity - 1;
    uint32_t seen = 0;
    for (uint32_t slot = 0; slot < map.capacity; ++slot) {
        const auto& e = map.entries[slot];
        if (empty(e)) continue;
        ++seen;
        const uint32_t home = homeOf(e) & mask;
        // The distance is taken around the end of the array: with 16 slots, home 15 and slot 1
        // give (1 - 15) & 15 = 2.
        const uint32_t distance = (slot - home) & mask;
        if (distance >= map.probeLimit)
            return ::testing::AssertionFailure() << "slot " << slot << " is " << distance << " from its home";
        // An entry behind a gap would be present but unreachable, so all slots from its home up to
        // it are tested.
        for (uint32_t d = 0; d < distance; ++d)
            if (empty(map.entries[(home + d) & mask]))
                return ::testing::AssertionFailure() << "gap before slot " << slot;
    }
    // Catches a count that has drifted from the slots in use even when the placement is right.
    if (seen != map.count) return ::testing::AssertionFailure() << seen << " entries, count " << map.count;
    return ::testing::AssertionSuccess();
}

template <class V>
::testing::AssertionResult stringMapHolds(const StringMap<V>& map) {
    // A string map entry stores its full hash, so the home is found without hashing again. A null
    // key marks a free slot.
    return neighbourhoodHolds(
        map, [](const typename StringMap<V>::Entry& e) { return e.hash; },
        [](const typename StringMap<V>::Entry& e) { return e.key == nullptr; });
}

// "<prefix><n>" (built without std::string's operator+, which g++ 12
// misreports at -O2).
std::string numbered(const char* prefix, long n) {
    // The buffer holds short test prefixes and any long; snprintf would cut longer text.
    char text[64];
    std::snprintf(text, sizeof text, "%s%ld", prefix, n);
    return text;
}

// Keys "<prefix><n>" whose hash has the given value under the mask.
std::vector<std::string> keysWithHome(uint32_t home, uint32_t mask, size_t wanted, const char* prefix = "key") {
    std::vector<std::string> keys;
    // Tries 0, 1, 2 and so on, so the same arguments give the same keys, and a longer request
    // starts with the keys of a shorter one. home must not exceed mask, or no key matches and the
    // loop does not end.
    for (int n = 0; keys.size() < wanted; ++n) {
        std::string k = numbered(prefix, n);
        if ((hashText(k.c_str()) & mask) == home) keys.push_back(k);
    }
    return keys;
}

struct InitCase {
    uint32_t initial;
    // The load factor asked for; storedLoad is what the map keeps after limiting it.
    float load;
    uint32_t capacity;
    float storedLoad;
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << "init(" << c.initial << ", " << c.load << ")"; }

class StringMapInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(StringMapInit, SizesTheSlotArray) {
    const InitCase& c = GetParam();
    StringMap<int> map;
    ASSERT_TRUE(map.init(c.initial, c.load));
    EXPECT_EQ(map.capacity, c.capacity);
    EXPECT_FLOAT_EQ(map.maxLoad, c.storedLoad);
    EXPECT_EQ(map.probeLimit, 4u);
    EXPECT_EQ(map.count, 0u);
    EXPECT_EQ(map.initialCount, c.initial);
}

// The capacity is the initial count divided by the load, rounded up to a power of two and at least
// 8: 10 / 0.8 = 12.5 gives 16, and 100 / 0.5 = 200 gives 256. For 14, 14 / 0.9 = 15.6 fits 16,
// whereas the capped 0.85 would need 16.5 and so 32.
INSTANTIATE_TEST_SUITE_P(Cases, StringMapInit,
                         ::testing::Values(InitCase{10, 0.8f, 16, 0.8f}, InitCase{0, 0.8f, 8, 0.8f},
                                           InitCase{14, 0.9f, 16, 0.85f},  // sized with 0.9, stored capped
                                           InitCase{100, 0.5f, 256, 0.5f}, InitCase{8, 1.0f, 8, 0.85f},
                                           // A load factor that cannot hold a key falls back to 0.8.
                                           InitCase{10, 0.0f, 16, 0.8f}, InitCase{10, -1.0f, 16, 0.8f},
                                           InitCase{10, std::nanf(""), 16, 0.8f}));

TEST(StringMap, NonPositiveLoadFactorStillTakesKeys) {
    StringMap<int> map(10, -0.5f);
    for (int i = 0; i < 100; ++i) map.getOrInsert(numbered("k", i).c_str(), i);
    EXPECT_EQ(map.count, 100u);
    // At a load of 0.8 a hundred keys fit 128 slots, and the bound allows one further doubling. A
    // negative limit taken literally would be exceeded on each insert and keep the table growing.
    EXPECT_LE(map.capacity, 256u);
}

TEST(StringMap, SameTextTwiceKeepsOneEntryAndTheFirstValue) {
    StringMap<int> map;
    auto first = map.getOrInsert("alpha", 1);
    ASSERT_TRUE(first.valid());
    std::string sameText = "alpha";  // another buffer with the same bytes
    // The position returned is that of the existing entry, so a caller who needs the new value
    // stored must assign it through the position.
    auto second = map.getOrInsert(sameText.c_str(), 2);
    EXPECT_EQ(second.index, first.index);
    EXPECT_EQ(second.value(), 1);
    EXPECT_EQ(map.count, 1u);
    EXPECT_NE(map.entries[first.index].key, sameText.c_str());  // the map keeps its own copy
    EXPECT_EQ(map.entries[first.index].hash, hashText("alpha"));
}

TEST(StringMap, KeysOfEqualHashAndDifferentLengthStayApart) {
    // Two texts of different length with the same full hash: the key bytes
    // decide, and comparing them must not read past the shorter key.
    const char* shorter = "7637";
    const char* longer = "148505";
    ASSERT_EQ(hashText(shorter), hashText(longer));
    // Both orders are tried because the stored key and the searched key change roles: once the
    // stored one is shorter, once the searched one.
    for (bool shortFirst : {true, false}) {
        StringMap<int> map;
        const char* first = shortFirst ? shorter : longer;
        const char* second = shortFirst ? longer : shorter;
        map.getOrInsert(first, 1);
        // Equal hashes alone must not count as a match.
        EXPECT_EQ(map.find(second), map.capacity);
        map.getOrInsert(second, 2);
        EXPECT_EQ(map.count, 2u);
        EXPECT_EQ(*map.lookup(first), 1);
        EXPECT_EQ(*map.lookup(second), 2);
    }
}

TEST(StringMap, FindGivesCapacityForMissingKeys) {
    StringMap<int> map;
    map.getOrInsert("present", 1);
    EXPECT_EQ(map.find("absent"), map.capacity);
    // Near misses: a prefix of the stored key, the key with a space added, and the empty text.
    EXPECT_EQ(map.find("presen"), map.capacity);
    EXPECT_EQ(map.find("present "), map.capacity);
    EXPECT_EQ(map.find(""), map.capacity);
    EXPECT_EQ(map.lookup("absent"), nullptr);
    ASSERT_NE(map.lookup("present"), nullptr);
    EXPECT_EQ(*map.lookup("present"), 1);
}

TEST(StringMap, DoublesWhenTheLoadPassesTheMaximumBeforeAnInsert) {
    StringMap<int> map(10, 0.8f);
    for (int i = 0; i < 13; ++i) map.getOrInsert(numbered("n", i).c_str(), i);
    EXPECT_EQ(map.capacity, 16u);  // 12/16 = 0.75 before the 13th
    map.getOrInsert("n13", 13);
    EXPECT_EQ(map.capacity, 32u);  // 13/16 > 0.8
    // After doubling, homes are taken with mask 31 instead of 15, so entries may have changed
    // slots. Lookups must still find them, but an index kept from before the growth may be stale.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(*map.lookup(numbered("n", i).c_str()), i);
    EXPECT_TRUE(stringMapHolds(map));
}

TEST(StringMap, DisplacementMovesAnEntryIntoTheNeighbourhood) {
    // Homes 1, 2, 3, 4 fill slots 1-4; a second key of home 1 finds slot 5
    // free, 4 away: the entry of home 2 moves there and the new key takes
    // slot 2, without widening the neighbourhood.
    StringMap<int> map(10, 0.8f);
    // The homes below are computed with mask 15, which is right for 16 slots only.
    ASSERT_EQ(map.capacity, 16u);
    std::vector<std::string> homes;
    for (uint32_t h = 1; h <= 4; ++h) homes.push_back(keysWithHome(h, 15, 1)[0]);
    // Each of these keys lands on its own home, so entry i sits in slot i + 1.
    for (size_t i = 0; i < homes.size(); ++i) ASSERT_EQ(map.getOrInsert(homes[i].c_str(), int(i)).index, i + 1);
    // Index 1, because index 0 is the same key as homes[0], which is already in the map.
    const std::string extra = keysWithHome(1, 15, 2)[1];
    auto placed = map.getOrInsert(extra.c_str(), 100);
    EXPECT_EQ(placed.index, 2u);
    EXPECT_EQ(map.find(homes[1].c_str()), 5u);
    EXPECT_EQ(map.probeLimit, 4u);
    EXPECT_EQ(*map.lookup(homes[1].c_str()), 1);
    EXPECT_TRUE(stringMapHolds(map));
}

TEST(StringMap, NeighbourhoodWrapsAtTheEndOfTheArray) {
    StringMap<int> map(10, 0.8f);
    // Three keys with home 15 take slots 15, 0 and 1, which is a distance of up to 2 across the
    // end of the array.
    const auto keys = keysWithHome(15, 15, 3);
    for (const auto& k : keys) map.getOrInsert(k.c_str(), 1);
    EXPECT_EQ(map.find(keys[0].c_str()), 15u);
    EXPECT_EQ(map.find(keys[1].c_str()), 0u);
    EXPECT_EQ(map.find(keys[2].c_str()), 1u);
    // A key with home 0 finds slots 0 and 1 taken by entries from home 15 and goes to slot 2,
    // still within the limit of 4.
    const std::string zero = keysWithHome(0, 15, 1, "zero")[0];
    map.getOrInsert(zero.c_str(), 2);
    EXPECT_EQ(map.find(zero.c_str()), 2u);
    EXPECT_TRUE(stringMapHolds(map));
}

TEST(StringMap, KeysOfOneHomeWidenTheNeighbourhoodThenDouble) {
    // 64 slots; every key has the same home in 64 and in 128 slots, so no
    // entry can ever be displaced.
    StringMap<int> map(32, 0.8f);
    ASSERT_EQ(map.capacity, 64u);
    // A home of 5 under mask 127 is also 5 under mask 63, so doubling to 128 slots does not
    // separate these keys.
    const auto keys = keysWithHome(5, 127, 33);
    for (size_t i = 0; i < 32; ++i) {
        // The formula follows the rounding: for i = 3 the limit is 4 * (7 / 4) = 4, for i = 4 it
        // becomes 8, and for i = 31 it is 32.
        map.getOrInsert(keys[i].c_str(), int(i));
        // key i + 1 sits i slots from home: the limit rises by 4 past it.
        EXPECT_EQ(map.probeLimit, 4 * ((i + 4) / 4)) << i;
        EXPECT_EQ(map.capacity, 64u);
    }
    // 32 slots away with a limit of 32 and 32/64 full: the table doubles,
    // the rehash widens the limit again, and the insert widens it once more.
    map.getOrInsert(keys[32].c_str(), 32);
    EXPECT_EQ(map.capacity, 128u);
    EXPECT_EQ(map.probeLimit, 36u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(*map.lookup(keys[i].c_str()), int(i));
    EXPECT_TRUE(stringMapHolds(map));
}

TEST(StringMap, ManyKeysStayReachable) {
    StringMap<int> map;
    // The factor spreads the numbers in the keys; the largest product is about 158 million and
    // fits an int.
    for (int i = 0; i < 20000; ++i) map.getOrInsert(numbered("item/", i * 7919).c_str(), i);
    EXPECT_EQ(map.count, 20000u);
    // The load is checked before an insert, so the last key may push it slightly over the maximum;
    // the bound leaves room for that.
    EXPECT_LE(float(map.count) / float(map.capacity), 0.81f);
    for (int i = 0; i < 20000; ++i) {
        const int* v = map.lookup(numbered("item/", i * 7919).c_str());
        ASSERT_NE(v, nullptr) << i;
        ASSERT_EQ(*v, i);
    }
    EXPECT_TRUE(stringMapHolds(map));
}

TEST(StringMap, RandomInsertsAgreeWithAReference) {
    // Short keys from a small pool: many repeats, and in small tables many
    // shared homes, so displacement and widening both happen.
    uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return x >> 8;
    };
    for (float load : {0.5f, 0.8f, 0.85f}) {
        // An initial count of 0 gives the smallest array of 8 slots, which makes the run pass
        // through many sizes.
        StringMap<int> map(0, load);
        std::map<std::string, int> reference;
        for (int i = 0; i < 3000; ++i) {
            const std::string key = numbered("", long(next() % 2000));
            const int value = int(next());
            auto position = map.getOrInsert(key.c_str(), value);
            ASSERT_TRUE(position.valid());
            // emplace leaves an existing key alone, just as getOrInsert does, so both sides keep
            // the first value for a repeated key.
            reference.emplace(key, value);
            ASSERT_EQ(position.value(), reference[key]) << key;
            // The scan visits the whole slot array, so it runs on every 250th insert and once more
            // at the end.
            if (i % 250 == 0) {
                ASSERT_TRUE(stringMapHolds(map)) << i;
            }
        }
        EXPECT_EQ(map.count, reference.size());
        for (const auto& [key, value] : reference) ASSERT_EQ(*map.lookup(key.c_str()), value) << key;
        EXPECT_TRUE(stringMapHolds(map));
    }
}

TEST(StringMap, SharedValuesAreMovedNotCopiedAndFreedWithTheMap) {
    RefString value = RefString::fromCString("value");
    {
        StringMap<RefString> map;
        map.getOrInsert("first", value);
        EXPECT_EQ(value.useCount(), 2);
        // Enough keys to rebuild the array several times. The value's block and its use count of
        // 2, one here and one in the map, have to come through unchanged.
        for (int i = 0; i < 500; ++i) map.getOrInsert(numbered("k", i).c_str(), RefString());
        EXPECT_GT(map.capacity, 16u);
        EXPECT_EQ(map.lookup("first")->block(), value.block());
        EXPECT_EQ(value.useCount(), 2);
        // Drops the map's handles and its array, so the local handle is the last one left.
        map.freeAll();
        EXPECT_EQ(value.useCount(), 1);
        EXPECT_EQ(map.entries, nullptr);
        // Usable again after freeAll.
        map.getOrInsert("again", value);
        EXPECT_TRUE(map.contains("again"));
    }
    // The handle stored under "again" was released by the map's destructor.
    EXPECT_EQ(value.useCount(), 1);
}

TEST(StringMap, InitEmptiesTheMapAndFreesItsEntries) {
    RefString value = RefString::fromCString("v");
    StringMap<RefString> map;
    map.getOrInsert("a", value);
    // Calling init on a map in use restarts it with its own settings; the old entries must be
    // released first, which the use count of 1 confirms.
    ASSERT_TRUE(map.init(map.initialCount, map.maxLoad));
    EXPECT_EQ(map.count, 0u);
    EXPECT_FALSE(map.contains("a"));
    EXPECT_EQ(value.useCount(), 1);
}

TEST(StringMap, CopyHasItsOwnKeysAndValues) {
    StringMap<int> original;
    for (int i = 0; i < 40; ++i) original.getOrInsert(numbered("k", i).c_str(), i);
    StringMap<int> copy(original);
    *copy.lookup("k3") = 300;
    EXPECT_EQ(*original.lookup("k3"), 3);
    EXPECT_EQ(copy.count, original.count);
    // Different key addresses mean that the copy owns its key texts.
    EXPECT_NE(copy.entries[copy.find("k3")].key, original.entries[original.find("k3")].key);
    // With the original gone, a copy that still pointed into it would fail the next lookup.
    original.freeAll();
    EXPECT_EQ(*copy.lookup("k39"), 39);
}

TEST(StringSet, DuplicatesAreKeptUnlessSkipped) {
    const char* text = "same";
    std::string other = "same";
    StringSet kept;
    // The second argument asks to skip a text that is already present. With false, equal texts
    // from two buffers become two entries.
    EXPECT_TRUE(kept.insert(text, false));
    EXPECT_TRUE(kept.insert(other.c_str(), false));
    EXPECT_EQ(kept.count, 2u);

    StringSet skipped;
    EXPECT_TRUE(skipped.insert(text, true));
    EXPECT_TRUE(skipped.insert(other.c_str(), true));
    EXPECT_EQ(skipped.count, 1u);
    // The set keeps the caller's pointer.
    EXPECT_EQ(skipped.entries[skipped.find("same")].key, text);
}

TEST(StringSet, GrowsAndFindsEveryKey) {
    // The set stores the pointers it is given, so the strings must outlive it. They are all
    // created before the first insert, since a growing vector moves its strings and could change
    // their addresses.
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back(numbered("name", i));
    StringSet set;
    for (const auto& k : keys) ASSERT_TRUE(set.insert(k.c_str(), true));
    EXPECT_EQ(set.count, 3000u);
    for (const auto& k : keys) ASSERT_TRUE(set.contains(k.c_str())) << k;
    EXPECT_FALSE(set.contains("name3000"));
    // The home is computed again from the key text, and a flag marks a free slot here instead of a
    // null key.
    EXPECT_TRUE(neighbourhoodHolds(
        set, [](const StringSet::Entry& e) { return hashText(e.key); },
        [](const StringSet::Entry& e) { return e.empty != 0; }));
}

TEST(IntMap, InsertKeepsTheFirstValueAndFindsEveryKey) {
    IntMap<int> map;
    for (int i = -1000; i < 1000; ++i) map.insert(i * 3, i);
    // Key 30 was inserted with the value 10 and must keep it, so the count stays at 2000.
    map.insert(30, 999);
    EXPECT_EQ(map.count, 2000u);
    for (int i = -1000; i < 1000; ++i) ASSERT_EQ(*map.lookup(i * 3), i);
    // The stored keys are multiples of 3, so 1 is missing.
    EXPECT_EQ(map.lookup(1), nullptr);
    uint32_t key = 0x12345678;
    EXPECT_EQ(map.entries[map.insert(int32_t(key), 1)].key, int32_t(key));
    // Inserting a key that exists returns its slot, the same one find gives.
    EXPECT_EQ(map.find(int32_t(key)) , map.insert(int32_t(key), 2));
}

struct Tracked {
    // Objects alive now. They are made with new and held by SharedPtr in the test below, so
    // counting in the constructor and destructor is enough.
    static int alive;
    Tracked() { ++alive; }
    virtual ~Tracked() { --alive; }
};
int Tracked::alive = 0;

TEST(Int64Map, IndexInsertsNullAndClearReleasesValues) {
    Tracked::alive = 0;
    {
        Int64Map<SharedPtr<Tracked>> map;
        EXPECT_FALSE(map[0x100000000ull]);  // missing key: a null value is inserted
        EXPECT_EQ(map.count, 1u);
        map[0x100000000ull] = SharedPtr<Tracked>(new Tracked);
        map[0x200000000ull] = SharedPtr<Tracked>(new Tracked);
        // A separate handle is taken before map[1] is evaluated, because inserting a new key may
        // rebuild the array and leave a reference into it dangling.
        SharedPtr<Tracked> first = map[0x100000000ull];
        map[1] = first;
        first.release();
        // Three keys but two objects: keys 1 and 0x100000000 share one.
        EXPECT_EQ(Tracked::alive, 2);
        EXPECT_EQ(map[1].useCount(), 2);
        // Keys that differ only in the high half are distinct.
        EXPECT_NE(map.find(0x100000000ull), map.find(0x200000000ull));
        // Inserts null values until the array has grown. k = 1 gives 0x200000000, which exists
        // already and must keep its object.
        for (uint64_t k = 0; k < 500; ++k) map[k << 33];
        EXPECT_EQ(map[0x200000000ull].useCount(), 1);
        map.clear();
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_EQ(map.count, 0u);
        // Left in the map so that the final check also covers its destructor.
        map[7] = SharedPtr<Tracked>(new Tracked);  // usable after clear
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// ---------------------------------------------------------------------------
// Allocation and ownership

TEST(Memory, AlignedBlocksAreMultiplesOf128) {
    // Blocks are held until the end, so that repeated requests cannot get the same address again
    // and the alignment is tested at many places.
    std::vector<void*> blocks;
    for (size_t size : {0, 1, 7, 8, 127, 128, 129, 1000, 4096, 65537}) {
        for (int repeat = 0; repeat < 8; ++repeat) {
            void* p = alignedAlloc128(size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
            // A size of 0 still yields a block but has no last byte to write.
            if (size) static_cast<unsigned char*>(p)[size - 1] = 1;  // the whole size is usable
            std::memset(p, 0xAB, size);
            blocks.push_back(p);
        }
    }
    for (void* p : blocks) alignedFree128(p);
    alignedFree128(nullptr);
}

TEST(Memory, ZeroMemoryWipes) {
    // An odd length, so a wipe that works in larger units would miss the tail.
    unsigned char buffer[37];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(zeroMemory(buffer, sizeof buffer), 0);
    for (unsigned char b : buffer) ASSERT_EQ(b, 0);
}

struct SeesItsHolder {
    SeesItsHolder** holder;
    bool* holderWasNull;
    SeesItsHolder(SeesItsHolder** h, bool* seen) : holder(h), holderWasNull(seen) {}
    // Reads the holder variable at the moment of destruction, which shows whether it was cleared
    // before the delete or after it.
    virtual ~SeesItsHolder() { *holderWasNull = (*holder == nullptr); }
};

TEST(Memory, OwnedObjectHolderIsClearedBeforeTheObjectIsDeleted) {
    bool holderWasNull = false;
    SeesItsHolder* holder = nullptr;
    // The constructor just stores the address of holder, so passing it before holder is assigned
    // is fine.
    holder = new SeesItsHolder(&holder, &holderWasNull);
    deleteOwned(holder);
    EXPECT_TRUE(holderWasNull);
    EXPECT_EQ(holder, nullptr);
    deleteOwned(holder);  // null does nothing

    // Raw memory from memAlloc goes back through freeOwned, an object made with new through
    // deleteOwned; both leave the pointer null.
    char* buffer = static_cast<char*>(memAlloc(16));
    freeOwned(buffer);
    EXPECT_EQ(buffer, nullptr);
}

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {
    // Points to a flag outside the object, so it can be read after the object is gone.
    bool* destroyed;
    explicit Derived(bool* d) : destroyed(d) {}
    ~Derived() override { *destroyed = true; }
};

TEST(SharedPtr, LastOwnerDeletesThroughTheVirtualDestructor) {
    bool destroyed = false;
    SharedPtr<Base> first(new Derived(&destroyed));
    SharedPtr<Base> second = first;
    EXPECT_EQ(first.useCount(), 2);
    // Gives up one share: first becomes empty and reports a count of 0, while the object lives on
    // through second.
    first.release();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(first.useCount(), 0);
    EXPECT_FALSE(destroyed);
    first.release();  // an empty holder: nothing happens
    EXPECT_EQ(second.useCount(), 1);
    second.release();
    EXPECT_TRUE(destroyed);
}

TEST(SharedPtr, AssignmentReleasesTheOldObject) {
    bool firstGone = false, secondGone = false;
    SharedPtr<Base> a(new Derived(&firstGone));
    SharedPtr<Base> b(new Derived(&secondGone));
    // a was the sole owner of the first object, so the assignment destroys it and both handles
    // then share the second.
    a = b;
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(b.useCount(), 2);
    SharedPtr<Base>& same = a;
    // Self-assignment must neither add nor lose a share.
    a = same;
    EXPECT_EQ(a.useCount(), 2);
    // a drops its share of the second object and takes over the one b held, so the count goes from
    // 2 to 1 and the object survives.
    a = std::move(b);
    EXPECT_EQ(a.useCount(), 1);
    EXPECT_FALSE(secondGone);
}

}  // namespace

TEST(TableSearch, IndexOfAndRemoveAt) {
    Table<RefString> texts(2);
    for (const char* t : {"a", "B", "b", "a"}) texts.append(RefString::fromCString(t));
    // An empty handle at index 4, which can itself be searched for.
    texts.append(RefString());
    EXPECT_EQ(texts.indexOf("b"), 2) << "letter case counts";
    EXPECT_EQ(texts.indexOf("a"), 0);
    EXPECT_EQ(texts.indexOf(RefString::fromCString("B")), 1);
    EXPECT_EQ(texts.indexOf("c"), -1);
    EXPECT_EQ(texts.indexOf(RefString()), 4);
    // Later elements move down by one and keep their order: "B", "b", "a" and the empty handle
    // remain.
    EXPECT_TRUE(texts.removeAt(0));
    EXPECT_EQ(texts.count, 4);
    EXPECT_STREQ(texts[0].c_str(), "B");
    EXPECT_STREQ(texts[2].c_str(), "a");
    // After the removal valid indices end at 3, so 4 is refused just like -1.
    EXPECT_FALSE(texts.removeAt(4));
    EXPECT_FALSE(texts.removeAt(-1));
    EXPECT_TRUE(texts.removeAt(3));
    // The search ends at count, so whatever the vacated slot holds is not found.
    EXPECT_EQ(texts.indexOf(RefString()), -1);

    Table<int> numbers;
    // The same operations on plain values, which are compared directly: removing the 6 moves the 7
    // to index 1.
    for (int i : {5, 6, 7}) numbers.append(i);
    EXPECT_EQ(numbers.indexOf(7), 2);
    EXPECT_TRUE(numbers.removeAt(1));
    EXPECT_EQ(numbers.count, 2);
    EXPECT_EQ(numbers[1], 7);
}
