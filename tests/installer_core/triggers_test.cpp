// Triggers: reading them from a dialog element, and every kind run by the
// evaluator (the registry-reading one on the platform's registry store).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dialog_test_support.h"
#include "installer/core/triggers.h"
#include "platform/registry.h"
#include "tests/platform/temp_state.h"

using namespace dialog_test;
namespace reg = platform::registry;

namespace {

// One dialog holding the triggers; the fixture reads it.
struct TriggerFixture : DialogFixture {
    // Showing the page already evaluates triggers of some moments, an End trigger for one, so a
    // test sets the variables it checks after constructing the fixture. Anything it wants to see
    // happen afterwards hangs on the Button moment, which run() raises.
    explicit TriggerFixture(const std::string& triggers) {
        // The fragment is pasted in as it stands, so it has to be well-formed XML whose quotes and
        // ampersands are already escaped.
        load("<NordaGroupInstallation><Dialogs><Page>" + triggers + "</Page></Dialogs></NordaGroupInstallation>");
        manager->showFirstDialog();
    }
    // The document has a single Page, so index 0 is the table the fragment was read into; the
    // reference is to the installer's own table, not to a copy.
    Table<TriggerDescriptor>& triggers() { return installer.dialogs[0].triggers; }
    // Passing the recording front end lets window triggers act; a test of the case without one
    // calls evaluateTriggers itself with a null pointer.
    void run(int bits = TriggerMoment::Button) { installer.evaluateTriggers(bits, triggers(), &ui); }
    bool logged(const std::string& text) { return installer.console.contains(text); }
};

}  // namespace

// Six elements go in and four come out. The second is dropped because a VarChange needs a value,
// the fourth because it names no moment, while the VarReset between them is kept without a value.
// The survivors close up, so the fifth element is t[2] and the sixth is t[3].
TEST(TriggerReading, KeepsValidTriggersAndWarnsAboutTheRest) {
    TriggerFixture f(
        "<Trigger EvaluateOn=\"Start;Bogus\" Variable=\"V\" Value=\"1\" UpdateList=\"fields;Buttons\"/>"
        "<Trigger EvaluateOn=\"End\" Type=\"VarChange\" Variable=\"V\"/>"
        "<Trigger EvaluateOn=\"End\" Type=\"VarReset\" Variable=\"V\"/>"
        "<Trigger Type=\"VarReset\" Variable=\"V\"/>"
        "<Trigger EvaluateOn=\"dynamic\" Type=\"Nonsense\" Variable=\"W\" Value=\"2\">text</Trigger>"
        "<trigger EvaluateOn=\"DlgEval;EvalDlg;Button;Set\" Type=\"readregistry\" Variable=\"R\" Value=\"v\" "
        "Condition=\"[C]\">HKEY_LOCAL_MACHINE\\Key</trigger>");
    Table<TriggerDescriptor>& t = f.triggers();
    ASSERT_EQ(t.count, 4);
    // An unknown moment in the list costs only itself: "Start;Bogus" keeps Start and warns about
    // Bogus.
    EXPECT_EQ(t[0].evaluateOn, TriggerMoment::Start);
    EXPECT_EQ(t[0].type, TriggerType::VarChange);
    EXPECT_EQ(t[0].updateList, UpdateParts::Fields | UpdateParts::Buttons);
    EXPECT_EQ(t[1].type, TriggerType::VarReset);
    EXPECT_EQ(t[2].type, TriggerType::VarChange);  // unknown type
    EXPECT_STREQ(t[2].text.c_str(), "text");
    // Four names in the list end as three flags, one of them Start although the list does not
    // spell it, so several spellings can stand for the same moment.
    EXPECT_EQ(t[3].evaluateOn, TriggerMoment::DlgEval | TriggerMoment::Button | TriggerMoment::Start);
    // Written "readregistry" inside a lower-case "trigger" element: neither name depends on its
    // case.
    EXPECT_EQ(t[3].type, TriggerType::ReadRegistry);
    EXPECT_STREQ(t[3].condition, "[C]");
    EXPECT_TRUE(f.logged("WARNING: Unrecognized trigger evaluation: Bogus (Parent dlg name: Page)"));
    EXPECT_TRUE(f.logged("WARNING: Unrecognized trigger type = Nonsense (Parent dlg name: Page)"));
    int dropped = 0;
    for (const std::string& line : f.installer.console.lines)
        if (line.find("WARNING: Extracted a trigger with no type nor specified value (Parent dlg name: Page)") !=
            std::string::npos)
            ++dropped;
    // One warning for each of the two dropped elements; the message is the same for a missing
    // value and for a missing moment.
    EXPECT_EQ(dropped, 2);
}

// All of these run in one pass over the table, so each checks its own variable or its own log
// line. A trigger that only warns, such as the reset of NOPE or the replacement of an empty
// string, must not stop the ones after it.
TEST(TriggerKinds, VariableTriggers) {
    TriggerFixture f(
        "<Trigger EvaluateOn=\"Button\" Variable=\"COPY\" Value=\"[SRC]-x\"/>"
        "<Trigger EvaluateOn=\"Button\" Type=\"VarReset\" Variable=\"DERIVED\"/>"
        "<Trigger EvaluateOn=\"Button\" Type=\"VarReset\" Variable=\"NOPE\"/>"
        "<Trigger EvaluateOn=\"Button\" Type=\"VarRecalculation\" Variable=\"SRC\"/>"
        "<Trigger EvaluateOn=\"Button\" Type=\"StringReplace\" Variable=\"TEXT\" Value=\"ab\">X</Trigger>"
        "<Trigger EvaluateOn=\"Button\" Type=\"StringReplace\" Variable=\"INSTALLER_STATE\" Value=\"0\">X</Trigger>"
        "<Trigger EvaluateOn=\"Button\" Type=\"StringReplace\" Variable=\"TEXT\" Value=\"\">X</Trigger>"
        "<Trigger EvaluateOn=\"Button\" Variable=\"SYNTAX\" Value=\"ran\" Condition=\"1 = 1\"/>"
        "<Trigger EvaluateOn=\"Button\" Variable=\"SKIPPED\" Value=\"ran\" Condition=\"'[SRC]' == 'other'\"/>"
        "<Trigger EvaluateOn=\"End\" Variable=\"OTHER_MOMENT\" Value=\"ran\"/>");
    VariableManager& v = f.installer.variables;
    v.set("SRC", "s", nullptr, 0, nullptr);
    v.set("DERIVED", "stale", "$SRC/d", kVariableRecalculate, nullptr);
    v.set("TEXT", "abcab-ab", nullptr, 0, nullptr);
    // Dependency updates are off while SRC goes from "s" to "t"; otherwise that set could refresh
    // DERIVED by itself, and the "t/d" expected below would prove nothing about the triggers.
    v.setDependencyUpdates(false);
    v.set("SRC", "t", nullptr, kVariableKeepFlags, nullptr);
    v.setDependencyUpdates(true);
    v.set("OTHER_MOMENT", "", nullptr, 0, nullptr);  // showing the page ran it
    f.run();
    EXPECT_EQ(f.value("COPY"), "t-x");
    EXPECT_EQ(f.value("DERIVED"), "t/d");
    EXPECT_TRUE(f.logged("WARNING: Trying to reset non-existent variable: NOPE"));
    EXPECT_EQ(f.value("TEXT"), "XcX-X");  // every occurrence, once
    EXPECT_TRUE(f.logged("WARNING: Unknown or predefined variable used for StringReplace trigger: INSTALLER_STATE"));
    EXPECT_TRUE(f.logged("ERROR: Empty source string is invalid for StringReplace triggers! (Variable TEXT)"));
    EXPECT_EQ(f.value("SYNTAX"), "ran");  // an unreadable condition counts as true
    // SRC is "t" when the condition is read, so the comparison with 'other' is false and the
    // variable is never created; an unset variable reads as empty.
    EXPECT_EQ(f.value("SKIPPED"), "");
    EXPECT_EQ(f.value("OTHER_MOMENT"), "");
}

// The same unreadable condition "1 = 1" that lets a variable trigger run holds a RunActions
// trigger back, with a warning. "Off" has a readable condition that is false, so it is left out
// without a word.
TEST(TriggerKinds, RunActionsAndItsUnreadableCondition) {
    TriggerFixture f(
        "<Trigger EvaluateOn=\"Button\" Type=\"RunActions\" Value=\"PostSteps\"/>"
        "<Trigger EvaluateOn=\"Button\" Type=\"RunActions\" Value=\"Guarded\" Condition=\"1 = 1\"/>"
        "<Trigger EvaluateOn=\"Button\" Type=\"RunActions\" Value=\"Off\" Condition=\"'[X]' == 'y'\"/>");
    // Building the fixture may have recorded calls of its own; they are cleared so that the
    // comparison below covers the button press alone.
    f.installer.calls.clear();
    f.run();
    EXPECT_EQ(f.installer.calls, std::vector<std::string>{"runFiles(PostSteps)"});
    EXPECT_TRUE(f.logged("WARNING: The condition of a trigger that runs actions could not be evaluated; \"Guarded\""));
}

TEST(TriggerKinds, FileCheckSetsThePathOrPutsTheDefaultBack) {
    TempState state;
    const std::string present = state.root() + "/tmp/present.txt";
    std::ofstream(present) << "x";
    // The value reaches the trigger as a blank, [DIR], two backslashes, present.txt and a blank.
    // FOUND must end as the plain native path, so the blanks are trimmed and the doubled backslash
    // becomes one separator before the file is looked for.
    TriggerFixture f("<Trigger EvaluateOn=\"Button\" Type=\"FileCheck\" Variable=\"FOUND\" Value=\" [DIR]\\\\present.txt \"/>"
                     "<Trigger EvaluateOn=\"Button\" Type=\"FileCheck\" Variable=\"MISSING\" Value=\"[DIR]/absent\"/>"
                     "<Trigger EvaluateOn=\"Button\" Type=\"FileCheck\" Variable=\"UNKNOWN\" Value=\"[DIR]/absent\"/>");
    VariableManager& v = f.installer.variables;
    v.set("DIR", (state.root() + "/tmp").c_str(), nullptr, kVariableVerbatim, nullptr);
    // Both variables start at "before", which is neither the path nor the default, so an unchanged
    // value would show up as a failure in either case.
    v.set("FOUND", "before", nullptr, 0, "default");
    v.set("MISSING", "before", nullptr, 0, "default");
    f.run();
    EXPECT_EQ(f.value("FOUND"), present);
    EXPECT_EQ(f.value("MISSING"), "default");
    EXPECT_TRUE(f.logged("WARNING: Trying to reset non-existent variable: UNKNOWN"));
}

TEST(TriggerKinds, WindowMemoryAndDebugTriggers) {
    TriggerFixture f("<Trigger EvaluateOn=\"Button\" Type=\"UI\" Value=\"hide\"/>"
                     "<Trigger EvaluateOn=\"Button\" Type=\"FreeMemory\"/>"
                     "<Trigger EvaluateOn=\"Button\" Type=\"DebugExpression\" Value=\"[SRC]!\"/>"
                     "<Trigger EvaluateOn=\"Button\" Type=\"DebugExpression\" Value=\"[EMPTY]\"/>");
    f.installer.variables.set("SRC", "s", nullptr, 0, nullptr);
    f.installer.variables.set("EMPTY", "", nullptr, 0, nullptr);
    // One entry gives the FreeMemory trigger something to release; without it the count of 0
    // checked below would hold even if the trigger did nothing.
    f.installer.fileSets.append(FileSetDescriptor{});
    f.run();
    EXPECT_EQ(f.manager->uiActions, std::vector<std::string>{"hide"});
    EXPECT_EQ(f.installer.fileSets.count, 0);
    EXPECT_TRUE(f.logged("DEBUG: Dlg (0, -1) trigger expanded value: s!"));
    EXPECT_TRUE(f.logged("WARNING: Empty debug trigger in dialog (0, -1)"));

    // Without a front end there is no window to act on.
    f.manager->uiActions.clear();
    // The whole table runs again with a null front end, and the UI trigger must pass over it
    // without recording an action.
    f.installer.evaluateTriggers(TriggerMoment::Button, f.triggers(), nullptr);
    EXPECT_TRUE(f.manager->uiActions.empty());
}

// The first two cases read the value, once with the root taken from a variable and once with
// forward slashes in the key. In the other four something is missing: the path after the root, the
// value, the element's text, or anything left once the text is expanded. Each of those logs its
// own message and leaves R at "old".
TEST(TriggerKinds, ReadRegistryReadsThePlatformStore) {
    TempState state;
    reg::KeyHandle* key = nullptr;
    ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), "SOFTWARE\\Vendor\\App", reg::access::AllAccess,
                             &key),
              0u);
    ASSERT_EQ(reg::setStringValue(key, "Path", "/opt/app"), 0u);
    reg::closeKey(key);

    struct Case {
        const char* trigger;
        const char* value;     // of R afterwards
        const char* message;   // logged, or null
    } cases[] = {
        {"<Trigger EvaluateOn=\"Button\" Type=\"ReadRegistry\" Variable=\"R\" Value=\"Path\">"
         "[ROOT]\\SOFTWARE\\Vendor\\App</Trigger>",
         "/opt/app", nullptr},
        {"<Trigger EvaluateOn=\"Button\" Type=\"ReadRegistry\" Variable=\"R\" Value=\"Path\">"
         "HKEY_LOCAL_MACHINE/SOFTWARE/Vendor/App</Trigger>",
         "/opt/app", nullptr},
        {"<Trigger EvaluateOn=\"Button\" Type=\"ReadRegistry\" Variable=\"R\" Value=\"Path\">"
         "HKEY_LOCAL_MACHINE</Trigger>",
         "old", "ERROR: Failed to get the registry place and path for the key in trigger"},
        {"<Trigger EvaluateOn=\"Button\" Type=\"ReadRegistry\" Variable=\"R\" Value=\"Missing\">"
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App</Trigger>",
         "old", "ERROR: Failed to get registry contents of value Missing in key: [HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App]"},
        {"<Trigger EvaluateOn=\"Button\" Type=\"ReadRegistry\" Variable=\"R\" Value=\"Path\"/>", "old",
         "WARNING: Missing attributes or data for trigger 'ReadRegistry'"},
        {"<Trigger EvaluateOn=\"Button\" Type=\"ReadRegistry\" Variable=\"R\" Value=\"Path\">[EMPTY]</Trigger>", "old",
         "ERROR: Evaluating registry key path in trigger"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps one case's log lines from satisfying the check of the
        // next.
        TriggerFixture f(c.trigger);
        f.installer.variables.set("ROOT", "HKEY_LOCAL_MACHINE", nullptr, 0, nullptr);
        f.installer.variables.set("R", "old", nullptr, 0, nullptr);
        f.installer.variables.set("EMPTY", "", nullptr, 0, nullptr);
        f.run();
        EXPECT_EQ(f.value("R"), c.value) << c.trigger;
        if (c.message) {
            EXPECT_TRUE(f.logged(c.message)) << c.message;
        }
    }
}

// A type unknown in the XML is read as VarChange, so a code such as 42 cannot come from a dialog;
// the table is built by hand to reach the evaluator's own check.
TEST(TriggerKinds, UnknownCodesAreLogged) {
    TriggerFixture f("");
    Table<TriggerDescriptor> table;
    TriggerDescriptor odd;
    odd.evaluateOn = TriggerMoment::Button;
    odd.type = 42;
    table.append(odd);
    // The result is the set of moments passed in, End included, although the only trigger in the
    // table is for Button and its type is not known.
    EXPECT_EQ(f.installer.evaluateTriggers(TriggerMoment::Button | TriggerMoment::End, table, &f.ui),
              TriggerMoment::Button | TriggerMoment::End);
    EXPECT_TRUE(f.logged("WARNING: Unrecognized trigger type (42)"));
}

TEST(TriggerKinds, DiskSpaceTriggerFollowsTheFieldsVariable) {
    installer_test::RecordingInstaller* installer = nullptr;
    DialogFixture f;
    installer = &f.installer;
    // The page below has no Trigger element: what keeps this entry up to date comes from a
    // Directory field that names a tracked variable.
    installer->diskSpaceEvaluator.tracked.getOrInsert("DEST", TrackedVariable());
    f.load("<NordaGroupInstallation><Dialogs><Page><Field Type=\"Directory\">DEST</Field></Page><Next/>"
           "</Dialogs></NordaGroupInstallation>");
    installer->variables.set("DEST", "/opt/first", nullptr, 0, nullptr);
    f.manager->showFirstDialog();
    EXPECT_STREQ(installer->diskSpaceEvaluator.tracked.lookup("DEST")->directory.c_str(), "/opt/first");
    installer->variables.set("DEST", "/opt/second//", nullptr, 0, nullptr);
    f.manager->evaluateTriggers(TriggerMoment::Dynamic, *f.manager->getCurrentPosition());
    // The directory is stored without its trailing separators, so "/opt/second//" becomes
    // "/opt/second".
    EXPECT_STREQ(installer->diskSpaceEvaluator.tracked.lookup("DEST")->directory.c_str(), "/opt/second");
}
