// Check box and radio buttons fields on a display: creation from a
// description, clicks reaching the variable at once, reloads, per-button
// conditions, styles and the list splitting.
#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "field_test_support.h"
#include "installer/ui/gui/check_radio_fields.h"

namespace {

using CheckRadioFields = FieldWindow;

// A click as it reaches the window: the control changed, then its command
// event goes to the frame.
void click(MainFrame* frame, wxWindow* control, const wxEventTypeTag<wxCommandEvent>& type) {
    // The event carries the control's id and is handed to the frame, so the test covers the
    // frame's way from a control to its field, not just the field's own handler.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    frame->GetEventHandler()->ProcessEvent(event);
}

TEST(FieldLists, SplitKeepsEmptyPiecesButNoTrailingOne) {
    // A separator at the end adds no piece, so "Full;Compact;" in the radio test below makes two
    // buttons. Empty pieces elsewhere are kept, because dropping them would shift the positions of
    // the later ones.
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {}},
        {"a;b;", {"a", "b"}},
        {";a", {"", "a"}},
        {"a;;b", {"a", "", "b"}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitFieldList(c.text, ';'), c.expected) << c.text;
}

TEST_F(CheckRadioFields, CheckBoxShowsOnlyOneAsCheckedAtCreationAndStoresClicks) {
    // Creation and reload read odd values differently. A new box is checked for "1" alone, while
    // after loadValue "0" is the one value here that unchecks it: "yes" and an undefined variable
    // both end up checked.
    struct Case {
        const char* stored;  // null: undefined
        bool atCreation, afterReload;
    } cases[] = {{"1", true, true}, {"0", false, false}, {"yes", false, true}, {nullptr, false, true}};
    int index = 0;
    for (const Case& c : cases) {
        // A fresh name per case keeps the last one truly undefined.
        const std::string name = "CHECK" + std::to_string(index++);
        if (c.stored) installer.variables.setValue(name.c_str(), c.stored);
        auto* field = dynamic_cast<CheckBoxField*>(make(fieldRecord(FieldType::CheckBox, "Desktop icon", name.c_str())));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->checkBox(), nullptr);
        EXPECT_EQ(field->checkBox()->getValue() != 0, c.atCreation) << name;
        field->loadValue();
        EXPECT_EQ(field->checkBox()->getValue() != 0, c.afterReload) << name;
    }
    installer.variables.setValue("ICON", "0");
    auto* field = dynamic_cast<CheckBoxField*>(make(fieldRecord(FieldType::CheckBox, "Icon", "ICON")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->mainControl->GetName(), "check");
    // setValue on the control changes the picture only. The variable follows when the click
    // arrives, and usageAsked shows that the installation was then asked about that variable.
    field->checkBox()->setValue(true);
    click(frame, field->mainControl.get(), wxEVT_CHECKBOX);
    EXPECT_EQ(value("ICON"), "1");
    EXPECT_EQ(installer.usageAsked.back(), "ICON");
    field->checkBox()->setValue(false);
    // storeValue writes the state without any event, as the second way into the variable.
    field->storeValue();
    EXPECT_EQ(value("ICON"), "0");
}

TEST_F(CheckRadioFields, ClickingACheckBoxOfAnUndefinedVariableStoresNothing) {
    auto* field = dynamic_cast<CheckBoxField*>(make(fieldRecord(FieldType::CheckBox, "Icon", "NOT_DEFINED")));
    ASSERT_NE(field, nullptr);
    // The box is changed and clicked as usual, but a click must not create the variable, and the
    // installation isn't asked about it either.
    field->checkBox()->setValue(true);
    click(frame, field->mainControl.get(), wxEVT_CHECKBOX);
    char buffer[8] = {};
    EXPECT_FALSE(VariableManager::isStoredResult(installer.variables.getValue("NOT_DEFINED", buffer, 8)));
    EXPECT_TRUE(installer.usageAsked.empty());
}

TEST_F(CheckRadioFields, CheckBoxFollowsItsEnableAndShowConditions) {
    installer.variables.setValue("ON", "0");
    installer.variables.setValue("SHOW", "0");
    installer.variables.setValue("C", "1");
    // Both conditions are false at the start, and the last argument creates the field hidden.
    DialogField* field = make(fieldRecord(FieldType::CheckBox, "Icon", "C", "", "[SHOW] == 1", "[ON] == 1"), false);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->mainControl->IsEnabled());
    EXPECT_FALSE(field->mainControl->IsShown());
    installer.variables.setValue("SHOW", "1");
    // updateLayout takes the row to use through the pointer and looks at the show condition again,
    // so the box appears at 90 once SHOW is "1".
    int layoutY = 90;
    field->updateLayout(&layoutY);
    EXPECT_TRUE(field->mainControl->IsShown());
    EXPECT_EQ(field->mainControl->GetPosition().y, 90);
}

TEST_F(CheckRadioFields, RadioButtonsOnePerItemAndTheFirstChosenWhenTheValueIsUnusable) {
    // "x" is not the number of a button, so the field falls back to the first one and writes "0"
    // at creation.
    installer.variables.setValue("KIND", "x");
    // The lists run side by side: the second tool tip, "small", belongs to the second button.
    auto* field = dynamic_cast<RadioButtonsField*>(
        make(fieldRecord(FieldType::RadioButtons, "Kind", "KIND", "Full;Compact;", "", "", "all;small")));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->buttonCount(), 2);
    EXPECT_EQ(field->button(0)->getWindow()->GetName(), "radioButton");
    EXPECT_TRUE(field->button(0)->getValue());
    EXPECT_EQ(value("KIND"), "0") << "the first enabled button's choice is stored";
    EXPECT_EQ(field->button(1)->getWindow()->GetToolTipText(), "small");
    EXPECT_FALSE(field->horizontal);
    // Vertical: the second button is below the first.
    EXPECT_GT(field->button(1)->getWindow()->GetPosition().y, field->button(0)->getWindow()->GetPosition().y);

    field->button(1)->setValue(true);
    click(frame, field->button(1)->getWindow(), wxEVT_RADIOBUTTON);
    EXPECT_EQ(value("KIND"), "1");
    // Changing the variable alone doesn't move the buttons. loadValue does, and storeValue then
    // writes the same choice back.
    installer.variables.setValue("KIND", "0");
    field->loadValue();
    EXPECT_TRUE(field->button(0)->getValue());
    field->storeValue();
    EXPECT_EQ(value("KIND"), "0");
}

TEST_F(CheckRadioFields, PerButtonConditionsAndReloadWrapToTheNextEnabledButton) {
    installer.variables.setValue("PICK", "1");
    auto* field = dynamic_cast<RadioButtonsField*>(
        make(fieldRecord(FieldType::RadioButtons, "Pick", "PICK", "a;b;c", "", "1|0")));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->itemEnabled[0]);
    EXPECT_FALSE(field->itemEnabled[1]);
    EXPECT_TRUE(field->itemEnabled[2]);
    EXPECT_FALSE(field->button(1)->getWindow()->IsEnabled());
    EXPECT_TRUE(field->label()->IsEnabled());
    EXPECT_TRUE(field->button(0)->getValue()) << "a disabled choice falls back to the first enabled one";
    // Creation and reload treat a disabled choice differently. Creation took button 0, while a
    // reload goes on from button 1 to the next enabled one, button 2, and leaves the variable at
    // "1".
    installer.variables.setValue("PICK", "1");
    field->loadValue();
    EXPECT_TRUE(field->button(2)->getValue()) << "the next enabled button";
    EXPECT_EQ(value("PICK"), "1") << "a reload does not write";
    // There is no button 7, so the reload keeps the choice of button 2 from the step before.
    installer.variables.setValue("PICK", "7");
    field->loadValue();
    EXPECT_TRUE(field->button(2)->getValue()) << "out of range: unchanged";
}

TEST_F(CheckRadioFields, StyleWordsLayOutInARowAndMayAllowNoChoice) {
    // Style words match in any letter case, and horizontal wins here although vertical is named as
    // well.
    auto* field = dynamic_cast<RadioButtonsField*>(make(fieldRecord(
        FieldType::RadioButtons, "Mode", "MODE", "x;y;z", "", "", "", "vertical;HORIZONTAL;allow_empty")));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->horizontal);
    EXPECT_TRUE(field->allowEmpty);
    EXPECT_EQ(field->button(0)->getWindow()->GetPosition().y, field->button(2)->getWindow()->GetPosition().y);
    EXPECT_LT(field->button(0)->getWindow()->GetPosition().x, field->button(1)->getWindow()->GetPosition().x);
    // With allow_empty no button is chosen at creation, and storing that state must leave MODE
    // undefined.
    field->storeValue();
    char buffer[8] = {};
    EXPECT_FALSE(VariableManager::isStoredResult(installer.variables.getValue("MODE", buffer, 8)))
        << "no choice was made";
    // Defined as empty first, so that the click has an existing variable to write to.
    installer.variables.setValue("MODE", "");
    field->button(2)->setValue(true);
    click(frame, field->button(2)->getWindow(), wxEVT_RADIOBUTTON);
    EXPECT_EQ(value("MODE"), "2");
    field->storeValue();
    EXPECT_EQ(value("MODE"), "2");
}

}  // namespace
