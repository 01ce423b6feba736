// The install run takes its files a batch at a time: the records of a
// batch's new folders and new files are synced once, then the folders are
// made and the files written. The syncs grow with the batches, not with
// the folders or files; every record is in the journal, each folder's
// before its file's, and the uninstallation removes all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

class InstallRunBatches : public InstallRunTest {
protected:
    // Installs `count` files, each in two new folder levels of its own,
    // with batches of at most `operations`; the syncs the run asked for.
    // The journal's records are checked, then the run is uninstalled.
    std::int64_t syncsOfRun(int count, int operations) {
        std::string sets;
        std::vector<pkgwriter::PackageFile> files;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            sets += "<FN Alias=\"f" + n + "\" Dest=\"@/app/tree/d" + n + "/sub\">f" + n + ".txt</FN>";
            files.push_back(package_test::file("f" + n, text("content " + n)));
        }
        const auto before = snapshot(sandbox);
        std::int64_t syncs = -1;
        {
            TestWini wini;
            open(wini, sets, files);
            if (HasFatalFailure()) return -1;
            wini.batchOperations = operations;
            const std::int64_t start = platform::faults::syncsCounted();
            RecordingUI ui;
            EXPECT_EQ(wini.install(&ui), 0) << logText(wini);
            syncs = platform::faults::syncsCounted() - start;
            wini.postInstall(nullptr);
        }
        const std::string log = readText(at("app/uninstall/install.log"));
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            const std::string folder = at("app/tree/d" + n + "/sub/");
            EXPECT_EQ(readText(folder + "f" + n + ".txt"), "content " + n);
            // The run takes the entries last first: the first it takes
            // also makes app/tree.
            const std::string dir = "DIR\t" + std::string(i == count - 1 ? "3" : "2") + "\t" + folder + "\r\n";
            const size_t dirAt = log.find(dir);
            const size_t fileAt = log.find("FILE\tCREATE\t" + folder + "f" + n + ".txt\r\n");
            EXPECT_NE(dirAt, std::string::npos) << dir << log;
            EXPECT_NE(fileAt, std::string::npos) << log;
            EXPECT_LT(dirAt, fileAt);
        }
        EXPECT_EQ(uninstall(), 0);
        EXPECT_EQ(snapshot(sandbox), before);
        return syncs;
    }
};

TEST_F(InstallRunBatches, NewFoldersAndFilesCostOneSyncPerBatch) {
    const std::int64_t few = syncsOfRun(4, Wini::kBatchOperations);
    const std::int64_t many = syncsOfRun(150, Wini::kBatchOperations);
    ASSERT_GT(few, 0);
    // 150 files in 300 new folders: one batch, as 4 files are.
    EXPECT_LE(many - few, 1) << few << " syncs for 4 files, " << many << " for 150";
    // Batches of at most 30 operations (a file and its two folder levels
    // are 3): about 15 of them, a sync each.
    const std::int64_t batched = syncsOfRun(150, 30);
    EXPECT_GE(batched - few, 13) << few << " syncs for 4 files, " << batched << " for 150 in batches of 30";
    EXPECT_LE(batched - few, 17) << few << " syncs for 4 files, " << batched << " for 150 in batches of 30";
}

}  // namespace
