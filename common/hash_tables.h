// The program's open-addressing hash tables with a bounded probe
// neighbourhood: StringMap, StringSet, IntMap and Int64Map.
//
// None of them locks: each is used by one thread at a time.
//
// Allocation failure: an operation that cannot get memory leaves the
// container as it was and says so through its result (StringSet::insert
// gives false, getOrInsert and the integer maps' insert give the index
// `capacity`); the only operation without room for that answer, the integer
// maps' index operator, throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "common/hashing.h"
#include "common/memory.h"
// ---------------------------------------------------------------------------
// The hash-table scheme shared by every map and set.
//
// The slot array has a power-of-two capacity (at least 8); a key's home slot
// is hash & (capacity - 1), and every key lies fewer than probeLimit slots
// after its home. A lookup stops at the first empty slot, so the slots from
// a key's home up to the key are always occupied.
//
// Traits supplies, for its Entry type:
//   static bool isEmpty(const Entry&);
//   static uint32_t hashOf(const Entry&);           // stored or recomputed
//   static void moveInto(Entry& to, Entry& from);   // `from` becomes empty
namespace containers_detail {

template <class Entry, class Traits>
class ProbeTable {
public:
    static constexpr float kMaxLoadCeiling = 0.85f;
    static constexpr float kDefaultMaxLoad = 0.8f;
    static constexpr uint32_t kDefaultInitialCount = 10;

    Entry* entries = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t probeLimit = 4;
    float maxLoad = kDefaultMaxLoad;
    uint32_t initialCount = kDefaultInitialCount;

    ProbeTable() noexcept = default;
    ProbeTable(const ProbeTable&) = delete;
    ProbeTable& operator=(const ProbeTable&) = delete;
    ~ProbeTable() { dropArray(); }

    // Sets the table up empty, sized so that capacity x requestedLoad holds
    // initial keys (at least 8 slots, a power of two); the stored maxLoad is
    // the requested one capped at 0.85. A load factor that is not positive
    // (or not a number) would never hold a key, so 0.8 is used in its place.
    // Entries present before are dropped without being released: owners
    // free them first. False (and no slot array) when it cannot allocate.
    bool init(uint32_t initial, float requestedLoad) {
        dropArray();
        if (!(requestedLoad > 0.0f)) requestedLoad = kDefaultMaxLoad;
        probeLimit = 4;
        maxLoad = requestedLoad < kMaxLoadCeiling ? requestedLoad : kMaxLoadCeiling;
        count = 0;
        initialCount = initial;
        uint32_t slots = 8;
        while (double(slots) * double(requestedLoad) < double(initial) && slots < kMaxCapacity) slots *= 2;
        entries = makeArray(slots);
        capacity = entries ? slots : 0;
        return entries != nullptr;
    }

    // Slot of the first entry from the key's home for which matches(entry)
    // holds, or capacity when there is none.
    template <class Match>
    uint32_t findSlot(uint32_t hash, Match&& matches) const {
        if (!entries) return capacity;
        const uint32_t mask = capacity - 1;
        const uint32_t home = hash & mask;
        for (uint32_t i = 0; i < probeLimit; ++i) {
            const Entry& e = entries[(home + i) & mask];
            if (Traits::isEmpty(e)) break;
            if (matches(e)) return (home + i) & mask;
        }
        return capacity;
    }

    // The first step of every insert: a table without slots is set up, and
    // one loaded beyond maxLoad doubles. False when memory ran out.
    bool makeRoom() {
        if (!entries && !init(initialCount, maxLoad)) return false;
        if (float(count) / float(capacity) > maxLoad && !grow()) return false;
        return true;
    }

    // The insert algorithm up to the slot where a new entry goes. Returns
    // {slot, true} for a new free slot, {slot, false} for a match when
    // stopAtMatch, or {capacity, false} when memory ran out. Entries may have
    // been moved to free the slot, which leaves it the only gap in its
    // neighbourhood: the caller must fill it (and add one to count) without
    // anything that can fail in between.
    template <class Match>
    std::pair<uint32_t, bool> placeFor(uint32_t hash, Match&& matches, bool stopAtMatch) {
        for (;;) {
            if (!makeRoom()) return {capacity, false};
            const uint32_t mask = capacity - 1;
            const uint32_t home = hash & mask;
            uint32_t d = 0;
            for (; d < probeLimit; ++d) {
                const Entry& e = entries[(home + d) & mask];
                if (Traits::isEmpty(e)) break;
                if (stopAtMatch && matches(e)) return {(home + d) & mask, false};
            }
            while (!Traits::isEmpty(entries[(home + d) & mask])) ++d;
            bool restart = false;
            while (d >= probeLimit) {
                if (moveIntoNeighbourhood(home, d)) continue;
                // Entries may already have moved, leaving a gap that only the
                // new entry fills: when the table cannot double, the
                // neighbourhood widens instead, which always succeeds.
                if (probeLimit >= 32 && float(count) / float(capacity) >= 0.5f && grow()) {
                    restart = true;
                    break;
                }
                probeLimit += 4;
            }
            if (!restart) return {(home + d) & mask, true};
        }
    }

    // Drops the slot array; entries are not released (owners do that).
    void dropArray() noexcept {
        delete[] entries;
        entries = nullptr;
        capacity = 0;
        count = 0;
    }

    static constexpr uint32_t kMaxCapacity = 0x80000000u;

private:
    static Entry* makeArray(uint32_t slots) { return new (std::nothrow) Entry[slots]; }

    // The free slot lies d slots after home. Moves the farthest entry among
    // the probeLimit slots before it whose own home is within probeLimit - 1
    // slots of the free slot into it; d becomes the distance of the slot thus
    // freed. False when no entry qualifies.
    bool moveIntoNeighbourhood(uint32_t home, uint32_t& d) {
        const uint32_t mask = capacity - 1;
        const uint32_t freeSlot = (home + d) & mask;
        for (uint32_t back = probeLimit; back >= 1; --back) {
            const uint32_t slot = (freeSlot - back) & mask;
            Entry& candidate = entries[slot];
            if (Traits::isEmpty(candidate)) continue;
            const uint32_t distance = (freeSlot - (Traits::hashOf(candidate) & mask)) & mask;
            if (distance >= 1 && distance <= probeLimit - 1) {
                Traits::moveInto(entries[freeSlot], candidate);
                d = (slot - home) & mask;
                return true;
            }
        }
        return false;
    }

    // Doubles the slot array: every entry moves, in order, to the first free
    // slot from its home in the new array, displacing others into the
    // neighbourhood as inserts do; the neighbourhood widens instead of
    // growing again.
    bool grow() {
        if (capacity >= kMaxCapacity) return false;
        const uint32_t newCapacity = capacity * 2;
        Entry* fresh = makeArray(newCapacity);
        if (!fresh) return false;
        Entry* old = entries;
        const uint32_t oldCapacity = capacity;
        entries = fresh;
        capacity = newCapacity;
        probeLimit = 4;
        const uint32_t mask = newCapacity - 1;
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            Entry& e = old[i];
            if (Traits::isEmpty(e)) continue;
            const uint32_t home = Traits::hashOf(e) & mask;
            uint32_t d = 0;
            while (!Traits::isEmpty(entries[(home + d) & mask])) ++d;
            while (d >= probeLimit) {
                if (!moveIntoNeighbourhood(home, d)) probeLimit += 4;
            }
            Traits::moveInto(entries[(home + d) & mask], e);
        }
        delete[] old;
        return true;
    }
};

template <class V>
struct StringMapEntry {
    char* key = nullptr;  // the map's own copy; null for an empty slot
    uint32_t hash = 0;
    V value{};
};

template <class V>
struct StringMapTraits {
    using Entry = StringMapEntry<V>;
    static bool isEmpty(const Entry& e) noexcept { return e.key == nullptr; }
    static uint32_t hashOf(const Entry& e) noexcept { return e.hash; }
    static void moveInto(Entry& to, Entry& from) {
        to.key = from.key;
        to.hash = from.hash;
        to.value = std::move(from.value);
        from.key = nullptr;
        from.hash = 0;
        from.value = V{};
    }
};

struct StringSetEntry {
    const char* key = nullptr;  // the caller's text
    uint8_t empty = 1;
};

struct StringSetTraits {
    using Entry = StringSetEntry;
    static bool isEmpty(const Entry& e) noexcept { return e.empty != 0; }
    static uint32_t hashOf(const Entry& e) noexcept { return hashText(e.key); }
    static void moveInto(Entry& to, Entry& from) noexcept {
        to = from;
        from.key = nullptr;
        from.empty = 1;
    }
};

template <class K, class V>
struct IntKeyEntry {
    K key = 0;
    V value{};
    uint8_t empty = 1;
};

template <class K, class V>
struct IntKeyTraits {
    using Entry = IntKeyEntry<K, V>;
    static uint32_t hashKey(K key) noexcept {
        uint32_t words[sizeof(K) / 4];
        std::memcpy(words, &key, sizeof(K));
        return hashword(words, sizeof(K) / 4, 0);
    }
    static bool isEmpty(const Entry& e) noexcept { return e.empty != 0; }
    static uint32_t hashOf(const Entry& e) noexcept { return hashKey(e.key); }
    static void moveInto(Entry& to, Entry& from) {
        to.key = from.key;
        to.value = std::move(from.value);
        to.empty = 0;
        from.key = 0;
        from.value = V{};
        from.empty = 1;
    }
};

}  // namespace containers_detail

// ---------------------------------------------------------------------------
// StringMap<V>: text keys (the map keeps its own copy), compared byte for
// byte after the stored lookup3 hash. A new map is set up for 10 keys with a
// maximum load of 0.8 (16 slots).
template <class V>
class StringMap
    : public containers_detail::ProbeTable<containers_detail::StringMapEntry<V>,
                                           containers_detail::StringMapTraits<V>> {
    using Base = containers_detail::ProbeTable<containers_detail::StringMapEntry<V>,
                                               containers_detail::StringMapTraits<V>>;

public:
    using Entry = containers_detail::StringMapEntry<V>;
    // Where a key lives: the map and the slot index (capacity when the key
    // could not be stored).
    struct Position {
        StringMap* map;
        uint32_t index;
        bool valid() const noexcept { return map && index < map->capacity; }
        V& value() const noexcept { return map->entries[index].value; }
        const char* key() const noexcept { return map->entries[index].key; }
    };

    StringMap() { this->init(Base::kDefaultInitialCount, Base::kDefaultMaxLoad); }
    StringMap(uint32_t initial, float load) { this->init(initial, load); }
    // A copy of every key and value in the same slots.
    StringMap(const StringMap& other) { copyFrom(other); }
    StringMap& operator=(const StringMap& other) {
        if (this != &other) {
            freeAll();
            copyFrom(other);
        }
        return *this;
    }
    ~StringMap() { freeAll(); }

    // Empties the map (keys and values freed) and sets it up anew.
    bool init(uint32_t initial, float load) {
        releaseEntries();
        return Base::init(initial, load);
    }

    // Slot index of the key, capacity when absent.
    uint32_t find(const char* key) const {
        if (!key) return this->capacity;
        const uint32_t h = hashlittle(key, std::strlen(key), 0);
        // strcmp stops at the shorter text's end: a stored key of equal hash
        // may be shorter than the one looked up.
        return this->findSlot(h, [&](const Entry& e) { return e.hash == h && std::strcmp(e.key, key) == 0; });
    }

    // The key's position, inserting it with a copy of value when absent (an
    // existing entry keeps its value). A null key is never stored.
    Position getOrInsert(const char* key, const V& value) {
        if (!key) return {this, this->capacity};
        if (!this->makeRoom()) return {this, this->capacity};
        const uint32_t existing = find(key);
        if (existing < this->capacity) return {this, existing};
        // Everything that can fail comes before the slot is made.
        const size_t length = std::strlen(key);
        char* copy = static_cast<char*>(memAlloc(length + 1));
        if (!copy) return {this, this->capacity};
        std::memcpy(copy, key, length + 1);
        V stored(value);
        const uint32_t h = hashlittle(key, length, 0);
        const uint32_t slot = this->placeFor(h, [](const Entry&) { return false; }, false).first;
        if (slot >= this->capacity) {
            memFree(copy);
            return {this, this->capacity};
        }
        Entry& e = this->entries[slot];
        e.value = std::move(stored);
        e.key = copy;
        e.hash = h;
        ++this->count;
        return {this, slot};
    }

    // The value stored for key, or null.
    V* lookup(const char* key) {
        const uint32_t slot = find(key);
        return slot < this->capacity ? &this->entries[slot].value : nullptr;
    }
    const V* lookup(const char* key) const {
        const uint32_t slot = find(key);
        return slot < this->capacity ? &this->entries[slot].value : nullptr;
    }
    bool contains(const char* key) const { return find(key) < this->capacity; }

    // Frees every key copy, destroys every value and frees the slot array.
    // The map can be used again: the next insert sets it up with the stored
    // initial count and load factor.
    void freeAll() noexcept {
        releaseEntries();
        this->dropArray();
    }

    // Calls f(key, value) for every entry, in slot order.
    template <class F>
    void forEach(F&& f) {
        for (uint32_t i = 0; i < this->capacity; ++i)
            if (this->entries[i].key) f(static_cast<const char*>(this->entries[i].key), this->entries[i].value);
    }
    template <class F>
    void forEach(F&& f) const {
        for (uint32_t i = 0; i < this->capacity; ++i)
            if (this->entries[i].key) f(static_cast<const char*>(this->entries[i].key), this->entries[i].value);
    }

private:
    void releaseEntries() noexcept {
        for (uint32_t i = 0; i < this->capacity; ++i) {
            Entry& e = this->entries[i];
            if (e.key) {
                memFree(e.key);
                e.key = nullptr;
                e.value = V{};
            }
        }
        this->count = 0;
    }

    void copyFrom(const StringMap& other) {
        this->maxLoad = other.maxLoad;
        this->initialCount = other.initialCount;
        if (!other.entries) return;
        // Same shape as the original, so every entry keeps its slot.
        this->entries = new (std::nothrow) Entry[other.capacity];
        if (!this->entries) return;
        this->capacity = other.capacity;
        this->probeLimit = other.probeLimit;
        for (uint32_t i = 0; i < other.capacity; ++i) {
            const Entry& from = other.entries[i];
            if (!from.key) continue;
            const size_t length = std::strlen(from.key);
            char* copy = static_cast<char*>(memAlloc(length + 1));
            if (!copy) {
                freeAll();
                return;
            }
            std::memcpy(copy, from.key, length + 1);
            Entry& to = this->entries[i];
            to.value = from.value;
            to.key = copy;
            to.hash = from.hash;
            ++this->count;
        }
    }
};

// ---------------------------------------------------------------------------
// StringSet: text keys that the caller keeps alive (the set stores the
// pointer). The hash is computed again from the key whenever it is needed.
class StringSet
    : public containers_detail::ProbeTable<containers_detail::StringSetEntry, containers_detail::StringSetTraits> {
    using Base = containers_detail::ProbeTable<containers_detail::StringSetEntry, containers_detail::StringSetTraits>;

public:
    using Entry = containers_detail::StringSetEntry;

    StringSet() { init(kDefaultInitialCount, kDefaultMaxLoad); }
    StringSet(uint32_t initial, float load) { init(initial, load); }

    bool init(uint32_t initial, float load) { return Base::init(initial, load); }

    uint32_t find(const char* key) const {
        if (!key) return capacity;
        return findSlot(hashText(key), [&](const Entry& e) { return std::strcmp(e.key, key) == 0; });
    }
    bool contains(const char* key) const { return find(key) < capacity; }

    // Stores the key pointer. With skipDuplicates an equal text already in
    // the set leaves it unchanged; without it the same text can be stored
    // twice. False when the key is null or memory ran out.
    bool insert(const char* key, bool skipDuplicates) {
        if (!key) return false;
        auto [slot, fresh] =
            placeFor(hashText(key), [&](const Entry& e) { return std::strcmp(e.key, key) == 0; }, skipDuplicates);
        if (slot >= capacity) return false;
        if (fresh) {
            entries[slot].key = key;
            entries[slot].empty = 0;
            ++count;
        }
        return true;
    }

    void clear() noexcept { dropArray(); }
};

// ---------------------------------------------------------------------------
// Maps with integer keys: IntMap<V> (signed 32-bit keys, hashword of the key)
// and Int64Map<V> (unsigned 64-bit keys, hashword of its two 32-bit halves,
// low half first).
template <class K, class V>
class IntKeyMap
    : public containers_detail::ProbeTable<containers_detail::IntKeyEntry<K, V>,
                                           containers_detail::IntKeyTraits<K, V>> {
    using Traits = containers_detail::IntKeyTraits<K, V>;
    using Base = containers_detail::ProbeTable<containers_detail::IntKeyEntry<K, V>, Traits>;

public:
    using Entry = containers_detail::IntKeyEntry<K, V>;

    IntKeyMap() { this->init(Base::kDefaultInitialCount, Base::kDefaultMaxLoad); }
    IntKeyMap(uint32_t initial, float load) { this->init(initial, load); }
    IntKeyMap(const IntKeyMap&) = delete;
    IntKeyMap& operator=(const IntKeyMap&) = delete;
    ~IntKeyMap() { clear(); }

    bool init(uint32_t initial, float load) {
        releaseValues();
        return Base::init(initial, load);
    }

    uint32_t find(K key) const {
        return this->findSlot(Traits::hashKey(key), [&](const Entry& e) { return e.key == key; });
    }
    V* lookup(K key) {
        const uint32_t slot = find(key);
        return slot < this->capacity ? &this->entries[slot].value : nullptr;
    }

    // Inserts the key with a copy of value when absent (an existing entry
    // keeps its value). Returns the slot, or capacity when memory ran out.
    uint32_t insert(K key, const V& value) {
        if (!this->makeRoom()) return this->capacity;
        const uint32_t existing = find(key);
        if (existing < this->capacity) return existing;
        V stored(value);
        const uint32_t slot = this->placeFor(Traits::hashKey(key), [](const Entry&) { return false; }, false).first;
        if (slot < this->capacity) {
            Entry& e = this->entries[slot];
            e.key = key;
            e.value = std::move(stored);
            e.empty = 0;
            ++this->count;
        }
        return slot;
    }

    // The key's value slot, inserting a default (null) value for a missing
    // key. Throws std::bad_alloc when the key cannot be stored.
    V& operator[](K key) {
        const uint32_t slot = insert(key, V{});
        if (slot >= this->capacity) throw std::bad_alloc();
        return this->entries[slot].value;
    }

    // Releases every value and frees the slot array; the next insert sets
    // the map up again.
    void clear() noexcept {
        releaseValues();
        this->dropArray();
    }

private:
    void releaseValues() noexcept {
        for (uint32_t i = 0; i < this->capacity; ++i) {
            Entry& e = this->entries[i];
            if (!e.empty) {
                e.value = V{};
                e.empty = 1;
            }
        }
        this->count = 0;
    }
};

template <class V>
using IntMap = IntKeyMap<int32_t, V>;
template <class V>
using Int64Map = IntKeyMap<uint64_t, V>;
