// A file blob's records as the package reader keeps them in memory, and
// their index by alias.
//
// A package may hold tens of thousands of files, and its records carry
// fixed text fields of 300 and 276 bytes: an entry keeps the record's
// numbers and points at its texts, kept in large blocks beside the table,
// so that it costs 64 bytes and what its texts hold. The index is built
// once per blob and gives every lookup the answer a scan from the last
// record would give, in constant time whatever the aliases are.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/containers.h"
#include "installer/core/package_format.h"

// One packaged file as the reader keeps it: the numbers of its record, and
// its two texts in the blob's text store rather than in the record's fixed
// fields of 300 and 276 bytes (a package may hold tens of thousands of
// files; an entry takes 64 bytes and its texts).
//
// The texts are never null. They belong to the blob the entry came from and
// stay valid while that blob stays loaded: a caller that keeps an entry past
// the manager's clear, its next package or its end copies out the texts it
// still needs.
struct FileRecordEntry {
    int64_t recordPosition = 0;  // of the record in the plain blob; its payload follows the record
    int64_t contentSize = 0;
    int64_t storedSize = 0;
    uint32_t flags = 0;
    uint8_t digest[16] = {};

    const char* alias() const { return alias_; }
    const char* targetAlias() const { return targetAlias_; }
    std::string_view aliasView() const { return {alias_, aliasLength_}; }
    std::string_view targetAliasView() const { return {targetAlias_, targetAliasLength_}; }
    // Points the entry at texts kept elsewhere (NUL-terminated, of these
    // lengths, which the record's fields bound well below 64 KiB).
    void setTexts(std::string_view alias, std::string_view targetAlias) {
        alias_ = alias.data();
        aliasLength_ = uint16_t(alias.size());
        targetAlias_ = targetAlias.data();
        targetAliasLength_ = uint16_t(targetAlias.size());
    }

private:
    uint16_t aliasLength_ = 0;
    uint16_t targetAliasLength_ = 0;
    const char* alias_ = "";
    const char* targetAlias_ = "";
};
static_assert(sizeof(FileRecordEntry) == 64);
static_assert(sizeof(FileRecord::alias) < 65536 && sizeof(FileRecord::targetAlias) < 65536,
              "an entry keeps its texts' lengths in 16 bits");

// Alias to the last record that carries it (the record a scan from the end
// finds first). Open addressing over the entries' own texts: a slot holds a
// record's index and its alias's hash (8 bytes; at least twice as many
// slots as records). The hash is seeded per process, so that a package
// cannot choose aliases that all land on one slot.
class AliasIndex {
public:
    AliasIndex() = default;
    AliasIndex(const AliasIndex&) = delete;
    AliasIndex& operator=(const AliasIndex&) = delete;

    // Indexes the records (the texts they point at must stay while the
    // index is used). False when memory runs out; the index is then empty.
    bool build(const Table<FileRecordEntry>& records);
    // The record that carries the alias in the table the index was built
    // from; -1 when none does.
    int32_t find(const Table<FileRecordEntry>& records, std::string_view alias) const;
    void clear() noexcept;

private:
    struct Slot {
        uint32_t hash;
        int32_t record;  // -1: empty
    };
    std::unique_ptr<Slot[]> slots_;
    uint32_t mask_ = 0;
};
