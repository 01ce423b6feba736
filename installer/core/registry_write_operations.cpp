// The registry writes of the installation's registry action and their undo
// at uninstallation.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "common/paths.h"
#include "installer/core/registry_value_source.h"
#include "installer/core/store_failure.h"

using namespace platform::registry;

using platform::ErrorCode;
namespace err = platform::err;

namespace {

constexpr int kPathSize = 512;

// On success *root receives the root; on false it is left as it was, so callers return before
// using it.
bool rootOf(const char* place, Root* root) {
    int64_t handle = getRegistryRootKey(place);
    // The comparison is made on the 64-bit value, before the cast below: narrowed to 32 bits, the
    // marker -2 would look like an ordinary handle value.
    if (handle == kInvalidRegistryRoot) return false;
    *root = static_cast<Root>(static_cast<uint32_t>(handle));
    return true;
}

// The path with '\' separators and no runs of them; false when too long.
bool normalisedPath(const char* path, std::string* out) {
    size_t n = std::strlen(path);
    // The limit counts bytes, not characters, and leaves room for the terminating null: 511 bytes
    // pass, 512 are refused, and the copy below cannot overrun the buffer.
    if (n >= kPathSize) return false;
    char buffer[kPathSize];
    std::memcpy(buffer, path, n + 1);
    setSeparators(buffer, '\\');
    *out = buffer;
    return true;
}

// Splits at each backslash and drops empty pieces, so "\A\\B\" gives A and B, and an empty path
// gives no parts at all.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The first `count` parts as a path; `count` must not exceed the number of parts, and 0 gives an
// empty text.
std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a character isHexDigit accepted. Setting bit 0x20 turns an upper-case letter into lower
// case, so 'B' and 'b' both give 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // At least one text has ended here; they are equal only if both have, so "REG" does not match
    // "REG_SZ".
    return *a == *b;
}

}  // namespace

// Tries the whole path first, and only when it is not found walks down from the root, opening or
// making one level at a time and counting the new ones. setValue relies on this count to report
// what an undo has to remove.
int WinRegistryOperations::createKey(const char* place, const char* path, std::uint32_t* failure,
                                     const std::function<bool(int)>* beforeChange) {
    Root root{};
    std::string clean;
    if (!place || !path || !rootOf(place, &root) || !normalisedPath(path, &clean)) return 0;
    KeyHandle* key = nullptr;
    ErrorCode e = openKey(rootKey(root), clean, access::Write, &key);
    if (e == err::Success) {
        closeKey(key);
        return 0;
    }
    // Only "not found" leads to creation. Any other code, such as a refused access to an existing
    // key, goes to the caller with nothing made.
    if (e != err::FileNotFound) {
        if (failure) *failure = e.value();
        return 0;
    }
    std::vector<std::string> parts = components(clean);
    if (beforeChange && *beforeChange) {
        // The levels missing now, counted from the deepest one that is
        // there: what the loop below will make.
        int missing = 0;
        // Searching from the deep end stops at the first level that opens: for A\B\C with only A
        // present, C and B are counted and A ends the loop, giving 2.
        for (size_t level = parts.size(); level > 0; --level) {
            KeyHandle* probe = nullptr;
            if (openKey(rootKey(root), joined(parts, level), access::Read, &probe) == err::Success) {
                closeKey(probe);
                break;
            }
            ++missing;
        }
        if (missing > 0 && !(*beforeChange)(missing)) return 0;
    }
    KeyHandle* parent = rootKey(root);
    int created = 0;
    size_t level = 0;
    for (; level < parts.size(); ++level) {
        KeyHandle* child = nullptr;
        bool isNew = false;
        if (const ErrorCode made = platform::registry::createKey(parent, parts[level], access::Write, &child, &isNew);
            made.failed()) {
            if (failure) *failure = made.value();
            break;
        }
        // Levels that were already there are passed through without being counted, which keeps the
        // undo from deleting them.
        if (isNew) ++created;
        closeKey(parent);
        parent = child;
    }
    closeKey(parent);
    // Stopping early means parts[level] could not be made, so the path up to `level` ends in the
    // deepest key reached. New levels lie together at that end: with A present, B made and C
    // refused, `level` is 2 and `created` is 1, and only the B of A\B is deleted.
    if (level < parts.size()) {
        if (created > 0) deleteKey(place, joined(parts, level).c_str(), created);
        return 0;
    }
    return created;
}

// Works in a fixed order: announce the change, open or create the key, convert the text to bytes,
// save the old value, write, and on failure read back. Key levels made here stay when a later step
// fails, so *keysCreated matters even if the result is not 0.
int WinRegistryOperations::setValue(const char* place, const char* path, const char* type, const char* valueName,
                                    const char* data, int* keysCreated, PConsole* log, OldValue* old,
                                    const std::function<bool(int, const OldValue&)>* beforeChange,
                                    std::string* failure) {
    Root root{};
    std::string clean;
    // The outputs are reset before the first check, so an early return never leaves results of a
    // previous call in them.
    if (keysCreated) *keysCreated = 0;
    if (old) *old = OldValue{};
    if (failure) failure->clear();
    if (!place || !path || !valueName || !data || !rootOf(place, &root)) return -1;
    if (!normalisedPath(path, &clean)) return static_cast<int>(err::InvalidParameter);
    KeyHandle* key = nullptr;
    if (beforeChange && *beforeChange) {
        // What the write will do, read before it does anything.
        OldValue previous;
        int missing = 0;
        const std::vector<std::string> parts = components(clean);
        for (size_t level = parts.size(); level > 0; --level) {
            KeyHandle* probe = nullptr;
            if (openKey(rootKey(root), joined(parts, level), access::Read, &probe) == err::Success) {
                // Only the full path can hold the value being replaced; when a shorter level
                // opens, the key itself is missing and `previous` stays empty.
                if (level == parts.size()) {
                    ValueType oldType{};
                    if (queryValue(probe, valueName, &oldType, &previous.data) == err::Success) {
                        previous.existed = true;
                        previous.type = static_cast<uint32_t>(oldType);
                    } else {
                        // Drops whatever the failed query may have left, so that `existed` false
                        // always goes with empty data.
                        previous.data.clear();
                    }
                }
                closeKey(probe);
                break;
            }
            ++missing;
        }
        if (!(*beforeChange)(missing, previous)) return -1;
    }
    // Query access is asked for as well because the old value is read through this same handle
    // before the write.
    ErrorCode e = openKey(rootKey(root), clean, access::Write | access::QueryValue, &key);
    if (e == err::FileNotFound) {
        std::uint32_t refused = 0;
        // No callback is passed on, since the levels were already announced above. `refused` stays
        // 0 also when the key has appeared in the meantime, and the open is then simply tried
        // again.
        int made = createKey(place, clean.c_str(), &refused);
        if (keysCreated) *keysCreated = made;
        // A key that could not be made is why the value is not written.
        e = refused ? ErrorCode(refused) : openKey(rootKey(root), clean, access::Write | access::QueryValue, &key);
    }
    if (e.failed()) return static_cast<int>(e);

    ValueType valueType = ValueType::String;
    std::vector<std::uint8_t> bytes;
    if (!type || equalsIgnoringCase(type, "REG_SZ")) {
        bytes = toUtf16Value(data);
    } else if (equalsIgnoringCase(type, "REG_DWORD")) {
        valueType = ValueType::Dword;
        uint32_t number = static_cast<uint32_t>(std::strtoul(data, nullptr, 16));
        // Lowest byte first, as the registry stores a 32-bit number: "1a2b" becomes 2b 1a 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    } else if (equalsIgnoringCase(type, "REG_BINARY")) {
        valueType = ValueType::Binary;
        size_t n = std::strlen(data);
        // An odd length is invalid from the start: "abc" stores one zero byte. An empty text is
        // valid and stores no bytes.
        bool valid = n % 2 == 0;
        for (size_t i = 0; valid && i < n; ++i) valid = isHexDigit(data[i]);
        bytes.assign(n / 2, 0);
        if (valid) {
            for (size_t i = 0; i < n / 2; ++i)
                bytes[i] = static_cast<std::uint8_t>(hexValue(data[2 * i]) * 16 + hexValue(data[2 * i + 1]));
        } else if (log) {
            log->Printf("WARNING: Registry value \"%s\" in %s\\%s is not hexadecimal data; %zu zero bytes written",
                        valueName, place, clean.c_str(), n / 2);
        }
    }
    // Has to come before the write, which would overwrite what is saved here.
    if (old) {
        ValueType oldType{};
        std::vector<std::uint8_t> oldData;
        if (queryValue(key, valueName, &oldType, &oldData) == err::Success) {
            old->existed = true;
            old->type = static_cast<uint32_t>(oldType);
            old->data = std::move(oldData);
        }
    }
    e = platform::registry::setValue(key, valueName, valueType, bytes.data(), bytes.size());
    closeKey(key);
    if (e.failed()) {
        // Said before the store is read again, which forgets which store failed.
        const std::string reason = storeFailureReason(e);
        if (failure) *failure = reason;
        // A commit that reports a failure may have reached the store all
        // the same: what is there is what counts. A value found as it was
        // to be written is written; the failure is then only a warning.
        KeyHandle* again = nullptr;
        ValueType foundType{};
        std::vector<std::uint8_t> found;
        if (openKey(rootKey(root), clean, access::Read, &again) == err::Success) {
            // Type and bytes must both match; equal bytes under another type still count as a
            // failed write.
            const bool written = queryValue(again, valueName, &foundType, &found) == err::Success &&
                                 foundType == valueType && found == bytes;
            closeKey(again);
            if (written) {
                if (log)
                    log->Printf("WARNING: The registry reported a failure of the write of \"%s\" in %s\\%s (%s), "
                                "but the value is there as written",
                                valueName, place, clean.c_str(), reason.c_str());
                return 0;
            }
        }
    }
    // After an unsuccessful check this is still the code of the write itself, not that of the
    // reading back.
    return static_cast<int>(e);
}
