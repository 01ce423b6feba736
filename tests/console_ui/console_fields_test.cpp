// The console fields: what each field kind asks and what it stores.
#include "installer/ui/console/console_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "console_test_support.h"
#include "tests/common/temp_dir_fixture.h"

using console_test::ScriptedConsole;
using console_test::TestInstaller;

namespace {

// Runs a single field without ConsoleUI or a dialog. The console and the installer outlive each
// run, so a test can run several fields in a row on the same input and variables.
struct FieldRig {
    ScriptedConsole console;
    TestInstaller installer;
    // Holds a pointer to the scripted console, which therefore has to be declared first.
    User user{false, &console};

    const char* label = "Question";
    const char* validCondition = nullptr;
    const char* invalidText = nullptr;
    // Builds a fresh descriptor on each call and returns the field's own result: 1 when it was
    // run, 0 when it was skipped, -1 when the input ended without an acceptable folder.
    int run(int type, const char* variable, const char* content = "", const char* condition = "",
            const char* description = "", const char* enable = "") {
        DialogFieldDescriptor field;
        field.assign(label, variable, content, condition, description, enable, "", nullptr, nullptr);
        field.type = type;
        // The rule and its message are not among assign's arguments, so they are set separately
        // from the rig's members, which a test changes before the call.
        field.validCondition = RefString::fromCString(validCondition);
        field.invalidText = RefString::fromCString(invalidText);
        // The caller owns the new field. This local hides the rig's scripted console, which the
        // field still reaches through user.
        std::unique_ptr<ConsoleInterface::ConsoleField> console(ConsoleInterface::makeConsoleField(type));
        // A value that no test expects from a field, so a kind without a console form cannot pass
        // for a skipped or an ended one.
        if (!console) return -100;
        return console->run(field, user, installer);
    }
};

TEST(ConsoleFieldsTest, OnlySixKindsHaveAConsoleForm) {
    for (int type : {FieldType::Directory, FieldType::CheckBox, FieldType::RadioButtons, FieldType::EditBox,
                     FieldType::Password, FieldType::DiskSpace})
        EXPECT_NE(std::unique_ptr<ConsoleInterface::ConsoleField>(ConsoleInterface::makeConsoleField(type)), nullptr);
    // An unknown number such as 99 gives null like the known kinds without a console form; there
    // is no fallback field.
    for (int type : {FieldType::None, FieldType::InstallParameter, FieldType::TextWithLinks, 99})
        EXPECT_EQ(std::unique_ptr<ConsoleInterface::ConsoleField>(ConsoleInterface::makeConsoleField(type)), nullptr);
}

struct TextCase {
    int type;
    const char* typed;
    const char* stored;
};

TEST(ConsoleFieldsTest, TextKindsStoreTheirAnswer) {
    // The folder is trimmed and normalized: the double slash shrinks to one, the backslash turns
    // into a slash, "." is dropped and "x/.." cancels out, leaving /opt/norda/tools. The edit box
    // loses only its outer blanks, while a password keeps them, since they may belong to it.
    const TextCase cases[] = {
        {FieldType::Directory, "  /opt//norda\\tools/./x/.. \n", "/opt/norda/tools"},
        {FieldType::EditBox, " \t name with blanks \n", "name with blanks"},
        {FieldType::Password, "  pass word  \n", "  pass word  "},
    };
    for (const TextCase& c : cases) {
        FieldRig rig;
        rig.console.input = c.typed;
        // The current value and the default both differ from the typed text, so neither can be
        // mistaken for the stored answer.
        rig.installer.define("V", "current", "fallback");
        EXPECT_EQ(rig.run(c.type, "V"), 1);
        EXPECT_EQ(rig.installer.value("V"), c.stored) << c.type;
    }
}

TEST(ConsoleFieldsTest, EmptyAnswerKeepsTheCurrentValueAndPasswordPromptsAreMasked) {
    FieldRig rig;
    // One Enter for each of the two fields.
    rig.console.input = "\n\n";
    rig.installer.define("DIR", "/opt/current", "/opt/default");
    rig.installer.define("PW", "hunter2", "");
    EXPECT_EQ(rig.run(FieldType::Directory, "DIR"), 1);
    EXPECT_EQ(rig.installer.value("DIR"), "/opt/current");
    EXPECT_EQ(rig.run(FieldType::Password, "PW"), 1);
    EXPECT_EQ(rig.installer.value("PW"), "hunter2");
    // The mask has eight stars for a password of seven characters, so it does not give the length
    // away. The scripted console echoes nothing, so the line break after the password prompt is
    // written by the code, while the folder prompt has none.
    EXPECT_EQ(rig.console.output, "Question [/opt/current]: Question [********]: \n");
    // Nothing typed or stored reaches the log.
    for (const std::string& line : rig.installer.console.lines) EXPECT_EQ(line.find("hunter2"), std::string::npos);
}

TEST(ConsoleFieldsTest, InterruptedTextStoresTheDefault) {
    FieldRig rig;
    rig.installer.define("V", "current", "fallback");
    // Interrupted before the field runs, so no answer can be read. Unlike a plain Enter, which
    // keeps the current value, this puts the variable back to its default.
    rig.user.interrupt();
    EXPECT_EQ(rig.run(FieldType::EditBox, "V"), 1);
    EXPECT_EQ(rig.installer.value("V"), "fallback");
}

TEST(ConsoleFieldsTest, CheckboxOffersTheStoredStateAsDefault) {
    // Only "1" and "0" give a default, shown in brackets. With "2" there is none, so Enter brings
    // the reminder and the next line, "Yes", is taken whatever its case. At the end of the input
    // even a default of yes is not assumed: "-1" is stored.
    struct Case {
        const char* value;
        const char* typed;
        const char* prompt;
        const char* stored;
    } cases[] = {
        {"1", "\n", "Question (no or [yes]): ", "1"},
        {"0", "\n", "Question ([no] or yes): ", "0"},
        {"2", "\nYes\n", "Question (no or yes): Please, answer with no or yes: ", "1"},
        {"x", "NO\n", "Question (no or yes): ", "0"},
        {"1", "", "Question (no or [yes]): ", "-1"},  // end of input: no answer
    };
    for (const auto& c : cases) {
        FieldRig rig;
        rig.console.input = c.typed;
        rig.installer.define("CB", c.value);
        // The result is 1 for the ended input as well, so a caller can tell a missing answer only
        // by the stored "-1".
        EXPECT_EQ(rig.run(FieldType::CheckBox, "CB"), 1);
        EXPECT_EQ(rig.console.output, c.prompt);
        EXPECT_EQ(rig.installer.value("CB"), c.stored) << c.value << c.typed;
    }
}

TEST(ConsoleFieldsTest, RadioItemsJoinLabelsAndDescriptions) {
    FieldRig rig;
    rig.console.input = "3\n";
    rig.installer.define("R", "7");
    // The empty item between the two semicolons is dropped before numbering, so Custom is item 2
    // and takes the second description. Minimal has no description and is shown without a colon.
    EXPECT_EQ(rig.run(FieldType::RadioButtons, "R", "Full;;Custom;Minimal", "", "All files;Pick"), 1);
    EXPECT_NE(rig.console.output.find("  1) Full: All files\n  2) Custom: Pick\n  3) Minimal\n"), std::string::npos);
    EXPECT_NE(rig.console.output.find("[1-3]: "), std::string::npos);  // 7 is no item: no default
    // The typed 3 is stored as index 2, counted without the dropped item.
    EXPECT_EQ(rig.installer.value("R"), "2");
}

// A label is written for a window, where "&" marks the mnemonic; the
// console shows it as the window shows it, without the marker.
// A refused folder is answered with the reason and asked for again, the
// default still the value before; when the input ends meanwhile, the field
// reports it (-1) with the value it had.
TEST(ConsoleFieldsTest, RefusedFoldersAreAskedAgainWithTheReason) {
    FieldRig rig;
    rig.label = "Install into:";
    rig.validCondition = "'[V]' != '/'";
    rig.invalidText = "Not into [V].";
    // "/tmp/.." normalizes to "/" and breaks the rule, "rel dir" fails earlier for not starting at
    // the root, and "/srv/demo/" passes and loses its last slash. In the rule and the message [V]
    // stands for the folder being tried, hence "Not into /." while the prompt still offers
    // /opt/demo.
    rig.console.input = "/tmp/..\nrel dir\n/srv/demo/\n";
    rig.installer.define("V", "/opt/demo", "/opt/demo");
    EXPECT_EQ(rig.run(FieldType::Directory, "V"), 1);
    EXPECT_EQ(rig.installer.value("V"), "/srv/demo");
    EXPECT_EQ(rig.console.output,
              "Install into: [/opt/demo]: Not into /.\n"
              "Install into: [/opt/demo]: \"rel dir\" is not a full path: a folder is given from the root, starting with "
              "\"/\".\n"
              "Install into: [/opt/demo]: ");

    // The end of the input answers with the default: taken when it is good.
    FieldRig ended;
    ended.validCondition = "'[V]' != '/'";
    // "//" normalizes to "/" and is refused. The next read meets the end of the input, which
    // leaves the default as the answer.
    ended.console.input = "//\n";
    ended.installer.define("V", "/opt/demo", "/opt/demo");
    EXPECT_EQ(ended.run(FieldType::Directory, "V"), 1);
    EXPECT_EQ(ended.installer.value("V"), "/opt/demo");

    // A default the rule refuses cannot be the answer either.
    FieldRig refusedDefault;
    refusedDefault.validCondition = "'[V]' != '/'";
    refusedDefault.console.input = "";
    // "/." also normalizes to "/", so the default itself breaks the rule. With no input left,
    // asking again could never succeed, so the field gives up with -1. No invalidText is set, so
    // the general message is shown.
    refusedDefault.installer.define("V", "/.", "/.");
    EXPECT_EQ(refusedDefault.run(FieldType::Directory, "V"), -1);
    EXPECT_NE(refusedDefault.console.output.find("\"/\" cannot be used for this installation."), std::string::npos) << refusedDefault.console.output;
}

TEST(ConsoleFieldsTest, QuestionsAndItemsShowNoMnemonicMarkers) {
    // A single "&" disappears, even at the end of a label, and "&&" leaves one "&". This holds for
    // labels and for radio items alike.
    const struct {
        int type;
        const char* label;
        const char* content;
        const char* typed;
        const char* shown;
    } cases[] = {
        {FieldType::CheckBox, "I &accept the licence", "", "y\n", "I accept the licence (no or yes): "},
        {FieldType::Directory, "Save && E&xit into", "", "/srv\n", "Save & Exit into [v]: "},
        {FieldType::EditBox, "Trailing&", "", "\n", "Trailing [v]: "},
        {FieldType::RadioButtons, "&Size", "&Full;&&Custom", "1\n", "Size\n  1) Full\n  2) &Custom\n"},
    };
    for (const auto& c : cases) {
        FieldRig rig;
        rig.label = c.label;
        rig.console.input = c.typed;
        // "v" is offered as it stands by the text fields, but it is neither a checkbox state nor
        // an item index, so the checkbox prompt shows no brackets.
        rig.installer.define("V", "v");
        EXPECT_EQ(rig.run(c.type, "V", c.content), 1);
        EXPECT_EQ(rig.console.output.rfind(c.shown, 0), 0u) << rig.console.output;
    }
}

TEST(ConsoleFieldsTest, RadioEnableConditionsDisableItems) {
    FieldRig rig;
    // The first answer picks the disabled item and is refused; the second is accepted and stored
    // as index 0.
    rig.console.input = "2\n1\n";
    rig.installer.define("R", "1");
    rig.installer.define("OFF", "0");
    // The enable conditions are separated by "|" and matched to the items by position: "1" keeps A
    // enabled, and [OFF] expands to 0 and disables B.
    EXPECT_EQ(rig.run(FieldType::RadioButtons, "R", "A;B;C", "", "", "1|[OFF]"), 1);
    // The stored "1" points at B, and a disabled item is not offered as the default.
    EXPECT_EQ(rig.console.output.find("default is"), std::string::npos);
    EXPECT_NE(rig.console.output.find("Choice 2 is disabled"), std::string::npos);
    EXPECT_EQ(rig.installer.value("R"), "0");
}

TEST(ConsoleFieldsTest, FalseConditionSkipsTheField) {
    FieldRig rig;
    // This line must stay unread: a field that asked in spite of its false condition would store
    // it or print a prompt.
    rig.console.input = "typed\n";
    rig.installer.define("V", "kept");
    for (int type : {FieldType::EditBox, FieldType::CheckBox, FieldType::RadioButtons, FieldType::DiskSpace})
        EXPECT_EQ(rig.run(type, "V", "A;B", "0 == 1"), 0) << type;
    EXPECT_EQ(rig.installer.value("V"), "kept");
    EXPECT_EQ(rig.console.output, "");
}

FileDescriptor packagedFile(const char* dest, int32_t size) {
    FileDescriptor file;
    file.dest = dest;
    file.size = size;
    return file;
}

// The temporary folder gives the evaluator a real disk whose free space it can report.
class DiskSpaceFieldTest : public TempDirTest {};

TEST_F(DiskSpaceFieldTest, ShowsOneLinePerDisk) {
    FieldRig rig;
    // Answers only the first wait. The second run below meets the end of the input and still
    // returns 1.
    rig.console.input = "\n";
    DiskSpaceEvaluator& evaluator = rig.installer.diskSpaceEvaluator;
    evaluator.addTrackedVariable("INSTALLDIR");
    evaluator.addTrackedVariable("DATADIR");
    ErrorChain err;
    FileSetDescriptor set;
    // Clears the descriptor so that the evaluator does not read indeterminate values.
    std::memset(&set, 0, sizeof set);
    evaluator.addFileSet(err, set);
    // 3 << 20 is 3145728 bytes, exactly 3 MB. The 512 bytes of the second file vanish in rounding,
    // so the sum still reads 3.0 MB.
    evaluator.addFile(packagedFile("[INSTALLDIR]/bin", 3 << 20), 0);
    evaluator.addFile(packagedFile("[DATADIR]", 512), 0);
    for (const char* name : {"INSTALLDIR", "DATADIR"}) {
        const std::string folder = dir_ + "/" + name;
        rig.installer.variables.setValue(name, folder.c_str());
        // The evaluator is told of each new folder explicitly, besides the value being set in the
        // installer's variables.
        evaluator.variableChanged(err, name, folder.c_str());
    }
    // The content lists variable names, not paths, and the empty entry between the semicolons is
    // passed over.
    EXPECT_EQ(rig.run(FieldType::DiskSpace, "", "INSTALLDIR;;DATADIR"), 1);
    // Both folders share the temporary folder's disk: one row, their sum.
    EXPECT_THAT(rig.console.output,
                testing::MatchesRegex(dir_ + " : Free space [0-9.]+ (GB|MB|KB|B), Required space 3.0 MB\n"
                                             "Press Enter to continue\\.\\.\\."));
    // An untracked name is an error of the evaluation: no rows, still shown.
    rig.console.output.clear();
    EXPECT_EQ(rig.run(FieldType::DiskSpace, "", "UNKNOWN"), 1);
    EXPECT_EQ(rig.console.output, "\nPress Enter to continue...");
    // A list with no names at all has nothing to show, so the field counts as skipped.
    EXPECT_EQ(rig.run(FieldType::DiskSpace, "", ";"), 0);
}

}  // namespace
