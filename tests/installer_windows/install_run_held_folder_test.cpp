// The install run and the uninstallation hold the folder of one file for
// the next files of that folder instead of walking to it again. A folder
// swapped for a link between two files (by a user who can write its
// parent) must not lead either run through the link: nothing is written
// to, or deleted from, the folder the link names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// Swaps app/d for a link to `outside` (owned by another user, so that no
// rule trusts it) once, when `armed` says so.
struct FolderSwap {
    std::string folder, moved, outside;
    bool done = false;
    void operator()() {
        if (done) return;
        done = true;
        ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), folder.c_str()), 0);
        ASSERT_EQ(::lchown(folder.c_str(), 4242, 4242), 0);
    }
};

// The swap runs after the first file is written.
class SwappingWini : public TestWini {
public:
    std::function<void()> afterFirstFile;
    void afterFileWritten(const char* path, const FileDescriptor& file) override {
        TestWini::afterFileWritten(path, file);
        if (afterFirstFile) afterFirstFile();
    }
};

// The swap runs after the first file is deleted.
class SwappingUI : public RecordingUI {
public:
    std::function<void()> afterFirstDelete;
    int addDetail(const char* text, bool flush) override {
        const int result = RecordingUI::addDetail(text, flush);
        if (text && std::string(text).rfind("Delete ", 0) == 0 && afterFirstDelete) afterFirstDelete();
        return result;
    }
};

class HeldFolder : public InstallRunTest {
protected:
    std::string fileSets() const {
        return "<FN Alias=\"a\" Dest=\"@/app/d\">a.txt</FN>"
               "<FN Alias=\"b\" Dest=\"@/app/d\">b.txt</FN>"
               "<FN Alias=\"c\" Dest=\"@/app/d\">c.txt</FN>";
    }
    std::vector<pkgwriter::PackageFile> files() const {
        return {package_test::file("a", text("first")), package_test::file("b", text("second")),
                package_test::file("c", text("third"))};
    }
    FolderSwap swap() {
        fs::create_directories(at("outside"));
        return FolderSwap{at("app/d"), at("app/d.moved"), at("outside")};
    }
};

TEST_F(HeldFolder, AFolderSwappedForALinkBetweenTwoFilesIsNotWrittenThrough) {
    SwappingWini wini;
    open(wini, fileSets(), files());
    FolderSwap swapping = swap();
    wini.afterFirstFile = [&] { swapping(); };
    RecordingUI ui;
    wini.install(&ui);
    ASSERT_TRUE(swapping.done);
    EXPECT_TRUE(fs::is_empty(at("outside"))) << logText(wini);
    // What was written went to the folder that was walked to.
    EXPECT_EQ(readText(at("app/d.moved/a.txt")), "first");
}

TEST_F(HeldFolder, AFolderSwappedForALinkBetweenTwoDeletionsIsNotDeletedThrough) {
    {
        TestWini wini;
        open(wini, fileSets(), files());
        ASSERT_EQ(wini.install(nullptr), 0) << logText(wini);
        ASSERT_EQ(wini.postInstall(nullptr), 0);
    }
    FolderSwap swapping = swap();
    // What the link names holds files of the same names.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        std::FILE* f = std::fopen((at("outside/") + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not the installation's", f);
        std::fclose(f);
    }
    TestWini u;
    ErrorChain err;
    ASSERT_FALSE(u.init(err, at("app/uninstall/install.log").c_str(), 0, InstallerMode::Uninstall));
    SwappingUI ui;
    ui.afterFirstDelete = [&] { swapping(); };
    u.initUninstall(&ui, &u.console);
    u.uninstall(&ui, nullptr);
    ASSERT_TRUE(swapping.done);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(readText(at("outside/") + name), "not the installation's") << name << "\n" << logText(u);
}

// The folders above the held one are held too: app/d swapped for a link
// after the first file, the next files (in new folders below app/d) are
// neither written nor given folders through the link.
TEST_F(HeldFolder, AFolderAboveTheHeldOneSwappedForALinkIsNotWrittenThrough) {
    SwappingWini wini;
    open(wini,
         "<FN Alias=\"a\" Dest=\"@/app/d/x\">a.txt</FN><FN Alias=\"b\" Dest=\"@/app/d/y\">b.txt</FN>"
         "<FN Alias=\"c\" Dest=\"@/app/d/y/z\">c.txt</FN>",
         files());
    FolderSwap swapping = swap();
    wini.afterFirstFile = [&] { swapping(); };
    RecordingUI ui;
    wini.install(&ui);
    ASSERT_TRUE(swapping.done);
    EXPECT_TRUE(fs::is_empty(at("outside"))) << logText(wini);
    // The files after the swap went below the folder that was walked to.
    EXPECT_EQ(readText(at("app/d.moved/x/a.txt")), "first");
}

}  // namespace
