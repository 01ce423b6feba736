/*
 * Checks how the well-known folders and the temporary folder are resolved, and what comes back
 * when a choice cannot be used. The first tests look folders up by id from the home folder, the
 * XDG file and the stored settings, the last ones by way of TMPDIR. Each test builds a TempState
 * first, and expected paths are spelled from its root(). Settings, TMPDIR and the default
 * temporary folder are shared by the whole process, so a test sets them before the lookup that
 * depends on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/state_dir.h"
#include "temp_state.h"

using namespace platform;

TEST(ShellFolders, UserFoldersFollowHomeAndXdgAndAreCreated) {
    TempState st(TempState::Folders::Default);
    std::string path;
    ASSERT_EQ(shellFolderPath(folder::LocalAppData, &path), err::Success);
    EXPECT_EQ(path, st.root() + "/home/.local/share");
    ASSERT_EQ(shellFolderPath(folder::Documents, &path), err::Success);
    EXPECT_EQ(path, st.root() + "/home/Documents");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The XDG user-dirs file names the documents folder when present.
    std::filesystem::create_directories(st.root() + "/home/.config");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the next lookup. $HOME is written literally and the lookup has to expand it.
    std::ofstream(st.root() + "/home/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    ASSERT_EQ(shellFolderPath(folder::Documents, &path), err::Success);
    EXPECT_EQ(path, st.root() + "/home/Dokumente");
}

TEST(ShellFolders, SettingsRedirectEveryFolder) {
    TempState st;
    const int all[] = {folder::ProgramFiles, folder::ProgramFilesCommon, folder::AppData, folder::LocalAppData,
                       folder::CommonAppData, folder::Documents, folder::CommonDocuments, folder::DesktopDirectory,
                       folder::CommonDesktopDirectory, folder::Programs, folder::CommonPrograms};
    for (int csidl : all) {
        const char* name = shellFolderSettingName(csidl);
        ASSERT_NE(name, nullptr) << csidl;
        // Using the setting's name as the last component gives each id its own target, so a mix-up
        // between two ids shows as a wrong path.
        std::string target = st.root() + "/redirected/" + name;
        ASSERT_EQ(setSetting(name, target), err::Success);
        std::string path;
        ASSERT_EQ(shellFolderPath(csidl, &path), err::Success) << name;
        EXPECT_EQ(path, target);
        EXPECT_TRUE(std::filesystem::is_directory(target));
    }
}

TEST(ShellFolders, Errors) {
    TempState st;
    // A marker value: the failing lookups below must leave the output string untouched.
    std::string path = "unchanged";
    EXPECT_EQ(shellFolderPath(0x7F, &path), err::InvalidParameter);
    // A folder that cannot exist: below a plain file.
    std::ofstream(st.root() + "/plainfile") << "x";
    ASSERT_EQ(setSetting("folder.program_files", st.root() + "/plainfile/sub"), err::Success);
    EXPECT_NE(shellFolderPath(folder::ProgramFiles, &path), err::Success);
    // Here the path itself exists but is a plain file, which must be reported as PathNotFound and
    // not accepted as a folder.
    ASSERT_EQ(setSetting("folder.program_files", st.root() + "/plainfile"), err::Success);
    EXPECT_EQ(shellFolderPath(folder::ProgramFiles, &path), err::PathNotFound);
    EXPECT_EQ(path, "unchanged");
}

TEST(TempFolder, FollowsTmpdir) {
    TempState st;
    EXPECT_EQ(tempDirectory(), st.root() + "/tmp");
}

TEST(TempFolder, TheTestStatePointsEveryWellKnownFolderIntoItsSandbox) {
    TempState st;
    for (int csidl = 0; csidl < 0x40; ++csidl) {
        if (!shellFolderSettingName(csidl)) continue;
        std::string path;
        ASSERT_EQ(shellFolderPath(csidl, &path), err::Success) << csidl;
        // rfind with position 0 matches only at the start, so 0 means "begins with". The added
        // slash keeps a sibling such as root() + "x" from passing.
        EXPECT_EQ(path.rfind(st.root() + "/", 0), 0u) << path;
    }
}

// A TMPDIR that another user could rearrange is passed over for the default,
// and the reason is there to be logged.
TEST(TempFolder, UntrustedTmpdirIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders away";
    TempState st;
    namespace fs = std::filesystem;
    const std::string fallback = st.root() + "/default-tmp";
    fs::create_directories(fallback);
    setDefaultTempDirectoryForTesting(fallback.c_str());
    // The mode is set by chmod after creation because the umask would otherwise strip bits such as
    // the write bits of 0777.
    auto folder = [&](const std::string& name, unsigned mode, uid_t owner) {
        const std::string path = st.root() + "/" + name;
        fs::create_directories(path);
        ::chmod(path.c_str(), mode);
        ::lchown(path.c_str(), owner, owner);
        return path;
    };
    std::ofstream(st.root() + "/plain") << "x";
    fs::create_directory_symlink(st.root() + "/tmp", st.root() + "/link");
    struct Case {
        std::string tmpdir;
        bool used;
        const char* reason;
    } cases[] = {
        {folder("mine", 0700, 0), true, ""},
        {folder("shared-sticky", 01777, 0), true, ""},
        {folder("users", 0700, 65534), false, "it belongs to user 65534, not to root or this user"},
        {folder("open", 0777, 0), false, "others can write it and it has no sticky bit"},
        {folder("group", 0770, 0), false, "others can write it and it has no sticky bit"},
        {st.root() + "/link", false, "it is a symbolic link"},
        {st.root() + "/plain", false, "it is not a folder"},
        {st.root() + "/missing", false, "it cannot be examined"},
        {"relative", false, "it is not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        ::setenv("TMPDIR", (c.tmpdir + "/").c_str(), 1);
        // TMPDIR is set with a trailing slash, yet the result and the message carry none. For the
        // link case the slash must go before the check, since lstat on "link/" would follow the
        // link.
        EXPECT_EQ(tempDirectory(), c.used ? c.tmpdir : fallback);
        const std::string why = tempDirectoryRefusal();
        if (c.used) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind("TMPDIR \"" + c.tmpdir + "\" is not used for temporary files: " + c.reason, 0), 0u)
                << why;
            // 8 is the length of "; using ", so this compares exactly the tail of the message. The
            // part between reason and tail is left open.
            EXPECT_EQ(why.substr(why.size() - fallback.size() - 8), "; using " + fallback);
        }
    }
    // The override outlives the test unless reset. The loop uses EXPECT, not ASSERT, so a failed
    // check still reaches this line.
    setDefaultTempDirectoryForTesting(nullptr);
}
