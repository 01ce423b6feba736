// The install run takes its files a batch at a time: the records of a
// batch's new folders and new files are synced once, then the folders are
// made and the files written. The syncs grow with the batches, not with
// the folders or files; every record is in the journal, each folder's
// before its file's, and the uninstallation removes all. A new file is
// created first and its name looked at only when it is taken.
#include <gtest/gtest.h>

#include <filesystem>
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

// A new file is created at its name first and looked at only when the
// name is taken: a run of 1,000 new files makes next to no look at a name
// where nothing stands (before, each file's name was looked at once in
// vain before it was written, and twice in a folder that was there). In a
// folder that is there the batch still looks at each name before it
// records it (a record of a new file must never name one that is there:
// its undo would delete it), once, and the write does not look again.
// (1,000 files in 10 folders show it: a run's own looks, some 30 whatever
// its size, stay well under the bound of the new folders, and a look per
// file in vain would pass it tenfold; 5,000 files cost minutes under load.)
TEST_F(InstallRunBatches, NewFilesCostNoLookInVain) {
    constexpr int kFiles = 1000;
    struct Case {
        const char* what;
        bool foldersThere;
        double mostPerFile;
    };
    const Case cases[] = {
        {"new folders", false, 0.1},
        {"folders that are there", true, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sets;
        std::vector<pkgwriter::PackageFile> files;
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i);
            const std::string folder = "d" + std::to_string(i / 100);
            if (c.foldersThere) std::filesystem::create_directories(at("app/tree/" + folder));
            sets += "<FN Alias=\"f" + n + "\" Dest=\"@/app/tree/" + folder + "\">f" + n + ".txt</FN>";
            files.push_back(package_test::file("f" + n, text("content " + n)));
        }
        std::int64_t looks = -1;
        {
            TestWini wini;
            open(wini, sets, files);
            ASSERT_FALSE(HasFatalFailure());
            const std::int64_t start = platform::faults::failedLooksCounted();
            EXPECT_EQ(wini.install(nullptr), 0) << logText(wini);
            looks = platform::faults::failedLooksCounted() - start;
            wini.postInstall(nullptr);
        }
        EXPECT_EQ(readText(at("app/tree/d9/f999.txt")), "content 999");
        EXPECT_LE(double(looks), c.mostPerFile * kFiles) << looks << " failed looks for " << kFiles << " files";
        EXPECT_EQ(uninstall(), 0);
        std::filesystem::remove_all(at("app/tree"));
    }
}

// A name that the batch takes as free but that is taken when the file is
// created (here by the run's own earlier entry for the same path, in the
// folder the run made, planned by an earlier batch) takes the path of a
// file that is there: the later content replaces it, and the uninstallation
// leaves the machine as before.
TEST_F(InstallRunBatches, ANameTakenWhenItsFileIsCreatedTakesThePathOfAFileThatIsThere) {
    std::string sets;
    std::vector<pkgwriter::PackageFile> files;
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        const std::string name = i == 4 ? "f1.txt" : "f" + n + ".txt";
        sets += "<FN Alias=\"f" + n + "\" Dest=\"@/app/tree/d\">" + name + "</FN>";
        files.push_back(package_test::file("f" + n, text("content " + n)));
    }
    const auto before = snapshot(sandbox);
    {
        TestWini wini;
        open(wini, sets, files);
        ASSERT_FALSE(HasFatalFailure());
        wini.batchOperations = 2;
        EXPECT_EQ(wini.install(nullptr), 0) << logText(wini);
        wini.postInstall(nullptr);
    }
    // The run takes the entries last first: the fifth made f1.txt, the
    // second replaced it.
    EXPECT_EQ(readText(at("app/tree/d/f1.txt")), "content 1");
    EXPECT_EQ(readText(at("app/tree/d/f5.txt")), "content 5");
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(snapshot(sandbox), before);
}

}  // namespace
