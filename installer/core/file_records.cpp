/*
 * Finds a file record's number from its alias through a hash table with linear probing. build()
 * fills the slots from the record table and find() walks them the same way. Slots hold only a hash
 * and a record number, and the alias itself is read from the table passed in, so find() needs the
 * table that build() saw, and a changed table needs a new build().
 */
#include "installer/core/file_records.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "common/hashing.h"

namespace {

// Varies from process to process with where the program is loaded.
uint32_t processSeed() {
    static const uint32_t seed = [] {
        static const char anchor = 0;
        const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(&anchor));
        return uint32_t((at >> 12) ^ (at >> 32)) * 2654435761u;
    }();
    return seed;
}

uint32_t hashOf(std::string_view alias) { return hashlittle(alias.data(), alias.size(), processSeed()); }

}  // namespace

bool AliasIndex::build(const Table<FileRecordEntry>& records) {
    clear();
    if (records.count <= 0) return true;
    // A power of two at least twice the count.
    uint64_t capacity = 16;
    while (capacity < uint64_t(records.count) * 2) capacity *= 2;
    // Ten records get 32 slots. At least half the slots stay empty, which is what ends the probing
    // loops here and in find().
    if (capacity > (uint64_t(1) << 31)) return false;
    Slot* slots = new (std::nothrow) Slot[size_t(capacity)];
    if (!slots) return false;
    for (uint64_t i = 0; i < capacity; ++i) slots[i] = Slot{0, -1};
    slots_.reset(slots);
    mask_ = uint32_t(capacity - 1);
    for (int32_t i = 0; i < records.count; ++i) {
        const std::string_view alias = records[i].aliasView();
        const uint32_t hash = hashOf(alias);
        uint32_t at = hash & mask_;
        // A later record of the same alias takes the earlier one's slot.
        while (slots_[at].record >= 0 &&
               !(slots_[at].hash == hash && records[slots_[at].record].aliasView() == alias)) {
            at = (at + 1) & mask_;
        }
        slots_[at] = Slot{hash, i};
    }
    return true;
}

int32_t AliasIndex::find(const Table<FileRecordEntry>& records, std::string_view alias) const {
    if (!slots_) return -1;
    const uint32_t hash = hashOf(alias);
    for (uint32_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        // An empty slot ends the probe run, so the alias was not indexed. Equal hashes alone prove
        // nothing, hence the comparison of the aliases below.
        if (slot.record < 0) return -1;
        if (slot.hash == hash && slot.record < records.count && records[slot.record].aliasView() == alias) {
            return slot.record;
        }
    }
}

void AliasIndex::clear() noexcept {
    slots_.reset();
    mask_ = 0;
}
