// A run refused before its journal names anything takes away the folders
// it made for the journal, wherever they are by then, and nothing else.
// The installation folder lies in a folder of another user, who swaps it
// for a folder of their own the moment root has made it (the run's seam
// after the journal's folders are made stands in for a user who does so as
// fast as they can): the journal's folder is then not where its path
// leads, the run is refused, and neither root's folder nor the one below
// it may be left behind in the user's folder, under any name, while the
// user's own folder stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "installer/windows/journal_folders.h"
#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace refused_run_folders_test {

using namespace install_run_test;

constexpr uid_t kNobody = 65534;

// An install run whose seam does what another user does meanwhile.
class SwappedWini : public TestWini {
public:
    std::function<void()> meanwhile;
    void journalFoldersMade() override {
        if (meanwhile) meanwhile();
    }
};

// Every entry below `root` (itself not included) that root owns.
std::vector<std::string> rootsEntries(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid == 0) found.push_back(entry.path().string());
    }
    return found;
}

// The product's folder "app" (its journal in app/uninstall) in the user's
// folder, the sandbox, which holds a folder of the user's, "mine".
class RefusedRunFolders : public RootInstallRunTest {};

TEST_F(RefusedRunFolders, ARunRefusedInAFolderAnotherUserSwapsLeavesNoFolderOfRootsThere) {
    const std::string theirs = sandbox, x = at("app"), mine = at("mine");
    struct Case {
        const char* name;
        std::function<void()> swap;
        // What stands in the user's folder afterwards: the user's own.
        std::vector<std::string> left;
    } cases[] = {
        {"root's folder exchanged for the user's",
         [&] { ASSERT_EQ(::renameat2(AT_FDCWD, x.c_str(), AT_FDCWD, mine.c_str(), RENAME_EXCHANGE), 0); },
         {x}},
        {"root's folder moved aside",
         [&] { ASSERT_EQ(::rename(x.c_str(), at("aside").c_str()), 0); },
         {mine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(theirs, ignored);
        fs::create_directories(mine);
        for (const std::string& folder : {theirs, mine}) ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        SwappedWini wini;
        open(wini, "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>", {package_test::file("tool", text(kScript))});
        bool swapped = false;
        wini.meanwhile = [&] {
            ASSERT_TRUE(fs::is_directory(x + "/uninstall")) << "the run made its journal's folders";
            c.swap();
            swapped = true;
        };
        RecordingUI ui;
        EXPECT_NE(wini.install(&ui), 0) << logText(wini);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(rootsEntries(theirs), std::vector<std::string>{}) << logText(wini);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(theirs)) left.push_back(entry.path().string());
        EXPECT_EQ(left, c.left) << "what the user had stays, and only that";
        wini.closeActionLog();
    }
}

// The removal itself raced: the user exchanges root's folder with an
// empty folder of their own in the instant between the removal's look and
// the removal (the seam's action runs at the removal). Linux removes a
// folder only by its name, so the user's folder, then at the name, goes;
// the removal notices that the folder it looked at is still there and
// takes it away wherever it is now: nothing of root's stays in the user's
// folder.
TEST_F(RefusedRunFolders, AFolderExchangedAtItsRemovalIsStillTakenAway) {
    const std::string x = at("app"), mine = at("mine");
    fs::create_directories(mine);
    for (const std::string& folder : {sandbox, mine}) ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    JournalFolders folders;
    folders.make(x + "/uninstall/", 2);
    ASSERT_EQ(folders.madeFolders().size(), 2u);
    FolderExchange swap{x, mine};
    // The removals: app/uninstall's, then app's.
    platform::faults::armAction(platform::faults::FileDelete, 2, FolderExchange::act, &swap, 0);
    folders.removeMade();
    platform::faults::disarm();
    ASSERT_EQ(swap.done, 0);
    EXPECT_EQ(rootsEntries(sandbox), std::vector<std::string>{});
}

}  // namespace refused_run_folders_test
