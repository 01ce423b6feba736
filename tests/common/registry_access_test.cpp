/*
 * Checks registry reads, the expansion of %NAME% references and the system proxy settings. Tests
 * write with the low-level reg calls and read back through RegistryKey and readRegistryValue, so
 * both ends of the store are exercised. An ErrorChain that is true holds an error, hence
 * ASSERT_FALSE around calls that must succeed. The fixture keeps the store under its own TempState
 * and clears the proxy variables, because the proxy settings fall back to the environment. Those
 * settings are also cached between calls, so tests pass true to force a new read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/temp_state.h"
#include "common/env_expand.h"
#include "common/registry_access.h"
#include "platform/registry.h"

using namespace TUtils;
namespace reg = platform::registry;

namespace {

// Environment names are case-sensitive on POSIX systems, so both spellings have to be cleared.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "ftp_proxy",  "FTP_PROXY",  "no_proxy",    "NO_PROXY"};

class RegistryAccess : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kProxyVariables) ::unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kProxyVariables) ::unsetenv(name);
    }

    // Creates the key (with its parents) and returns it open for writing.
    reg::KeyHandle* createKey(reg::Root root, const char* path, uint32_t rights = reg::access::AllAccess) {
        reg::KeyHandle* key = nullptr;
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failure the caller may get null. The handle stays owned by the fixture, so tests
        // must not close it.
        EXPECT_EQ(reg::createKey(reg::rootKey(root), path, rights, &key), platform::err::Success) << path;
        opened_.push_back(key);
        return key;
    }
    ~RegistryAccess() override {
        // This body runs before the members are destroyed, so the handles are closed while state_
        // still exists. A null left by a failed createKey is skipped.
        for (reg::KeyHandle* key : opened_)
            if (key) reg::closeKey(key);
    }

    TempState state_;
    std::vector<reg::KeyHandle*> opened_;
};

std::string text(const RefString& s) { return s.c_str() ? s.c_str() : "<null>"; }


TEST_F(RegistryAccess, OpenRefusesMissingPathOrBaseWithOwnCodes) {
    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey empty;
    // Opened and closed again below, so that a holder whose key is gone is checked as well as one
    // that never had a key.
    RegistryKey closed;
    ErrorChain e = closed.open(user, "Environment", kRegistryRead);
    ASSERT_FALSE(e);
    closed.close();

    // Each row has a single fault: the -1 rows pair a bad path with a usable base, the -2 rows a
    // good path with an unusable base. Which code wins when both are bad is not fixed here.
    struct Case {
        const RegistryKey* base;
        const char* subKey;
        int code;
        const char* message;
    } cases[] = {
        {&user, "", -1, "Can not key with empty sub key path"},
        {&user, nullptr, -1, "Can not key with empty sub key path"},
        {&empty, "Environment", -2, "Can not open a key with invalid base key (not opened or is not predefined)"},
        {&closed, "Environment", -2, "Can not open a key with invalid base key (not opened or is not predefined)"},
    };
    for (const Case& c : cases) {
        RegistryKey key;
        ErrorChain error = key.open(*c.base, c.subKey, kRegistryRead);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.newest()->text, c.message);
        EXPECT_STREQ(error.newest()->origin, "TUtils::RegistryKey::open");
        EXPECT_EQ(key.openFlags, 0);
    }
}

TEST_F(RegistryAccess, OpenPassesTheSystemStatusOnAndKeepsNothingOpen) {
    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey key;
    ASSERT_FALSE(key.open(user, "Environment", kRegistryRead));
    // A failed re-open closes what the holder held before.
    ErrorChain error = key.open(user, "Software\\NoSuchVendor", kRegistryRead);
    ASSERT_TRUE(error);
    // The registry's own status comes through unchanged and is positive, while the holder's own
    // refusals are negative, so a caller can tell them apart.
    EXPECT_EQ(error.code(), 2);
    EXPECT_STREQ(error.newest()->text, "Failed to open registry sub key: Software\\NoSuchVendor");
    EXPECT_EQ(key.openFlags, 0);
    RegistryValue value;
    EXPECT_EQ(readRegistryValue(key, "x", &value).code(), -1);
}

TEST_F(RegistryAccess, AHolderOpensASubKeyOfItsOwnKey) {
    reg::KeyHandle* k = createKey(reg::Root::CurrentUser, "Software\\Vendor\\Product");
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setDwordValue(k, "Level", 7);
    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey key;
    ASSERT_FALSE(key.open(user, "Software\\Vendor", kRegistryRead));
    // The same object is base and target. The old handle has to serve the open before it is
    // closed; closing it first would leave nothing to open "Product" from.
    ASSERT_FALSE(key.open(key, "Product", kRegistryRead));
    RegistryValue value;
    ASSERT_FALSE(readRegistryValue(key, "Level", &value));
    uint32_t level = 0;
    EXPECT_EQ(value.asDword(&level), 0);
    EXPECT_EQ(level, 7u);
}

TEST_F(RegistryAccess, ReadNeedsAKeyOpenedForReading) {
    createKey(reg::Root::CurrentUser, "Software\\Vendor");
    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey writeOnly;
    ASSERT_FALSE(writeOnly.open(user, "Software\\Vendor", kRegistryWrite));
    RegistryKey empty;
    // Three ways to have nothing readable: a key opened for writing alone, a predefined root that
    // works as a base for open but not as a source of values, and a holder without a key.
    for (const RegistryKey* key : {&writeOnly, &user, &empty}) {
        RegistryValue value;
        ErrorChain error = readRegistryValue(*key, "x", &value);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.newest()->text, "Invalid registry key");
        EXPECT_STREQ(error.newest()->origin, "TUtils::readRegistryValue");
    }
}

TEST_F(RegistryAccess, MissingValueGivesTheQueryStatus) {
    createKey(reg::Root::CurrentUser, "Software\\Vendor");
    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey key;
    ASSERT_FALSE(key.open(user, "Software\\Vendor", kRegistryRead));
    RegistryValue value;
    ErrorChain error = readRegistryValue(key, "Missing", &value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(std::string(error.newest()->text).rfind("Error in registry value query of Missing ((2) ", 0), 0u)
        << error.newest()->text;
}

TEST_F(RegistryAccess, ValuesReadAndConvertByType) {
    ::setenv("NORDA_TEST_ROOT", "/opt/root", 1);
    reg::KeyHandle* k = createKey(reg::Root::CurrentUser, "Software\\Vendor");
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setStringValue(k, "Name", "Grüße");
    (void)reg::setStringValue(k, "", "default text");
    (void)reg::setStringValue(k, "Path", "%NORDA_TEST_ROOT%\\bin", reg::ValueType::ExpandString);
    (void)reg::setDwordValue(k, "Count", 0xDEADBEEF);
    const uint64_t big = 0x0123456789ABCDEFull;
    (void)reg::setValue(k, "Big", reg::ValueType::Qword, &big, sizeof big);
    const uint8_t blob[3] = {1, 2, 3};
    (void)reg::setValue(k, "Blob", reg::ValueType::Binary, blob, sizeof blob);
    (void)reg::setValue(k, "Empty", reg::ValueType::String, nullptr, 0);

    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey key;
    ASSERT_FALSE(key.open(user, "Software\\Vendor", kRegistryRead | kRegistryWrite));

    struct Case {
        // A null name reads the value stored under "", which is the key's default value.
        const char* name;
        uint32_t type;
        // In both result columns 0 means converted and 1 means the type does not fit. "Big" is a
        // number too, yet asDword refuses it, as a 64-bit value has no place in 32 bits.
        int textResult;
        // Null skips the text check. "Empty" was stored with zero bytes, without even a
        // terminator, and must still come out as "" and not as null.
        const char* text;
        int dwordResult;
    } cases[] = {
        {"Name", 1, 0, "Grüße", 1},
        {nullptr, 1, 0, "default text", 1},
        {"Path", 2, 0, "/opt/root\\bin", 1},
        {"Empty", 1, 0, "", 1},
        {"Count", 4, 1, nullptr, 0},
        {"Big", 11, 1, nullptr, 1},
        {"Blob", 3, 1, nullptr, 1},
    };
    RegistryValue value;  // one record for every read: each read replaces the last
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(default)");
        ASSERT_FALSE(readRegistryValue(key, c.name, &value));
        EXPECT_EQ(value.type, c.type);
        RefString out;
        EXPECT_EQ(value.asText(&out), c.textResult);
        if (c.text) {
            EXPECT_EQ(text(out), c.text);
        }
        uint32_t number = 0;
        EXPECT_EQ(value.asDword(&number), c.dwordResult);
    }
    ASSERT_FALSE(readRegistryValue(key, "Count", &value));
    EXPECT_EQ(value.size, 4u);
    // The top bit of 0xDEADBEEF is set, so a detour through a signed 32-bit type would fill the
    // upper half of the wider number with ones and fail here.
    EXPECT_EQ(value.numberValue, 0xDEADBEEFull);
    ASSERT_FALSE(readRegistryValue(key, "Big", &value));
    EXPECT_EQ(value.numberValue, big);
    ASSERT_FALSE(readRegistryValue(key, "Blob", &value));
    // Asserted before the memcmp, which could read beyond the data of a shorter value.
    ASSERT_EQ(value.size, 3u);
    EXPECT_EQ(std::memcmp(value.data, blob, 3), 0);
    ::unsetenv("NORDA_TEST_ROOT");
}

TEST_F(RegistryAccess, NumberTooLongForItsFieldFailsTheRead) {
    reg::KeyHandle* k = createKey(reg::Root::CurrentUser, "Software\\Vendor");
    // One byte more than a 64-bit number holds; copying all nine into such a field would write
    // past its end.
    const uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setValue(k, "Odd", reg::ValueType::Qword, nine, sizeof nine);
    RegistryKey user(reg::Root::CurrentUser);
    RegistryKey key;
    ASSERT_FALSE(key.open(user, "Software\\Vendor", kRegistryRead));
    RegistryValue value;
    ErrorChain error = readRegistryValue(key, "Odd", &value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), 234);
    // The message says "read" where a missing value gives "query": the value was found, and the
    // failure came when its data was fetched.
    EXPECT_EQ(std::string(error.newest()->text).rfind("Error in registry value read of Odd (", 0), 0u);
}

TEST_F(RegistryAccess, ThirtyTwoBitViewFlagReachesTheOtherView) {
    // Written under the full path of the 32-bit view. A plain open of "Software\Vendor" finds
    // nothing, and the 32-bit flag redirects the same path to this key.
    reg::KeyHandle* k = createKey(reg::Root::LocalMachine, "Software\\WOW6432Node\\Vendor");
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setDwordValue(k, "Bits", 32);
    RegistryKey machine(reg::Root::LocalMachine);
    RegistryKey key;
    EXPECT_EQ(key.open(machine, "Software\\Vendor", kRegistryRead).code(), 2);
    ASSERT_FALSE(key.open(machine, "Software\\Vendor", kRegistryRead | kRegistry32Bit));
    RegistryValue value;
    ASSERT_FALSE(readRegistryValue(key, "Bits", &value));
    EXPECT_EQ(value.numberValue, 32u);
}

TEST(EnvironmentExpansion, ExpandsSetNamesAndKeepsTheRest) {
    ::setenv("NORDA_EXP_A", "alpha", 1);
    ::unsetenv("NORDA_EXP_UNSET");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%NORDA_EXP_A%", "alpha"},
        {"x%norda_exp_a%y", "xalphay"},          // names ignore case
        {"%NORDA_EXP_UNSET%\\b", "%NORDA_EXP_UNSET%\\b"},
        {"100% of %NORDA_EXP_A%", "100% of alpha"},  // the closing '%' may open the next reference
        {"a%%b", "a%%b"},
        {"%NORDA_EXP_A", "%NORDA_EXP_A"},
        {"", ""},
        {"%NORDA_EXP_A%%NORDA_EXP_A%", "alphaalpha"},
    };
    // In "100% of %NORDA_EXP_A%" the first '%' pairs with the second around " of ", which is no
    // set name; that text is kept and the second '%' starts a new reference. In the last row the
    // first reference succeeds and uses up its closing '%', so the '%' next to it opens another.
    for (const Case& c : cases) {
        RefString out;
        ASSERT_TRUE(expandEnvironmentReferences(c.in, &out));
        EXPECT_EQ(text(out), c.out) << c.in;
    }
    // Starts out with a text so that a null input is seen to clear the result and still count as
    // success.
    RefString none = RefString::fromCString("x");
    ASSERT_TRUE(expandEnvironmentReferences(nullptr, &none));
    EXPECT_TRUE(none.isNull());
    ::unsetenv("NORDA_EXP_A");
}

// ---------------------------------------------------------------------------
// System proxy

namespace {

// A null input leaves that value out of the store, while "<null>" in an expected column stands for
// a RefString without text.
struct ProxyCase {
    const char* label;
    int enableType;  // 0: no ProxyEnable value, 4: a number, 1: a text
    uint32_t enable;
    const char* server;    // null: no value
    const char* override_; // null: no value
    bool enabled;
    const char* http;
    const char* https;
    const char* ftp;
    const char* bypassText;
    std::vector<std::string> bypass;
};

}  // namespace

TEST_F(RegistryAccess, ProxySettingsFromTheRegistry) {
    const ProxyCase cases[] = {
        {"one server for all", 4, 1, "proxy:8080", nullptr, true, "http://proxy:8080", "http://proxy:8080",
         "http://proxy:8080", "<null>", {}},
        {"per scheme", 4, 1, "http=p1:80;https=p2:443;socks=p3:1080", nullptr, true, "http://p1:80",
         "http://p2:443", "<null>", "<null>", {}},
        {"schemes ignore case, empty items skipped", 4, 1, "HTTP=p1:80;ftp=;;Https=p2:443", nullptr, true,
         "http://p1:80", "http://p2:443", "<null>", "<null>", {}},
        {"a scheme already named is not doubled", 4, 1, "https://secure:443", nullptr, true,
         "https://secure:443", "https://secure:443", "https://secure:443", "<null>", {}},
        {"switched off", 4, 0, "proxy:8080", "a.local;b.local", false, "<null>", "<null>", "<null>", "<null>", {}},
        {"bypass list", 4, 1, nullptr, "a.local;b.local", true, "<null>", "<null>", "<null>", "a.local;b.local",
         {"a.local", "b.local"}},
        {"switch of another type counts as off", 1, 1, "proxy:8080", nullptr, false, "<null>", "<null>", "<null>",
         "<null>", {}},
    };
    ::setenv("http_proxy", "http://from-environment:1", 1);  // the registry has the say
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Test set-up: a failure shows in what the test checks next.
        (void)reg::deleteKey(reg::rootKey(reg::Root::CurrentUser), kInternetSettingsKey);
        // The key was just deleted and is made anew so that no value survives from the row before:
        // the bypass row writes no ProxyServer and would otherwise find "proxy:8080".
        reg::KeyHandle* k = createKey(reg::Root::CurrentUser, kInternetSettingsKey);
        if (c.enableType == 4) (void)reg::setDwordValue(k, "ProxyEnable", c.enable);
        if (c.enableType == 1) (void)reg::setStringValue(k, "ProxyEnable", "1");
        if (c.server) (void)reg::setStringValue(k, "ProxyServer", c.server);
        if (c.override_) (void)reg::setStringValue(k, "ProxyOverride", c.override_);

        ProxySettings settings;
        ASSERT_FALSE(getSystemProxySettings(&settings, true));
        EXPECT_EQ(settings.enabled, c.enabled);
        EXPECT_EQ(text(settings.httpProxy), c.http);
        EXPECT_EQ(text(settings.httpsProxy), c.https);
        EXPECT_EQ(text(settings.ftpProxy), c.ftp);
        EXPECT_EQ(text(settings.bypassText), c.bypassText);
        std::vector<std::string> bypass;
        for (const RefString& entry : settings.bypassList) bypass.push_back(text(entry));
        EXPECT_EQ(bypass, c.bypass);
    }
}

TEST_F(RegistryAccess, ProxySettingsFromTheEnvironmentWithoutRegistryValues) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> variables;
        bool enabled;
        const char* http;
        const char* https;
        const char* ftp;
        std::vector<std::string> bypass;
    } cases[] = {
        {{}, false, "<null>", "<null>", "<null>", {}},
        {{{"http_proxy", "proxy:3128"}, {"HTTPS_PROXY", "https://secure:443/"}, {"no_proxy", "a.local, .b.local"}},
         true, "http://proxy:3128", "https://secure:443/", "<null>", {"a.local", ".b.local"}},
        {{{"http_proxy", "http://lower:1"}, {"HTTP_PROXY", "http://upper:2"}, {"FTP_PROXY", "ftp.example:21"}},
         true, "http://lower:1", "<null>", "http://ftp.example:21", {}},
    };
    for (const Case& c : cases) {
        for (const char* name : kProxyVariables) ::unsetenv(name);
        for (auto& [name, value] : c.variables) ::setenv(name, value, 1);
        ProxySettings settings;
        // A fresh store has the settings key without a ProxyEnable value.
        ASSERT_FALSE(getSystemProxySettings(&settings, true));
        EXPECT_EQ(settings.enabled, c.enabled);
        EXPECT_EQ(text(settings.httpProxy), c.http);
        EXPECT_EQ(text(settings.httpsProxy), c.https);
        EXPECT_EQ(text(settings.ftpProxy), c.ftp);
        std::vector<std::string> bypass;
        for (const RefString& entry : settings.bypassList) bypass.push_back(text(entry));
        EXPECT_EQ(bypass, c.bypass);
    }
    // Without the key at all the environment is read as well.
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::deleteKey(reg::rootKey(reg::Root::CurrentUser), kInternetSettingsKey);
    ProxySettings settings;
    ASSERT_FALSE(getSystemProxySettings(&settings, true));
    // The variables of the last row are still set, since the loop clears them at the start of a
    // round and not at its end.
    EXPECT_EQ(text(settings.httpProxy), "http://lower:1");
}

TEST_F(RegistryAccess, ProxySettingsAreCachedUntilRefreshed) {
    reg::KeyHandle* k = createKey(reg::Root::CurrentUser, kInternetSettingsKey);
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setDwordValue(k, "ProxyEnable", 1);
    (void)reg::setStringValue(k, "ProxyServer", "first:1");
    ProxySettings settings;
    ASSERT_FALSE(getSystemProxySettings(&settings, true));
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setStringValue(k, "ProxyServer", "second:2");
    ASSERT_FALSE(getSystemProxySettings(&settings, false));
    // The store already holds "second:2"; the old address shows that a call with false is answered
    // from the cache.
    EXPECT_EQ(text(settings.httpProxy), "http://first:1");
    ASSERT_FALSE(getSystemProxySettings(&settings, true));
    EXPECT_EQ(text(settings.httpProxy), "http://second:2");
}

TEST_F(RegistryAccess, ProxyErrorIsReportedOnceThenTheEmptyStateIsCached) {
    reg::KeyHandle* k = createKey(reg::Root::CurrentUser, kInternetSettingsKey);
    // Test set-up: a failure shows in what the test checks next.
    (void)reg::setDwordValue(k, "ProxyEnable", 1);
    (void)reg::setStringValue(k, "ProxyServer", "proxy:1");
    ProxySettings settings;
    ASSERT_FALSE(getSystemProxySettings(&settings, true));
    // A working proxy has to be in place first, or the empty settings after the failure would
    // prove nothing.
    ASSERT_TRUE(settings.enabled);
    // An unreadable user hive: the open fails with "invalid data".
    std::ofstream(state_.state() + "/registry/user.db", std::ios::trunc) << "not a hive\n";
    ErrorChain error = getSystemProxySettings(&settings, true);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), 13);
    EXPECT_FALSE(settings.enabled);
    EXPECT_TRUE(settings.httpProxy.isNull());
    // No error this time, though the hive is still unreadable: the failed refresh replaced the
    // cached proxy with empty settings, and this call does not read again.
    EXPECT_FALSE(getSystemProxySettings(&settings, false));
    EXPECT_FALSE(settings.enabled);
}

}  // namespace
