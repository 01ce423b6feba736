// The directory field on a display: creation from a description, typed and
// chosen paths cleaned into the variable, validity, enable and show
// conditions, and the folder chooser's cancel.
#include <wx/textctrl.h>

#include "field_test_support.h"
#include "installer/ui/gui/directory_field.h"

namespace {

// Fixture for directory fields. It adds a short way to create one and undoes the folder chooser
// that a test installs.
class DirectoryFields : public FieldWindow {
protected:
    void TearDown() override {
        // The chooser is set for the whole program, and one of them refers to a local variable of
        // its test. It has to go before the next test presses a button.
        setDirectoryChooser(nullptr);
        FieldWindow::TearDown();
    }
    // Gives null when the field could not be made or is of another type, so callers assert on the
    // result first. The visible argument is the state at creation, apart from the show condition.
    DirectoryField* directory(const char* variable, const char* condition = "", const char* enable = "",
                              bool visible = true) {
        return dynamic_cast<DirectoryField*>(
            make(fieldRecord(FieldType::Directory, "Install to", variable, "", condition, enable), visible));
    }
};

TEST(DirectoryText, CleanedAsTheVariablesCleanPaths) {
    // Blanks at both ends go, backslashes become slashes, runs of slashes shrink to one and a
    // closing slash is dropped: "/opt//demo/ " becomes "/opt/demo". Blank text ends up empty.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"/opt//demo/ ", "/opt/demo"},
        {"  /usr\\local\\demo", "/usr/local/demo"},
        {"\t", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanDirectoryText(c.typed), c.stored) << c.typed;
    // Never cut: a text too long for a folder is refused whole.
    EXPECT_EQ(cleanDirectoryText(std::string(600, 'a').c_str()).size(), 600u);
}

TEST_F(DirectoryFields, ShowTheCleanedVariableWithLabelAndBrowseButton) {
    installer.variables.setValue("TARGET", "/opt/demo");
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->textBox(), nullptr);
    ASSERT_NE(field->label(), nullptr);
    ASSERT_NE(field->browseButton(), nullptr);
    EXPECT_EQ(field->textBox()->GetValue(), "/opt/demo");
    // The three controls take consecutive ids in the order text box, label, button. nextId must
    // end one past them, or the next field would share an id.
    EXPECT_EQ(field->textBox()->GetId(), 300);
    EXPECT_EQ(field->label()->GetId(), 301);
    EXPECT_EQ(field->browseButton()->GetId(), 302);
    EXPECT_EQ(field->browseButton()->GetLabel(), "...");
    EXPECT_EQ(nextId, 303);
    // The usable width is 704. A third of it, 234 in whole numbers, goes to the label, so the text
    // box starts at 282 and the button, 30 from the right edge, at 714.
    const int w = 760 - 16 - 40;
    EXPECT_EQ(field->textBox()->GetPosition().x, 40 + 8 + w / 3);
    EXPECT_EQ(field->browseButton()->GetPosition().x, 40 + w - 30);
    EXPECT_TRUE(field->validate());
}

TEST_F(DirectoryFields, AThemedInvalidFieldKeepsTheInputColoursItsRecordDoesNotReplace) {
    installer.themed = true;
    installer.variables.setValue("TARGET", "");
    DialogFieldDescriptor record = fieldRecord(FieldType::Directory, "Install to", "TARGET");
    // Colours are stored with red in the lowest byte, so 0x00302010 is red 0x10, green 0x20 and
    // blue 0x30. The record has no invalid background, so an invalid field keeps this input
    // background and changes its text colour alone.
    record.layout.colours[2] = 0x00302010u;  // InputBkgColour
    record.layout.colours[3] = 0x00F0F0F0u;  // InputFgColour
    record.layout.colours[7] = 0x000000FFu;  // InvalidFgColour only
    auto* field = dynamic_cast<DirectoryField*>(make(record));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->validate());
    EXPECT_EQ(field->textBox()->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30));
    EXPECT_EQ(field->textBox()->GetForegroundColour(), wxColour(0xFF, 0, 0));
}

TEST_F(DirectoryFields, TypedPathsAreStoredCleanedAtOnceAndEmptyIsInvalid) {
    installer.variables.setValue("TARGET", "");
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->validate());
    // In wxWidgets SetValue sends a text event, as typing does, so the variable is written without
    // a call to storeValue.
    field->textBox()->SetValue("/srv//demo\\app ");
    EXPECT_EQ(value("TARGET"), "/srv/demo/app");
    EXPECT_EQ(installer.usageAsked.back(), "TARGET");
    EXPECT_TRUE(field->validate());
    // ChangeValue sends no event, so the variable is still the old one here. MarkDirty flags the
    // text as edited by hand, and storeValue then cleans and writes it.
    field->textBox()->ChangeValue(" /a//b ");
    field->textBox()->MarkDirty();
    field->storeValue();
    EXPECT_EQ(value("TARGET"), "/a/b");
}

TEST_F(DirectoryFields, TheChoosersPathIsStoredAndACancelChangesNothing) {
    installer.variables.setValue("TARGET", "/opt/old");
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    wxString presetSeen;
    // Returning false stands for a cancel. The chooser is handed the current path as its start,
    // and neither that nor the cancel may change the variable.
    setDirectoryChooser([&](wxWindow*, const wxString& current, wxString&) {
        presetSeen = current;
        return false;
    });
    wxCommandEvent press(wxEVT_BUTTON, field->browseButton()->GetId());
    frame->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(presetSeen, "/opt/old");
    EXPECT_EQ(value("TARGET"), "/opt/old");
    setDirectoryChooser([](wxWindow*, const wxString&, wxString& chosen) {
        chosen = "/home/user//picked";
        return true;
    });
    // The same press now succeeds. The text box shows the path as it was chosen, with its double
    // slash, while the variable gets the cleaned one.
    frame->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(field->textBox()->GetValue(), "/home/user//picked");
    EXPECT_EQ(value("TARGET"), "/home/user/picked");
    // The focus goes to the browse button after the dialog, so keyboard users continue from where
    // they were.
    EXPECT_EQ(frame->focusWindow.get(), field->browseButton());
}

TEST_F(DirectoryFields, ChoosingAFolderForAnEmptyFieldRefreshesThePage) {
    installer.variables.setValue("TARGET", "");
    installer.usage = 0;  // nothing else on the page uses the variable
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->validate());
    setDirectoryChooser([](wxWindow*, const wxString&, wxString& chosen) {
        chosen = "/srv//picked";
        return true;
    });
    wxCommandEvent press(wxEVT_BUTTON, field->browseButton()->GetId());
    // Cleared right before the press, so that any entry found afterwards comes from this press and
    // not from creating the field.
    installer.statesSet.clear();
    frame->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(value("TARGET"), "/srv/picked");
    EXPECT_TRUE(field->validate());
    // Empty to filled: the page re-checks its fields (and with them its
    // navigation), though nothing else uses the variable.
    EXPECT_FALSE(installer.statesSet.empty());
    // Filled to filled: nothing to re-check.
    installer.statesSet.clear();
    // The same folder is chosen again. The field was valid before and stays valid, so the page has
    // no reason to set its states again.
    frame->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(value("TARGET"), "/srv/picked");
    EXPECT_TRUE(installer.statesSet.empty());

    // A hidden field (its button cannot be pressed, but its press still
    // stores) keeps the cleaned path too.
    field->setShown(false);
    setDirectoryChooser([](wxWindow*, const wxString&, wxString& chosen) {
        chosen = "/home//other ";
        return true;
    });
    frame->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(value("TARGET"), "/home/other");
}

TEST_F(DirectoryFields, HiddenOrDisabledEmptyFieldsAreValidAndFollowTheirConditions) {
    installer.variables.setValue("ON", "0");
    installer.variables.setValue("SHOW", "0");
    // Neither A nor B has a value, so both fields are empty. They pass validate because one is
    // disabled and the other hidden, and a user could not fill them in.
    DirectoryField* disabled = directory("A", "", "[ON] == 1");
    DirectoryField* hidden = directory("B", "[SHOW] == 1", "", false);
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(disabled->browseButton()->IsEnabled());
    EXPECT_FALSE(disabled->textBox()->IsEnabled());
    EXPECT_TRUE(disabled->validate());
    EXPECT_TRUE(hidden->validate());
    EXPECT_FALSE(hidden->browseButton()->IsShown());
    installer.variables.setValue("SHOW", "1");
    int layoutY = 120;
    // The new layout shows the field at 120, with the text box and the button on one row. From
    // then on its empty text counts, and validate fails.
    hidden->updateLayout(&layoutY);
    EXPECT_TRUE(hidden->browseButton()->IsShown());
    EXPECT_EQ(hidden->textBox()->GetPosition().y, 120);
    EXPECT_EQ(hidden->browseButton()->GetPosition().y, 120);
    EXPECT_FALSE(hidden->validate());
}

TEST_F(DirectoryFields, AReloadDuringTypingLeavesTheTextAlone) {
    installer.variables.setValue("TARGET", "/x");
    DirectoryField* field = directory("TARGET");
    ASSERT_NE(field, nullptr);
    // ChangeValue keeps the variable at "/x", so the box and the variable differ and a reload has
    // something to overwrite.
    field->textBox()->ChangeValue("/typed");
    // Set by hand to stand for a change in progress. While it is true loadValue must not touch the
    // box, or a reload caused by typing would replace the text under the cursor. Once it is false
    // the same call brings "/x" back.
    field->inChange = true;
    field->loadValue();
    EXPECT_EQ(field->textBox()->GetValue(), "/typed");
    field->inChange = false;
    field->loadValue();
    EXPECT_EQ(field->textBox()->GetValue(), "/x");
}

}  // namespace
