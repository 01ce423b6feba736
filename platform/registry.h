// The registry: hives of keys and typed values with the meaning the installer
// relies on (predefined roots, value types with their numbers, the 32-bit
// view, case-insensitive names, the unnamed default value, the error codes
// callers branch on). On Linux each hive is a database in the state
// directory (platform/store_database.h): keys are rows indexed by their
// parent, every change is one durable transaction, and two installers (or a
// parent and its child) see one consistent registry. A damaged hive is
// InvalidData, never read as if keys were missing. The current user's hive
// is private (0600); the machine hive is readable by all and writable by its
// owner, and a reader without write access still reads it.
//
// A handle remembers what it last read (its key, its sub-key and value
// lists) for as long as the hive is unchanged, so enumerating a key of
// thousands of sub-keys is a walk through a list, not a query per index.
// Nothing here recurses per level of a key path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform::registry {

// The predefined roots, with the handle values they have on Windows.
enum class Root : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

// Value types and their numbers.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,          // UTF-16LE text with its terminating NUL
    ExpandString = 2,    // the same, holding %NAME% references
    Binary = 3,
    Dword = 4,           // 32-bit little-endian
    DwordBigEndian = 5,
    Link = 6,
    MultiString = 7,
    Qword = 11,          // 64-bit little-endian
};

// Access rights (their Windows numbers).
namespace access {
inline constexpr std::uint32_t QueryValue = 0x0001;
inline constexpr std::uint32_t SetValue = 0x0002;
inline constexpr std::uint32_t CreateSubKey = 0x0004;
inline constexpr std::uint32_t EnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t Read = 0x20019;
inline constexpr std::uint32_t Write = 0x20006;
inline constexpr std::uint32_t AllAccess = 0xF003F;
inline constexpr std::uint32_t View64 = 0x0100;
inline constexpr std::uint32_t View32 = 0x0200;   // the 32-bit registry of a 64-bit system
}  // namespace access

// Limits of a key path, those of the system this store emulates: a key name
// holds at most 255 characters and a key lies at most 512 levels below its
// hive's top. A whole key path holds at most 32,767 characters, the length
// of the longest counted name that system's object names allow (512 levels
// of 255 characters would not fit in it). Characters are counted in UTF-16
// units, as that system counts them. A longer or deeper key is refused with
// InvalidParameter, so no key can make the store or its readers grow with
// its depth.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::size_t kMaxKeyPathLength = 32767;

struct KeyHandle;  // opaque

// The handle of a predefined root; never closed (closing it does nothing).
KeyHandle* rootKey(Root root);
bool isRootKey(const KeyHandle* key);

// Opens an existing sub-key of `base` (a root or an open key). An empty
// sub-key opens `base` itself again. FileNotFound when it does not exist.
ErrorCode openKey(KeyHandle* base, std::string_view subKey, std::uint32_t accessRights, KeyHandle** out);

// Opens or creates a sub-key and its missing parents. `created` (optional)
// tells whether the final key was new.
ErrorCode createKey(KeyHandle* base, std::string_view subKey, std::uint32_t accessRights, KeyHandle** out,
                    bool* created = nullptr);

// Lets go of a handle (nothing is written; a null handle is passed over).
void closeKey(KeyHandle* key);

// Reads a value; an empty name is the key's default value.
ErrorCode queryValue(KeyHandle* key, std::string_view name, ValueType* type, std::vector<std::uint8_t>* data);

ErrorCode setValue(KeyHandle* key, std::string_view name, ValueType type, const void* data, std::size_t size);

ErrorCode deleteValue(KeyHandle* key, std::string_view name);

// Deletes a sub-key that has no sub-keys of its own (AccessDenied when it
// has some, FileNotFound when it does not exist).
ErrorCode deleteKey(KeyHandle* base, std::string_view subKey);

// The index-th sub-key / value in a stable order; NoMoreItems past the end.
// An enumeration works on the list read at its index 0 (read again at a
// later index only when this process changed the hive meanwhile), so a
// change by another process in the middle neither skips nor repeats items.
ErrorCode enumKey(KeyHandle* key, std::uint32_t index, std::string* name);
ErrorCode enumValue(KeyHandle* key, std::uint32_t index, std::string* name, ValueType* type,
                    std::vector<std::uint8_t>* data);

ErrorCode queryInfoKey(KeyHandle* key, std::uint32_t* subKeyCount, std::uint32_t* valueCount);

// Opens and reads the hive that holds `root`'s keys as a change would, when
// it has a file (store::Store::check): a damaged hive is the failure.
ErrorCode checkHiveFile(Root root);

// Helpers for the common value forms (text is UTF-8 here, UTF-16LE stored).
ErrorCode setStringValue(KeyHandle* key, std::string_view name, std::string_view utf8,
                         ValueType type = ValueType::String);
ErrorCode setDwordValue(KeyHandle* key, std::string_view name, std::uint32_t value);
std::vector<std::uint8_t> toUtf16Value(std::string_view utf8);      // with the terminating NUL
std::string fromUtf16Value(const std::vector<std::uint8_t>& data);  // stops at the first NUL

// A key and every key below it, read in one pass (one consistent state of
// the hive, no recursion): the key itself first (empty `path`), then each
// sub-key before its own sub-keys, sub-keys in enumeration order and values
// in creation order. `path` is relative to `key`, names joined by '\'.
// Needs the query and enumerate rights.
struct TreeValue {
    std::string name;
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
};
struct TreeKey {
    std::string path;
    std::vector<TreeValue> values;
};
ErrorCode readTree(KeyHandle* key, std::vector<TreeKey>* out);

// A key made (with every missing key along its path) and its values
// written in one durable transaction: a kill leaves the key as it was or
// with all of `values`, never with some. With `onlyThese` every other value
// of the key goes in the same transaction (the key is written whole);
// without it the key's other values stay. Needs the base's create right
// (or a root), as createKey; counted as one registry write by the fault
// seam.
ErrorCode writeKeyValues(KeyHandle* base, std::string_view subKey, const std::vector<TreeValue>& values,
                         bool onlyThese);

// "HKEY_LOCAL_MACHINE" etc. for a root.
const char* rootName(Root root);

}  // namespace platform::registry
