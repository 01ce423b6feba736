// The console front end driving the dialog manager through a description's
// dialogs: the same walk the installer makes, with scripted input and an
// injected console size.
#include <gtest/gtest.h>

#include "console_test_support.h"
#include "described_dialogue.h"

using console_test::ConsoleDialogManager;
using console_test::countOf;
using console_test::ScriptedConsole;
using console_test::TestInstaller;

namespace {

// Declaration order matters: the manager keeps pointers to the installer and the front end, so
// both are built before it and destroyed after it.
struct ManagerRig {
    explicit ManagerRig(int quiet = 0) : ui(false, 0, quiet), manager(&installer, &ui, &installer.console) {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(console_test::describeDialogue(installer), 0);
        ui.setConsole(&console);
        ui.setInstaller(&installer);
        ui.setDialogManager(&manager);
        // Without a set size the scripted console reports no window at all. At 40 rows the license
        // and the notes each take one Enter, which the script below counts on.
        console.setSize(100, 40);
    }
    ScriptedConsole console;
    TestInstaller installer;
    ConsoleUI ui;
    ConsoleDialogManager manager;
};

TEST(ConsoleWithDialogManager, InteractiveRunThroughTheDescriptionsDialogs) {
    ManagerRig rig;
    // Lines and single keys are taken from this one text, so the answers must stand in the order
    // of the dialogs. One prompt more or less shifts every later answer to the wrong question.
    rig.console.input =
        "Jo\n"      // name
        "\n"        // the license text: Enter after its page
        "yes\n"     // accept
        "\n"        // the notes
        "2\n"       // kind
        "/srv/x\n"  // folder
        "pw\n";     // password
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    EXPECT_EQ(rig.ui.startUI(), 0);
    rig.ui.finishUI();
    const std::string& out = rig.console.output;
    EXPECT_TRUE(rig.manager.isFinished());
    EXPECT_EQ(rig.manager.operations, 1);
    EXPECT_EQ(rig.installer.value("NAME"), "Jo");
    EXPECT_EQ(rig.installer.value("ACCEPT"), "1");
    // The person types the item's number, counted from 1, and the variable gets its index, counted
    // from 0: "2" is stored as "1".
    EXPECT_EQ(rig.installer.value("KIND"), "1");
    EXPECT_EQ(rig.installer.value("INSTALLDIR"), "/srv/x");
    EXPECT_EQ(rig.installer.value("PW"), "pw");
    EXPECT_EQ(countOf(out, "* Norda Group installer       *"), 1u);
    EXPECT_NE(out.find("Welcome to Norda Tools\nYour name [Admin]:"), std::string::npos) << out;
    EXPECT_NE(out.find("Terms apply."), std::string::npos);
    EXPECT_NE(out.find("- second point"), std::string::npos);
    EXPECT_EQ(out.find("You declined."), std::string::npos);
    EXPECT_NE(out.find("Installing...\n"), std::string::npos);
    EXPECT_NE(out.find("Create /opt/norda/bin\n"), std::string::npos);
    EXPECT_NE(out.find("Installation finished\n"), std::string::npos);
    // The closing text is expanded when it is shown, so it carries the answers typed earlier in
    // the run.
    EXPECT_NE(out.find("Installed in /srv/x for Jo.\n"), std::string::npos);
    EXPECT_EQ(out.find("After the end."), std::string::npos);
    // Nothing is left over: every scripted answer was asked for. A skipped prompt would show here
    // even if the values happened to fit.
    EXPECT_EQ(rig.console.rest(), "");
}

TEST(ConsoleWithDialogManager, UnattendedRunTakesTheDefaultsAndReportsTheOutcome) {
    for (int result : {0, 2}) {
        ManagerRig rig(1);
        rig.manager.result = result;
        // Nobody can accept the license in an unattended run, so the acceptance has to be stored
        // beforehand.
        rig.installer.define("ACCEPT", "1");
        ASSERT_EQ(rig.ui.selectInputProvider("autoInstall"), 0);
        // The result is 0 for the failed operation too; the failure shows in the text printed, not
        // in what startUI returns.
        EXPECT_EQ(rig.ui.startUI(), 0);
        rig.ui.finishUI();
        // The scripted console notes a prompt at the start of each line read, even one that meets
        // the end of the input, so an empty list proves that no line was asked for.
        EXPECT_TRUE(rig.console.prompts.empty());
        EXPECT_EQ(rig.installer.value("NAME"), "");
        EXPECT_EQ(rig.installer.value("INSTALLDIR"), "/opt/norda");
        EXPECT_EQ(rig.manager.operations, 1);
        // A success is the run's ending, as a stop's, a cancel's or a
        // failure's is (it was empty, the line the front end's alone), and
        // said once: the run's end does not say it again.
        const std::string ending = rig.manager.runEnding();
        EXPECT_EQ(ending, result ? "" : "Automatic installation was successful!");
        if (!ending.empty()) rig.ui.sayRunEnding(ending.c_str());
        // The whole output is compared, so an outcome said twice fails. For result 2 the ending is
        // empty and the error line is already printed without sayRunEnding.
        EXPECT_EQ(rig.console.output, result ? "The automatic installer has encountered an ERROR!\n"
                                             : "Automatic installation was successful!\n");
    }
}

TEST(ConsoleWithDialogManager, DeclinedLicenseShowsTheDeclinedDialog) {
    ManagerRig rig;
    rig.console.input = "Jo\n\n\nno\n";
    ASSERT_EQ(rig.ui.selectInputProvider(""), 0);
    rig.ui.startUI();
    EXPECT_NE(rig.console.output.find("You declined."), std::string::npos);
}

}  // namespace

namespace {

// The text inside a Field names its variable, and the Finish text shows both variables, so the
// last dialog reveals what the two steps stored.
constexpr const char* kSteps = R"(<NordaGroupInstallation>
  <Dialogs>
    <Steps Special="HasSubDialogs">
      <Text>Setting up in steps</Text>
      <SubDialogs>
        <First><Text>Step one</Text><Field Type="EditBox" Label="First answer">ONE</Field></First>
        <Second><Text>Step two</Text><Field Type="CheckBox" Label="Second answer">TWO</Field></Second>
      </SubDialogs>
    </Steps>
    <Finish Special="Finish"><Text>Done: [ONE] [TWO]</Text></Finish>
  </Dialogs>
</NordaGroupInstallation>)";

TEST(ConsoleWithDialogManager, SubDialogsAreWalkedInTurn) {
    ScriptedConsole console;
    TestInstaller installer;
    ConsoleUI ui(true, 0, 0);
    installer.load(kSteps);
    ASSERT_EQ(installer.readDialogs(false), 0);
    // The stored values become the offered defaults: "a" is shown as [a], and "0" puts the
    // brackets around no.
    installer.define("ONE", "a");
    installer.define("TWO", "0");
    ConsoleDialogManager manager(&installer, &ui, &installer.console);
    ui.setConsole(&console);
    ui.setInstaller(&installer);
    ui.setDialogManager(&manager);
    // One line for each sub-dialog. Both answers differ from the defaults, so "Done: b 1" can only
    // come from what was typed.
    console.input = "b\nyes\n";
    ASSERT_EQ(ui.selectInputProvider("uninstall"), 0);
    EXPECT_EQ(ui.startUI(), 0);
    const std::string& out = console.output;
    // rfind with position 0 can match only at the start, so this checks that the banner is the
    // very first output.
    EXPECT_EQ(out.rfind("*******************************\n* Norda Group uninstaller     *\n", 0), 0u) << out;
    const size_t one = out.find("Step one\nFirst answer [a]:");
    const size_t two = out.find("Step two\nSecond answer ([no] or yes): ");
    EXPECT_NE(one, std::string::npos) << out;
    EXPECT_NE(two, std::string::npos) << out;
    // The checks for npos above are needed: npos is the largest size_t, so a missing second step
    // would pass this comparison.
    EXPECT_LT(one, two);
    EXPECT_NE(out.find("Done: b 1\n"), std::string::npos) << out;
}

}  // namespace
