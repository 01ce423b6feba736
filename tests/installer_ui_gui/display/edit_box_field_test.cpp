// Edit box and password fields on a display: creation from a description,
// keystrokes reaching the variable at once, the trimmed final store,
// validity, enable and show conditions, and the password's secrecy.
#include <wx/textctrl.h>

#include "field_test_support.h"
#include "installer/ui/gui/edit_box_field.h"

namespace {

using EditBoxFields = FieldWindow;

// Exercises edit box and password fields made from records, comparing what the text box shows with
// what the variable holds. Text reaches the variable by two routes: a change event stores it at
// once as typed, and storeValue later writes modified text, trimmed for an edit box and untouched
// for a password. loadValue goes the other way, from variable to box. The tests pick a route by
// how they set the text, since wxWidgets sends a change event for SetValue but not for
// ChangeValue.
EditBoxField* editBox(DialogField* field) { return dynamic_cast<EditBoxField*>(field); }

TEST_F(EditBoxFields, ShowTheVariableBesideTheLabelAndTakeTwoIds) {
    installer.variables.setValue("NAME", "Ada");
    const int before = y;
    EditBoxField* field = editBox(make(fieldRecord(FieldType::EditBox, "Your &name", "NAME")));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->textBox(), nullptr);
    ASSERT_NE(field->label(), nullptr);
    EXPECT_EQ(field->textBox()->GetValue(), "Ada");
    EXPECT_EQ(field->textBox()->GetName(), "text");
    EXPECT_EQ(field->textBox()->GetId(), 300);
    EXPECT_EQ(field->label()->GetId(), 301);
    EXPECT_EQ(nextId, 302);
    EXPECT_FALSE(field->textBox()->HasFlag(wxTE_PASSWORD));
    // The label takes two fifths of the width; the box starts after it.
    const int w = 760 - 16 - 40;
    // With w = 704 the integer division gives 1408 / 5 = 281, so the box starts at 40 + 281 + 8 =
    // 329. Its width is 2112 / 5 = 422 less 16, which is 406. The expressions multiply before
    // dividing; another order could round differently.
    EXPECT_EQ(field->textBox()->GetPosition().x, 40 + (2 * w) / 5 + 8);
    EXPECT_EQ(field->textBox()->GetSize().GetWidth(), (w * 3) / 5 - 16);
    EXPECT_EQ(y, before + field->height);
    EXPECT_TRUE(field->validate());
}

// SetValue stands in for typing here because it raises the text event that stores the value.
// Validity is judged on the trimmed text although the variable keeps its blanks, so " " is stored
// but invalid while " Ada " is stored whole and valid.
TEST_F(EditBoxFields, KeystrokesStoreAtOnceUntrimmedAndAskWhatUsesTheVariable) {
    installer.variables.setValue("NAME", "");
    EditBoxField* field = editBox(make(fieldRecord(FieldType::EditBox, "Name", "NAME")));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->validate()) << "shown, enabled and empty";
    field->textBox()->SetValue(" ");
    EXPECT_EQ(value("NAME"), " ");
    EXPECT_FALSE(field->validate()) << "a blank trims to nothing";
    // One change asks exactly once, and making the field asks nothing; a second entry here would
    // mean a change was handled twice.
    ASSERT_EQ(installer.usageAsked.size(), 1u);
    EXPECT_EQ(installer.usageAsked[0], "NAME");
    EXPECT_FALSE(field->inChange);
    field->textBox()->SetValue(" Ada ");
    EXPECT_EQ(value("NAME"), " Ada ");
    EXPECT_TRUE(field->validate());
}

TEST_F(EditBoxFields, TheFinalStoreTrimsModifiedTextOnly) {
    installer.variables.setValue("NAME", "x");
    EditBoxField* field = editBox(make(fieldRecord(FieldType::EditBox, "Name", "NAME")));
    ASSERT_NE(field, nullptr);
    // ChangeValue raises no event, so the variable still holds "x" until storeValue runs. It also
    // leaves the box unmodified, hence MarkDirty; without it the store would skip the text.
    field->textBox()->ChangeValue("  Ada Lovelace \t");
    field->textBox()->MarkDirty();
    field->storeValue();
    EXPECT_EQ(value("NAME"), "Ada Lovelace");
    // Not modified since: a later change of the variable is not overwritten.
    installer.variables.setValue("NAME", "other");
    field->storeValue();
    EXPECT_EQ(value("NAME"), "other");
    // A reload puts the stored value back into the box.
    field->loadValue();
    EXPECT_EQ(field->textBox()->GetValue(), "other");
}

TEST_F(EditBoxFields, ReloadLeavesUnstoredVariablesAndCutsLongValues) {
    EditBoxField* field = editBox(make(fieldRecord(FieldType::EditBox, "Name", "UNDEFINED_NAME")));
    ASSERT_NE(field, nullptr);
    field->textBox()->ChangeValue("typed");
    field->loadValue();
    EXPECT_EQ(field->textBox()->GetValue(), "typed") << "an undefined variable is not loaded";
    EditBoxField* longField = editBox(make(fieldRecord(FieldType::EditBox, "Long", "LONG")));
    ASSERT_NE(longField, nullptr);
    // The variable is set after the field is made, so the long text can only arrive through
    // loadValue. Of the 2000 characters the box receives the first 1559.
    installer.variables.setValue("LONG", std::string(2000, 'a').c_str());
    longField->loadValue();
    EXPECT_EQ(longField->textBox()->GetValue().length(), 1559u);
}

TEST_F(EditBoxFields, HiddenOrDisabledEmptyFieldsAreValid) {
    installer.variables.setValue("ON", "0");
    installer.variables.setValue("SHOW", "0");
    // Neither A nor B is given a value, so both fields are empty. They pass validation only
    // because one is disabled by its condition and the other is hidden.
    EditBoxField* disabled = editBox(make(fieldRecord(FieldType::EditBox, "Off", "A", "", "", "[ON] == 1")));
    EditBoxField* hidden = editBox(make(fieldRecord(FieldType::EditBox, "Hidden", "B", "", "[SHOW] == 1"), false));
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_FALSE(disabled->textBox()->IsEnabled());
    EXPECT_FALSE(disabled->label()->IsEnabled());
    EXPECT_TRUE(disabled->validate());
    EXPECT_FALSE(hidden->isShown());
    EXPECT_FALSE(hidden->textBox()->IsShown());
    EXPECT_TRUE(hidden->validate());
    // The show condition now holds: the layout pass shows both controls.
    installer.variables.setValue("SHOW", "1");
    int layoutY = 100;
    // The pass evaluates the show condition again, places the box at the y it is given and
    // advances that y by the field's height. Now shown and still empty, the field stops being
    // valid.
    hidden->updateLayout(&layoutY);
    EXPECT_TRUE(hidden->isShown());
    EXPECT_TRUE(hidden->label()->IsShown());
    EXPECT_EQ(hidden->textBox()->GetPosition().y, 100);
    EXPECT_EQ(layoutY, 100 + hidden->height);
    EXPECT_FALSE(hidden->validate());
    installer.variables.setValue("SHOW", "0");
    hidden->updateLayout(&layoutY);
    EXPECT_FALSE(hidden->textBox()->IsShown());
    EXPECT_FALSE(hidden->label()->IsShown());
}

// The focus events are sent directly to the text box's handler, so the flag is tested without
// depending on whether the window manager grants the real focus.
TEST_F(EditBoxFields, FocusSetsTheWindowsTextInputFlag) {
    EditBoxField* field = editBox(make(fieldRecord(FieldType::EditBox, "Name", "NAME")));
    ASSERT_NE(field, nullptr);
    wxFocusEvent gained(wxEVT_SET_FOCUS, field->textBox()->GetId());
    field->textBox()->GetEventHandler()->ProcessEvent(gained);
    EXPECT_TRUE(frame->textInputFocused);
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field->textBox()->GetId());
    field->textBox()->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(frame->textInputFocused);
}

TEST_F(EditBoxFields, PasswordsHideTheTextKeepItAsTypedAndStayOutOfLogs) {
    installer.variables.setValue("SECRET", "");
    EditBoxField* field = editBox(make(fieldRecord(FieldType::Password, "Password", "SECRET")));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->echo);
    EXPECT_TRUE(field->textBox()->HasFlag(wxTE_PASSWORD));
    VariableRecord record;
    // The null buffer of size 0 asks for no text; the lookup serves to fill in the record, whose
    // flags are checked next.
    ASSERT_TRUE(VariableManager::isStoredResult(installer.variables.lookup("SECRET", nullptr, 0, &record)));
    EXPECT_NE(record.flags & kVariableTemporary, 0) << "never written to the action log or an answer file";
    field->textBox()->SetValue("   ");
    EXPECT_EQ(value("SECRET"), "   ");
    EXPECT_TRUE(field->validate()) << "a password of blanks is valid";
    // This takes the second route into the variable, the explicit store. The blanks at both ends
    // and the doubled slash must survive it, where an edit box would trim and a directory field
    // would clean.
    field->textBox()->ChangeValue(" a//b ");
    field->textBox()->MarkDirty();
    field->storeValue();
    EXPECT_EQ(value("SECRET"), " a//b ") << "neither trimmed nor cleaned of doubled slashes";
}

}  // namespace
