// The disk space field on a display: one line per disk from the
// installer's disk-space account, paths shortened to their column, and the
// lines following a destination field on the same page at the next layout
// pass; also the path and text shortening rules with a fixed-width measure.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstring>

#include <wx/textctrl.h>

#include "common/paths.h"
#include "field_test_support.h"
#include "installer/core/installer_records.h"
#include "installer/ui/gui/directory_field.h"
#include "installer/ui/gui/disk_space_field.h"
#include "installer/ui/gui/install_parameter_field.h"

namespace {

// Ten pixels per character.
int fixedWidth(const wxString& text) { return int(text.length()) * 10; }

TEST(PathShortening, KeepsFirstAndLastFoldersOrCutsTheText) {
    struct Case {
        const char* path;
        int limit;
        const char* shown;
    } cases[] = {
        {"/opt/vendor/product/2.0/bin", 300, "/opt/vendor/.../2.0/bin"},
        {"/opt/vendor/product/2.0/bin", 200, "/opt/.../bin"},
        {"/opt/vendor/product/2.0/bin", 100, "/opt/v..."},  // not even one folder each side fits
        {"/opt/demo/app", 100, "/opt/d..."},                  // three folders or fewer: cut
        {"abcd", 10, ""},                                     // four characters at most: nothing
        {"abcdef", 30, ""},                                   // not one character fits
        {"a/b/c/d", 1000, "a/b/.../c/d"},                     // relative paths get no root
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortenPath(c.path, c.limit, fixedWidth), c.shown) << c.path << " in " << c.limit;
    EXPECT_EQ(truncateToWidth("abcdefghij", 80, fixedWidth), "abcd...");
}

TEST(WordFitting, CutsAtBlanksOrShowsTheFirstWordWhole) {
    struct Case {
        const char* text;
        int limit;
        const char* shown;
    } cases[] = {
        {"one two three four", 100, "one two..."},
        {"one two three four", 160, "one two three..."},
        {"one two three four", 40, "one..."},
        {"abcdefghijklmnop", 50, "abcdefghijklmnop..."},
    };
    for (const Case& c : cases) EXPECT_EQ(fitWords(c.text, c.limit, fixedWidth), c.shown) << c.text;
}

FileDescriptor packagedFile(const char* dest, int32_t size) {
    FileDescriptor file;
    file.dest = dest;
    file.size = size;
    return file;
}

// A folder on another file system than `than`, or empty.
std::string otherFileSystem(const std::string& than) {
    struct stat own {};
    if (stat(than.c_str(), &own) != 0) return "";
    for (const char* candidate : {"/dev/shm", "/run"}) {
        struct stat other {};
        if (stat(candidate, &other) == 0 && other.st_dev != own.st_dev) return candidate;
    }
    return "";
}

class DiskSpaceFields : public FieldWindow {
protected:
    void SetUp() override {
        FieldWindow::SetUp();
        DiskSpaceEvaluator& evaluator = installer.evaluator;
        evaluator.addTrackedVariable("INSTALLDIR");
        evaluator.addTrackedVariable("DATADIR");
        FileSetDescriptor set;
        std::memset(&set, 0, sizeof set);
        ErrorChain err;
        evaluator.addFileSet(err, set);
        evaluator.addFile(packagedFile("[INSTALLDIR]/bin", 3 << 20), 0);
        evaluator.addFile(packagedFile("[DATADIR]", 512), 0);
    }
    // Sets a destination and reports it to the account, as the triggers do.
    void destination(const char* name, const std::string& folder) {
        installer.variables.setValue(name, folder.c_str());
        ErrorChain err;
        installer.evaluator.variableChanged(err, name, folder.c_str());
    }
    DiskSpaceField* diskSpace(const char* content, const char* condition = "", bool visible = true) {
        return dynamic_cast<DiskSpaceField*>(
            make(fieldRecord(FieldType::DiskSpace, "", "", content, condition), visible));
    }
    // What the user reads (an escaped '&' shows as one).
    static std::string text(const wxWeakRef<wxStaticText>& control) {
        return control ? control->GetLabelText().utf8_string() : "<none>";
    }
    // The folder a row names: its text, or its tooltip where the column
    // was too narrow for it and the text is shortened ("/first/.../last"),
    // which depends on how long the sandbox's path is.
    static std::string folderOf(const DiskSpaceEntry& row) {
        if (!row.directoryText) return "<none>";
        if (!row.shortened) return text(row.directoryText);
        const std::string shown = text(row.directoryText);
        if (shown.find("...") == std::string::npos) return "<shortened without an ellipsis: " + shown + ">";
        return row.directoryText->GetToolTipText().utf8_string();
    }
};

TEST_F(DiskSpaceFields, DestinationsOnOneDiskShareALineAndTwoDisksGiveTwo) {
    destination("INSTALLDIR", state.root() + "/inst");
    destination("DATADIR", state.root() + "/data");
    DiskSpaceField* field = diskSpace("INSTALLDIR;;DATADIR");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(nextId, 304);  // two texts per destination, created before the evaluation
    ASSERT_EQ(field->rows.count, 2);
    ASSERT_EQ(field->requirements.count, 1);
    EXPECT_EQ(folderOf(field->rows[0]), state.root());
    EXPECT_THAT(text(field->rows[0].valueText),
                testing::MatchesRegex("Free space: [0-9.]+ (GB|MB|KB|B), Required space: 3\\.0 MB"));
    EXPECT_TRUE(field->rows[0].valueText->IsShown());
    EXPECT_FALSE(field->rows[1].valueText->IsShown());
    EXPECT_TRUE(field->validate());
    const int lineHeight = field->rows[0].directoryText->GetSize().GetHeight();
    EXPECT_EQ(y, 60 + 8 + lineHeight);

    const std::string other = otherFileSystem(state.root());
    if (other.empty()) GTEST_SKIP() << "no second file system";
    destination("DATADIR", other + "/norda-not-created/data");
    int layoutY = 100;
    field->updateLayout(&layoutY);
    ASSERT_EQ(field->requirements.count, 2);
    EXPECT_EQ(folderOf(field->rows[0]), state.root() + "/inst");
    EXPECT_EQ(folderOf(field->rows[1]), other + "/norda-not-created/data");
    EXPECT_THAT(text(field->rows[1].valueText), testing::EndsWith("Required space: 512 B"));
    EXPECT_TRUE(field->rows[1].directoryText->IsShown());
    EXPECT_EQ(field->rows[0].valueText->GetPosition().y, 100);
    EXPECT_EQ(field->rows[1].valueText->GetPosition().y, 100 + 8 + lineHeight);
    EXPECT_EQ(layoutY, 100 + 2 * (8 + lineHeight));
}

TEST_F(DiskSpaceFields, ALongFolderIsShortenedWithTheFullPathAsTooltip) {
    const std::string deep = state.root() + "/vendor/product/release/2026/edition/bin";
    destination("INSTALLDIR", deep);
    DialogFieldDescriptor record = fieldRecord(FieldType::DiskSpace, "", "", "INSTALLDIR");
    record.layout.w = 300;
    auto* field = dynamic_cast<DiskSpaceField*>(make(record));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->requirements.count, 1);
    const DiskSpaceEntry& row = field->rows[0];
    EXPECT_EQ(row.shortened, 1);
    const std::string shown = text(row.directoryText);
    EXPECT_NE(shown.find("/.../"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(state.root().substr(0, state.root().find('/', 1) + 1)), 0u) << shown;  // first folder
    EXPECT_EQ(shown.rfind("/bin"), shown.size() - 4) << shown;
    ASSERT_NE(row.directoryText->GetToolTip(), nullptr);
    EXPECT_EQ(row.directoryText->GetToolTipText().utf8_string(), deep);
    const int limit = (2 * 300) / 5 - 4;
    EXPECT_LT(row.directoryText->GetTextExtent(row.directoryText->GetLabel()).GetWidth(), limit);
}

TEST_F(DiskSpaceFields, AFolderWithAnAmpersandIsShownAsWritten) {
    destination("INSTALLDIR", state.root() + "/R&D");
    DiskSpaceField* field = diskSpace("INSTALLDIR");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->requirements.count, 1);
    EXPECT_EQ(folderOf(field->rows[0]), state.root() + "/R&D");
    // Shortened or not, the text shows the '&' as written.
    EXPECT_THAT(text(field->rows[0].directoryText), testing::EndsWith("/R&D"));
}

TEST_F(DiskSpaceFields, LinesFollowTheDestinationFieldAndTheConditionAtTheNextLayoutPass) {
    const std::string other = otherFileSystem(state.root());
    if (other.empty()) GTEST_SKIP() << "no second file system";
    destination("INSTALLDIR", state.root() + "/inst");
    destination("DATADIR", other + "/norda-not-created/data");
    installer.variables.setValue("SHOW", "1");
    auto* directory = dynamic_cast<DirectoryField*>(make(fieldRecord(FieldType::Directory, "Folder", "INSTALLDIR")));
    DiskSpaceField* field = diskSpace("INSTALLDIR;DATADIR", "[SHOW] == 1");
    ASSERT_NE(directory, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->requirements.count, 2);

    // Keys typed into the destination field move it onto the data's disk.
    wxTextCtrl* box = directory->textBox();
    box->SetInsertionPointEnd();
    box->Remove(0, box->GetLastPosition());
    for (char c : other + "/norda-x") {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = c;
        key.m_uniChar = wxChar(c);
        box->EmulateKeyPress(key);
    }
    EXPECT_EQ(value("INSTALLDIR"), other + "/norda-x");
    int layoutY = 200;
    field->updateLayout(&layoutY);
    ASSERT_EQ(field->requirements.count, 1);
    EXPECT_EQ(folderOf(field->rows[0]), other);
    EXPECT_THAT(text(field->rows[0].valueText), testing::EndsWith("Required space: 3.0 MB"));
    EXPECT_FALSE(field->rows[1].directoryText->IsShown());

    // A false condition hides every line and takes no room.
    installer.variables.setValue("SHOW", "0");
    layoutY = 200;
    field->updateLayout(&layoutY);
    EXPECT_EQ(layoutY, 200);
    EXPECT_FALSE(field->rows[0].directoryText->IsShown());
}

TEST_F(DiskSpaceFields, AnEvaluationErrorShowsNoLinesAndTakesNoRoom) {
    destination("INSTALLDIR", state.root() + "/inst");
    DiskSpaceField* field = diskSpace("UNKNOWN;INSTALLDIR");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->requirements.count, 0);
    EXPECT_EQ(field->height, 0);
    EXPECT_EQ(y, 60);
    EXPECT_FALSE(field->rows[0].directoryText->IsShown());
    EXPECT_EQ(nextId, 304);
    // No destination at all: no rows, nothing made.
    DiskSpaceField* empty = diskSpace(";");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->rows.count, 0);
    EXPECT_EQ(nextId, 304);
}

}  // namespace
