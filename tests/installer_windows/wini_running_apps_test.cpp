#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/process.h"
#include "platform/process_list.h"
#include "platform/state_dir.h"
#include "platform/usb_devices.h"
#include "tests/platform/temp_state.h"
#include "installer/core/dialog_conditions.h"
#include "wini_support.h"

namespace {

using wini_test::TestWini;

// Copies of the fake service under a name no other process has (the tests
// of other suites run beside these) and no earlier test of this process had
// (a copy it stopped may still be ending), started and collected by the test.
class Apps {
public:
    explicit Apps(const TempState& state)
        : root_(state.root() + "/apps"), name_("norda-svc-" + std::to_string(::getpid()) + "-" + std::to_string(++made_)) {}
    const std::string& name() const { return name_; }
    const std::string& root() const { return root_; }

    // Starts the copy in root/<folder>.
    platform::ProcessId start(const std::string& folder, const char* mode = nullptr) {
        const std::string dir = root_ + "/" + folder;
        const std::string path = dir + "/" + name_;
        std::filesystem::create_directories(dir);
        if (!std::filesystem::exists(path)) std::filesystem::copy_file(FAKE_SERVICE, path);
        platform::StartInfo info;
        info.arguments = {path};
        if (mode) info.arguments.push_back(mode);
        platform::ProcessId id = platform::kNoProcess;
        EXPECT_EQ(platform::startProcess(info, &id), platform::err::Success);
        // Running once its executable link shows the copy.
        std::string running;
        for (int i = 0; i < 1000 && running != path; ++i) {
            // Test set-up: a failure shows in what the test checks next.
            (void)platform::processExecutable(id, &running);
            if (running != path) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        started_.push_back(id);
        return id;
    }
    // The exit code, once the process has ended (-1 while it runs).
    static int64_t ended(platform::ProcessId id, uint32_t waitMs = 2000) {
        uint32_t code = 0;
        if (platform::waitProcessFor(id, waitMs, &code) != platform::err::Success) return -1;
        return code;
    }
    ~Apps() {
        // Only children not collected yet: their ids cannot have been
        // reused by another process.
        for (platform::ProcessId id : started_) {
            uint32_t code;
            if (platform::waitProcessFor(id, 0, &code) != platform::err::WaitTimeout) continue;
            // Test set-up: a failure shows in what the test checks next.
            (void)platform::stopProcess(id, "", 0);
            (void)platform::waitProcessFor(id, 2000, &code);
        }
    }

private:
    static inline int made_ = 0;
    std::string root_;
    std::string name_;
    std::vector<platform::ProcessId> started_;
};

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(WiniRunningApps, NameAndFolderMatching) {
    TempState state;
    Apps apps(state);
    apps.start("Tools/bin");
    TestWini wini;
    const std::string& root = apps.root();
    struct Case {
        std::string name;
        std::string folder;  // "-" for none
        bool running;
    };
    const Case cases[] = {
        {apps.name(), "-", true},
        {upper(apps.name()), "-", true},  // letter case is ignored
        {apps.name() + ".exe", "-", false},
        {apps.name().substr(0, 8), "-", false},  // a name is never matched in part
        {apps.name(), root + "/Tools/bin", true},
        {apps.name(), "  " + root + "//tools\\BIN\\ ", true},  // separators, case and blanks
        {apps.name(), root + "/Tools", true},                   // a folder holds its sub-folders
        {apps.name(), root + "/Too", false},                    // whole components only
        {apps.name(), root + "/Tools/bin/more", false},
        {apps.name(), root + "/Tools2", false},
        {apps.name(), "Tools/bin", true},  // a relative folder: whole components anywhere
        {apps.name(), "ools/bin", false},
        {apps.name(), "/Tools/bin", false},  // absolute: from the root
        {apps.name(), "", true},             // an empty folder limits nothing
    };
    for (const Case& c : cases) {
        const char* folder = c.folder == "-" ? nullptr : c.folder.c_str();
        EXPECT_EQ(wini.isAppRunning(c.name.c_str(), folder), c.running) << c.name << " in " << c.folder;
    }
    EXPECT_FALSE(wini.isAppRunning(nullptr, nullptr));
    EXPECT_TRUE(wini.console.contains("App \"" + apps.name() + "\" running in separate dir: \""));
}

TEST(WiniRunningApps, StoppingEndsOneProcessOfTheFolder) {
    TempState state;
    Apps apps(state);
    const platform::ProcessId first = apps.start("a");
    const platform::ProcessId second = apps.start("a");
    const platform::ProcessId elsewhere = apps.start("b");
    TestWini wini;
    wini.stopWaitMs = 2000;
    const std::string folder = apps.root() + "/a";
    // A folder that holds none of them stops nothing, not even by name.
    EXPECT_EQ(wini.stopApplication(apps.name().c_str(), false, (apps.root() + "/c").c_str()), 0);
    EXPECT_EQ(Apps::ended(elsewhere, 0), -1);
    // One call ends one process (the one with the lower id), by SIGTERM.
    const platform::ProcessId lower = std::min(first, second);
    const platform::ProcessId higher = std::max(first, second);
    EXPECT_EQ(wini.stopApplication(upper(apps.name()).c_str(), false, folder.c_str()), 1);
    EXPECT_EQ(Apps::ended(lower), 128 + 15);
    EXPECT_EQ(Apps::ended(higher, 0), -1);
    EXPECT_EQ(wini.stopApplication(apps.name().c_str(), false, folder.c_str()), 1);
    EXPECT_EQ(Apps::ended(higher), 128 + 15);
    EXPECT_EQ(wini.stopApplication(apps.name().c_str(), false, folder.c_str()), 0);
    EXPECT_TRUE(wini.isAppRunning(apps.name().c_str(), nullptr));
    EXPECT_EQ(Apps::ended(elsewhere, 0), -1);
}

TEST(WiniRunningApps, StoppingAServiceRunsItsOwnStopFirst) {
    TempState state;
    Apps apps(state);
    const platform::ProcessId service = apps.start("svc", "obey");
    TestWini wini;
    wini.stopWaitMs = 2000;
    EXPECT_EQ(wini.stopApplication(apps.name().c_str(), true, nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(apps.root() + "/svc/stop-requested"));
    // It ended by itself on the request (exit code 0), before any signal
    // was needed, or on SIGTERM.
    const int64_t code = Apps::ended(service);
    EXPECT_TRUE(code == 0 || code == 128 + 15) << code;
    EXPECT_FALSE(wini.isAppRunning(apps.name().c_str(), nullptr));
}

TEST(WiniUsbDevices, FakeSysfsTree) {
    TempState state;
    const std::string devices = state.root() + "/sys/bus/usb/devices/";
    auto device = [&](const char* name, const char* vendor, const char* product) {
        std::filesystem::create_directories(devices + name);
        std::ofstream(devices + name + "/idVendor") << vendor << "\n";
        std::ofstream(devices + name + "/idProduct") << product << "\n";
    };
    device("usb1", "1d6b", "0002");
    device("1-1", "0403", "6001");
    ASSERT_EQ(platform::setSetting(platform::kSysfsRootSetting, state.root() + "/sys"), platform::err::Success);
    TestWini wini;
    struct Case {
        uint16_t vendor;
        uint16_t product;
        bool attached;
    };
    const Case cases[] = {
        {0x0403, 0x6001, true},
        {0x1D6B, 0x0002, true},
        {0x0403, 0x6002, false},
        {0x6001, 0x0403, false},
        {0x0000, 0x0000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wini.isUsbDeviceAttached(c.vendor, c.product), c.attached) << c.vendor << ":" << c.product;
}

// The RunningApps dialog's elements: TerminateApp stops at once, a
// TerminateSequence runs its list at once, TestApp entries make the
// condition; re-entering rebuilds the list and stops again.
TEST(RunningAppsDialog, FilledFromTheDialogElement) {
    TempState state;
    Apps apps(state);
    const platform::ProcessId stopped = apps.start("stop");
    const platform::ProcessId tested = apps.start("test");
    TestWini wini;
    ErrorChain err;
    wini.initVariables(err, "HostInstallation", &wini.console);
    wini.variables.setValue("ROOT", apps.root().c_str());
    wini.stopWaitMs = 2000;
    const std::string xml =
        "<Setup><Dialog Name='RunningApps'>"
        "<TerminateApp Directory='[ROOT]/stop'>" + apps.name() + "</TerminateApp>"
        "<TerminateSequence>Cleanup</TerminateSequence>"
        "<TestApp Directory='[ROOT]/test'>" + upper(apps.name()) + "</TestApp>"
        "<TestApp Condition='0'>never</TestApp>"
        "<TestApp>" + apps.name() + "-other</TestApp>"
        "</Dialog><Cleanup><ChangeOwner ResultVariable='RAN'>x</ChangeOwner></Cleanup></Setup>";
    wini.load(xml.c_str());
    DialogDescriptor dialog;
    dialog.name.assign("RunningApps");
    dialog.nodeIndex = wini.document.FindNode("Dialog", -1);
    RunningAppsCondition condition;
    RecordingUI ui;
    for (int pass = 0; pass < 2; ++pass) {
        wini.initRunningAppsCondition(condition, dialog, &ui);
        ASSERT_EQ(condition.entries.count, 2);
        EXPECT_STREQ(condition.entries[0].directory.c_str(), (apps.root() + "/test").c_str());
        EXPECT_TRUE(condition.entries[1].directory.isNull());
    }
    EXPECT_EQ(Apps::ended(stopped), 128 + 15);
    RefString ran;
    wini.variables.expandToString("[RAN]", ran, false);
    EXPECT_STREQ(ran.c_str(), "1");
    EXPECT_EQ(condition.check(&wini, &ui), 0);  // the tested copy runs
    ASSERT_FALSE(ui.journal->details.empty());
    EXPECT_EQ(ui.journal->details.front(), upper(apps.name()));
    EXPECT_EQ(wini.stopApplication(apps.name().c_str(), false, (apps.root() + "/test").c_str()), 1);
    EXPECT_EQ(Apps::ended(tested), 128 + 15);
    EXPECT_EQ(condition.check(&wini, &ui), 1);
}

TEST(UsbDialogs, EntriesFromTestUsbElementsAgainstAFakeSysfsTree) {
    TempState state;
    const std::string devices = state.root() + "/sys/bus/usb/devices/1-1";
    std::filesystem::create_directories(devices);
    std::ofstream(devices + "/idVendor") << "0403\n";
    std::ofstream(devices + "/idProduct") << "6001\n";
    ASSERT_EQ(platform::setSetting(platform::kSysfsRootSetting, state.root() + "/sys"), platform::err::Success);
    TestWini wini;
    ErrorChain err;
    wini.initVariables(err, "HostInstallation", &wini.console);
    wini.load("<Setup><Dialog Name='AttachUSB'>"
              "<TestUsb VID='0x0403' PID='6001'/><TestUsb VID='403' PID='0X6001'/>"
              "<TestUsb VID='0403'/><TestUsb VID='0403' PID='0'/><TestUsb VID='1' PID='2' Condition='0'/>"
              "<TestUsb VID='1FFFF' PID='zz'/><Other VID='1' PID='2'/></Dialog>"
              "<Dialog Name='DetachUSB'><TestUsb VID='dead' PID='beef'/></Dialog></Setup>");
    struct Case {
        const char* name;
        int node;
        int entries;
        uint8_t mustBeAttached;
        int check;
    };
    const int first = wini.document.FindNode("Dialog", -1);
    const int second = wini.document.FindNode("Dialog", first);
    const Case cases[] = {
        {"AttachUSB", first, 2, 1, 1},
        {"attachusb", first, 2, 0, 0},  // the name is compared with its case
        {"DetachUSB", second, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogDescriptor dialog;
        dialog.name.assign(c.name);
        dialog.nodeIndex = c.node;
        AttachedUsbCondition condition;
        wini.initAttachedUsbCondition(condition, dialog);
        ASSERT_EQ(condition.entries.count, c.entries);
        for (const UsbDeviceEntry& entry : condition.entries) {
            EXPECT_EQ(entry.mustBeAttached, c.mustBeAttached);
        }
        if (c.node == first) {
            EXPECT_EQ(condition.entries[0].vendorId, 0x0403);
            EXPECT_EQ(condition.entries[1].productId, 0x6001);
        }
        EXPECT_EQ(condition.check(&wini, nullptr), c.check);
    }
}

}  // namespace
