// A store commit whose sync fails, at the removal of the registration. The
// commit may have reached the store's log before its sync failed, and a
// process that opens the store after this one ended would find it there:
// whatever the run then says, the registration and the files that its
// command needs must agree, so that a later run can finish the removal.
// The uninstallation runs in a child process that ends without closing the
// stores, as the installer's process does; the test then reads the store
// as a new process would.
#include <gtest/gtest.h>

#include <cstring>

#include "common/md5.h"
#include "platform/fault_injection.h"
#include "platform/store_database.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
namespace faults = platform::faults;

class StoreCommitFailure : public InstallRunTest {
protected:
    // The product's removal note, named by the MD5 of "demo".
    std::string keptRemovalNote() const {
        uint8_t digest[16];
        Md5("demo", 4, digest);
        static const char kHex[] = "0123456789abcdef";
        std::string key;
        for (uint8_t b : digest) key += {kHex[b >> 4], kHex[b & 15]};
        return state.root() + "/state/locks/" + key + ".removal";
    }
    void installDemo() {
        ASSERT_EQ(registeredRun("<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>",
                                {package_test::file("tool", text(kScript))}),
                  0);
        ASSERT_TRUE(registered());
    }
    // The uninstallation in a child with the seam armed on the stores'
    // syncs (0: counted only); the syncs it counted, and what it said.
    std::int64_t uninstallInChild(std::int64_t failAt, std::string* said) {
        const ForkedRun run = runForked([&](std::string* report) {
            faults::arm(faults::StoreSync, failAt);
            RecordingUI ui;
            std::string log;
            const int result = uninstallRun(ui, &log);
            const std::int64_t counted = faults::counted();
            faults::disarm();
            report->assign(reinterpret_cast<const char*>(&counted), sizeof counted);
            for (const std::string& line : ui.journal->details) log += "detail: " + line + "\n";
            report->append(log);
            return result;
        });
        std::int64_t counted = -1;
        if (run.report.size() >= sizeof counted) {
            std::memcpy(&counted, run.report.data(), sizeof counted);
            *said = run.report.substr(sizeof counted);
        }
        return counted;
    }
};

TEST_F(StoreCommitFailure, AFailedSyncOfTheUnregistrationLeavesWhatALaterRunFinishes) {
    prepare();
    const auto before = snapshot(sandbox);
    installDemo();
    std::string said;
    // The registration's removal is the uninstallation's last store change.
    const std::int64_t syncs = uninstallInChild(0, &said);
    ASSERT_GT(syncs, 0) << "the seam reaches the stores' syncs\n" << said;
    ASSERT_FALSE(registered()) << said;
    ASSERT_EQ(snapshot(sandbox), before) << said;

    installDemo();
    EXPECT_GE(uninstallInChild(syncs, &said), syncs) << said;
    // Read as a new process reads the store.
    platform::store::closeAllStores();
    if (registered()) {
        // Kept, as the run says: its command works and removes the rest.
        EXPECT_NE(said.find("FAILED to remove the registration of Demo: There is not enough space on the disk (112) "
                            "in the machine's registry, " + state.root() + "/state/registry/machine.db"),
                  std::string::npos)
            << said;
        ASSERT_TRUE(fs::exists(at("app/uninstall/install.log"))) << said;
        EXPECT_EQ(uninstall(), 0);
    } else {
        // Gone: a removal that happened. The run says what is left, its
        // note names it, and the next run of the installer removes it.
        EXPECT_NE(said.find("is removed by the next run of the installer"), std::string::npos) << said;
        ASSERT_NE(readText(keptRemovalNote()).find(at("app/uninstall")), std::string::npos) << said;
        RecordingUI ui;
        std::string log;
        (void)uninstallRun(ui, &log);
    }
    EXPECT_FALSE(registered());
    EXPECT_EQ(snapshot(sandbox), before) << said;
}

}  // namespace
