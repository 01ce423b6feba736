// Only web addresses are opened, and only through the one installed call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/core/web_address.h"
#include "variable_test_support.h"

namespace {

// Addresses that reached the opener, in order. It is shared by the file, so a test clears it
// before use.
std::vector<std::string> gOpened;

// Stands in for the browser and reports success, so no test opens anything.
bool recordOpen(const char* address) {
    gOpened.push_back(address);
    return true;
}

}  // namespace

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    // The scheme matches in any letter case, but a host must follow the slashes, and a blank or
    // line break anywhere refuses the whole address. Null is answered with false.
    struct Case {
        const char* address;
        bool web;
    } cases[] = {
        {"https://example.com/help", true},
        {"HTTP://example.com", true},
        {"http://example.com:8080/a?b=c", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///x", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n-x", false},
        {"ftp://example.com", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWebAddress(c.address), c.web) << (c.address ? c.address : "<null>");
}

TEST(WebAddress, OpensThroughTheInstalledCallOnly) {
    CapturingConsole log;
    gOpened.clear();
    // The opener is global state, so the earlier one is kept and put back at the end.
    WebAddressOpener previous = setWebAddressOpener(nullptr);
    EXPECT_FALSE(openWebAddress("https://example.com", &log));
    EXPECT_TRUE(log.contains("WARNING: No way to open web addresses in this build"));
    setWebAddressOpener(recordOpen);
    EXPECT_TRUE(openWebAddress("https://example.com", &log));
    EXPECT_FALSE(openWebAddress("file:///bin/sh", &log));
    EXPECT_TRUE(log.contains("WARNING: Only web addresses (http, https) are opened; refused: file:///bin/sh"));
    // One entry proves that the refused file address never got as far as the opener.
    EXPECT_EQ(gOpened, std::vector<std::string>{"https://example.com"});
    setWebAddressOpener(previous);
}
