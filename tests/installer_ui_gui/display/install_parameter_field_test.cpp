// The install parameter field on a display: each inner kind's rendering of
// the variable, tooltips from expressions, shortening to the value column,
// validity of an empty folder, reloads, the show condition and colours.
#include <gmock/gmock.h>

#include "field_test_support.h"
#include "installer/ui/gui/install_parameter_field.h"

namespace {

// Turns a kind name, a variable and a few optional texts into a field on the fixture's window,
// then compares the two static texts the field draws with what the variable should give. Each test
// sets its variables first, since a field is expected to show its value as soon as it is made.
// Later changes are followed by loadValue() for the text or updateLayout() for position,
// visibility and colour. The fixture owns each field made, so the returned pointers stay usable
// until TearDown clears the list.
class InstallParameterFields : public FieldWindow {
protected:
    // The kind travels in the descriptor's content slot, which is why the tests pass "CheckBox" or
    // "Directory" where other fields have their content. The result is null when no field was made
    // or when it is of another class, so a test checks it before use.
    InstallParameterField* parameter(const char* kind, const char* variable, const char* description = "",
                                     const char* tooltip = nullptr, int width = 0, const char* condition = "") {
        DialogFieldDescriptor record;
        record.assign("Parameter", variable, kind, condition, description, "", "", tooltip, nullptr);
        record.type = FieldType::InstallParameter;
        record.layout.w = width;
        return dynamic_cast<InstallParameterField*>(make(record));
    }
    // What the user reads (an escaped '&' shows as one).
    static std::string shown(InstallParameterField* field) {
        return field->valueText()->GetLabelText().utf8_string();
    }
    static std::string tip(wxWindow* window) {
        return window && window->GetToolTip() ? window->GetToolTipText().utf8_string() : "<none>";
    }
};

TEST_F(InstallParameterFields, EachInnerKindRendersTheVariable) {
    // In "Typical;;Custom" the empty piece does not count as an item, so value 1 picks "Custom".
    struct Case {
        const char* kind;
        const char* value;  // null: undefined
        const char* description;
        const char* shown;
    } cases[] = {
        {"CheckBox", "1", "", "Yes"},
        {"checkbox", "7 apples", "", "Yes"},
        {"CheckBox", "0", "", "No"},
        {"CheckBox", "", "", "No"},
        {"CheckBox", "yes", "", "No"},  // no leading number
        {"RadioButtons", "1", "Typical;;Custom", "Custom"},
        {"RadioButtons", "0", "Typical;Custom", "Typical"},
        {"RadioButtons", "5", "Typical;Custom", "5"},  // beyond the items: the value itself
        {"RadioButtons", "-1", "Typical;Custom", "-1"},
        {"Directory", " /opt//demo\\app ", "", "/opt/demo/app"},
        {"EditBox", "Jane Doe", "", "Jane Doe"},
        {"EditBox", nullptr, "", ""},
        {"EditBox", "R&D", "", "R&D"},  // an '&' is shown, not taken as a mnemonic
        {"Directory", "/srv/R&D", "", "/srv/R&D"},
        {"Info", "ignored", "A fixed text", "A fixed text"},
        {"Bogus", "1", "", "Error reading parameter!"},
        {"", "1", "", "Error reading parameter!"},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string variable(1, 'P');
        // Each case has a variable of its own, P0, P1 and so on. With a shared one, the null case
        // would find the value left by the case before it instead of an undefined variable.
        variable += std::to_string(index++);
        if (c.value) installer.variables.setValue(variable.c_str(), c.value);
        InstallParameterField* field = parameter(c.kind, variable.c_str(), c.description);
        ASSERT_NE(field, nullptr) << c.kind;
        EXPECT_EQ(shown(field), c.shown) << c.kind << " " << (c.value ? c.value : "(undefined)");
        EXPECT_FALSE(field->shortened);
    }
    // Unknown kinds also take both ids: 17 cases end at 300 + 34 = 334.
    EXPECT_EQ(nextId, 300 + 2 * index);  // label and value text each
}

TEST_F(InstallParameterFields, TooltipExpressionsGoToTheLabelAndTheChosenItem) {
    installer.variables.setValue("CHOICE", "1");
    installer.variables.setValue("LAB", "About the choice");
    installer.variables.setValue("ONE", "First item");
    installer.variables.setValue("TWO", "Second\\item//here");
    // Three expressions for two items: the first is the label's.
    InstallParameterField* three = parameter("RadioButtons", "CHOICE", "Typical;Custom", "[LAB];[ONE];[TWO]");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(tip(three->label()), "About the choice");
    EXPECT_EQ(tip(three->valueText()), "Second/item/here");  // separators made native
    // The stored expression stays unexpanded; only the tooltip holds the expanded text.
    EXPECT_STREQ(three->itemExpression.c_str(), "[TWO]");
    // Exactly as many as items: item 1 takes the second.
    InstallParameterField* two = parameter("RadioButtons", "CHOICE", "Typical;Custom", "[ONE];[LAB]");
    EXPECT_EQ(tip(two->label()), "<none>");
    EXPECT_EQ(tip(two->valueText()), "About the choice");
    // Fewer than items: none for the value.
    InstallParameterField* one = parameter("RadioButtons", "CHOICE", "Typical;Custom;Full", "[LAB];[ONE]");
    // Two expressions can't cover three items, so the value gets no tooltip even though CHOICE is
    // 1 and a second expression exists.
    EXPECT_EQ(tip(one->valueText()), "<none>");
    // Other kinds: Tooltip, else Description, expanded for the label.
    InstallParameterField* edit = parameter("EditBox", "LAB", "", "Path: [ONE]/x");
    EXPECT_EQ(tip(edit->label()), "Path: First item/x");
    // For Info the description is the value on show, while the tooltip expression still goes to
    // the label.
    InstallParameterField* info = parameter("Info", "LAB", "Shown text", "[ONE]");
    EXPECT_EQ(tip(info->label()), "First item");
    EXPECT_EQ(shown(info), "Shown text");
}

TEST_F(InstallParameterFields, LongValuesAreShortenedWithTheFullTextAsTooltip) {
    const std::string folder = "/opt/vendor/product/release/2026/edition/bin";
    installer.variables.setValue("DIR", folder.c_str());
    installer.variables.setValue("TEXT", "Averyveryverylongwordwithoutanyblanksinside");
    installer.variables.setValue("WORDS", "one two three four five six seven eight nine ten eleven twelve");
    InstallParameterField* directory = parameter("Directory", "DIR", "", nullptr, 240);
    InstallParameterField* text = parameter("EditBox", "TEXT", "", nullptr, 200);
    InstallParameterField* words = parameter("EditBox", "WORDS", "", nullptr, 240);
    ASSERT_TRUE(directory && text && words);
    EXPECT_TRUE(directory->shortened);
    // The middle of the path gives way to "...", while the leading folder and the last one, bin,
    // stay readable.
    EXPECT_THAT(shown(directory), testing::MatchesRegex("/opt(/[a-z0-9]+)*/\\.\\.\\./([a-z0-9]+/)*bin"));
    EXPECT_EQ(tip(directory->valueText()), folder);
    EXPECT_TRUE(text->shortened);
    // A text without blanks has no place to cut, so it is kept whole and the dots are appended. It
    // still counts as shortened, but it may exceed the column, so the width is checked only for
    // the text with blanks.
    EXPECT_EQ(shown(text), "Averyveryverylongwordwithoutanyblanksinside...");
    EXPECT_EQ(tip(text->valueText()), "Averyveryverylongwordwithoutanyblanksinside");
    EXPECT_TRUE(words->shortened);
    EXPECT_THAT(shown(words), testing::MatchesRegex("one two( [a-z]+)*\\.\\.\\."));
    // The value column is three fifths of the field's width less 4: 240 * 3 / 5 = 144, so 140
    // remain.
    const int limit = (240 * 3) / 5 - 4;
    EXPECT_LE(words->valueText()->GetTextExtent(words->valueText()->GetLabel()).GetWidth(), limit);
    // A reload with a value that fits shows it whole, without the old tooltip.
    installer.variables.setValue("TEXT", "short");
    text->loadValue();
    EXPECT_FALSE(text->shortened);
    EXPECT_EQ(shown(text), "short");
    EXPECT_EQ(tip(text->valueText()), "<none>");
}

TEST_F(InstallParameterFields, OnlyAnEmptyShownEnabledFolderIsInvalidAndReloadsFollowTheVariable) {
    // The theme is on but its entries are all unset, so the colours expected below are the
    // record's own.
    installer.themed = true;
    installer.variables.setValue("DIR", "");
    DialogFieldDescriptor record;
    record.assign("Folder", "DIR", "Directory", "", "", "", "", nullptr, nullptr);
    record.type = FieldType::InstallParameter;
    record.layout.w = 0;
    // The low byte is red: 0x00102030 gives red 0x30, green 0x20, blue 0x10.
    record.layout.colours[1] = 0x00102030u;  // LabelColour
    record.layout.colours[7] = 0x000000FFu;  // InvalidFgColour: red
    auto* field = dynamic_cast<InstallParameterField*>(make(record));
    ASSERT_NE(field, nullptr);
    // validate() also recolours the label, so the colour is read after the call.
    EXPECT_FALSE(field->validate());
    EXPECT_EQ(field->label()->GetForegroundColour(), wxColour(255, 0, 0));
    field->setEnabled(false);
    EXPECT_TRUE(field->validate());
    // Enabled again, because a disabled field passes with an empty folder and the check after the
    // reload would prove nothing.
    field->setEnabled(true);

    installer.variables.setValue("DIR", "/srv/app");
    field->loadValue();
    EXPECT_EQ(shown(field), "/srv/app");
    EXPECT_TRUE(field->validate());
    // updateLayout() places the field at the given y and moves y on by the field's height, ready
    // for the next field.
    int layoutY = 150;
    field->updateLayout(&layoutY);
    EXPECT_EQ(field->valueText()->GetForegroundColour(), wxColour(0x30, 0x20, 0x10));
    EXPECT_EQ(field->valueText()->GetPosition().y, 150);
    EXPECT_EQ(layoutY, 150 + field->height);

    // EMPTY is never set, yet a check box accepts that; the demand for a value belongs to the
    // folder kind.
    InstallParameterField* check = parameter("CheckBox", "EMPTY");
    EXPECT_TRUE(check->validate());
}

TEST_F(InstallParameterFields, AFalseConditionHidesBothTextsAndTakesNoRoom) {
    installer.variables.setValue("SHOW", "0");
    installer.variables.setValue("NAME", "Jane");
    InstallParameterField* field = parameter("EditBox", "NAME", "", nullptr, 0, "[SHOW] == 1");
    ASSERT_NE(field, nullptr);
    int layoutY = 90;
    field->updateLayout(&layoutY);
    // An unchanged y lets the next field close the gap left by a hidden one.
    EXPECT_EQ(layoutY, 90);
    EXPECT_FALSE(field->label()->IsShown());
    EXPECT_FALSE(field->valueText()->IsShown());
    installer.variables.setValue("SHOW", "1");
    // The condition is evaluated anew at each layout, so the changed variable is enough to bring
    // the texts back.
    field->updateLayout(&layoutY);
    EXPECT_TRUE(field->valueText()->IsShown());
    EXPECT_EQ(shown(field), "Jane");
}

}  // namespace
