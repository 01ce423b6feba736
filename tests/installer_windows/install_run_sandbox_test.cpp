// Install runs as root and what they leave outside the installation: the
// test sandbox holds every folder a run writes (the machine-wide cleanup
// log among them), and a destination that another user could change is
// reported.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/installer_windows/install_run_support.h"

using namespace install_run_test;

namespace {

// What a path is now: missing, or its type, size, mode, owner, change time
// and content.
std::string pathState(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_uid) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode)) state += " " + readText(path);
    return state;
}

}  // namespace

TEST_F(InstallRunTest, AFullInstallAndUninstallLeaveTheRealCommonProgramFilesFolderAlone) {
    const std::string realCommon = "/opt/common";
    const std::string realLog = realCommon + "/NordaGroup/norda_installs_cleanup.log";
    const std::string before = pathState(realCommon) + "|" + pathState(realLog);
    installationExtra = "<Cleanup><Add><File>@/app/cache.bin</File></Add></Cleanup>";
    {
        TestWini wini;
        open(wini, "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>", {package_test::file("tool", text(kScript))});
        RecordingUI ui;
        ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
    }
    const std::string sandboxLog =
        state.root() + "/folders/program_files_common/NordaGroup/norda_installs_cleanup.log";
    EXPECT_NE(readText(sandboxLog).find("FILE\t" + at("app/cache.bin") + "\n"), std::string::npos);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_FALSE(fs::exists(at("app/bin/tool")));
    EXPECT_EQ(pathState(realCommon) + "|" + pathState(realLog), before);
}

// Root installs programs that whoever can change a folder above them can
// replace: the run says so, once per such folder.
TEST_F(InstallRunTest, ADestinationAnotherUserCanChangeIsReported) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    fs::create_directories(at("app"));
    ASSERT_EQ(::chown(at("app").c_str(), 65534, 65534), 0);
    {
        TestWini wini;
        open(wini,
             "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN><FN Alias=\"other\" Dest=\"@/app/bin\">other</FN>"
             "<FN Alias=\"doc\" Dest=\"@/app/doc\">doc</FN>",
             {package_test::file("tool", text(kScript)), package_test::file("other", text("o")),
              package_test::file("doc", text("d"))});
        RecordingUI ui;
        ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
        const std::string warning =
            "WARNING: " + at("app") + " can be changed by a user other than root, who can replace what is installed in ";
        const auto& d = ui.journal->details;
        const long warned = std::count_if(d.begin(), d.end(), [&](const std::string& line) { return line.rfind(warning, 0) == 0; });
        EXPECT_EQ(warned, 1) << "once for the folder, whichever destination below it came first";
        EXPECT_NE(logText(wini).find(warning), std::string::npos) << logText(wini);
    }  // the run ends: the product is free for the next one

    // A destination only root can change is not reported.
    ASSERT_EQ(::chown(at("app").c_str(), 0, 0), 0);
    TestWini again;
    open(again, "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>", {package_test::file("tool", text(kScript))});
    RecordingUI quiet;
    ASSERT_EQ(again.install(&quiet), 0) << logText(again);
    EXPECT_EQ(logText(again).find("WARNING: " + at("app")), std::string::npos);
}

// The folders a run makes below a folder another user can change are its
// own, but that folder can replace them: a destination several levels
// below it is reported by its name.
TEST_F(InstallRunTest, ADestinationMadeLevelsBelowAFolderAnotherUserCanChangeIsReported) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    fs::create_directories(at("app/shared"));
    ASSERT_EQ(::chmod(at("app/shared").c_str(), 0777), 0);
    TestWini wini;
    open(wini,
         "<FN Alias=\"tool\" Dest=\"@/app/shared/new/bin\">tool</FN>"
         "<FN Alias=\"doc\" Dest=\"@/app/shared/new/doc/en\">doc</FN>",
         {package_test::file("tool", text(kScript)), package_test::file("doc", text("d"))});
    RecordingUI ui;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
    const std::string warning = "WARNING: " + at("app/shared") +
                                " can be changed by a user other than root, who can replace what is installed in ";
    const auto& d = ui.journal->details;
    std::vector<std::string> warned;
    std::copy_if(d.begin(), d.end(), std::back_inserter(warned),
                 [&](const std::string& line) { return line.rfind("WARNING: ", 0) == 0; });
    ASSERT_EQ(warned.size(), 1u) << logText(wini);
    // The run takes the entries last first.
    EXPECT_EQ(warned[0], warning + at("app/shared/new/doc/en"));
}

// Under a umask that takes nothing away, the folders a run makes still get
// 0755 (no one else may put a program into them, nor replace the
// uninstaller root runs later), and the state directory's folders of the
// protected copies stay root's alone.
TEST_F(InstallRunTest, FoldersARunMakesGetFixedModesWhateverTheUmask) {
    const mode_t before = ::umask(0);
    {
        TestWini wini;
        open(wini, "<FN Alias=\"tool\" Dest=\"@/app/bin/deep\">tool</FN>", {package_test::file("tool", text(kScript))});
        RecordingUI ui;
        EXPECT_EQ(wini.install(&ui), 0) << logText(wini);
    }
    ::umask(before);
    auto modeOf = [](const std::string& path) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 01000000u;
    };
    for (const char* folder : {"app", "app/uninstall", "app/bin", "app/bin/deep"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(at(folder)), 0755u);
    }
    const std::string stateDir = state.root() + "/state";
    EXPECT_EQ(modeOf(stateDir) & 022, 0u) << std::oct << modeOf(stateDir);
    for (const std::string& folder : {stateDir + "/protected", stateDir + "/protected/Demo"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    EXPECT_EQ(uninstall(), 0);
}
