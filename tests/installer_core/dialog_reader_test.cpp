// The dialog description reader: dialog flags, buttons, elements, fields,
// tasks and sub-dialogs, the default buttons, the control variables, the
// variable usage of a dialog and the clean-up of directory fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "installer/core/triggers.h"
#include "recording_installer.h"

using installer_test::RecordingInstaller;

namespace {

// rest goes beside <Dialogs>, for sections such as ExitConfirmation that are read apart from the
// dialogs.
std::string wrap(const std::string& dialogs, const std::string& rest = "") {
    return "<NordaGroupInstallation><Dialogs>" + dialogs + "</Dialogs>" + rest + "</NordaGroupInstallation>";
}

// Counts lines and not hits, so a line that holds the text twice counts once. The tests use it to
// demand that a message comes exactly once, or not at all.
int countLines(const RecordingInstaller& installer, const std::string& text) {
    int n = 0;
    for (const std::string& line : installer.console.lines)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace

// Words are separated by semicolons, matched without regard to case, and their bits are joined:
// "1;AutoNext" gives 0x05 and the four words of the third row give 0xF0. An unknown word adds no
// bit and costs one warning, and the reading still succeeds. An empty attribute is no unknown
// word.
TEST(DialogReader, SpecialWordsGiveFlagsAndUnknownWordsOneWarning) {
    struct Case {
        const char* special;
        uint32_t flags;
        int warnings;
    } cases[] = {
        {"1;AutoNext", 0x05, 0},
        {"BadFinish;Finish", 0x09, 0},
        {"weakcondition;BUSY;Automated;NoCaption", 0xF0, 0},
        {"AutoNxt", 0x00, 1},
        {"", 0x00, 0},
    };
    for (const Case& c : cases) {
        RecordingInstaller installer;
        // The page brings a button of its own, so the default layout stays out of this test.
        installer.load(wrap(std::string("<Page Special=\"") + c.special + "\"><Button x=\"1\" y=\"1\">B</Button></Page>")
                           .c_str());
        // Fatal, like the count below it, because dialogs[0] is read next and must exist.
        ASSERT_EQ(installer.readDialogs(false), 0) << c.special;
        ASSERT_EQ(installer.dialogs.count, 1);
        // The HasSubDialogs bit is masked on both sides and so takes no part in the comparison.
        EXPECT_EQ(installer.dialogs[0].flags & ~uint32_t(DialogFlags::HasSubDialogs),
                  c.flags & ~uint32_t(DialogFlags::HasSubDialogs))
            << c.special;
        EXPECT_EQ(countLines(installer, "WARNING: Unknown dialog special attribute encontered:"), c.warnings) << c.special;
    }
}

TEST(DialogReader, AttributesAndFramelessStyle) {
    RecordingInstaller installer;
    // Must be set before the reading: the style is turned into a flag of each dialog while it is
    // read, and changing it later would not reach the records.
    installer.uiConfiguration.dialogsStyle = 1;
    installer.load(wrap("<Welcome w=\"640\" h=\"oops\" Condition=\"[A]=='1'\" AutoCondition=\"[B]\" "
                        "InstallerAlias=\"Sub\" BkgColour=\"102030\"><Button x=\"1\" y=\"1\">B</Button></Welcome>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    const DialogDescriptor& d = installer.dialogs[0];
    EXPECT_STREQ(d.name, "Welcome");
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 0);  // read like atoi
    // The page has no Special attribute, so the style is the one source of this flag. The
    // comparison is exact, so nothing else may be set.
    EXPECT_EQ(d.flags, DialogFlags::NoCaption);
    EXPECT_STREQ(d.conditionText, "[A]=='1'");
    EXPECT_STREQ(d.autoCondition.c_str(), "[B]");
    EXPECT_STREQ(d.installerAlias.c_str(), "Sub");
    // Tells just that a colour was read, not how its bytes are ordered. The foreground was not
    // given and has to keep the unset mark, so that the two cases can be told apart.
    EXPECT_NE(d.background, kColourUnset);
    EXPECT_EQ(d.foreground, kColourUnset);
}

// Six tags give four buttons. The one with just x is dropped with a warning, and the one without a
// label is dropped without that warning, so the indexes below count the buttons kept and not the
// tags.
TEST(DialogReader, ButtonsFollowNamesFlagsAndStyles) {
    RecordingInstaller installer;
    installer.load(wrap("<Page>"
                        "<Button x=\"10\" y=\"20\" Name=\"next\" DialogShift=\"-1\">Go</Button>"
                        "<Button x=\"10\">Only x</Button>"
                        "<Button x=\"1\" y=\"2\"></Button>"
                        "<Button x=\"1\" y=\"2\" Style=\"Exit;Back\" HAlign=\"center\" VAlign=\"bottom\">S</Button>"
                        "<Button x=\"1\" y=\"2\" Name=\"Customize\" FontSize=\"x1\" FontWeight=\"Bold\">C</Button>"
                        "<Button x=\"1\" y=\"2\" Action=\"exitconfirmed\" Disableable=\"1\" LinkStyle=\"1\" "
                        "Default=\"2\" w=\"5\" h=\"6\" FontSize=\"12\">E</Button>"
                        "</Page>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    const DialogDescriptor& d = installer.dialogs[0];
    ASSERT_EQ(d.buttons.count, 4);
    EXPECT_EQ(countLines(installer, "WARNING: Button tag with no specified coordinates"), 1);

    EXPECT_STREQ(d.buttons[0].label, "Go");
    // The name wins over the attribute: "next" means one step forward even though DialogShift says
    // -1.
    EXPECT_EQ(d.buttons[0].dialogShift, 1);
    // The mask looks at two bits alone and leaves the others open, unlike the exact comparisons
    // further down.
    EXPECT_EQ(d.buttons[0].flags & 0x11, 0x11);

    // Exit and Back exclude each other, which is reported once as an error, yet both bits stay in
    // the value and the button is kept.
    EXPECT_EQ(d.buttons[1].layout.styleFlags, 0x0A);
    EXPECT_EQ(d.buttons[1].layout.hAlign, Align::None);  // no center for buttons
    EXPECT_EQ(d.buttons[1].layout.vAlign, Align::Bottom);
    EXPECT_EQ(countLines(installer, "ERROR: A button's style can be only one of the following"), 1);

    // The name alone supplies the action: it sets the CUSTOMIZE variable to 1, and the button
    // still moves one dialog forward.
    EXPECT_STREQ(d.buttons[2].action, "[CUSTOMIZE]='1'");
    EXPECT_EQ(d.buttons[2].flags, 0x03);
    EXPECT_EQ(d.buttons[2].dialogShift, 1);
    // "x1" is no integer, so the size stays at -1, the mark for not given, and a warning names the
    // text. A bad number does not cost the button.
    EXPECT_EQ(d.buttons[2].layout.fontSize, -1);
    EXPECT_EQ(d.buttons[2].layout.fontWeight, 3);
    EXPECT_EQ(countLines(installer, "WARNING: Failed parsing value of FontSize (integer expected, got: x1)"), 1);

    // The five bits together make 0x1F. The action is written in lower case here and is recognised
    // all the same.
    EXPECT_EQ(d.buttons[3].flags, 0x01 | 0x02 | 0x04 | 0x08 | 0x10);
    EXPECT_EQ(d.buttons[3].layout.w, 5);
    EXPECT_EQ(d.buttons[3].layout.h, 6);
    EXPECT_EQ(d.buttons[3].layout.fontSize, 12);
}

// A dialog with no button of its own gets Next and Cancel, and a Back button as the third. The
// names finish, welcome and badfinish, in any of the cases shown, go without Back.
TEST(DialogReader, DialogsWithoutButtonsGetTheDefaultLayout) {
    struct Case {
        const char* name;
        int buttons;
    } cases[] = {{"finish", 2}, {"Welcome", 2}, {"BADFINISH", 2}, {"License", 3}};
    for (const Case& c : cases) {
        RecordingInstaller installer;
        installer.load(wrap(std::string("<") + c.name + "/>").c_str());
        ASSERT_EQ(installer.readDialogs(false), 0);
        const DialogDescriptor& d = installer.dialogs[0];
        ASSERT_EQ(d.buttons.count, c.buttons) << c.name;
        EXPECT_STREQ(d.buttons[0].label, "&Next");
        EXPECT_EQ(d.buttons[0].layout.x, 100);
        EXPECT_STREQ(d.buttons[1].action, "Cancel");
        EXPECT_EQ(d.buttons[1].flags, 0x02);
        // Back is last in the list although it goes one dialog back; the index follows the order
        // of creation, not the place on the screen. Buttons 0 and 1 thus mean the same in both
        // layouts.
        if (c.buttons == 3) {
            EXPECT_EQ(d.buttons[2].dialogShift, -1);
            EXPECT_EQ(d.buttons[2].layout.x, 190);
        }
        // The defaults also bring one line as an element. Tests that count the elements of a page
        // without buttons must add it.
        ASSERT_EQ(d.elements.count, 1);
        EXPECT_EQ(d.elements[0].type, ElementType::HLine);
        EXPECT_EQ(d.elements[0].layout.w, -1);
        EXPECT_EQ(d.elements[0].layout.y, 70);
    }
}

// One page with a button is enough to keep Next, Cancel and Back off the parent.
TEST(DialogReader, SubDialogsWithButtonsKeepTheirDialogFreeOfDefaults) {
    RecordingInstaller installer;
    installer.load(wrap("<Steps Special=\"HasSubDialogs\"><SubDialogs>"
                        "<One><Button x=\"1\" y=\"1\">B</Button></One><Two/>"
                        "</SubDialogs></Steps>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    const DialogDescriptor& d = installer.dialogs[0];
    EXPECT_EQ(d.buttons.count, 0);
    // There is no <TaskList> here, so the two tasks were made from the sub-dialogs.
    EXPECT_EQ(d.tasks.count, 2);
    ASSERT_EQ(d.subDialogs.count, 2);
    EXPECT_STREQ(d.subDialogs[1].name, "Two");
    EXPECT_EQ(d.subDialogs[1].buttons.count, 0);  // no default layout for sub-dialogs
}

// Pages are joined to tasks by name and stored in task order, whatever their order in the
// template. The template has C before A, the record has A at 0, an empty page for B at 1, and C at
// 2. Without the empty entry C would slide to index 1 and show under the task B.
TEST(DialogReader, TaskWithoutPageKeepsTheFollowingTasksOnTheirOwnPages) {
    RecordingInstaller installer;
    installer.load(wrap("<Steps Special=\"HasSubDialogs\">"
                        "<TaskList><A CurrentLabel=\"a now\"/><B/><C FinishLabel=\"c done\"/></TaskList>"
                        "<SubDialogs><C><Text>page c</Text></C><A><Text>page a</Text></A></SubDialogs>"
                        "</Steps><After/>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    // The mismatch of three tasks and two pages is reported but is not fatal: the reading returns
    // 0 and goes on to <After/>.
    ASSERT_EQ(installer.dialogs.count, 2);
    const DialogDescriptor& d = installer.dialogs[0];
    ASSERT_EQ(d.tasks.count, 3);
    EXPECT_STREQ(d.tasks[0].currentLabel, "a now");
    EXPECT_STREQ(d.tasks[2].finishLabel, "c done");
    ASSERT_EQ(d.subDialogs.count, 3);
    EXPECT_STREQ(d.subDialogs[0].elements[0].text, "page a");
    EXPECT_EQ(d.subDialogs[1].elements.count, 0);
    EXPECT_STREQ(d.subDialogs[2].elements[0].text, "page c");
    // Once for the dialog, not once for each task without a page.
    EXPECT_EQ(countLines(installer, "ERROR: Tasks count is not the same as subdialogs count"), 1);
}

// A missing <SubDialogs> section is fatal, unlike a single missing page: the result is -1 and
// <Never/> is not read. The message depends on whether a <TaskList> was found.
TEST(DialogReader, BrokenSubDialogSectionsStopTheReading) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"<Steps Special=\"HasSubDialogs\"/>", "ERROR: Could NOT find <TaskList> nor <SubDialogs> tag! (parent: Steps)"},
        {"<Steps Special=\"HasSubDialogs\"><TaskList><A/></TaskList></Steps>",
         "ERROR: Could NOT find <SubDialogs> tag! (parent: Steps)"},
    };
    for (const Case& c : cases) {
        RecordingInstaller installer;
        installer.load(wrap(std::string(c.body) + "<Never/>").c_str());
        EXPECT_EQ(installer.readDialogs(false), -1);
        ASSERT_EQ(installer.dialogs.count, 1) << c.body;  // stored, and nothing after it
        EXPECT_EQ(installer.dialogs[0].subDialogs.count, 0);
        EXPECT_EQ(countLines(installer, c.message), 1) << c.body;
    }
}

// The argument selects the section: false reads <Dialogs>, true <UninstallDialogs>. An absent
// section gives -1 and leaves the list empty, and the same installer can then read the other one.
TEST(DialogReader, MissingSectionAndTheUninstallSection) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><UninstallDialogs><Bye/></UninstallDialogs></NordaGroupInstallation>");
    EXPECT_EQ(installer.readDialogs(false), -1);
    EXPECT_EQ(installer.dialogs.count, 0);
    EXPECT_EQ(installer.readDialogs(true), 0);
    ASSERT_EQ(installer.dialogs.count, 1);
    EXPECT_STREQ(installer.dialogs[0].name, "Bye");
}

TEST(DialogReader, ElementsKeepTheirTextWithLineBreaks) {
    RecordingInstaller installer;
    // The doubled backslash puts a backslash and the letter n into the template, not a line break.
    // Turning such pairs into line breaks is the reader's work.
    installer.load(wrap("<Page><text x=\"3\" w=\"-2\" HAlign=\"center\" VAlign=\"center\" Name=\"T\" "
                        "Condition=\"[X]\" Details=\"d\" FontWeight=\"Light\">one\\ntwo</text>"
                        "<Unknown>skip</Unknown><Image/></Page>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    const DialogDescriptor& d = installer.dialogs[0];
    // <Unknown> is skipped and leaves no gap, so the image is at index 1. The page has no button
    // and therefore also gets the default line.
    ASSERT_EQ(d.elements.count, 3);  // two read and the default line
    EXPECT_EQ(d.elements[0].type, ElementType::Text);
    EXPECT_STREQ(d.elements[0].text, "one\r\ntwo");
    // A two-character mark becomes a two-character line end, so the length stays at 8: three
    // letters, two, and three again.
    EXPECT_EQ(std::strlen(d.elements[0].text), std::strlen("one\\ntwo"));
    // Center is accepted here in both directions, while a button's HAlign falls back to None for
    // the same word.
    EXPECT_EQ(d.elements[0].layout.hAlign, Align::Center);
    EXPECT_EQ(d.elements[0].layout.vAlign, Align::Center);
    EXPECT_EQ(d.elements[0].layout.w, -2);
    EXPECT_EQ(d.elements[0].layout.fontWeight, 2);
    EXPECT_STREQ(d.elements[0].details, "d");
    EXPECT_EQ(d.elements[1].type, ElementType::Image);
    // An element without text may hold null or an empty string, so code that uses text has to
    // allow for both.
    EXPECT_TRUE(!d.elements[1].text || !*d.elements[1].text);
}

TEST(DialogReader, FieldsAndTheirDiskSpaceTrigger) {
    RecordingInstaller installer;
    // DEST must be tracked before the reading, because the trigger is made while the field is
    // read. OTHER is not tracked, and so there is one trigger for two fields.
    installer.diskSpaceEvaluator.tracked.getOrInsert("DEST", TrackedVariable());
    installer.load(wrap("<Page><Field Type=\"directory\" Label=\"L\" x=\"4\" InputBkgColour=\"FF0000\" "
                        "Enable=\"[E]\" AlignPositionX=\"7\">DEST</Field>"
                        "<Field Type=\"slider\">OTHER</Field></Page>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    const DialogDescriptor& d = installer.dialogs[0];
    ASSERT_EQ(d.fields.count, 2);
    EXPECT_EQ(d.fields[0].type, FieldType::Directory);
    EXPECT_STREQ(d.fields[0].name, "DEST");
    EXPECT_EQ(d.fields[0].layout.x, 4);
    // A coordinate that is not given is -1, which keeps it apart from a real 0.
    EXPECT_EQ(d.fields[0].layout.y, -1);
    EXPECT_EQ(d.fields[0].layout.alignPositionX, 7);
    EXPECT_EQ(d.fields[0].layout.colours[0], kColourUnset);
    // Each colour has its own slot: InputBkgColour fills the third and leaves the first unset.
    EXPECT_NE(d.fields[0].layout.colours[2], kColourUnset);
    // An unknown type does not drop the field; it stays in the list with the type None.
    EXPECT_EQ(d.fields[1].type, FieldType::None);
    ASSERT_EQ(d.triggers.count, 1);
    EXPECT_EQ(d.triggers[0].type, TriggerType::DiskSpace);
    EXPECT_EQ(d.triggers[0].evaluateOn, 0x07);
    EXPECT_STREQ(d.triggers[0].variable, "DEST");
    // The brackets make the value a reference, so the trigger works with what DEST holds when it
    // is evaluated and not with its text at reading time.
    EXPECT_STREQ(d.triggers[0].value, "[DEST]");
}

// The confirmation dialog is kept apart from the dialogs list and read by narrower rules. It has
// no button and still gets neither default buttons nor the line, and its <Field> is left out.
TEST(DialogReader, ExitConfirmationIsReadWithoutDefaults) {
    RecordingInstaller installer;
    installer.load(wrap("<Page/>", "<ExitConfirmation><Text>Sure?</Text><Field>X</Field></ExitConfirmation>").c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    ASSERT_NE(installer.getExitConfirmationDialog(), nullptr);
    EXPECT_EQ(installer.exitConfirmationDialog.elements.count, 1);
    EXPECT_EQ(installer.exitConfirmationDialog.buttons.count, 0);
    EXPECT_EQ(installer.exitConfirmationDialog.fields.count, 0);
}

TEST(DialogReader, ControlVariableNames) {
    RecordingInstaller installer;
    // With no template loaded the result is 1. Names that are missing from a loaded template just
    // cause warnings, and the result is 0.
    EXPECT_EQ(installer.readControlVariableNames(), 1);
    installer.load("<NordaGroupInstallation><InstallerControlVariables>"
                   "<PreviousInstallation>PREV</PreviousInstallation><ShouldUninstall></ShouldUninstall>"
                   "<DlgCondition>DLG</DlgCondition>"
                   "</InstallerControlVariables><InstallationCleanup/></NordaGroupInstallation>");
    // Written into the installer's own buffer to stand for a name from an earlier reading. The
    // template does not name this role, so the reading has to clear it and not leave the old text.
    std::strcpy(installer.getControlVariableName(CustomizeSettingsRole), "stale");
    EXPECT_EQ(installer.readControlVariableNames(), 0);
    EXPECT_STREQ(installer.getControlVariableName(PreviousInstallationRole), "PREV");
    EXPECT_STREQ(installer.getControlVariableName(DlgConditionRole), "DLG");
    EXPECT_STREQ(installer.getControlVariableName(CustomizeSettingsRole), "");
    // An empty tag and an absent one are reported differently: this one is there but holds no
    // name.
    EXPECT_EQ(countLines(installer, "Missing tag data for variable specifier in the installation template. (tag "
                                    "ShouldUninstall)"),
              1);
    const char* missing = "WARNING: Missing control variable specifier in the installation template. (tag ";
    // CustomizeSettings is asked for in any case. The other two depend on the template:
    // InstallationsCount is missed because there is an <InstallationCleanup/>, and
    // LegacyInstallation is not, since no section needs it.
    EXPECT_EQ(countLines(installer, std::string(missing) + "CustomizeSettings)"), 1);
    EXPECT_EQ(countLines(installer, std::string(missing) + "InstallationsCount)"), 1);  // cleanup present
    EXPECT_EQ(countLines(installer, std::string(missing) + "LegacyInstallation)"), 0);  // no legacy section
}

// getVariableUsage tells which parts of a dialog must be refreshed when a variable changes, one
// bit for each kind of part. A dependency may be direct, as in a condition, or run through a
// derived variable, a validation variable or the update list of a trigger.
TEST(DialogReader, VariableUsageOfADialog) {
    RecordingInstaller installer;
    VariableManager& v = installer.variables;
    // DERIVED is computed from $AB, so a field that names only DERIVED still depends on AB.
    ASSERT_EQ(v.set("DERIVED", "", "$AB/x", kVariableRecalculate, nullptr), 0);
    installer.load(wrap("<Page>"
                        "<Field Enable=\"[ABC]=='1'\" ValidationVariable=\"VALID\">F</Field>"
                        "<Field>DERIVED</Field>"
                        "<Text Condition=\"[VALID]\">t</Text>"
                        "<Button x=\"1\" y=\"1\" EnableCondition=\"[AB]\">B</Button>"
                        "<Trigger EvaluateOn=\"Dynamic\" Condition=\"[AB]\" UpdateList=\"Tasks;buttons;Nope\" "
                        "Variable=\"V\" Value=\"1\"/>"
                        "</Page><Other><Field>Z</Field></Other>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    // AB reaches all four kinds: the field through DERIVED, the text through VALID, the button
    // through its EnableCondition, and the tasks through the trigger's update list. "Nope" in that
    // list adds no bit.
    EXPECT_EQ(installer.getVariableUsage("AB", 0, -1), 1 | 2 | 4 | 8);
    // The second dialog uses just Z, so usage is told for the dialog asked about and not for the
    // whole template.
    EXPECT_EQ(installer.getVariableUsage("AB", 1, -1), 0);
    // An element that tests a field's validation variable depends on every
    // variable the dialog's fields may change.
    EXPECT_EQ(installer.getVariableUsage("ZZ", 0, -1), 1);
    // A null name and an index past the two dialogs both mean no usage, so callers need not test
    // for them first.
    EXPECT_EQ(installer.getVariableUsage(nullptr, 0, -1), 0);
    EXPECT_EQ(installer.getVariableUsage("AB", 2, -1), 0);
}

TEST(DialogReader, DirectoryFieldsGetNativeSeparators) {
    RecordingInstaller installer;
    VariableManager& v = installer.variables;
    // Stored verbatim, so the outer blanks, the doubled backslash and the one at the end are still
    // there when initFieldVariables runs. PLAIN is stored the same way to show that a value in an
    // edit box is not touched.
    ASSERT_EQ(v.set("DEST", "  \\opt\\\\Tindra\\ ", nullptr, kVariableVerbatim, nullptr), 0);
    ASSERT_EQ(v.set("PLAIN", "a\\b", nullptr, kVariableVerbatim, nullptr), 0);
    // The fields sit on a sub-dialog, so the clean-up has to go down into the pages and not stop
    // at the top dialog.
    installer.load(wrap("<Page Special=\"HasSubDialogs\"><SubDialogs><S>"
                        "<Field Type=\"Directory\">DEST</Field><Field Type=\"EditBox\">PLAIN</Field>"
                        "<Field Type=\"Directory\">INSTALLER_FILE_NAME</Field>"
                        "</S></SubDialogs></Page>")
                       .c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    // The reading itself does not change the values; this call does, and it needs the field
    // records to know which variables hold directories.
    installer.initFieldVariables();
    char value[256];
    v.getValue("DEST", value, sizeof value);
    // As the field stores it: native separators, in the normal form.
    EXPECT_STREQ(value, "/opt/Tindra");
    v.getValue("PLAIN", value, sizeof value);
    EXPECT_STREQ(value, "a\\b");
}

// Many dialogs: each keeps its own name, condition and default layout in
// order, a dialog with sub-dialogs among them finds its own pages, and a
// button's action is cut where it always was.
TEST(DialogReader, ManyDialogsEachKeepTheirOwnRecords) {
    // Enough dialogs to make the list grow many times, so a record or text that did not survive
    // the growth would show up as a wrong name or condition.
    const int n = 600;
    std::string dialogs;
    for (int i = 0; i < n; ++i) {
        const std::string name = "Page" + std::to_string(i);
        // Dialog 300 is the odd one. Its pages come as T2, T1 against the tasks T1, T2, so both
        // the order and the join by name are tested in the middle of a long list.
        if (i == n / 2) {
            dialogs += "<" + name + " Special=\"HasSubDialogs\"><TaskList><T1/><T2/></TaskList><SubDialogs>"
                       "<T2><Button x=\"1\" y=\"2\" Action=\"" + std::string(3000, 'a') + "\">Two</Button></T2>"
                       "<T1><Text>one</Text></T1></SubDialogs></" + name + ">";
            continue;
        }
        dialogs += "<" + name + " Condition=\"[C" + std::to_string(i) + "] == 1\"/>";
    }
    RecordingInstaller installer;
    installer.load(wrap(dialogs).c_str());
    ASSERT_EQ(installer.readDialogs(false), 0);
    // Fatal, because the loop below indexes up to n - 1.
    ASSERT_EQ(installer.dialogs.count, n);
    for (int i = 0; i < n; ++i) {
        const DialogDescriptor& d = installer.dialogs[i];
        // The name carries the index, so a dialog that is lost, doubled or moved shows at once;
        // dialog 7 has to be Page7 with the condition "[C7] == 1".
        EXPECT_EQ(std::string(d.name), "Page" + std::to_string(i));
        // The parent has neither a condition nor default buttons, and is checked after the loop.
        if (i == n / 2) continue;
        EXPECT_EQ(std::string(d.conditionText), "[C" + std::to_string(i) + "] == 1");
        ASSERT_EQ(d.buttons.count, 3) << i;
        EXPECT_STREQ(d.buttons[0].label, "&Next");
        EXPECT_STREQ(d.buttons[1].action, "Cancel");
        EXPECT_STREQ(d.buttons[2].label, "&Back");
        ASSERT_EQ(d.elements.count, 1);
        EXPECT_EQ(d.elements[0].type, ElementType::HLine);
        // The dialogs around the parent must stay without pages, so its sub-dialogs have not
        // spilled over to a neighbour.
        EXPECT_TRUE(d.subDialogs.empty());
    }
    const DialogDescriptor& parent = installer.dialogs[n / 2];
    ASSERT_EQ(parent.subDialogs.count, 2);
    // Task order again: T1 comes first although its page is the second in the template.
    EXPECT_STREQ(parent.subDialogs[0].name, "T1");
    ASSERT_EQ(parent.subDialogs[0].elements.count, 1);
    EXPECT_STREQ(parent.subDialogs[0].elements[0].text, "one");
    EXPECT_STREQ(parent.subDialogs[1].name, "T2");
    ASSERT_EQ(parent.subDialogs[1].buttons.count, 1);
    EXPECT_STREQ(parent.subDialogs[1].buttons[0].label, "Two");
    // The reader cuts an Action attribute to 511 bytes before the record
    // (which could hold 2047) gets it.
    EXPECT_EQ(std::strlen(parent.subDialogs[1].buttons[0].action), 511u);
}
