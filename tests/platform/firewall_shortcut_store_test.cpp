/*
 * Checks the firewall rule store and the shortcut writer by calling their public functions and
 * then looking at the files they leave. Both keep state in a temporary folder, so the tests begin
 * with no rules and no shortcuts. Within a test the calls build on each other: rules are added,
 * replaced, listed and removed in turn, and a second removal must report that nothing is there.
 * The stores are closed after each test, before the folder goes away.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/firewall.h"
#include "platform/shortcuts.h"
#include "platform/state_dir.h"
#include "platform/store_database.h"
#include "temp_state.h"

namespace fw = platform::firewall;
namespace sc = platform::shortcuts;

namespace {

class StoreTest : public ::testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the stores are closed while
    // state still exists.
    ~StoreTest() override { platform::store::closeAllStores(); }
    TempState state;
};


TEST_F(StoreTest, FirewallRulesAreAddedReplacedAndRemoved) {
    fw::PortRule port;
    EXPECT_EQ(fw::findPort(80, fw::kProtocolTcp, &port), platform::err::FileNotFound);
    // Reading created nothing.
    EXPECT_FALSE(std::filesystem::exists(state.state() + "/firewall.db"));
    ASSERT_EQ(fw::addPort({80, fw::kProtocolTcp, "Web", true}), 0u);
    // A rule is identified by port and protocol together. This one replaces "Web", while the UDP
    // rule for the same port below is stored beside it.
    ASSERT_EQ(fw::addPort({80, fw::kProtocolTcp, "Web 2", false}), 0u);
    ASSERT_EQ(fw::addPort({80, fw::kProtocolUdp, "Web UDP", true}), 0u);
    ASSERT_EQ(fw::findPort(80, fw::kProtocolTcp, &port), 0u);
    EXPECT_EQ(port.name, "Web 2");
    EXPECT_FALSE(port.enabled);
    EXPECT_EQ(fw::removePort(80, fw::kProtocolTcp), 0u);
    EXPECT_EQ(fw::removePort(80, fw::kProtocolTcp), platform::err::FileNotFound);
    std::vector<fw::PortRule> ports;
    ASSERT_EQ(fw::listPorts(&ports), 0u);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].protocol, fw::kProtocolUdp);

    ASSERT_EQ(fw::addApplication({"/opt/a b/srv", "Server", true}), 0u);
    std::vector<fw::ApplicationRule> apps;
    ASSERT_EQ(fw::listApplications(&apps), 0u);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].imagePath, "/opt/a b/srv");
    EXPECT_EQ(fw::removeApplication("/opt/a b/srv"), 0u);
    EXPECT_EQ(fw::removeApplication("/opt/a b/srv"), platform::err::FileNotFound);

    struct stat st {};
    ASSERT_EQ(::stat((state.state() + "/firewall.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(StoreTest, FirewallRefusesBadRulesAndAStoppedService) {
    // Port numbers end at 65535. The next call fails for its protocol, 5, which is neither TCP nor
    // UDP.
    EXPECT_EQ(fw::addPort({70000, fw::kProtocolTcp, "x", true}), platform::err::InvalidParameter);
    EXPECT_EQ(fw::addPort({1, 5, "x", true}), platform::err::InvalidParameter);
    EXPECT_EQ(fw::addApplication({"", "x", true}), platform::err::InvalidParameter);
    ASSERT_EQ(platform::setSetting("firewall.service", "off"), 0u);
    EXPECT_FALSE(fw::serviceRunning());
    EXPECT_EQ(fw::addPort({1, fw::kProtocolTcp, "x", true}), fw::ServiceNotActive);
    // The null output does no harm here because the stopped service is reported before any result
    // is stored.
    EXPECT_EQ(fw::findApplication("/x", nullptr), fw::ServiceNotActive);
    ASSERT_EQ(platform::setSetting("firewall.service", "on"), 0u);
    EXPECT_TRUE(fw::serviceRunning());
}

TEST_F(StoreTest, DamagedFirewallStoreIsInvalidDataNotEmpty) {
    // The folder is made by hand because no store call has run yet to create it.
    std::filesystem::create_directories(state.state());
    ::chmod(state.state().c_str(), 0700);
    std::ofstream(state.state() + "/firewall.db") << "not a database at all, but long enough to be looked at......";
    std::vector<fw::PortRule> ports;
    EXPECT_EQ(fw::listPorts(&ports), platform::err::InvalidData);
    // Adding is refused as well, so a damaged store is not quietly replaced by a fresh one that
    // would lose its rules.
    EXPECT_EQ(fw::addPort({1, fw::kProtocolTcp, "x", true}), platform::err::InvalidData);
}

TEST_F(StoreTest, ShortcutNamesBecomeDesktopEntries) {
    // Only a .lnk or .url ending is exchanged, in any letter case; other names pass unchanged. A
    // name that is nothing but the ending, "/d/.lnk", becomes "/d/.desktop".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"/d/Tindra.lnk", "/d/Tindra.desktop"}, {"/d/Help.URL", "/d/Help.desktop"},
                 {"/d/a.Lnk", "/d/a.desktop"},           {"/d/tool", "/d/tool"},
                 {"/d/x.desktop", "/d/x.desktop"},       {"/d/.lnk", "/d/.desktop"}};
    for (const auto& c : cases) EXPECT_EQ(sc::desktopEntryPath(c.in), c.out) << c.in;
}

TEST_F(StoreTest, ShortcutFilesAreLaunchersAndListed) {
    std::string folder = state.root() + "/menu";
    std::filesystem::create_directories(folder);
    sc::Shortcut s;
    s.path = folder + "/Tindra.lnk";
    s.target = "/opt/tindra/bin/tindra";
    std::string written;
    ASSERT_EQ(sc::writeShortcut(s, &written), 0u);
    // The path handed back differs from the one asked for, and removal below needs this one.
    EXPECT_EQ(written, folder + "/Tindra.desktop");
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    // The execute bits mark the desktop entry as a launcher that may be started.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Written again: replaced, listed once.
    ASSERT_EQ(sc::writeShortcut(s, &written), 0u);
    std::vector<sc::Shortcut> all;
    ASSERT_EQ(sc::listShortcuts(&all), 0u);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].target, "/opt/tindra/bin/tindra");
    EXPECT_EQ(sc::removeShortcut(written), 0u);
    EXPECT_EQ(sc::removeShortcut(written), platform::err::FileNotFound);
    // A shortcut without a target has nothing to launch and is refused.
    s.target.clear();
    EXPECT_EQ(sc::writeShortcut(s, &written), platform::err::InvalidParameter);
}

}  // namespace
