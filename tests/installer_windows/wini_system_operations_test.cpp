// Wini's registration, environment, INI, shortcut and firewall operations
// with the texts of its description and its elevated flag.
#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/store_database.h"
#include "tests/platform/temp_state.h"
#include "wini_support.h"

using namespace platform::registry;

namespace {

// Applies installer operations through a TestWini and reads back what they left: values in the
// registry, a rule in the firewall, or the text an operation hands out for its own undo. The tests
// create a TempState before the installer, load kDescription, then apply, check and take back
// changes in that order, because an undo needs the entry its apply call filled in. The expected
// names, versions and commands in the registration test come from the texts below, so changing one
// here changes what that test must expect.
const char kDescription[] =
    "<NordaGroupInstallation><Desc><ProductDesc><Fullname>Tindra 6</Fullname>"
    "<Website>https://example.invalid</Website></ProductDesc></Desc>"
    "<ProductDesc><MajorVersion>6</MajorVersion><MinorVersion>2</MinorVersion></ProductDesc>"
    "<Installation><Uninstall><InstallLogFile>/opt/t/install.log</InstallLogFile>"
    "<UninstallCmd>/opt/t/uninstall</UninstallCmd></Uninstall></Installation></NordaGroupInstallation>";

std::string readString(Root root, const std::string& key, const char* name) {
    KeyHandle* k = nullptr;
    if (openKey(rootKey(root), key, access::Read, &k).failed()) return "<no key>";
    ValueType type{};
    std::vector<std::uint8_t> data;
    std::string out = queryValue(k, name, &type, &data) == 0 ? fromUtf16Value(data) : "<none>";
    closeKey(k);
    return out;
}

}  // namespace

TEST(WiniSystemOperations, RegistersUnderTheHiveOfItsElevatedFlag) {
    TempState state;
    // Both passes share one TempState, so the first must end with a count of 0; otherwise the
    // count of 1 in the second would not prove its own registration.
    for (bool elevated : {true, false}) {
        wini_test::TestWini wini(0, 0, 0, elevated);
        wini.load(kDescription);
        ErrorChain err;
        wini.registerApplication(err);
        ASSERT_FALSE(err) << err.toString().c_str();
        Root root = elevated ? Root::LocalMachine : Root::CurrentUser;
        std::string key = std::string(kUninstallKey) + "\\Tindra 6";
        // MajorVersion 6 and MinorVersion 2 are joined with a dot.
        EXPECT_EQ(readString(root, key, "DisplayVersion"), "6.2");
        EXPECT_EQ(readString(root, key, "UninstallString"),
                  "\"/opt/t/uninstall\" -uninstall=\"/opt/t/install.log\" -uninstallApp=\"Tindra 6\"");
        EXPECT_TRUE(wini.isApplicationInstalled(nullptr, 0));
        EXPECT_EQ(wini.countMakerInstallations(), 1);
        char log[1560];
        ASSERT_TRUE(wini.getApplicationActionLog("Tindra 6", log, sizeof log));
        EXPECT_STREQ(log, "/opt/t/install.log");
        EXPECT_TRUE(wini.unregisterApplication("Tindra 6"));
        EXPECT_EQ(wini.countMakerInstallations(), 0);
    }
    // Closed while the TempState still exists, as it is destroyed only when the test returns.
    platform::store::closeAllStores();
}

TEST(WiniSystemOperations, EnvironmentIniShortcutAndFirewallThroughTheInstaller) {
    TempState state;
    wini_test::TestWini wini(0, 0, 0, false);
    wini.load(kDescription);
    RefString entry;
    ASSERT_TRUE(wini.applyEnvironmentChange("TINDRA_HOME", "/opt/t", 1, &entry, nullptr, 0));
    EXPECT_EQ(readString(Root::CurrentUser, kUserEnvironmentKey, "TINDRA_HOME"), "/opt/t");
    EXPECT_TRUE(wini.broadcastEnvironmentChange());
    ASSERT_TRUE(wini.undoEnvironmentChange(entry.c_str(), nullptr));
    EXPECT_EQ(readString(Root::CurrentUser, kUserEnvironmentKey, "TINDRA_HOME"), "<none>");

    std::string ini = state.root() + "/t.ini";
    char iniEntry[4096];
    ASSERT_TRUE(wini.applyIniChange(ini.c_str(), "S", "k", "v", 1, iniEntry, sizeof iniEntry, nullptr, false, nullptr));
    EXPECT_TRUE(wini.writeIniValue(ini.c_str(), "S", "k2", "v2", 1, nullptr));
    // An equals sign ends the key in an INI line, so "k=2" would read back as key "k"; such a key
    // is refused.
    EXPECT_FALSE(wini.writeIniValue(ini.c_str(), "S", "k=2", "v2", 1, nullptr));
    ASSERT_TRUE(wini.undoIniChange(iniEntry, nullptr));

    std::filesystem::create_directories(state.root() + "/desk");
    char link[1560];
    ASSERT_TRUE(wini.createShortcut(4, (state.root() + "/desk/Uninstall.lnk").c_str(), nullptr, nullptr, nullptr,
                                    nullptr, nullptr, link, sizeof link, false, nullptr));
    // The .lnk ending asked for becomes .desktop, and the entry holds the action, a tab and the
    // path. removeShortcut takes this entry, not the path.
    EXPECT_EQ(std::string(link), "CREATE\t" + state.root() + "/desk/Uninstall.desktop");
    ASSERT_TRUE(wini.removeShortcut(link, nullptr));

    EXPECT_EQ(wini.addFirewallPort("8080\tTCP;UDP\tRender"), 0);
    platform::firewall::PortRule rule;
    ASSERT_EQ(platform::firewall::findPort(8080, platform::firewall::kProtocolUdp, &rule), 0u);
    // Each protocol in the list is added to the name, so "Render" is stored as "Render UDP" for
    // this one.
    EXPECT_EQ(rule.name, "Render UDP");
    EXPECT_EQ(wini.removeFirewallPort("8080\tTCP;UDP\tRender"), 0);
    EXPECT_EQ(wini.removeFirewallPort("8080\tTCP;UDP\tRender"), 0);  // gone already: done
    // The text has no third field for the name, which gives 2 instead of 0.
    EXPECT_EQ(wini.addFirewallPort("8080\tTCP"), 2);
    EXPECT_EQ(wini.addFirewallApplication("/opt/t/srv", "Server"), 0);
    EXPECT_EQ(wini.removeFirewallApplication("/opt/t/srv"), 0);
    EXPECT_EQ(wini.removeFirewallApplication("/opt/t/srv"), 0);
    platform::store::closeAllStores();
}
