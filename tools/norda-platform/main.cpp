// norda-platform: lists, queries and edits the stores that the platform layer
// keeps in its state directory (registry hives, the persistent environment,
// firewall rules, shortcuts, settings, well-known folders), so a person or a
// test can see what an installation did; `export` prints every store as
// JSON for scripts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/firewall.h"
#include "platform/folders.h"
#include "platform/shortcuts.h"
#include "platform/registry.h"
#include "platform/state_dir.h"

using namespace platform;
using namespace platform::registry;

namespace {

// Returns 2 so that callers can write `return usage()`. A script can then tell a wrong command
// line (2) from an operation that failed, for which fail() returns 1.
int usage() {
    std::fprintf(stderr,
                 "usage: norda-platform reg query KEY [/v NAME | /ve] [/s] [/reg:32]\n"
                 "       norda-platform reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/reg:32]\n"
                 "       norda-platform reg delete KEY [/v NAME | /ve] [/reg:32]\n"
                 "       norda-platform env [machine|user]\n"
                 "       norda-platform firewall\n"
                 "       norda-platform shortcuts\n"
                 "       norda-platform export\n"
                 "       norda-platform setting get NAME | set NAME VALUE | remove NAME\n"
                 "       norda-platform folder NUMBER\n"
                 "       norda-platform statedir\n"
                 "KEY is ROOT\\path with ROOT one of HKEY_LOCAL_MACHINE (HKLM), HKEY_CURRENT_USER (HKCU),\n"
                 "HKEY_CLASSES_ROOT (HKCR), HKEY_USERS (HKU). TYPE: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ\n"
                 "(items separated by \\0), REG_DWORD, REG_QWORD, REG_BINARY (hex), REG_NONE.\n"
                 "The state directory is $NORDA_INSTALLER_PLATFORM_DIR when set.\n");
    return 2;
}

// Only `a` is folded to upper case, so `b` must already be in upper case: upperEquals("hklm",
// "HKLM") holds, but nothing with letters matches a lower-case `b`. The length check comes first
// because the loop indexes `b` by the size of `a`.
bool upperEquals(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Splits at the first backslash: "HKCU\Software\X" gives the root CurrentUser and the path
// "Software\X". A bare "HKCU" or "HKCU\" gives an empty path, which means the root itself. On an
// unknown root the function returns false with `*path` already overwritten and `*root` untouched.
bool parseKey(const std::string& text, Root* root, std::string* path) {
    std::string head = text.substr(0, text.find('\\'));
    *path = text.size() > head.size() ? text.substr(head.size() + 1) : std::string();
    struct {
        const char* longName;
        const char* shortName;
        Root root;
    } roots[] = {{"HKEY_LOCAL_MACHINE", "HKLM", Root::LocalMachine},
                 {"HKEY_CURRENT_USER", "HKCU", Root::CurrentUser},
                 {"HKEY_CLASSES_ROOT", "HKCR", Root::ClassesRoot},
                 {"HKEY_USERS", "HKU", Root::Users}};
    for (auto& r : roots)
        if (upperEquals(head, r.longName) || upperEquals(head, r.shortName)) {
            *root = r.root;
            return true;
        }
    return false;
}

// The names serve both ways: they are printed by the listings and the export, and typeFromName()
// compares against them. They must stay in upper case, or upperEquals() would no longer match
// them.
const char* typeName(ValueType t) {
    switch (t) {
    case ValueType::None: return "REG_NONE";
    case ValueType::String: return "REG_SZ";
    case ValueType::ExpandString: return "REG_EXPAND_SZ";
    case ValueType::Binary: return "REG_BINARY";
    case ValueType::Dword: return "REG_DWORD";
    case ValueType::DwordBigEndian: return "REG_DWORD_BIG_ENDIAN";
    case ValueType::Link: return "REG_LINK";
    case ValueType::MultiString: return "REG_MULTI_SZ";
    case ValueType::Qword: return "REG_QWORD";
    }
    // Reached for a stored number outside the enumerators above, so a listing can still print the
    // value instead of stopping.
    return "REG_UNKNOWN";
}

// Accepts the types that `reg add` can build data for. REG_DWORD_BIG_ENDIAN and REG_LINK are left
// out on purpose of the list, so they can be shown but not written; a type added here also needs a
// branch in reg() that encodes its data.
bool typeFromName(const std::string& s, ValueType* t) {
    const ValueType all[] = {ValueType::None, ValueType::String, ValueType::ExpandString, ValueType::Binary,
                             ValueType::Dword, ValueType::MultiString, ValueType::Qword};
    for (auto v : all)
        if (upperEquals(s, typeName(v))) {
            *t = v;
            return true;
        }
    return false;
}

// Turns raw value bytes into one line of text, shared by `reg query`, `env` and `export`. Data too
// short for its numeric type, and types without a case of their own, fall through to the hex dump
// at the end, so odd data is still visible.
std::string formatData(ValueType t, const std::vector<std::uint8_t>& d) {
    char buf[64];
    switch (t) {
    case ValueType::String:
    case ValueType::ExpandString: return fromUtf16Value(d);
    case ValueType::MultiString: {
        std::string out;
        size_t start = 0;
        // Walks the items two bytes at a time. For "a", "b" the bytes are 61 00 00 00 62 00 00 00
        // 00 00: the items start at 0 and 4, and at 8 the empty string ends the list. The output
        // is a\0b with a literal backslash and zero, the same separator that `reg add` takes.
        while (start + 1 < d.size()) {
            std::vector<std::uint8_t> item(d.begin() + static_cast<long>(start), d.end());
            std::string s = fromUtf16Value(item);
            if (s.empty()) break;
            if (!out.empty()) out += "\\0";
            out += s;
            // Skip past this item's terminator.
            size_t i = start;
            while (i + 1 < d.size() && (d[i] || d[i + 1])) i += 2;
            // `i` stands on the terminator, or at the end of data that lacks one, so adding 2
            // either reaches the next item or ends the loop.
            start = i + 2;
        }
        return out;
    }
    case ValueType::Dword:
        if (d.size() >= 4) {
            // The bytes are stored lowest first: 01 02 00 00 prints 0x201. The top byte is cast to
            // unsigned before the shift because a byte of 0x80 or more would otherwise be shifted
            // into the sign bit of an int.
            std::snprintf(buf, sizeof buf, "0x%x", d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<unsigned>(d[3]) << 24));
            return buf;
        }
        break;
    case ValueType::Qword:
        if (d.size() >= 8) {
            unsigned long long v = 0;
            // Goes from the highest byte down, so that each shift makes room for the next lower
            // one and byte 0 ends up lowest.
            for (int i = 7; i >= 0; --i) v = (v << 8) | d[static_cast<size_t>(i)];
            std::snprintf(buf, sizeof buf, "0x%llx", v);
            return buf;
        }
        break;
    default: break;
    }
    std::string out;
    // Two digits per byte without separators, the form that `/t REG_BINARY /d` reads back. Empty
    // data gives an empty string.
    for (auto b : d) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// Reports on stderr, which keeps stdout free for listings and JSON, and returns the exit status so
// callers can write `return fail(...)`.
int fail(const char* what, ErrorCode e) {
    std::fprintf(stderr, "norda-platform: %s (error %u)\n", what, e.value());
    return 1;
}

// A null `onlyName` means no filter, while an empty one matches just the value with the empty
// name, the key's default value. Callers must keep the two apart.
bool nameMatches(const std::string& name, const char* onlyName) {
    if (!onlyName) return true;
    // Names are case-insensitive.
    std::string a = name, b = onlyName;
    for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a == b;
}

void printValues(const std::vector<TreeValue>& values, const char* onlyName) {
    for (const auto& v : values) {
        if (!nameMatches(v.name, onlyName)) continue;
        std::printf("    %s    %s    %s\n", v.name.empty() ? "(Default)" : v.name.c_str(), typeName(v.type),
                    formatData(v.type, v.data).c_str());
    }
}

// The key and, with `recurse`, every key below it: read in one pass and
// printed parents first, without recursion however deep the tree.
int queryTree(KeyHandle* k, const std::string& display, const char* onlyName, bool recurse) {
    std::vector<TreeKey> tree;
    if (recurse) {
        // The whole tree is read before the first line is printed, so a failed read leaves no
        // partial listing on stdout.
        if (ErrorCode e = readTree(k, &tree); e.failed()) return fail("cannot read the key", e);
        for (const auto& key : tree) {
            // Paths in the tree are relative to the opened key, and the key itself has an empty
            // path; joining that one would leave a trailing backslash after `display`.
            std::printf("%s\n", key.path.empty() ? display.c_str() : (display + "\\" + key.path).c_str());
            printValues(key.values, onlyName);
            std::printf("\n");
        }
        return 0;
    }
    TreeKey self;
    // Values are numbered from 0 and there is no count to ask for, so the loop runs until a call
    // does not succeed. That ends the list whatever the error was.
    for (std::uint32_t i = 0;; ++i) {
        TreeValue v;
        if (enumValue(k, i, &v.name, &v.type, &v.data) != err::Success) break;
        self.values.push_back(std::move(v));
    }
    std::printf("%s\n", display.c_str());
    printValues(self.values, onlyName);
    std::printf("\n");
    // Without /s the direct subkeys are listed by name alone, after the values of the key, and
    // they are not filtered by `onlyName`.
    for (std::uint32_t i = 0;; ++i) {
        std::string name;
        if (enumKey(k, i, &name) != err::Success) break;
        std::printf("%s\\%s\n", display.c_str(), name.c_str());
    }
    return 0;
}

// Here argv[0] is the verb and argv[1] the key, since main() has skipped the program name and
// "reg". All options are parsed before the verb is looked at, so each verb accepts the whole set
// and ignores what it has no use for.
int reg(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string verb = argv[0];
    Root root{};
    std::string path;
    if (!parseKey(argv[1], &root, &path)) return usage();
    // Three states matter from here on: null means no value was named, "" means the default value,
    // and other text names a value. For `add` null creates just the key, and for `delete` it
    // removes the key instead of one value.
    const char* valueName = nullptr;
    bool defaultValue = false, recurse = false;
    std::uint32_t view = 0;
    std::string typeText = "REG_SZ", dataText;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value but stands last fails the `i + 1 < argc` test, matches none
        // of the later branches and ends in usage().
        if (upperEquals(a, "/V") && i + 1 < argc) valueName = argv[++i];
        else if (upperEquals(a, "/VE")) defaultValue = true;
        else if (upperEquals(a, "/S")) recurse = true;
        else if (upperEquals(a, "/T") && i + 1 < argc) typeText = argv[++i];
        else if (upperEquals(a, "/D") && i + 1 < argc) dataText = argv[++i];
        else if (upperEquals(a, "/REG:32")) view = access::View32;
        else return usage();
    }
    // Done after the loop, so /ve wins over /v in whichever order they were given.
    if (defaultValue) valueName = "";
    std::string display = std::string(rootName(root)) + (path.empty() ? "" : "\\" + path);
    if (verb == "query") {
        KeyHandle* k = nullptr;
        if (ErrorCode e = openKey(rootKey(root), path, access::Read | view, &k);
            e.failed()) return fail("key not found", e);
        // The handle stays open until queryTree() has finished, and its status is kept so that
        // closeKey() runs on success and failure alike.
        int rc = queryTree(k, display, valueName, recurse);
        closeKey(k);
        return rc;
    }
    if (verb == "add") {
        KeyHandle* k = nullptr;
        if (ErrorCode e = createKey(rootKey(root), path, access::AllAccess | view, &k);
            e.failed()) return fail("cannot create key", e);
        int rc = 0;
        if (valueName) {
            ValueType t{};
            if (!typeFromName(typeText, &t)) {
                closeKey(k);
                return usage();
            }
            // REG_NONE has no branch below, so its data stays empty whatever /d says.
            std::vector<std::uint8_t> data;
            if (t == ValueType::String || t == ValueType::ExpandString) {
                data = toUtf16Value(dataText);
            } else if (t == ValueType::MultiString) {
                // Splits the text at each literal \0, two characters, hence `sep + 2`. With a\0b
                // the items start at 0 and 3. Every item is encoded by itself, and the two zero
                // bytes added after the loop are the empty string that closes the list.
                size_t start = 0;
                for (;;) {
                    size_t sep = dataText.find("\\0", start);
                    auto item = toUtf16Value(dataText.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
                    data.insert(data.end(), item.begin(), item.end());
                    if (sep == std::string::npos) break;
                    start = sep + 2;
                }
                data.push_back(0);
                data.push_back(0);
            } else if (t == ValueType::Dword || t == ValueType::Qword) {
                // Base 0 lets the number be written in decimal, in hex with 0x or in octal with a
                // leading 0. The bytes go out lowest first, as formatData() reads them: 0x12345678
                // as a REG_DWORD becomes 78 56 34 12.
                unsigned long long v = std::strtoull(dataText.c_str(), nullptr, 0);
                for (int i = 0; i < (t == ValueType::Dword ? 4 : 8); ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            } else if (t == ValueType::Binary) {
                // Takes two hex digits per byte, so 0AFF gives the bytes 0A and FF.
                for (size_t i = 0; i + 1 < dataText.size(); i += 2)
                    data.push_back(static_cast<std::uint8_t>(std::strtoul(dataText.substr(i, 2).c_str(), nullptr, 16)));
            }
            if (ErrorCode e = setValue(k, valueName, t, data.data(), data.size());
                e.failed()) rc = fail("cannot set value", e);
        }
        closeKey(k);
        return rc;
    }
    if (verb == "delete") {
        if (valueName) {
            KeyHandle* k = nullptr;
            if (ErrorCode e = openKey(rootKey(root), path, access::AllAccess | view, &k);
                e.failed()) return fail("key not found", e);
            ErrorCode e = deleteValue(k, valueName);
            closeKey(k);
            return e.failed() ? fail("cannot delete value", e) : 0;
        }
        // The root's own handle is used for the default view and must not be closed here. With
        // /reg:32 `base` is replaced by a handle opened in this function, which is why closeKey()
        // below depends on `view`.
        KeyHandle* base = rootKey(root);
        if (view) {
            // Open the root's view so the redirection applies.
            if (ErrorCode e = openKey(rootKey(root), "", access::AllAccess | view, &base);
                e.failed()) return fail("cannot open root", e);
        }
        ErrorCode e = deleteKey(base, path);
        if (view) closeKey(base);
        return e.failed() ? fail("cannot delete key", e) : 0;
    }
    return usage();
}

// An empty `which` lists both places. The labels are what the command line is compared with, case
// included, as well as the headings printed.
int envList(const std::string& which) {
    struct {
        const char* label;
        Root root;
        const char* path;
    } places[] = {{"machine", Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
                  {"user", Root::CurrentUser, "Environment"}};
    for (auto& p : places) {
        if (!which.empty() && which != p.label) continue;
        KeyHandle* k = nullptr;
        // A key that cannot be opened is passed over without a heading, so an environment that was
        // not written yet is no error.
        if (openKey(rootKey(p.root), p.path, access::Read, &k) != err::Success) continue;
        std::printf("[%s]\n", p.label);
        for (std::uint32_t i = 0;; ++i) {
            std::string name;
            ValueType t{};
            std::vector<std::uint8_t> data;
            if (enumValue(k, i, &name, &t, &data) != err::Success) break;
            std::printf("%s=%s\n", name.c_str(), formatData(t, data).c_str());
        }
        closeKey(k);
    }
    return 0;
}

// Gives "?" for a number without a name here, so that the listing and the JSON always have some
// text to print.
const char* protocolName(int protocol) {
    switch (protocol) {
    case firewall::kProtocolTcp: return "TCP";
    case firewall::kProtocolUdp: return "UDP";
    case firewall::kProtocolAny: return "ANY";
    }
    return "?";
}

int firewallList() {
    std::vector<firewall::ApplicationRule> apps;
    std::vector<firewall::PortRule> ports;
    // Both lists are fetched before anything is printed, so a failure in the second does not leave
    // half a listing.
    if (ErrorCode e = firewall::listApplications(&apps); e.failed()) return fail("cannot read the firewall rules", e);
    if (ErrorCode e = firewall::listPorts(&ports); e.failed()) return fail("cannot read the firewall rules", e);
    std::printf("service: %s\n", firewall::serviceRunning() ? "on" : "off");
    for (const auto& a : apps)
        std::printf("program %s    %s%s\n", a.imagePath.c_str(), a.name.c_str(), a.enabled ? "" : "    (disabled)");
    for (const auto& p : ports)
        std::printf("port %d/%s    %s%s\n", p.port, protocolName(p.protocol), p.name.c_str(),
                    p.enabled ? "" : "    (disabled)");
    return 0;
}

int shortcutList() {
    std::vector<shortcuts::Shortcut> all;
    if (ErrorCode e = shortcuts::listShortcuts(&all); e.failed()) return fail("cannot read the shortcuts", e);
    for (const auto& s : all)
        std::printf("%s    %s    %s%s%s\n", s.path.c_str(), s.kind == shortcuts::Kind::Internet ? "URL" : "LINK",
                    s.target.c_str(), s.arguments.empty() ? "" : " ", s.arguments.c_str());
    return 0;
}

// A JSON string: the text's bytes as they are (UTF-8), with what JSON
// requires escaped; a byte that is not valid UTF-8 becomes U+FFFD.
std::string json(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            // The length is checked before the following bytes are read, so a sequence cut off at
            // the end of the text is not read past it.
            bool ok = len > 0 && i + len <= text.size();
            for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (ok) {
                out.append(text, i, len);
                // The loop's own `++i` counts the lead byte, so only the rest is added: after a
                // two-byte character `i` moves by 1 here and 1 there.
                i += len - 1;
            } else {
                // Replaces one byte and leaves `i` on it, so decoding resumes at the very next
                // byte and valid text after a bad one is kept.
                out += "\xEF\xBF\xBD";
            }
        }
    }
    return out + "\"";
}

// Prints the keys of one root as elements of the array that exportAll() has opened. `first` is
// shared by all the roots, because the comma between elements must also be right across hives; a
// root that cannot be read prints nothing and leaves it unchanged.
void exportHive(Root root, bool* first) {
    KeyHandle* top = nullptr;
    if (openKey(rootKey(root), "", access::Read, &top).failed()) return;
    std::vector<TreeKey> tree;
    ErrorCode e = readTree(top, &tree);
    closeKey(top);
    if (e.failed()) return;
    for (const auto& key : tree) {
        // The root itself is worth an entry just when it holds values. Other keys are printed even
        // when empty, since their existence is a result of the installation too.
        if (key.path.empty() && key.values.empty()) continue;
        std::printf("%s\n    {\"key\": %s, \"values\": [", *first ? "" : ",",
                    json(std::string(rootName(root)) + (key.path.empty() ? "" : "\\" + key.path)).c_str());
        *first = false;
        for (size_t i = 0; i < key.values.size(); ++i) {
            const auto& v = key.values[i];
            std::printf("%s\n      {\"name\": %s, \"type\": %s, \"data\": %s}", i ? "," : "", json(v.name).c_str(),
                        json(typeName(v.type)).c_str(), json(formatData(v.type, v.data)).c_str());
        }
        std::printf("%s]}", key.values.empty() ? "" : "\n    ");
    }
}

// Writes the document piece by piece in a fixed order, so every bracket opened by one printf is
// closed by a later one. An early return in between would leave broken JSON, which is why
// unreadable stores become empty lists and the result is 0.
int exportAll() {
    std::printf("{\n  \"registry\": [");
    bool first = true;
    for (Root root : {Root::LocalMachine, Root::CurrentUser, Root::ClassesRoot, Root::Users}) exportHive(root, &first);
    std::printf("\n  ],\n  \"environment\": {");
    struct {
        const char* label;
        Root root;
        const char* path;
    } places[] = {{"machine", Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
                  {"user", Root::CurrentUser, "Environment"}};
    // Unlike envList(), both labels are printed even if a key cannot be opened, so scripts find
    // "machine" and "user" in every export.
    for (size_t p = 0; p < 2; ++p) {
        std::printf("%s\n    %s: [", p ? "," : "", json(places[p].label).c_str());
        KeyHandle* k = nullptr;
        if (openKey(rootKey(places[p].root), places[p].path, access::Read, &k) == err::Success) {
            for (std::uint32_t i = 0;; ++i) {
                std::string name;
                ValueType t{};
                std::vector<std::uint8_t> data;
                if (enumValue(k, i, &name, &t, &data) != err::Success) break;
                std::printf("%s\n      {\"name\": %s, \"type\": %s, \"value\": %s}", i ? "," : "",
                            json(name).c_str(), json(typeName(t)).c_str(), json(formatData(t, data)).c_str());
            }
            closeKey(k);
        }
        std::printf("]");
    }
    std::vector<firewall::ApplicationRule> apps;
    std::vector<firewall::PortRule> ports;
    // A list that cannot be read is printed empty.
    (void)firewall::listApplications(&apps);
    (void)firewall::listPorts(&ports);
    std::printf("\n  },\n  \"firewall\": {\"service\": %s, \"programs\": [",
                firewall::serviceRunning() ? "\"on\"" : "\"off\"");
    for (size_t i = 0; i < apps.size(); ++i)
        std::printf("%s\n    {\"path\": %s, \"name\": %s, \"enabled\": %s}", i ? "," : "",
                    json(apps[i].imagePath).c_str(), json(apps[i].name).c_str(), apps[i].enabled ? "true" : "false");
    std::printf("], \"ports\": [");
    for (size_t i = 0; i < ports.size(); ++i)
        std::printf("%s\n    {\"port\": %d, \"protocol\": %s, \"name\": %s, \"enabled\": %s}", i ? "," : "",
                    ports[i].port, json(protocolName(ports[i].protocol)).c_str(), json(ports[i].name).c_str(),
                    ports[i].enabled ? "true" : "false");
    std::printf("]},\n  \"shortcuts\": [");
    std::vector<shortcuts::Shortcut> all;
    // A list that cannot be read is printed empty.
    (void)shortcuts::listShortcuts(&all);
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& s = all[i];
        std::printf("%s\n    {\"path\": %s, \"kind\": %s, \"target\": %s, \"arguments\": %s, \"description\": %s, "
                    "\"folder\": %s, \"icon\": %s}",
                    i ? "," : "", json(s.path).c_str(), s.kind == shortcuts::Kind::Internet ? "\"url\"" : "\"link\"",
                    json(s.target).c_str(), json(s.arguments).c_str(), json(s.description).c_str(),
                    json(s.workingFolder).c_str(), json(s.icon).c_str());
    }
    std::printf("]\n}\n");
    return 0;
}

}  // namespace

// Dispatches on the first argument. Commands that need more arguments test argc in their
// condition, so a call that is too short falls through to usage() at the end.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "reg") return reg(argc - 2, argv + 2);
    if (cmd == "env") return envList(argc > 2 ? argv[2] : "");
    if (cmd == "firewall") return firewallList();
    if (cmd == "shortcuts") return shortcutList();
    if (cmd == "export") return exportAll();
    if (cmd == "statedir") {
        std::string dir;
        ErrorCode e = openStateDirectory(true, &dir);
        // The two errors a user can put right get a message that says how; others share the
        // general one below.
        if (e == err::PathNotFound)
            return fail("no home folder to keep the state directory in (set HOME or NORDA_INSTALLER_PLATFORM_DIR)", e);
        if (e == err::AccessDenied)
            return fail("the state directory, or a folder in it, belongs to another user or is writable by others", e);
        if (e.failed()) return fail("the state directory cannot be used", e);
        std::printf("%s\n", dir.c_str());
        return 0;
    }
    if (cmd == "setting" && argc >= 4) {
        std::string verb = argv[2];
        if (verb == "get") {
            auto v = setting(argv[3]);
            // A setting that does not exist gives status 1 and no output, which differs from an
            // empty one: that prints a blank line and gives 0.
            if (!v) return 1;
            std::printf("%s\n", v->c_str());
            return 0;
        }
        if (verb == "set" && argc >= 5) return setSetting(argv[3], argv[4]).failed() ? 1 : 0;
        if (verb == "remove") return removeSetting(argv[3]).failed() ? 1 : 0;
        return usage();
    }
    if (cmd == "folder" && argc >= 3) {
        std::string path;
        // Base 0 accepts the folder number in decimal or hex, so 0x10 and 16 ask for the same
        // folder.
        if (ErrorCode e = shellFolderPath(static_cast<int>(std::strtol(argv[2], nullptr, 0)), &path); e.failed())
            return fail("no such folder", e);
        std::printf("%s\n", path.c_str());
        return 0;
    }
    return usage();
}
