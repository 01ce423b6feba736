/*
 * Fills the registry, firewall and shortcut stores through the platform library, then runs the
 * platform tool as a separate process and checks what it prints about them. The export is searched
 * for fragments, while the firewall and shortcuts listings are compared whole.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/shortcuts.h"
#include "platform/store_database.h"
#include "temp_state.h"

using namespace platform::registry;

namespace {

// Runs the tool through the shell and returns its standard output. Only the program path is
// quoted, so the arguments are split by the shell. The exit status is dropped: a failed run shows
// as missing text in the caller's comparison.
std::string runTool(const std::string& arguments) {
    std::string command = std::string("'") + NORDA_PLATFORM_TOOL + "' " + arguments;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return "<no run>";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

}  // namespace

TEST(PlatformTool, ExportsEveryStoreAsJson) {
    TempState state;
    KeyHandle* k = nullptr;
    // The quote in the key name, like the quote, backslash and newline in the value below, is
    // there to exercise JSON escaping.
    ASSERT_EQ(createKey(rootKey(Root::LocalMachine), "Software\\Q\"x", access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    (void)setStringValue(k, "Text", "a\"b\\c\nd");
    (void)setDwordValue(k, "Number", 16);
    closeKey(k);
    // Opened, not created: the Environment key has to exist already in a fresh state. Its values
    // are expected in the export's "user" list.
    ASSERT_EQ(openKey(rootKey(Root::CurrentUser), "Environment", access::AllAccess, &k), 0u);
    // Test set-up: a failure shows in what the test checks next.
    (void)setStringValue(k, "TINDRA_ROOT", "/opt/tindra");
    closeKey(k);
    // One enabled and one disabled entry, so both states appear in the export and the listing.
    ASSERT_EQ(platform::firewall::addPort({8080, platform::firewall::kProtocolUdp, "Render", true}), 0u);
    ASSERT_EQ(platform::firewall::addApplication({"/opt/t/srv", "Server", false}), 0u);
    std::filesystem::create_directories(state.root() + "/desk");
    platform::shortcuts::Shortcut s;
    s.path = state.root() + "/desk/T.lnk";
    s.target = "/opt/t/bin/t";
    ASSERT_EQ(platform::shortcuts::writeShortcut(s, nullptr), 0u);
    // The tool reads the stores from another process, so this one closes its own first.
    platform::store::closeAllStores();

    std::string json = runTool("export");
    for (const std::string& part :
         {std::string("\"key\": \"HKEY_LOCAL_MACHINE\\\\Software\\\\Q\\\"x\""),
          std::string("{\"name\": \"Text\", \"type\": \"REG_SZ\", \"data\": \"a\\\"b\\\\c\\u000ad\"}"),
          std::string("{\"name\": \"Number\", \"type\": \"REG_DWORD\", \"data\": \"0x10\"}"),
          std::string("\"user\": [\n      {\"name\": \"TINDRA_ROOT\", \"type\": \"REG_SZ\", \"value\": \"/opt/tindra\"}]"),
          std::string("\"firewall\": {\"service\": \"on\", \"programs\": [\n    {\"path\": \"/opt/t/srv\", \"name\": "
                      "\"Server\", \"enabled\": false}]"),
          std::string("{\"port\": 8080, \"protocol\": \"UDP\", \"name\": \"Render\", \"enabled\": true}"),
          std::string("{\"path\": \"" + state.root() + "/desk/T.desktop\", \"kind\": \"link\", \"target\": "
                      "\"/opt/t/bin/t\"")})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    EXPECT_EQ(json.back(), '\n');

    // Only a disabled entry is marked; the enabled port has nothing after its name.
    EXPECT_EQ(runTool("firewall"),
              "service: on\nprogram /opt/t/srv    Server    (disabled)\nport 8080/UDP    Render\n");
    // The shortcut was written as T.lnk but is listed under the .desktop name.
    EXPECT_EQ(runTool("shortcuts"), state.root() + "/desk/T.desktop    LINK    /opt/t/bin/t\n");
}
