// Start-up facts of the process, the local-time hook, the private run
// folder, file modes and no-follow creation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "platform/run_folder.h"
#include "temp_state.h"

namespace fs = std::filesystem;

TEST(ProcessInfo, AdministratorAndExecutablePath) {
    EXPECT_EQ(platform::isAdministrator(), ::geteuid() == 0);
    std::string path;
    ASSERT_EQ(platform::executablePath(&path), platform::err::Success);
    EXPECT_EQ(path, fs::read_symlink("/proc/self/exe").string());
}

TEST(ProcessInfo, DisplayReason) {
    TempState state;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_STREQ(platform::graphicalDisplayMissingReason(), "neither DISPLAY nor WAYLAND_DISPLAY is set");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_EQ(platform::graphicalDisplayMissingReason(), nullptr);
    ::unsetenv("WAYLAND_DISPLAY");
}

TEST(ProcessInfo, BrokenPipeIsAWriteError) {
    platform::ignoreBrokenPipeSignal();
    int fds[2];
    ASSERT_EQ(platform::createPipe(fds), platform::err::Success);
    // The pipe end is done with.
    (void)platform::closeDescriptor(fds[0]);
    std::size_t put = 0;
    EXPECT_EQ(platform::writeFile(fds[1], "x", 1, &put), platform::err::BrokenPipe);
    // The pipe end is done with.
    (void)platform::closeDescriptor(fds[1]);
}

TEST(LocalTime, CanBePinnedAndReleased) {
    platform::LocalTime fixed{2001, 2, 3, 4, 5, 6};
    platform::setLocalTimeForTesting(&fixed);
    platform::LocalTime now;
    ASSERT_TRUE(platform::localTime(&now));
    EXPECT_EQ(now.year, 2001);
    EXPECT_EQ(now.second, 6);
    platform::setLocalTimeForTesting(nullptr);
    ASSERT_TRUE(platform::localTime(&now));
    EXPECT_GE(now.year, 2024);
}

TEST(RunFolder, MadeOnFirstUsePrivateAndRemovedWithItsContent) {
    TempState state;
    std::string folder;
    ASSERT_EQ(platform::runFolder(&folder), platform::err::Success);
    std::string again;
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::runFolder(&again);
    EXPECT_EQ(folder, again);
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(state.root() + "/tmp"));
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    fs::create_directories(folder + "/sub/deeper");
    std::ofstream(folder + "/sub/deeper/file") << "x";
    const std::string outside = state.root() + "/outside";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder + "/link");
    EXPECT_TRUE(platform::isInRunFolder((folder + "/file").c_str()));
    EXPECT_FALSE(platform::isInRunFolder((folder + "/sub/deeper/file").c_str()));
    EXPECT_FALSE(platform::isInRunFolder((state.root() + "/file").c_str()));
    { platform::RunFolderGuard guard; }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside));  // a link inside is removed, not followed
    EXPECT_FALSE(platform::isInRunFolder((folder + "/file").c_str()));
}

TEST(RunFolder, HandedOverFolderIsAdoptedOnlyWhenItIsOneOfOurs) {
    TempState state;
    std::string folder;
    ASSERT_EQ(platform::runFolder(&folder), platform::err::Success);
    platform::handOverRunFolder();
    platform::removeRunFolder();
    ASSERT_TRUE(fs::exists(folder));  // handed over: not removed

    const std::string tmp = state.root() + "/tmp";
    fs::create_directories(tmp + "/norda-run-open");
    fs::permissions(tmp + "/norda-run-open", fs::perms(0755));
    fs::create_directories(tmp + "/other");
    fs::permissions(tmp + "/other", fs::perms(0700));
    fs::create_directory_symlink(folder, tmp + "/norda-run-link");
    fs::create_directories(state.root() + "/norda-run-elsewhere");
    fs::permissions(state.root() + "/norda-run-elsewhere", fs::perms(0700));
    for (const std::string& refused : {tmp + "/norda-run-open", tmp + "/other", tmp + "/norda-run-link",
                                       state.root() + "/norda-run-elsewhere"}) {
        EXPECT_EQ(platform::adoptRunFolder(refused.c_str()), platform::err::AccessDenied) << refused;
    }
    EXPECT_EQ(platform::adoptRunFolder((tmp + "/norda-run-missing").c_str()), platform::err::FileNotFound);
    EXPECT_EQ(platform::adoptRunFolder(folder.c_str()), platform::err::Success);
    platform::removeRunFolder();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(tmp + "/norda-run-open"));
}

// Whoever could rename the run folder and put another in its place (an
// untrusted temporary folder) does not get that folder emptied or removed:
// the removal goes by the descriptor of the folder that was made.
TEST(RunFolder, AFolderSwappedInUnderItsNameIsLeftAlone) {
    TempState state;
    std::string folder;
    ASSERT_EQ(platform::runFolder(&folder), platform::err::Success);
    std::ofstream(folder + "/ours") << "x";
    const std::string moved = state.root() + "/moved-away";
    fs::rename(folder, moved);
    fs::create_directories(folder);
    std::ofstream(folder + "/victim") << "keep";
    platform::removeRunFolder();
    EXPECT_TRUE(fs::exists(folder + "/victim"));
    EXPECT_FALSE(fs::exists(moved + "/ours"));  // what the run made goes
}

std::string outputOf(const platform::StartInfo& prototype) {
    int fds[2];
    if (platform::createPipe(fds) != platform::err::Success) return "<no pipe>";
    platform::StartInfo info = prototype;
    info.standardOutput = fds[1];
    platform::ProcessId process = platform::kNoProcess;
    const platform::ErrorCode started = platform::startProcess(info, &process);
    // The pipe end is done with.
    (void)platform::closeDescriptor(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    // The pipe end is done with.
    (void)platform::closeDescriptor(fds[0]);
    if (started != platform::err::Success) return "<not started: " + std::to_string(started.value()) + ">";
    std::uint32_t code = 0;
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::waitProcess(process, &code);
    return text;
}

// The uninstaller's copy of itself runs from the handle on the file that was
// written: a file put at its name afterwards (a script of someone who could
// reach the folder) is never run.
TEST(RunFolder, AProgramCopyRunsFromItsHandleWhateverItsNameNamesLater) {
    TempState state;
    platform::FileHandle program = platform::kInvalidFile;
    ASSERT_EQ(platform::copyProgramIntoRunFolder("/bin/echo", "copy.dll", &program), platform::err::Success);
    std::string folder;
    ASSERT_EQ(platform::runFolder(&folder), platform::err::Success);
    const std::string copy = folder + "/copy.dll";
    struct stat st;
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(fs::file_size(copy), fs::file_size("/bin/echo"));

    const std::string script = state.root() + "/script";
    const std::string marker = state.root() + "/ran";
    std::ofstream(script) << "#!/bin/sh\necho swapped\ntouch " << marker << "\n";
    ::chmod(script.c_str(), 0755);
    fs::rename(script, copy);

    platform::StartInfo info;
    info.arguments = {copy, "original"};
    info.programHandle = program;
    EXPECT_EQ(outputOf(info), "original\n");
    EXPECT_FALSE(fs::exists(marker));
    // Only read through here.
    (void)platform::closeFile(program);

    // A name taken already, or one that is no plain name, is no copy.
    EXPECT_EQ(platform::copyProgramIntoRunFolder("/bin/echo", "copy.dll", &program), platform::err::FileExists);
    EXPECT_EQ(platform::copyProgramIntoRunFolder("/bin/echo", "../x", &program), platform::err::InvalidParameter);
    EXPECT_EQ(platform::copyProgramIntoRunFolder(state.root().c_str(), "dir.dll", &program),
              platform::err::AccessDenied);
    EXPECT_FALSE(fs::exists(folder + "/dir.dll"));
    platform::removeRunFolder();
}

TEST(Files, ModeAndNoFollowCreation) {
    TempState state;
    const std::string file = state.root() + "/made";
    platform::FileHandle h;
    ASSERT_EQ(platform::openFile(file.c_str(), platform::file::GenericWrite, 0, platform::file::CreateNew,
                                 platform::file::FlagNoFollow, 0600, &h),
              platform::err::Success);
    // Only read through here.
    (void)platform::closeFile(h);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(platform::setFileMode(file.c_str(), 0700), platform::err::Success);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string link = state.root() + "/link";
    fs::create_symlink(file, link);
    EXPECT_EQ(platform::openFile(link.c_str(), platform::file::GenericWrite, 0, platform::file::OpenAlways,
                                 platform::file::FlagNoFollow, 0600, &h),
              platform::err::AccessDenied);
    EXPECT_EQ(platform::openFile(link.c_str(), platform::file::GenericWrite, 0, platform::file::CreateNew, 0, 0600, &h),
              platform::err::FileExists);

    const std::string fresh = state.root() + "/fresh";
    std::ofstream(fresh) << "new";
    ASSERT_EQ(platform::replaceFileByRename(fresh.c_str(), link.c_str()), platform::err::Success);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(file), 0u);  // the link's target was not written
    EXPECT_EQ(platform::replaceFileByRename((state.root() + "/none").c_str(), link.c_str()),
              platform::err::FileNotFound);
}
