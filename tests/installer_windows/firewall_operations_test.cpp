/*
 * Adds and removes firewall exceptions through the fixture's ops object and checks the outcome by
 * reading the rules straight from the platform's firewall store. Removal of a port takes an action
 * log entry of port, protocols and name separated by tabs, while an application is removed by its
 * path. The operations return 0 when the wanted state is reached, 1 with a warning when the
 * firewall service is off, and 2 for an error or malformed input. Messages gather in console.text,
 * so a check for silence covers the whole test up to that point.
 */
#include <functional>

#include "operations_fixture.h"
#include "platform/fault_injection.h"
#include "platform/firewall.h"
#include "platform/state_dir.h"

namespace fw = platform::firewall;

namespace {

// Renders the stored port rules as text for comparison, in the order the store lists them. A rule
// for TCP port 80 named Web gives "80/6 Web", where 6 is the protocol number of TCP and 17 that of
// UDP; a disabled rule gets " (off)" at the end.
std::vector<std::string> portRules() {
    std::vector<fw::PortRule> rules;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(fw::listPorts(&rules), 0u);
    std::vector<std::string> out;
    for (const auto& r : rules)
        out.push_back(std::to_string(r.port) + "/" + std::to_string(r.protocol) + " " + r.name +
                      (r.enabled ? "" : " (off)"));
    return out;
}

// The protocols argument is a bit mask: 1 is TCP, 2 is UDP and 3 is both. The store keeps one rule
// for each protocol, so a mask of 3 leads to two rules.
FirewallPortRule portRule(int port, const char* name, uint8_t protocols) {
    FirewallPortRule rule;
    rule.port = port;
    rule.name = name;
    rule.protocols = protocols;
    return rule;
}

}  // namespace

// An exception that is gone already is removed as well: the undo of a run
// that was interrupted, or run a second time, or of a rule someone else
// took out, ends where the uninstallation wants it, without an error line.
TEST_F(OperationsTest, FirewallPortsAddedAndRemoved) {
    struct Case {
        const char* label;
        uint8_t protocols;
        // Carries the plain name even where the two stored rules have a protocol added to theirs,
        // so the removal cannot depend on an exact match of names.
        const char* undoEntry;
        std::vector<std::string> added;
        int goneBefore;  // the protocol of a rule removed before the undo, or 0
    } cases[] = {
        {"TCP", 1, "20207\tTCP\tTindra", {"20207/6 Tindra"}, 0},
        {"UDP", 2, "20207\tUDP\tTindra", {"20207/17 Tindra"}, 0},
        {"both", 3, "20207\tTCP;UDP\tTindra", {"20207/6 Tindra TCP", "20207/17 Tindra UDP"}, 0},
        {"both, TCP gone", 3, "20207\tTCP;UDP\tTindra", {"20207/6 Tindra TCP", "20207/17 Tindra UDP"},
         fw::kProtocolTcp},
        {"both, UDP gone", 3, "20207\tTCP;UDP\tTindra", {"20207/6 Tindra TCP", "20207/17 Tindra UDP"},
         fw::kProtocolUdp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as the opposite of the expected value, so the check below also proves that the
        // call wrote it.
        bool existed = true;
        EXPECT_EQ(ops.addFirewallPort(portRule(20207, "Tindra", c.protocols), &existed), 0);
        EXPECT_FALSE(existed);
        EXPECT_EQ(portRules(), c.added);
        if (c.goneBefore) {
            // Goes around ops, so that the undo finds one of its two rules missing and must still
            // remove the other.
            ASSERT_EQ(fw::removePort(20207, c.goneBefore), 0u);
        }
        EXPECT_EQ(ops.removeFirewallPort(c.undoEntry), 0);
        EXPECT_TRUE(portRules().empty());
        // The second undo finds no rule at all and must give the same quiet success.
        EXPECT_EQ(ops.removeFirewallPort(c.undoEntry), 0);
        EXPECT_TRUE(portRules().empty());
        EXPECT_EQ(console.text, "");
    }
}

// A removal the store refuses is still an error, and the rule stays.
TEST_F(OperationsTest, FirewallRemovalsTheStoreRefusesAreErrors) {
    // The port and the application differ in their calls but share the sequence of add, refused
    // removal, retry and final check, so each case supplies them as callables.
    struct Case {
        const char* label;
        std::function<int()> add;
        std::function<int()> remove;
        std::function<bool()> present;
        const char* logged;
    } cases[] = {
        {"port", [&] { return ops.addFirewallPort(portRule(8768, "Tindra", 1)); },
         [&] { return ops.removeFirewallPort("8768\tTCP\tTindra"); },
         [] { return fw::findPort(8768, fw::kProtocolTcp, nullptr) == 0u; },
         "ERROR: (Firewall Port) Removing port 8768! Error (112)"},
        {"application", [&] { return ops.addFirewallApplication("/opt/tindra/bin/server", "Tindra server"); },
         [&] { return ops.removeFirewallApplication("/opt/tindra/bin/server"); },
         [] { return fw::findApplication("/opt/tindra/bin/server", nullptr) == 0u; },
         "ERROR: (Firewall App) Removing application /opt/tindra/bin/server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Text left by the case before could otherwise satisfy the search below.
        console.text.clear();
        ASSERT_EQ(c.add(), 0);
        {
            // The add is done before this scope because it writes to the store too, and the scope
            // ends before the retry, which has to succeed.
            platform::faults::ScopedFault fault(platform::faults::StoreWrite, 1, platform::err::DiskFull);
            EXPECT_EQ(c.remove(), 2);
        }
        EXPECT_NE(console.text.find(c.logged), std::string::npos) << console.text;
        EXPECT_TRUE(c.present());
        EXPECT_EQ(c.remove(), 0);
        EXPECT_FALSE(c.present());
    }
}

TEST_F(OperationsTest, FirewallPortEntriesThatAreMalformed) {
    // This rule must survive every malformed entry below, although they all name its port or
    // nothing.
    ASSERT_EQ(ops.addFirewallPort(portRule(80, "Web", 1)), 0);
    // Protocol names are matched with their case: "tcp" is refused where "TCP" is accepted.
    EXPECT_EQ(ops.removeFirewallPort("80\ttcp\tWeb"), 2);
    EXPECT_NE(console.text.find("WARNING: Malformed action log entry for firewall port: \"tcp\""), std::string::npos);
    EXPECT_EQ(ops.removeFirewallPort("80\tTCP"), 2);
    EXPECT_NE(console.text.find("ERROR: (Firewall Port) Invalid firewall port action log entry: \"80\tTCP\""),
              std::string::npos);
    // Three fields are present but the name is empty, which is refused like a missing field.
    EXPECT_EQ(ops.removeFirewallPort("80\tTCP\t"), 2);
    EXPECT_EQ(ops.removeFirewallPort(nullptr), 2);
    EXPECT_EQ(portRules(), (std::vector<std::string>{"80/6 Web"}));
    // An empty protocol mask names no rule to add and is an error, not a success without effect.
    EXPECT_EQ(ops.addFirewallPort(portRule(81, "None", 0)), 2);
}

TEST_F(OperationsTest, FirewallApplicationsAddedRemovedAndRestored) {
    bool existed = true;
    EXPECT_EQ(ops.addFirewallApplication("/opt/tindra/bin/server", "Tindra server", &existed), 0);
    EXPECT_FALSE(existed);
    fw::ApplicationRule rule;
    ASSERT_EQ(fw::findApplication("/opt/tindra/bin/server", &rule), 0u);
    EXPECT_EQ(rule.name, "Tindra server");
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(ops.removeFirewallApplication("/opt/tindra/bin/server"), 0);
    // This 2 is the store's answer for a rule that is not there; it is not the 2 that the
    // operations return for an error.
    EXPECT_EQ(fw::findApplication("/opt/tindra/bin/server", &rule), 2u);
    // Gone already: removed, quietly.
    EXPECT_EQ(ops.removeFirewallApplication("/opt/tindra/bin/server"), 0);
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(ops.addFirewallApplication(nullptr, "x"), 2);
}

TEST_F(OperationsTest, PreExistingFirewallRulesAreReported) {
    ASSERT_EQ(fw::addApplication({"/usr/bin/app", "Their rule", false}), 0u);
    ASSERT_EQ(fw::addPort({9000, fw::kProtocolUdp, "Their port", true}), 0u);
    // Each flag starts opposite to its expected result.
    bool appExisted = false, portExisted = false, otherExisted = true;
    // A disabled exception is enabled again under the installation's name.
    EXPECT_EQ(ops.addFirewallApplication("/usr/bin/app", "Our rule", &appExisted), 0);
    // Only the UDP half exists beforehand, and that is enough to set the flag. The enabled UDP
    // rule keeps its name, while the missing TCP half is added as "Our port TCP".
    EXPECT_EQ(ops.addFirewallPort(portRule(9000, "Our port", 3), &portExisted), 0);
    EXPECT_EQ(ops.addFirewallPort(portRule(9001, "Our port", 3), &otherExisted), 0);
    EXPECT_TRUE(appExisted);
    EXPECT_TRUE(portExisted);
    EXPECT_FALSE(otherExisted);
    fw::ApplicationRule rule;
    ASSERT_EQ(fw::findApplication("/usr/bin/app", &rule), 0u);
    EXPECT_EQ(rule.name, "Our rule");
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(portRules(), (std::vector<std::string>{"9000/6 Our port TCP", "9000/17 Their port", "9001/6 Our port TCP",
                                                     "9001/17 Our port UDP"}));
}

// An enabled rule satisfies the request as it stands, so the add succeeds without renaming it;
// compare the disabled application rule in the test before.
TEST_F(OperationsTest, EnabledRulesAreLeftAlone) {
    ASSERT_EQ(fw::addApplication({"/usr/bin/app", "Theirs", true}), 0u);
    ASSERT_EQ(fw::addPort({9000, fw::kProtocolTcp, "Theirs", true}), 0u);
    EXPECT_EQ(ops.addFirewallApplication("/usr/bin/app", "Ours"), 0);
    EXPECT_EQ(ops.addFirewallPort(portRule(9000, "Ours", 1)), 0);
    fw::ApplicationRule rule;
    ASSERT_EQ(fw::findApplication("/usr/bin/app", &rule), 0u);
    EXPECT_EQ(rule.name, "Theirs");
    EXPECT_EQ(portRules(), (std::vector<std::string>{"9000/6 Theirs"}));
}

TEST_F(OperationsTest, StoppedFirewallServiceIsAWarning) {
    ASSERT_EQ(platform::setSetting("firewall.service", "off"), 0u);
    EXPECT_EQ(ops.addFirewallApplication("/usr/bin/app", "Ours"), 1);
    EXPECT_EQ(ops.removeFirewallApplication("/usr/bin/app"), 1);
    EXPECT_EQ(ops.addFirewallPort(portRule(1, "p", 3)), 1);
    EXPECT_EQ(ops.removeFirewallPort("1\tTCP\tp"), 1);
    EXPECT_NE(console.text.find("WARNING: (Firewall App) CoCreateInstance failed (Firewall service "
                                "stopped/unaccessible)!"),
              std::string::npos);
    EXPECT_NE(console.text.find("WARNING: (Firewall Port) "), std::string::npos);
    // The service is switched on again before the rules are read, which shows that the add made
    // while it was off stored nothing.
    ASSERT_EQ(platform::removeSetting("firewall.service"), 0u);
    EXPECT_TRUE(portRules().empty());
}
