/*
 * Reads registry values as text: from a fixed key, from a key path with wildcards, or from a
 * subkey picked by regular expressions. A place name is turned into a root, the path is brought to
 * single backslashes, and the key is opened below that root. Wildcard lookups work on a table of
 * candidate paths, each carrying the offset from which the next wildcard is sought, and one call
 * of enumerateRegistrySubkeys replaces one wildcard by the names found. For the fixed and wildcard
 * reads, registryDataToText makes the text. The regular-expression search uses the TUtils keys and
 * values and reports through an ErrorChain.
 */
#include "installer/core/registry_value_source.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/env_expand.h"
#include "common/file_utils.h"
#include "common/registry_access.h"
#include "installer/patterns/text_pattern.h"

namespace reg = platform::registry;

namespace {

// Sub-key names longer than this (in UTF-16 units) are passed over, as a
// read into a buffer of that size would fail.
constexpr size_t kMaxSubkeyNameUnits = 512;

// The space and the control characters from tab to carriage return (9 to 13), independent of the
// locale.
bool isTrimBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Folds the letters a to z only; other bytes must be identical. The loop stops at the shorter
// text's end, so the last comparison is true only when both end together.
bool asciiEqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return *a == *b;
}

bool rootFor(const char* place, reg::Root* root) {
    const int64_t value = getRegistryRootKey(place);
    if (value == kInvalidRegistryRoot) return false;
    *root = reg::Root(uint32_t(value));
    return true;
}

// `view32` adds the flag for the 32-bit view of the registry to the read right.
uint32_t readAccess(bool view32) { return reg::access::Read | (view32 ? reg::access::View32 : 0); }

// An open key that is closed when the holder goes.
class OpenKey {
public:
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key_) reg::closeKey(key_);
    }
    // To be called once per holder: a second successful open would replace key_ without closing
    // the first key.
    platform::ErrorCode open(reg::Root root, const std::string& path, bool view32) {
        return reg::openKey(reg::rootKey(root), path, readAccess(view32), &key_);
    }
    reg::KeyHandle* get() const { return key_; }

private:
    reg::KeyHandle* key_ = nullptr;
};

// Reads one value of an already resolved key into a buffer of `length`
// UTF-16 units and turns it into text.
int readValueAsText(reg::Root root, const std::string& key, const char* valueName, char* buffer, int length,
                    bool view32) {
    OpenKey opened;
    if (platform::ErrorCode status = opened.open(root, key, view32); status.failed()) return int(status);
    reg::ValueType type = reg::ValueType::None;
    std::vector<uint8_t> data;
    if (platform::ErrorCode status = reg::queryValue(opened.get(), valueName ? valueName : "", &type, &data);
        status.failed())
        return int(status);
    // The limit is checked on the stored bytes, two per UTF-16 unit: a length of 256 admits 512
    // bytes. Larger data is refused here rather than cut.
    if (data.size() > size_t(length) * 2) return int(platform::err::MoreData);
    return registryDataToText(buffer, length, data.data(), int(data.size()), uint32_t(type));
}

// UTF-8 to UTF-32 code points, for matching names against a wide pattern
// (a code point outside the Basic Multilingual Plane is one character).
std::wstring toWide(const char* text) {
    std::wstring out;
    // The first call only counts the units; the string gets one more for the terminator that the
    // second call writes, and the resize takes it off again.
    const int units = utf8ToUtf16(text, nullptr, 0);
    std::u16string utf16(size_t(units) + 1, u'\0');
    utf8ToUtf16(text, utf16.data(), units + 1);
    utf16.resize(size_t(units));
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            // Each half of a surrogate pair carries ten bits: D83D DE00 gives 10000 + F400 + 200 =
            // 1F600 (hexadecimal). A half without its partner is passed on as it is.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(wchar_t(c));
    }
    return out;
}

size_t utf16Units(const std::string& text) { return size_t(utf8ToUtf16(text.c_str(), nullptr, 0)); }

}  // namespace

// The root for a place name written in full, in upper or lower case; kInvalidRegistryRoot for null
// or any other name.
int64_t getRegistryRootKey(const char* place) {
    if (!place) return kInvalidRegistryRoot;
    static const struct {
        const char* name;
        reg::Root root;
    } kRoots[] = {
        {"HKEY_CLASSES_ROOT", reg::Root::ClassesRoot},
        {"HKEY_CURRENT_USER", reg::Root::CurrentUser},
        {"HKEY_LOCAL_MACHINE", reg::Root::LocalMachine},
        {"HKEY_USERS", reg::Root::Users},
    };
    // The step through uint32_t keeps the result from being negative, even for a root whose top
    // bit is set.
    for (const auto& entry : kRoots)
        if (asciiEqualNoCase(place, entry.name)) return int64_t(uint32_t(entry.root));
    return kInvalidRegistryRoot;
}

// Rewrites the path in place, which works because the result is never longer than the input.
// Returns the number of changes, slashes turned plus bytes dropped: "A//B" becomes "A\B" and gives
// 2 + 1 = 3. A single separator at either end stays.
int cleanRegistryKeyPath(char* path, bool trim) {
    if (!path || !*path) return 0;
    const size_t original = std::strlen(path);
    std::string out;
    out.reserve(original);
    int replaced = 0;
    const char* start = path;
    const char* end = path + original;
    if (trim) {
        while (start < end && isTrimBlank(*start)) ++start;
        while (end > start && isTrimBlank(end[-1])) --end;
    }
    for (const char* p = start; p < end; ++p) {
        char c = *p;
        if (c == '/') {
            c = '\\';
            ++replaced;
        }
        if (c == '\\') {
            if (trim)
                while (!out.empty() && isTrimBlank(out.back())) out.pop_back();
            if (!out.empty() && out.back() == '\\') continue;
        }
        out.push_back(c);
    }
    std::memcpy(path, out.c_str(), out.size() + 1);
    return replaced + int(original - out.size());
}

// Sets only the two texts; `number` is left to the caller. A path that may be too long for the
// field has to be checked by the caller as well.
void RegistryKeyEntry::assign(const char* newPath, const char* newText) {
    copyBounded(path, newPath, kPathSize);
    copyBounded(text, newText, kTextSize);
}

// Returns 0 with the text in `buffer`, or -1 for bad arguments, empty data, a type without a text
// form or a failed conversion.
int registryDataToText(char* buffer, int length, const uint8_t* data, int dataBytes, uint32_t type) {
    if (!buffer || length <= 0 || !data || dataBytes <= 0) return -1;
    // Emptied early, so that a failure after this point does not leave the buffer's former text
    // looking like a result.
    buffer[0] = 0;
    switch (reg::ValueType(type)) {
        case reg::ValueType::String:
        case reg::ValueType::ExpandString: {
            // The stored text need not be terminated.
            std::u16string wide(size_t(dataBytes) / 2, u'\0');
            // Copies whole units only: an odd last byte is left out. The text then ends at its
            // first NUL, if there is one.
            std::memcpy(wide.data(), data, wide.size() * 2);
            const size_t nul = wide.find(u'\0');
            if (nul != std::u16string::npos) wide.resize(nul);
            const int bytes = utf16ToUtf8(wide.c_str(), nullptr, 0);
            std::string narrow(size_t(bytes) + 1, '\0');
            utf16ToUtf8(wide.c_str(), narrow.data(), bytes + 1);
            narrow.resize(size_t(bytes));
            if (reg::ValueType(type) == reg::ValueType::ExpandString) {
                RefString expanded;
                if (!expandEnvironmentReferences(narrow.c_str(), &expanded)) return -1;
                copyBounded(buffer, expanded.c_str(), length);
            } else {
                copyBounded(buffer, narrow.c_str(), length);
            }
            return 0;
        }
        case reg::ValueType::Binary:
            if (InstallerFileUtils::hexEncode(buffer, length, data, dataBytes) < 0) {
                buffer[0] = 0;
                return -1;
            }
            return 0;
        case reg::ValueType::Dword: {
            if (dataBytes < 4) return -1;
            // Put together byte by byte from the lowest, so the host's byte order does not matter.
            // The text is lower-case hexadecimal without prefix or leading zeros: 0A 01 00 00
            // gives "10a".
            const uint32_t value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                   uint32_t(data[3]) << 24;
            char text[16];
            std::snprintf(text, sizeof text, "%x", value);
            copyBounded(buffer, text, length);
            return 0;
        }
        default:
            return -1;
    }
}

// A null `key` is read as the empty path. Returns 0 on success, -1 for an unknown place or an
// unusable buffer, otherwise what opening, querying or converting gave.
int readRegistryString(const char* place, const char* key, const char* valueName, char* buffer, int length,
                       bool view32) {
    reg::Root root;
    if (!rootFor(place, &root)) return -1;
    if (!buffer || length <= 0) return -1;
    std::string path(key ? key : "");
    cleanRegistryKeyPath(path.data(), false);
    // The cleaning may have moved the terminator forward without the string knowing; the resize
    // brings its size back in line.
    path.resize(std::strlen(path.c_str()));
    return readValueAsText(root, path, valueName, buffer, length, view32);
}

// Expands the first wildcard at or after entry.number. For "Software\Foo*\Bar" and a subkey Foo12,
// the parent is "Software\", the prefix "Foo" and the rest "\Bar"; "Software\Foo12\Bar" is
// appended with number 9 + 5 = 14. An entry without a wildcard is passed on with its path
// unchanged.
void enumerateRegistrySubkeys(reg::Root root, const RegistryKeyEntry& entry, Table<RegistryKeyEntry>& out,
                              char wildcard, bool view32) {
    char path[RegistryKeyEntry::kPathSize];
    copyBounded(path, entry.path, sizeof path);
    const size_t pathLength = std::strlen(path);
    // The offset is checked against the length first, since strchr from beyond the terminator
    // would read outside the path.
    const char* found = entry.number < RegistryKeyEntry::kNoWildcard && entry.number <= pathLength
                            ? std::strchr(path + entry.number, wildcard)
                            : nullptr;
    // The second test is needed because strchr finds the terminator when asked for a NUL, so a
    // zero wildcard would otherwise seem to match.
    if (!found || !wildcard) {
        RegistryKeyEntry same = entry;
        same.number = uint16_t(pathLength);
        out.append(same);
        return;
    }
    const size_t at = size_t(found - path);
    // The parent runs to the last backslash before the wildcard; without
    // one, the wildcard stands for a name right under the root.
    size_t parentLength = 0;
    for (size_t i = at; i > 0; --i) {
        if (path[i - 1] == '\\') {
            parentLength = i;
            break;
        }
    }
    const std::string parent(path, parentLength);
    const std::string prefix(path + parentLength, at - parentLength);
    const std::string rest(path + at + 1);

    OpenKey opened;
    // A parent that cannot be opened adds nothing to the table; the caller sees only fewer
    // candidates.
    if (opened.open(root, parent, view32).failed()) return;
    uint32_t subkeys = 0;
    if (reg::queryInfoKey(opened.get(), &subkeys, nullptr).failed()) return;
    for (uint32_t index = 0; index < subkeys; ++index) {
        std::string name;
        if (reg::enumKey(opened.get(), index, &name).failed()) break;
        if (utf16Units(name) >= kMaxSubkeyNameUnits) continue;
        // The prefix is compared byte for byte, so letter case counts here.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string candidate = parent + name + rest;
        // A path cut to the field would name another key: such a candidate
        // is left out.
        if (candidate.size() >= size_t(RegistryKeyEntry::kPathSize)) continue;
        RegistryKeyEntry next;
        next.assign(candidate.c_str(), "");
        // The next search starts right behind the inserted name, so a wildcard character that
        // belongs to a real key name is not expanded.
        next.number = uint16_t(parent.size() + name.size());
        out.append(next);
    }
}

// Tries `preferredKey` first and then the keys that fit `keyPattern`, in the order they were
// enumerated; the first value that can be read ends the search with 0. Otherwise the code of the
// last attempt is returned.
int readRegistryStringPreferred(const char* place, const char* keyPattern, const char* valueName, char* buffer,
                                int length, const char* preferredKey, char wildcard, bool view32) {
    if (!place || !keyPattern || !valueName) return -1;
    // Stays 1 when there is no preferred key and the pattern yields no candidate, so that 0 is
    // returned only for a value really read.
    int lastCode = 1;
    if (preferredKey && *preferredKey) {
        lastCode = readRegistryString(place, preferredKey, valueName, buffer, length, view32);
        if (lastCode == 0) return 0;
    }
    reg::Root root;
    if (!rootFor(place, &root)) return -1;
    if (!buffer || length <= 0) return -1;

    RegistryKeyEntry first;
    first.assign(keyPattern, "");
    cleanRegistryKeyPath(first.path, false);
    first.number = 0;
    Table<RegistryKeyEntry> candidates(-1);
    candidates.append(first);
    auto hasWildcard = [&](const RegistryKeyEntry& e) {
        return wildcard && e.number < RegistryKeyEntry::kNoWildcard && e.number <= std::strlen(e.path) &&
               std::strchr(e.path + e.number, wildcard) != nullptr;
    };
    // Each round replaces one wildcard in every candidate: "A\*\B\*" takes two. It comes to an end
    // because the offset moves past each inserted name and the remaining pattern gets shorter.
    for (;;) {
        bool any = false;
        for (const RegistryKeyEntry& e : candidates) any = any || hasWildcard(e);
        if (!any) break;
        Table<RegistryKeyEntry> next(-1);
        for (const RegistryKeyEntry& e : candidates) enumerateRegistrySubkeys(root, e, next, wildcard, view32);
        candidates = std::move(next);
        if (candidates.empty()) break;
    }
    if (candidates.empty()) return lastCode;
    for (const RegistryKeyEntry& e : candidates) {
        lastCode = readValueAsText(root, e.path, valueName, buffer, length, view32);
        if (lastCode == 0) return 0;
    }
    return lastCode;
}

// Appends to `names` the path, counted from the root, of each direct subkey whose value
// `valueName` holds exactly `valueText`, and returns how many were added. Bad arguments or an
// unknown place give 0.
int findRegistrySubkeysByValue(Table<RefString>& names, const char* place, const char* key, const char* valueName,
                               const char* valueText, bool view32) {
    if (!place || !key || !valueName || !valueText) return 0;
    reg::Root root;
    if (!rootFor(place, &root)) return 0;
    std::string path(key);
    cleanRegistryKeyPath(path.data(), true);
    path.resize(std::strlen(path.c_str()));
    path += "\\*";
    // The second cleaning removes the doubled backslash that arises when the key already ended in
    // one: "Software\App\" still becomes "Software\App\*".
    cleanRegistryKeyPath(path.data(), false);
    path.resize(std::strlen(path.c_str()));

    RegistryKeyEntry entry;
    entry.assign(path.c_str(), "");
    // The entry would hold only a cut path, which could name another key, so nothing is searched.
    if (path.size() >= size_t(RegistryKeyEntry::kPathSize)) return 0;
    Table<RegistryKeyEntry> subkeys(-1);
    enumerateRegistrySubkeys(root, entry, subkeys, '*', view32);

    const std::vector<uint8_t> wanted = reg::toUtf16Value(valueText);
    // The last unit is left off because the stored text below is cut at its first NUL and has no
    // terminator to compare with.
    const std::u16string wantedText(reinterpret_cast<const char16_t*>(wanted.data()), wanted.size() / 2 - 1);
    int added = 0;
    for (const RegistryKeyEntry& subkey : subkeys) {
        OpenKey opened;
        if (opened.open(root, subkey.path, view32).failed()) continue;
        reg::ValueType type = reg::ValueType::None;
        std::vector<uint8_t> data;
        if (reg::queryValue(opened.get(), valueName, &type, &data).failed()) continue;
        // Only plain strings are compared, with letter case counting; an expandable string is
        // passed over even if its text is the same.
        if (type != reg::ValueType::String || data.empty()) continue;
        std::u16string text(data.size() / 2, u'\0');
        std::memcpy(text.data(), data.data(), text.size() * 2);
        const size_t nul = text.find(u'\0');
        if (nul != std::u16string::npos) text.resize(nul);
        if (text != wantedText) continue;
        if (names.append(RefString::fromCString(subkey.path))) ++added;
    }
    return added;
}

// Reads `valueName` from the first subkey of `key` whose name matches `matchKey` and, when a value
// test is given, whose `matchValueName` matches `matchValue`. Own error codes: -1 missing
// argument, -2 unknown place, -3 patterns unavailable or invalid, -4 matching gave up, 2 no subkey
// found.
ErrorChain& WinRegistryOperations::getWinRegStrMatch(ErrorChain& err, RefString& result, const char* place,
                                                     const char* key, const char* matchKey, const char* valueName,
                                                     const char* matchValueName, const char* matchValue) {
    static const char* const kOrigin = "WinRegistryOperations::getWinRegStrMatch";
    if (!place || !*place || !key || !*key || !matchKey || !*matchKey)
        return newError(err, kOrigin, -1, "Registry place and key name are requried");
    reg::Root root;
    if (!rootFor(place, &root)) return newError(err, kOrigin, -2, "Invalid registry place specified (%s)", place);

    std::string path(key);
    cleanRegistryKeyPath(path.data(), false);
    path.resize(std::strlen(path.c_str()));
    TUtils::RegistryKey rootHolder(root);
    TUtils::RegistryKey parent;
    if (ErrorChain opened = parent.open(rootHolder, path.c_str(), TUtils::kRegistryRead)) {
        ErrorChain::assign(err, opened);
        return err;
    }
    uint32_t subkeyCount = 0;
    if (platform::ErrorCode status = reg::queryInfoKey(parent.key, &subkeyCount, nullptr); status.failed()) {
        RefString text = win32ErrorText(status);
        return newError(err, kOrigin, int32_t(status), "Could not query number of subkeys: %s",
                        text.empty() ? "<unknown>" : text.c_str());
    }

    std::string why;
    const TextPatternEntry* patterns = textPatterns(&why);
    if (!patterns) return newError(err, kOrigin, -3, "%s", why.c_str());
    // Each compiled pattern is released however the matching ends.
    struct Compiled {
        const TextPatternEntry* table;
        TextPattern* pattern = nullptr;
        ~Compiled() {
            if (pattern) table->release(pattern);
        }
    };
    Compiled keyPattern{patterns, patterns->compileWide(toWide(matchKey).c_str(), &why)};
    if (!keyPattern.pattern)
        return newError(err, kOrigin, -3, "Invalid regular expression for the key name (%s): %s", matchKey, why.c_str());
    // Both the name and the pattern must be non-empty; with only one of them the value test is
    // left out.
    const bool valueTest = matchValueName && *matchValueName && matchValue && *matchValue;

    std::vector<std::string> collected;
    for (uint32_t index = 0; index < subkeyCount; ++index) {
        std::string name;
        if (reg::enumKey(parent.key, index, &name).failed()) break;
        if (utf16Units(name) >= kMaxSubkeyNameUnits) continue;
        const int matched = patterns->matchWide(keyPattern.pattern, toWide(name.c_str()).c_str(), &why);
        // A negative result means that the matcher could not decide, which is reported instead of
        // being taken for "no match".
        if (matched < 0)
            return newError(err, kOrigin, -4, "Matching the key name against %s gave up: %s", matchKey, why.c_str());
        if (matched == 0) continue;
        collected.push_back(name);
        // Without a value test the first matching name is the answer; with one, all matching names
        // are gathered, since the first may fail the test.
        if (!valueTest) break;
    }
    if (collected.empty()) return newError(err, kOrigin, 2, "Matching key does not exist");

    const std::string* chosen = &collected.front();
    if (valueTest) {
        Compiled valuePattern{patterns, patterns->compile(matchValue, &why)};
        if (!valuePattern.pattern) {
            return newError(err, kOrigin, -3, "Invalid regular expression for the value (%s): %s", matchValue,
                            why.c_str());
        }
        chosen = nullptr;
        for (const std::string& name : collected) {
            TUtils::RegistryKey subkey;
            // A subkey that cannot be opened, lacks the value or holds no usable text is passed
            // over, so that one such key does not end the search.
            if (subkey.open(parent, name.c_str(), TUtils::kRegistryRead)) continue;
            TUtils::RegistryValue value;
            if (TUtils::readRegistryValue(subkey, matchValueName, &value)) continue;
            RefString text;
            if (value.asText(&text) != 0 || text.empty()) continue;
            const int matched = patterns->match(valuePattern.pattern, text.c_str(), &why);
            if (matched < 0) {
                return newError(err, kOrigin, -4, "Matching the value %s against %s gave up: %s", matchValueName,
                                matchValue, why.c_str());
            }
            if (matched == 0) continue;
            // Points into `collected`, which must not grow from here on, or the pointer would
            // dangle.
            chosen = &name;
            break;
        }
        if (!chosen) return newError(err, kOrigin, 2, "Matching key does not exist");
    }

    TUtils::RegistryKey subkey;
    if (ErrorChain opened = subkey.open(parent, chosen->c_str(), TUtils::kRegistryRead)) {
        ErrorChain::assign(err, opened);
        return err;
    }
    TUtils::RegistryValue value;
    if (ErrorChain read = TUtils::readRegistryValue(subkey, valueName, &value)) {
        ErrorChain::assign(err, read);
        return err;
    }
    RefString text;
    if (const int code = value.asText(&text))
        return newError(err, kOrigin, code, "Could not read string from value: %s", valueName ? valueName : "");
    // `result` is written only here, so it keeps its former text on every error path.
    RefString::moveAssign(result, text);
    return err;
}
