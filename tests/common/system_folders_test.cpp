/*
 * Checks how SystemDirsCollection turns a folder name or numeric id into a path while "folder."
 * settings point into a temporary state directory. Where a test redirects a folder, it stores the
 * setting first and only then calls getDirectory. The returned ErrorChain tests as true on
 * failure, and the refusal tests look at its code, its newest message and the output string
 * together, because a failed lookup must leave the caller's string as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/temp_state.h"
#include "common/system_folders.h"
#include "platform/state_dir.h"

namespace {

// A null handle becomes "<null>", because building a std::string from a null pointer is undefined;
// a lookup that gave no path then shows up as an ordinary mismatch.
std::string text(const RefString& s) { return s.c_str() ? s.c_str() : "<null>"; }

class SystemFolders : public ::testing::Test {
protected:
    TempState state_;
};


TEST_F(SystemFolders, NamesAndIdsGiveTheRedirectedFolders) {
    struct Row {
        int id;
        const char* name;
        const char* setting;
    } rows[] = {
        {1, "PROGRAM_FILES", "folder.program_files"},
        {2, "PROGRAM_FILES_COMMON", "folder.program_files_common"},
        {3, "APPDATA", "folder.appdata"},
        {4, "LOCAL_APPDATA", "folder.local_appdata"},
        {5, "COMMON_APPDATA", "folder.common_appdata"},
        {6, "DOCUMENTS", "folder.documents"},
        {7, "COMMON_DOCUMENTS", "folder.common_documents"},
    };
    // All seven redirects are stored before the first lookup, so an id mapped to the wrong row
    // would return another row's folder and fail.
    for (const Row& row : rows) {
        const std::string folder = state_.root() + "/folders/" + row.name;
        ASSERT_EQ(platform::setSetting(row.setting, folder), platform::err::Success);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = state_.root() + "/folders/" + row.name;
        RefString byName;
        ASSERT_FALSE(SystemDirsCollection::instance().getDirectory(row.name, byName, 0));
        EXPECT_EQ(text(byName), folder);
        RefString byId;
        ASSERT_FALSE(SystemDirsCollection::instance().getDirectory(row.id, byId, 0));
        EXPECT_EQ(text(byId), folder);
        // The test only names these folders and never creates them, so the lookup itself has to
        // leave a real directory behind.
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
}

TEST_F(SystemFolders, UnknownNamesAndIdsAreRefused) {
    struct Case {
        const char* name;
        int code;
        const char* message;
    } cases[] = {
        {nullptr, -1, "Empty system directory string ID"},
        {"", -1, "Empty system directory string ID"},
        {"program_files", -2, "Unknown system directory string ID: program_files"},
        {"PROGRAM_FILES ", -2, "Unknown system directory string ID: PROGRAM_FILES "},
    };
    // Names match exactly: lower case or a trailing space gives -2, while null and empty share -1.
    for (const Case& c : cases) {
        RefString path = RefString::fromCString("unchanged");
        ErrorChain error = SystemDirsCollection::instance().getDirectory(c.name, path, 0);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.newest()->text, c.message);
        EXPECT_STREQ(error.newest()->origin, "SystemDirsCollection::getDirectory");
        EXPECT_EQ(text(path), "unchanged");
    }
    // 0 and 8 lie just outside the valid ids 1 to 7.
    for (int id : {0, 8, -1}) {
        RefString path = RefString::fromCString("unchanged");
        ErrorChain error = SystemDirsCollection::instance().getDirectory(id, path, 0);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -2);
        EXPECT_EQ(std::string(error.newest()->text), "Unknown system directory ID: " + std::to_string(id));
        EXPECT_EQ(text(path), "unchanged");
    }
}

TEST_F(SystemFolders, AFolderThatCannotBeHadGivesTheSystemCode) {
    // Redirected onto a plain file: no folder can be there.
    const std::string file = state_.root() + "/not-a-folder";
    // The unnamed stream is destroyed at the end of this statement, so the file is closed and on
    // disk before the setting points at it.
    std::ofstream(file) << "x";
    ASSERT_EQ(platform::setSetting("folder.documents", file), platform::err::Success);
    RefString path = RefString::fromCString("unchanged");
    ErrorChain error = SystemDirsCollection::instance().getDirectory("DOCUMENTS", path, 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), 3);
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
    // system's own wording open.
    EXPECT_EQ(std::string(error.newest()->text).rfind("Failed obtaining system directory: (3) ", 0), 0u)
        << error.newest()->text;
    EXPECT_EQ(text(path), "unchanged");
}

}  // namespace
