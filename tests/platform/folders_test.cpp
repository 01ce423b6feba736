#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/folders.h"
#include "platform/state_dir.h"
#include "temp_state.h"

using namespace platform;

TEST(ShellFolders, UserFoldersFollowHomeAndXdgAndAreCreated) {
    TempState st;
    std::string path;
    ASSERT_EQ(shellFolderPath(folder::LocalAppData, &path), err::Success);
    EXPECT_EQ(path, st.root() + "/home/.local/share");
    ASSERT_EQ(shellFolderPath(folder::Documents, &path), err::Success);
    EXPECT_EQ(path, st.root() + "/home/Documents");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The XDG user-dirs file names the documents folder when present.
    std::filesystem::create_directories(st.root() + "/home/.config");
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
    std::string path = "unchanged";
    EXPECT_EQ(shellFolderPath(0x7F, &path), err::InvalidParameter);
    // A folder that cannot exist: below a plain file.
    std::ofstream(st.root() + "/plainfile") << "x";
    ASSERT_EQ(setSetting("folder.program_files", st.root() + "/plainfile/sub"), err::Success);
    EXPECT_NE(shellFolderPath(folder::ProgramFiles, &path), err::Success);
    ASSERT_EQ(setSetting("folder.program_files", st.root() + "/plainfile"), err::Success);
    EXPECT_EQ(shellFolderPath(folder::ProgramFiles, &path), err::PathNotFound);
    EXPECT_EQ(path, "unchanged");
}

TEST(TempFolder, FollowsTmpdir) {
    TempState st;
    EXPECT_EQ(tempDirectory(), st.root() + "/tmp");
}
