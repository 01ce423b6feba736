// The folders a run makes are known by their identity wherever the run
// meets them again: the copy writes into, and every undo enters, only the
// folder it made at a name, never another folder of root's that the owner
// of the folder above has exchanged in meanwhile (another product's, or a
// sibling the same run made).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/fault_injection.h"
#include "tests/installer_windows/install_run_support.h"

namespace made_folder_identity_test {

using namespace install_run_test;

constexpr uid_t kNobody = 65534;

// Every name below `root` with its bytes ("<dir>" for a folder), owner and
// mode, relative to it.
std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> out;
    if (!fs::is_directory(root)) return {{"", "<no folder>"}};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        const std::string bytes = S_ISDIR(st.st_mode) ? "<dir>" : S_ISREG(st.st_mode) ? readText(entry.path()) : "<other>";
        out[entry.path().string().substr(root.size())] =
            bytes + " uid " + std::to_string(st.st_uid) + " mode " + std::to_string(st.st_mode & 07777);
    }
    return out;
}

// The product's log in root's app/uninstall; its files below app/user, a
// folder another user owns, which already holds a folder of root's that
// another product made ("other", with a file at a name the run installs).
class MadeFolderIdentity : public RootInstallRunTest {
protected:
    void SetUp() override {
        RootInstallRunTest::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(at("app/uninstall"));
        fs::create_directories(at("app/user/other"));
        ASSERT_EQ(::chown(at("app/user").c_str(), kNobody, kNobody), 0);
        for (const char* name : {"f0", "f7"}) writeText(at(std::string("app/user/other/") + name), "the other product's file\n");
        othersBefore = treeOf(at("app/user/other"));
    }
    std::map<std::string, std::string> othersBefore;
};

// The user exchanges root's new folder x with root's other folder during
// the copy; a later write fails and the run rolls back. The other folder,
// root's as much as x is, is neither written into nor emptied: the copy
// and the rollback know x by the identity it had when made.
TEST_F(MadeFolderIdentity, ASiblingOfRootsExchangedInIsNeitherWrittenNorEmptied) {
    std::string sets;
    std::vector<pkgwriter::PackageFile> files;
    for (int f = 0; f < 30; ++f) {
        const std::string alias = "f" + std::to_string(f);
        sets += "<FN Alias=\"" + alias + "\" Dest=\"@/app/user/x\">" + alias + "</FN>";
        files.push_back(package_test::file(alias, text("this product's " + alias + "\n")));
    }
    TestWini wini;
    open(wini, sets, files);
    RecordingUI ui;
    const ExchangedCopy copy = exchangeDuringCopy(wini, ui, at("app/user/x"), at("app/user/other"), 12, 30);
    wini.closeActionLog();
    ASSERT_TRUE(copy.exchanged) << "the folders were not exchanged during the copy\n" << logText(wini);
    EXPECT_NE(copy.installed, 0) << logText(wini);
    // The other product's folder, now at x's name, is as it was.
    EXPECT_EQ(treeOf(at("app/user/x")), othersBefore) << logText(wini);
    for (const std::string& d : ui.journal->details) {
        EXPECT_EQ(d.find("is undone"), std::string::npos) << d;
        EXPECT_EQ(d.find("nothing of it is left"), std::string::npos) << d;
    }
}

// The FOLDERID records of a log, by path.
std::map<std::string, platform::FileIdentity> folderIdentities(const std::string& log) {
    std::map<std::string, platform::FileIdentity> out;
    std::istringstream lines(readText(log));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("FOLDERID\t", 0) != 0) continue;
        std::istringstream fields(line.substr(9));
        std::string device, inode, path;
        std::getline(fields, device, '\t');
        std::getline(fields, inode, '\t');
        std::getline(fields, path);
        out[path] = platform::FileIdentity{std::stoull(device), std::stoull(inode)};
    }
    return out;
}

platform::FileIdentity identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return platform::FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// Every folder a run makes is recorded with what it is: the levels of a
// shortcut's folder, and a file's folder that was there when the batch
// looked and gone when the file was written (the seam removes it), which
// the write makes again.
TEST_F(InstallRunTest, EveryFolderARunMakesHasItsIdentityRecorded) {
    installationExtra = "<Shortcuts><Add Type=\"File\" Dest=\"@/menu/sub\" Target=\"@/app/bin/tool\" "
                        "Description=\"Tool\">Tool.lnk</Add></Shortcuts>";
    fs::create_directories(at("app/late"));
    std::string sets = "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>";
    std::vector<pkgwriter::PackageFile> files = {package_test::file("tool", text(kScript))};
    for (int f = 0; f < 4; ++f) {
        const std::string alias = "f" + std::to_string(f);
        sets += "<FN Alias=\"" + alias + "\" Dest=\"@/app/" + (f < 3 ? "early" : "late") + "\">" + alias + "</FN>";
        files.push_back(package_test::file(alias, text(alias + "\n")));
    }
    struct Gone {
        std::string folder;
        int done = -1;
    } gone{at("app/late")};
    auto remove = [](void* context) {
        auto* g = static_cast<Gone*>(context);
        g->done = ::rmdir(g->folder.c_str());
    };
    TestWini wini;
    open(wini, sets, files);
    platform::faults::armAction(platform::faults::FileWrite, 6, remove, &gone, 0);
    const int installed = wini.install(nullptr);
    platform::faults::disarm();
    ASSERT_EQ(gone.done, 0) << "the folder was not removed during the copy\n" << logText(wini);
    ASSERT_EQ(installed, 0) << logText(wini);
    wini.closeActionLog();
    ASSERT_TRUE(fs::exists(at("app/late/f3"))) << logText(wini);
    // Gone after the batch's records (the file's record comes before the
    // folder's): the write made it again.
    const std::string log = readText(at("app/uninstall/install.log"));
    const size_t fileRecord = log.find(at("app/late/f3")), folderRecord = log.find("DIR\t1\t" + at("app/late"));
    ASSERT_NE(folderRecord, std::string::npos) << log;
    ASSERT_LT(fileRecord, folderRecord) << "the folder was gone before the batch looked\n" << log;
    const auto recorded = folderIdentities(at("app/uninstall/install.log"));
    for (const char* folder : {"menu", "menu/sub", "app/late"}) {
        ASSERT_TRUE(recorded.count(at(folder))) << folder << "\n" << readText(at("app/uninstall/install.log"));
        EXPECT_EQ(recorded.at(at(folder)), identityOf(at(folder))) << folder;
    }
}

}  // namespace made_folder_identity_test
