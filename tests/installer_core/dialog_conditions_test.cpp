// The blocking conditions: running programs (and the list they show),
// USB devices that must be attached or detached, other installations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialog_test_support.h"
#include "installer/core/dialog_conditions.h"

namespace {

// Each query is answered from a plain set, so a test puts the machine in a state by filling a set
// and can change it between two checks of the same condition. Names must match exactly, and an
// empty set means that nothing runs, is attached or is installed.
class SystemInstaller : public installer_test::RecordingInstaller {
public:
    bool isAppRunning(const char* name, const char*) override { return running.count(name) != 0; }
    bool isUsbDeviceAttached(uint16_t vendor, uint16_t product) override {
        // The key holds the vendor in the upper 16 bits and the product in the lower: 0x1000 and
        // 0x0002 give 0x10000002. The cast comes before the shift because a uint16_t would
        // otherwise be promoted to a signed int.
        return attached.count(uint32_t(vendor) << 16 | product) != 0;
    }
    bool isApplicationInstalled(const char* name, int) override { return installed.count(name) != 0; }
    std::set<std::string> running;
    std::set<uint32_t> attached;
    std::set<std::string> installed;
};

TerminateAppEntry app(const char* name) {
    TerminateAppEntry entry;
    entry.processName = RefString::fromCString(name);
    return entry;
}

}  // namespace

TEST(RunningAppsCondition, ListsTheRunningProgramsOnlyWhenTheyChange) {
    SystemInstaller installer;
    dialog_test::DialogUI ui;
    RunningAppsCondition none;
    EXPECT_EQ(none.check(&installer, &ui), 1);
    EXPECT_TRUE(ui.journal->details.empty());

    RunningAppsCondition condition;
    condition.entries.append(app("render.exe"));
    condition.entries.append(app("viewer.exe"));
    condition.entries.append(app("idle.exe"));
    installer.running = {"render.exe", "viewer.exe"};
    EXPECT_EQ(condition.check(&installer, &ui), 0);
    EXPECT_EQ(ui.journal->details, (std::vector<std::string>{"render.exe", "viewer.exe"}));
    // A redraw would replace the list and lose the marker, so finding it after the next check
    // shows that the details were left alone.
    ui.journal->details.push_back("marker");
    EXPECT_EQ(condition.check(&installer, &ui), 0);  // unchanged: not redrawn
    EXPECT_EQ(ui.journal->details.back(), "marker");
    installer.running = {"viewer.exe"};
    EXPECT_EQ(condition.check(&installer, &ui), 0);
    EXPECT_EQ(ui.journal->details, std::vector<std::string>{"viewer.exe"});
    installer.running.clear();
    EXPECT_EQ(condition.check(&installer, &ui), 1);
    EXPECT_TRUE(ui.journal->details.empty());
    EXPECT_EQ(condition.check(nullptr, &ui), 1);
    EXPECT_EQ(condition.check(&installer, nullptr), 1);
}

TEST(AttachedUsbCondition, EveryDeviceMustBeWhereItShouldBe) {
    struct Case {
        std::set<uint32_t> attached;
        int result;
    } cases[] = {
        {{0x10000002}, 1},
        {{0x10000002, 0x30000004}, 0},
        {{}, 0},
        {{0x30000004}, 0},
    };
    for (const Case& c : cases) {
        SystemInstaller installer;
        installer.attached = c.attached;
        AttachedUsbCondition condition;
        // The last field is the wanted state: 1 for a device that must be attached, 0 for one that
        // must not be. With both attached, the first entry is met and the second is not, so the
        // result is 0.
        condition.entries.append(UsbDeviceEntry{0x1000, 0x0002, 1});
        condition.entries.append(UsbDeviceEntry{0x3000, 0x0004, 0});
        EXPECT_EQ(condition.check(&installer, nullptr), c.result);
    }
    AttachedUsbCondition condition;
    condition.entries.append(UsbDeviceEntry{1, 2, 1});
    // Without an installer there is nothing to ask, so even a required device does not hold the
    // user.
    EXPECT_EQ(condition.check(nullptr, nullptr), 1);
}

TEST(ExternalInstallationCondition, AnyInstalledApplicationHolds) {
    SystemInstaller installer;
    ExternalInstallationCondition condition;
    ExternalAppEntry entry;
    entry.applicationName = RefString::fromCString("Old Renderer");
    condition.entries.append(entry);
    entry.applicationName = RefString::fromCString("Old Viewer");
    condition.entries.append(entry);
    EXPECT_EQ(condition.check(&installer, nullptr), 1);
    // Only the second entry matches, so the check has to go on past the first one.
    installer.installed = {"Old Viewer"};
    EXPECT_EQ(condition.check(&installer, nullptr), 0);
    EXPECT_EQ(condition.check(nullptr, nullptr), 1);
}

TEST(DlgCondition, ReportNeedsBothFrontEndAndText) {
    RunningAppsCondition condition;
    dialog_test::DialogUI ui;
    // Of the three calls only this one has both a front end and a text, so it alone leaves a line.
    condition.report(&ui, "The installation can not continue");
    condition.report(&ui, nullptr);
    condition.report(nullptr, "lost");
    EXPECT_EQ(ui.journal->details, std::vector<std::string>{"The installation can not continue"});
}
