/*
 * Checks how registry values are found and turned into text, from single reads through wildcard
 * and preferred paths to searches by value and by regular expression. Each test first writes keys
 * through the platform registry layer, then calls the core's functions, which read the same store.
 * RegistrySources supplies the writing helpers and a small key tree; RegexMatch inherits the
 * helpers but fills the store with a tree of its own. The plain readers report numbers, with 0 for
 * success, while the regular expression search reports through an ErrorChain. Where several keys
 * may answer, the tests sort the results or accept any of the right values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../platform/temp_state.h"
#include "installer/core/registry_value_source.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace reg = platform::registry;

namespace {

// The helpers are void because googletest's ASSERT macros return from the function they stand in.
// A failed ASSERT therefore ends the helper only, and the test body that called it carries on.
class RegistrySources : public ::testing::Test {
protected:
    void SetUp() override {
        // App1 and Apps both fit "App*", "Ap*x" carries a literal asterisk in its name, and Other
        // fits neither pattern.
        for (const char* sub : {"App1", "Apps", "Ap*x", "Other"}) {
            const std::string path = std::string("SOFTWARE\\Vendor\\") + sub + "\\Settings";
            // The value names its own key, so the text read back shows which sub-key was chosen.
            stringValue(path.c_str(), "Path", (std::string("path-of-") + sub).c_str());
        }
        // Only Apps gets this extra level, which gives a pattern with two wildcards exactly one
        // answer.
        stringValue("SOFTWARE\\Vendor\\Apps\\Deep\\Settings", "Path", "deep");
        stringValue("SOFTWARE\\Preferred", "Path", "preferred");
    }

    void stringValue(const char* key, const char* name, const char* text, reg::Root root = reg::Root::LocalMachine) {
        reg::KeyHandle* handle = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(root), key, reg::access::AllAccess, &handle), 0u) << key;
        ASSERT_EQ(reg::setStringValue(handle, name, text), 0u);
        reg::closeKey(handle);
    }
    // Stores the bytes as given under the local machine root, for types and contents that
    // stringValue() cannot write.
    void rawValue(const char* key, const char* name, reg::ValueType type, const std::vector<uint8_t>& data) {
        reg::KeyHandle* handle = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), key, reg::access::AllAccess, &handle), 0u);
        ASSERT_EQ(reg::setValue(handle, name, type, data.data(), data.size()), 0u);
        reg::closeKey(handle);
    }

    // googletest builds a new fixture object for each test, so this member is constructed anew
    // before every SetUp().
    TempState state;
};

// Case does not matter, but the whole name has to fit: the short form, a trailing space and a root
// outside the four known ones are all refused.
TEST_F(RegistrySources, RootNames) {
    EXPECT_EQ(getRegistryRootKey("HKEY_LOCAL_MACHINE"), int64_t(reg::Root::LocalMachine));
    EXPECT_EQ(getRegistryRootKey("hkey_local_machine"), int64_t(reg::Root::LocalMachine));
    EXPECT_EQ(getRegistryRootKey("HKEY_CURRENT_USER"), int64_t(reg::Root::CurrentUser));
    EXPECT_EQ(getRegistryRootKey("Hkey_Classes_Root"), int64_t(reg::Root::ClassesRoot));
    EXPECT_EQ(getRegistryRootKey("HKEY_USERS"), int64_t(reg::Root::Users));
    for (const char* other : {"HKLM", "HKEY_LOCAL_MACHINE ", "", "HKEY_CURRENT_CONFIG"})
        EXPECT_EQ(getRegistryRootKey(other), kInvalidRegistryRoot) << other;
    EXPECT_EQ(getRegistryRootKey(nullptr), kInvalidRegistryRoot);
}

TEST_F(RegistrySources, KeyPathCleanUpKeepsBackslashes) {
    struct Case {
        const char* in;
        bool trim;
        const char* out;
    } cases[] = {
        {"SOFTWARE/Vendor//App", false, "SOFTWARE\\Vendor\\App"},
        {"\\\\SOFTWARE\\\\X\\", false, "\\SOFTWARE\\X\\"},
        {"  SOFTWARE / Vendor/ \t", true, "SOFTWARE\\ Vendor\\"},
        {"  keep  ", false, "  keep  "},
    };
    for (const Case& c : cases) {
        // The clean-up works in place, so the literal is copied into writable memory first. The
        // string object keeps its old length afterwards, which is why the check compares c_str()
        // up to the new terminator.
        std::string text = c.in;
        cleanRegistryKeyPath(text.data(), c.trim);
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

// A Dword is read lowest byte first and printed as hex without leading zeros, so FF 00 00 00 gives
// "ff". Binary data takes two digits a byte: three bytes need six digits and a terminator, seven
// in all, and fail with a size of 6. A string without a terminator ends where its data ends.
TEST_F(RegistrySources, DataToText) {
    auto utf16 = [](const char* text) { return reg::toUtf16Value(text); };
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("NORDA_RVS_ROOT", "/opt/root");
    struct Case {
        reg::ValueType type;
        std::vector<uint8_t> data;
        int size;
        int result;
        const char* text;
    } cases[] = {
        {reg::ValueType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}, 64, 0, "ffffffff"},
        {reg::ValueType::Dword, {0xFF, 0, 0, 0}, 64, 0, "ff"},
        {reg::ValueType::Dword, {0, 0, 0, 0}, 64, 0, "0"},
        {reg::ValueType::Binary, {0x01, 0xAB}, 64, 0, "01ab"},
        {reg::ValueType::Binary, {0x01, 0xAB, 0x02}, 6, -1, ""},  // does not fit
        {reg::ValueType::String, utf16("caf\xC3\xA9"), 64, 0, "caf\xC3\xA9"},
        {reg::ValueType::String, {'a', 0, 'b', 0}, 64, 0, "ab"},  // not terminated
        {reg::ValueType::ExpandString, utf16("%NORDA_RVS_ROOT%\\bin"), 64, 0, "/opt/root\\bin"},
        {reg::ValueType::MultiString, utf16("a"), 64, -1, ""},
        {reg::ValueType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}, 64, -1, ""},
    };
    for (const Case& c : cases) {
        // The starting text shows that a failed conversion empties the buffer, since those cases
        // expect "" and not "untouched".
        char buffer[64] = "untouched";
        // The size of the case is passed, not that of the buffer, so a small limit can be tried
        // while the real buffer has room.
        EXPECT_EQ(registryDataToText(buffer, c.size, c.data.data(), int(c.data.size()), uint32_t(c.type)), c.result)
            << int(c.type);
        EXPECT_STREQ(buffer, c.text) << int(c.type);
    }
    // Each of the next four calls breaks one argument: no buffer, no room, no data, a data length
    // of zero. Unlike a failed conversion, these leave the buffer as it was.
    char buffer[8] = "same";
    const uint8_t byte = 1;
    EXPECT_EQ(registryDataToText(nullptr, 8, &byte, 1, 3), -1);
    EXPECT_EQ(registryDataToText(buffer, 0, &byte, 1, 3), -1);
    EXPECT_EQ(registryDataToText(buffer, 8, nullptr, 1, 3), -1);
    EXPECT_EQ(registryDataToText(buffer, 8, &byte, 0, 3), -1);
    EXPECT_STREQ(buffer, "same");
}

TEST_F(RegistrySources, ReadOneValue) {
    char buffer[64] = "";
    // The root name in lower case and the mixed, doubled separators show that the read cleans both
    // before it looks up the key.
    EXPECT_EQ(readRegistryString("hkey_local_machine", "SOFTWARE/Vendor//App1\\Settings", "Path", buffer,
                                 sizeof buffer, false),
              0);
    EXPECT_STREQ(buffer, "path-of-App1");
    // An unknown root gives -1, apart from the 2 that a missing key or a missing value gives
    // below.
    EXPECT_EQ(readRegistryString("HKLM", "SOFTWARE\\Vendor\\App1\\Settings", "Path", buffer, sizeof buffer, false),
              -1);
    EXPECT_EQ(readRegistryString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\None", "Path", buffer, sizeof buffer,
                                 false),
              2);
    EXPECT_EQ(readRegistryString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\App1\\Settings", "Missing", buffer,
                                 sizeof buffer, false),
              2);
    // A value longer than the buffer's units is "more data".
    EXPECT_EQ(readRegistryString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor\\App1\\Settings", "Path", buffer, 4, false),
              234);
}

// One call resolves one wildcard level: the component holding the wildcard is replaced by each
// sub-key that fits, and the rest of the path is put back behind it.
TEST_F(RegistrySources, WildcardStepsAndRounds) {
    RegistryKeyEntry entry;
    entry.assign("SOFTWARE\\Vendor\\App*\\Settings", "");
    Table<RegistryKeyEntry> out(-1);
    enumerateRegistrySubkeys(reg::Root::LocalMachine, entry, out, '*', false);
    std::vector<std::string> paths;
    for (const RegistryKeyEntry& e : out) paths.push_back(e.path);
    // Sorted because the order in which sub-keys are listed is not part of what is checked.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"SOFTWARE\\Vendor\\App1\\Settings", "SOFTWARE\\Vendor\\Apps\\Settings"}));
    // The number is the length of the path up to and including the component just resolved, here
    // 20. App1 and Apps are equally long, so one expected value serves both.
    for (const RegistryKeyEntry& e : out) EXPECT_EQ(e.number, std::strlen("SOFTWARE\\Vendor\\App1")) << e.path;

    // A '*' in a sub-key's own name is never taken for a wildcard.
    RegistryKeyEntry starry;
    // Two wildcards take two rounds. The first leaves three entries ending in "Set*", among them
    // one with "Ap*x" in the middle.
    starry.assign("SOFTWARE\\Vendor\\Ap*\\Set*", "");
    Table<RegistryKeyEntry> first(-1), second(-1);
    enumerateRegistrySubkeys(reg::Root::LocalMachine, starry, first, '*', false);
    // Each entry goes in with the number the first round gave it. The search for the next wildcard
    // starts behind that point, so the asterisk in "Ap*x" is passed over and "Set*" is resolved.
    for (const RegistryKeyEntry& e : first) enumerateRegistrySubkeys(reg::Root::LocalMachine, e, second, '*', false);
    paths.clear();
    for (const RegistryKeyEntry& e : second) paths.push_back(e.path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"SOFTWARE\\Vendor\\Ap*x\\Settings", "SOFTWARE\\Vendor\\App1\\Settings",
                                               "SOFTWARE\\Vendor\\Apps\\Settings"}));

    // No wildcard left: the entry comes back unchanged.
    RegistryKeyEntry plain;
    plain.assign("SOFTWARE\\Vendor", "");
    Table<RegistryKeyEntry> same(-1);
    enumerateRegistrySubkeys(reg::Root::LocalMachine, plain, same, '*', false);
    ASSERT_EQ(same.size(), 1);
    EXPECT_STREQ(same[0].path, "SOFTWARE\\Vendor");
    // With nothing left to resolve, the number covers the whole path, 15 characters, which marks
    // the entry as finished.
    EXPECT_EQ(same[0].number, std::strlen("SOFTWARE\\Vendor"));
}

// A preferred key that can be read wins over the pattern; if it is missing, the pattern is tried.
// When no sub-key fits, the result is 1 without a preferred key but 2 after a missing one was
// tried. A pattern that resolves to a path without such a key also gives 2.
TEST_F(RegistrySources, PreferredAndWildcardReads) {
    struct Case {
        const char* pattern;
        const char* preferred;
        int result;
        // "App*" fits two sub-keys and either value is right, so the test does not depend on their
        // order.
        std::vector<std::string> accepted;  // any of these values
    } cases[] = {
        {"SOFTWARE\\Vendor\\App*\\Settings", nullptr, 0, {"path-of-App1", "path-of-Apps"}},
        {"SOFTWARE\\Vendor\\App*\\Settings", "SOFTWARE\\Preferred", 0, {"preferred"}},
        {"SOFTWARE\\Vendor\\App*\\Settings", "SOFTWARE\\Missing", 0, {"path-of-App1", "path-of-Apps"}},
        {"SOFTWARE/Vendor/Oth*/Settings", nullptr, 0, {"path-of-Other"}},
        // Two levels: only Apps has a Deep* sub-key.
        {"SOFTWARE\\Vendor\\*\\De*\\Settings", nullptr, 0, {"deep"}},
        // A wildcard in the first component stands for a key right under the
        // root (a fresh store spells that key "Software"; prefixes compare
        // case-sensitively).
        {"Softw*\\Vendor\\Other\\Settings", nullptr, 0, {"path-of-Other"}},
        {"SOFTW*\\Vendor\\Other\\Settings", nullptr, 1, {}},
        // No sub-key matches at a level: the read fails.
        {"SOFTWARE\\Vendor\\Zz*\\Settings", nullptr, 1, {}},
        {"SOFTWARE\\Vendor\\Zz*\\Settings", "SOFTWARE\\Missing", 2, {}},
        {"SOFTWARE\\Vendor\\App*\\NoSuchKey", nullptr, 2, {}},
    };
    for (const Case& c : cases) {
        char buffer[64] = "";
        EXPECT_EQ(readRegistryStringPreferred("HKEY_LOCAL_MACHINE", c.pattern, "Path", buffer, sizeof buffer,
                                              c.preferred, '*', false),
                  c.result)
            << c.pattern;
        // After a failed read the buffer's content is left unchecked.
        if (c.result == 0) {
            EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), buffer), c.accepted.end())
                << c.pattern << " gave " << buffer;
        }
    }
    char buffer[64];
    // A null root name, a null path and an unknown root name all give -1; the preferred key, by
    // contrast, may be null.
    EXPECT_EQ(readRegistryStringPreferred(nullptr, "X", "Path", buffer, sizeof buffer, nullptr, '*', false), -1);
    EXPECT_EQ(readRegistryStringPreferred("HKEY_LOCAL_MACHINE", nullptr, "Path", buffer, sizeof buffer, nullptr, '*',
                                          false),
              -1);
    EXPECT_EQ(readRegistryStringPreferred("HKLM", "SOFTWARE\\Vendor", "Path", buffer, sizeof buffer, nullptr, '*',
                                          false),
              -1);
}

// Only {A} and {E} count. {B} differs in case, {C} merely begins with the text, and {D} holds the
// same text under another value type.
TEST_F(RegistrySources, SubkeysByValue) {
    stringValue("SOFTWARE\\Uninst\\{A}", "Publisher", "Norda");
    stringValue("SOFTWARE\\Uninst\\{B}", "Publisher", "norda");
    stringValue("SOFTWARE\\Uninst\\{C}", "Publisher", "Norda Ltd");
    rawValue("SOFTWARE\\Uninst\\{D}", "Publisher", reg::ValueType::ExpandString, reg::toUtf16Value("Norda"));
    stringValue("SOFTWARE\\Uninst\\{E}", "Publisher", "Norda");
    Table<RefString> names;
    // The key path is given with outer blanks, slashes and a trailing separator. The names found
    // show it cleaned, with a single backslash before the sub-key.
    EXPECT_EQ(findRegistrySubkeysByValue(names, "HKEY_LOCAL_MACHINE", "  SOFTWARE/Uninst/ ", "Publisher", "Norda",
                                         false),
              2);
    std::vector<std::string> found;
    for (const RefString& name : names) found.push_back(name.c_str());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"SOFTWARE\\Uninst\\{A}", "SOFTWARE\\Uninst\\{E}"}));
    // An unknown root, a missing key and a null value name all give a count of 0, the same as a
    // search that finds nothing.
    EXPECT_EQ(findRegistrySubkeysByValue(names, "HKLM", "SOFTWARE\\Uninst", "Publisher", "Norda", false), 0);
    EXPECT_EQ(findRegistrySubkeysByValue(names, "HKEY_LOCAL_MACHINE", "SOFTWARE\\None", "Publisher", "Norda", false), 0);
    EXPECT_EQ(findRegistrySubkeysByValue(names, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Uninst", nullptr, "Norda", false), 0);
}

// This SetUp() replaces the inherited one without calling it, so the Vendor and Preferred keys do
// not exist in these tests.
class RegexMatch : public RegistrySources {
protected:
    void SetUp() override {
        stringValue("SOFTWARE\\Match\\App1", "Kind", "beta");
        stringValue("SOFTWARE\\Match\\App1", "Dir", "/opt/app1");
        stringValue("SOFTWARE\\Match\\App2", "Kind", "stable");
        stringValue("SOFTWARE\\Match\\App2", "Dir", "/opt/app2");
        // Contains "App1" but does not begin with it, so it shows that a pattern has to fit the
        // whole sub-key name.
        stringValue("SOFTWARE\\Match\\MyApp1", "Dir", "/opt/myapp1");
        stringValue("SOFTWARE\\Match\\app3", "Dir", "/opt/app3");
        // Has the wanted value name but a number as its data, to reach the error for a value that
        // is no text.
        rawValue("SOFTWARE\\Match\\App4", "Dir", reg::ValueType::Dword, {1, 0, 0, 0});
    }

    // Without matchValueName and matchValue the sub-key is chosen by its name alone; with them,
    // that value's text has to fit a second pattern too.
    ErrorChain match(RefString& result, const char* place, const char* key, const char* matchKey,
                     const char* valueName, const char* matchValueName = nullptr, const char* matchValue = nullptr) {
        ErrorChain err;
        WinRegistryOperations::getWinRegStrMatch(err, result, place, key, matchKey, valueName, matchValueName,
                                                 matchValue);
        return err;
    }
};

// With "Kind" and "st.*", App1 is passed over because its Kind is beta, and App2 with stable is
// taken. App4 fits the name pattern as well but has no Kind.
TEST_F(RegexMatch, ChoosesTheSubkey) {
    struct Case {
        const char* matchKey;
        const char* valueName;
        const char* matchValueName;
        const char* matchValue;
        int code;
        const char* result;
    } cases[] = {
        {"App.*", "Dir", nullptr, nullptr, 0, "/opt/app1"},       // the first match; MyApp1 is no whole match
        {"app.*", "Dir", nullptr, nullptr, 0, "/opt/app3"},       // case-sensitive
        {"App[0-9]", "Dir", "Kind", "st.*", 0, "/opt/app2"},
        {"App[0-9]", "Dir", "Kind", "STABLE", 2, nullptr},
        {"App[0-9]", "Dir", "Missing", "x", 2, nullptr},          // no collected sub-key has the value
        {"Nothing.*", "Dir", nullptr, nullptr, 2, nullptr},
        {"App2", "Missing", nullptr, nullptr, 2, nullptr},        // the read's own error, passed on
        {"App4", "Dir", nullptr, nullptr, 1, nullptr},            // a number is no text
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a text left by an earlier one cannot pass for this one's
        // result.
        RefString result;
        ErrorChain err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE/Match", c.matchKey, c.valueName,
                               c.matchValueName, c.matchValue);
        EXPECT_EQ(err.code(), c.code) << c.matchKey << " " << err.toString().c_str();
        // A case that expects an error has no text here, and only its code is compared.
        if (c.result) {
            EXPECT_STREQ(result.c_str(), c.result) << c.matchKey;
        }
    }
}

// The texts are compared letter for letter, spelling included, so a change to a message in the
// core needs the same change here. A record reads as its origin in brackets, then the code, then
// the text.
TEST_F(RegexMatch, ErrorsCarryTheirTexts) {
    RefString result;
    struct Case {
        const char* place;
        const char* key;
        const char* matchKey;
        const char* text;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE", "", "x", "[WinRegistryOperations::getWinRegStrMatch] -1: Registry place and key name are requried"},
        {"HKEY_LOCAL_MACHINE", "SOFTWARE\\Match", nullptr,
         "[WinRegistryOperations::getWinRegStrMatch] -1: Registry place and key name are requried"},
        {"HKLM", "SOFTWARE\\Match", "x", "[WinRegistryOperations::getWinRegStrMatch] -2: Invalid registry place specified (HKLM)"},
        {"HKEY_LOCAL_MACHINE", "SOFTWARE\\Match", "None",
         "[WinRegistryOperations::getWinRegStrMatch] 2: Matching key does not exist"},
    };
    for (const Case& c : cases) {
        ErrorChain err = match(result, c.place, c.key, c.matchKey, "Dir");
        EXPECT_STREQ(err.toString().c_str(), c.text);
    }
    ErrorChain err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE\\NoSuchKey", "x", "Dir");
    EXPECT_EQ(err.code(), 2);
    err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Match", "App4", "Dir");
    // Only the part that names the value is looked for, so the rest of the chain's text may change
    // without failing this test.
    EXPECT_NE(std::string(err.toString().c_str()).find("Could not read string from value: Dir"), std::string::npos);
}

// A pattern that cannot be compiled gives -3; one that compiles but whose matching has to be given
// up gives -4.
TEST_F(RegexMatch, HostilePatternsAndNamesEndInErrors) {
    RefString result;
    ErrorChain err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Match", "(unclosed", "Dir");
    EXPECT_EQ(err.code(), -3);
    EXPECT_STREQ(err.newest()->origin, "WinRegistryOperations::getWinRegStrMatch");

    // A name shaped to make a backtracking matcher run for ever.
    stringValue("SOFTWARE\\Slow\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
                "Dir", "x");
    // The pattern needs a final "b" that the name lacks. A matcher that backtracks would try every
    // way of sharing the run of "a" among the three groups before it could say no.
    err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Slow", "(a|aa)*(a|aa)*(a|aa)*b", "Dir");
    EXPECT_EQ(err.code(), -4) << err.toString().c_str();

    // A pattern that must remember a choice per character of a very long
    // text runs into the matcher's memory bound: an error, not a crash.
    stringValue("SOFTWARE\\Long\\Key", "Kind", std::string(200000, 'a').c_str());
    // This is the value to be returned; Kind only decides whether the sub-key is accepted.
    stringValue("SOFTWARE\\Long\\Key", "Dir", "long");
    err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Long", "Key", "Dir", "Kind", "(a|b)*");
    EXPECT_EQ(err.code(), -4) << err.toString().c_str();
    // A simple pattern runs over the same text.
    err = match(result, "HKEY_LOCAL_MACHINE", "SOFTWARE\\Long", "Key", "Dir", "Kind", "a*");
    EXPECT_TRUE(err.isNull()) << err.toString().c_str();
    // Key is accepted only if the whole Kind text fits "a*", so getting "long" back shows that all
    // 200000 letters were matched.
    EXPECT_STREQ(result.c_str(), "long");
}

}  // namespace
