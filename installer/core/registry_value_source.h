// Registry values as text, for default values, the ReadRegistry trigger and
// finding applications by their uninstall registration: a root named by its
// text, one value of one key, key paths with wildcards expanded against the
// sub-keys that exist, a sub-key chosen by regular expressions, and every
// value type the installer can show turned into text.
//
// Access is read-only; a caller may ask for the 32-bit view. Key paths keep
// their backslashes (they are not file paths): their clean-up here turns
// '/' into '\' and never the other way.
//
// The regular expressions run on sub-key names and value texts that anyone
// with write access to a key can shape, so the matcher is one that neither
// recurses per character nor runs without bound: a match that grows too
// complex gives up with an error instead of crashing or hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"
#include "platform/registry.h"

// The value getRegistryRootKey gives for a text that names no root.
inline constexpr int64_t kInvalidRegistryRoot = -2;

// The root for "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
// "HKEY_LOCAL_MACHINE" or "HKEY_USERS" (ignoring ASCII case) as its handle
// value; kInvalidRegistryRoot for any other text (short forms included).
int64_t getRegistryRootKey(const char* place);

// Cleans a key path in place: blanks trimmed at both ends (when `trim`),
// '/' turned into '\', runs of separators reduced to one, blanks before a
// separator removed. Returns the characters replaced or removed.
int cleanRegistryKeyPath(char* path, bool trim);

// A key path and the position from which its next wildcard is searched.
struct RegistryKeyEntry {
    static constexpr int kTextSize = 64;
    static constexpr int kPathSize = 512;
    // `number` at or above this means: no wildcard left.
    static constexpr uint16_t kNoWildcard = 512;

    char text[kTextSize] = {};
    char path[kPathSize] = {};
    uint16_t number = 0;

    // Copies both texts, cut to their fields.
    void assign(const char* newPath, const char* newText);
};

// Reads one value as text into buffer[length]. 0; -1 for an invalid place or
// a value that cannot be turned into text; else the system's code (a value
// larger than `length` UTF-16 units is "more data", 234).
int readRegistryString(const char* place, const char* key, const char* valueName, char* buffer, int length,
                       bool view32);

// Registry data as text: strings as UTF-8, expandable strings with their
// environment references expanded, binary data as lower-case hexadecimal,
// 32-bit numbers as lower-case hexadecimal without leading zeros. 0, or -1
// (and an empty text) for other types and for data that does not fit; -1
// and nothing else for a null buffer or data, or a size of 0 or less.
int registryDataToText(char* buffer, int length, const uint8_t* data, int dataBytes, uint32_t type);

// The first value found: the preferred key first when given, then every key
// the pattern's wildcards expand to. 0; -1 for missing arguments or an
// invalid place; else the code of the last failed attempt (1 when nothing
// was tried).
int readRegistryStringPreferred(const char* place, const char* keyPattern, const char* valueName, char* buffer,
                                int length, const char* preferredKey, char wildcard, bool view32);

// One wildcard step of an entry: the next wildcard (at or after `number`)
// stands for each sub-key of its parent whose name begins with the text
// before it; one entry per such sub-key is appended. An entry without a
// wildcard left is appended again unchanged.
void enumerateRegistrySubkeys(platform::registry::Root root, const RegistryKeyEntry& entry,
                              Table<RegistryKeyEntry>& out, char wildcard, bool view32);

// Appends the paths of the direct sub-keys of `key` whose text value
// `valueName` equals `valueText` exactly. Returns the number appended.
int findRegistrySubkeysByValue(Table<RefString>& names, const char* place, const char* key, const char* valueName,
                               const char* valueText, bool view32);

class PConsole;

struct WinRegistryOperations {
    // The value `valueName` of the sub-key of `key` whose name the regular
    // expression `matchKey` matches whole (ECMAScript grammar,
    // case-sensitive); when `matchValueName` and `matchValue` are given, of
    // the first such sub-key whose text value `matchValueName` the
    // expression `matchValue` matches whole. Code 2 when nothing matched.
    static ErrorChain& getWinRegStrMatch(ErrorChain& err, RefString& result, const char* place, const char* key,
                                         const char* matchKey, const char* valueName, const char* matchValueName,
                                         const char* matchValue);

    // The writes of the registry action (registry_write_operations.cpp).
    // Key paths use '\\' ('/' is read as one too) and hold at most 511
    // characters; places are the four root names.

    // The number of key levels created; 0 when the key existed, the place is
    // unknown or creation failed (the levels this call made are removed).
    // *failure (may be null) receives the system's code when the key could
    // not be made. `beforeChange` (optional) is told, before anything is
    // made, how many levels the call will make (only when it will make
    // any); nothing is made when it returns false (the call then returns
    // 0): a log record of the change is on disk before the change.
    static int createKey(const char* place, const char* path, std::uint32_t* failure = nullptr,
                         const std::function<bool(int levelsToCreate)>* beforeChange = nullptr);
    // The value a write replaced; `existed` false when there was none.
    struct OldValue {
        bool existed = false;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    // 0, a system error code, or -1 for a missing argument or unknown
    // place. `type` "REG_SZ" (or null), "REG_DWORD" (hexadecimal, "0x"
    // allowed), "REG_BINARY" (pairs of hexadecimal digits; text that is not
    // stores as many zero bytes as it has pairs, with a warning to `log`),
    // any other name a REG_SZ value without data. `keysCreated` receives
    // the levels made for a missing key; `old` (optional) the value as it
    // was before.
    // `beforeChange` (optional) is told, before anything is changed, how
    // many key levels the write will make and what value it will replace;
    // the write is not made when it returns false (the call then returns
    // -1): a log record of the change is on disk before the change.
    // A write the store reports failed is read again: a value found as it
    // was to be written counts as written (0, with a warning to `log`).
    // `failure` (optional) receives the store's failure with its reason and
    // the store named, also when the value was then found written; empty
    // when the store reported none.
    static int setValue(const char* place, const char* path, const char* type, const char* valueName,
                        const char* data, int* keysCreated, PConsole* log = nullptr, OldValue* old = nullptr,
                        const std::function<bool(int keysToCreate, const OldValue& old)>* beforeChange = nullptr,
                        std::string* failure = nullptr);

    // The deletions the uninstallation runs (registry_operations.cpp).
    // Deletes the last `levels` components of the key path, deepest first,
    // each only when it has no sub-keys; returns how many were deleted; -1
    // for a missing argument or levels 0 or less. *failure (may be null)
    // receives the system's code of the first deletion that failed (the
    // deepest: the levels above it then fail only because they hold it),
    // 0 when none did.
    static int deleteKey(const char* place, const char* path, int levels, std::uint32_t* failure = nullptr);
    // Deletes a value (an empty name: the key's default value): 0, the
    // system's code, or -1 for a missing argument or an unknown place.
    static int deleteValue(const char* place, const char* path, const char* name);
    // Puts a value back as it was before an installation replaced it,
    // creating its key when that is gone: 0, the system's code, or -1.
    static int restoreValue(const char* place, const char* path, const char* name, uint32_t type,
                            const uint8_t* data, size_t size);
};
