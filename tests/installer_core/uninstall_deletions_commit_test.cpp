// The disk's commit of a large removal's deletions: begun while the last
// files of the log are still there (so that a journalled disk commits the
// bulk of the unlinks beside the last ones, not after them), and a commit
// that fails is a failure of the removal, never dropped.
#include <gtest/gtest.h>

#include <string>

#include "log_test_support.h"
#include "platform/fault_injection.h"
#include "platform/filesystem.h"
#include "recording_installer.h"
#include "recording_ui.h"

using namespace installer_test;
namespace faults = platform::faults;

namespace {

class DeletionsCommitTest : public LogSandbox {
protected:
    // A log of `count` files in ten folders, each file made; the last
    // file of the log is `last`.
    void makeInstallation(int count) {
        std::string log = "a\r\nb\r\nNUMVARS\t0\r\n";
        for (int i = 0; i < count; ++i) {
            const std::string path = at("app/d" + std::to_string(i % 10) + "/f" + std::to_string(i));
            if (i < 10) std::filesystem::create_directories(at("app/d" + std::to_string(i)));
            writeBytes(path, "x");
            log += "FILE\tCREATE\t" + path + "\r\n";
            last = path;
        }
        writeBytes(at("install.log"), log);
        installer.actionLogFile = platform::openCFile(at("install.log").c_str(), "rb");
        ASSERT_NE(installer.actionLogFile, nullptr);
    }

    // More files than two rounds of deletions take (4,096 names each): the
    // second hand-over comes with less than a fifth of the log left.
    static constexpr int kFiles = 9000;
    RecordingInstaller installer;
    RecordingUI ui;
    std::string last;
};

TEST_F(DeletionsCommitTest, BegunWhileTheLastFilesOfTheLogAreStillThere) {
    makeInstallation(kFiles);
    struct Seen {
        std::string last;
        bool synced = false;
        bool lastThere = false;
    } seen{last};
    // Just before the run's first sync: is the log's last file still there?
    faults::armAction(
        faults::FileSync, 1,
        [](void* context) {
            auto* s = static_cast<Seen*>(context);
            s->synced = true;
            s->lastThere = platform::pathExists(s->last.c_str());
        },
        &seen, 0);
    const int result = installer.uninstall(&ui, nullptr);
    faults::disarm();
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(seen.synced) << "no sync was made during the removal";
    EXPECT_TRUE(seen.lastThere) << "the first sync came after the last deletion";
    EXPECT_FALSE(platform::pathExists(last.c_str()));
    EXPECT_EQ(installer.uninstallCounts.total(), 0);
}

TEST_F(DeletionsCommitTest, AFailedCommitIsAFailureOfTheRemoval) {
    makeInstallation(kFiles);
    {
        faults::ScopedFault fault(faults::FileSync, 1, platform::err::DiskFull);
        EXPECT_EQ(installer.uninstall(&ui, nullptr), -1);
        EXPECT_TRUE(faults::fired());
    }
    EXPECT_EQ(installer.uninstallCounts.registry, 1) << "the registration is what stays";
    bool said = false;
    for (const std::string& line : ui.journal->details)
        said = said || line.rfind("FAILED to make the removal of the files durable", 0) == 0;
    EXPECT_TRUE(said);
    EXPECT_EQ(ui.journal->calls.back(), "setStatus There were errors during the uninstall.");
}

}  // namespace
