// The console front end driving the dialog manager through a description's
// dialogs: the same walk the installer makes, with scripted input and an
// injected console size.
#include <gtest/gtest.h>

#include "console_test_support.h"
#include "installer/core/dialog_manager.h"

using console_test::countOf;
using console_test::ScriptedConsole;
using console_test::TestInstaller;

namespace {

constexpr const char* kDescription = R"(<NordaGroupInstallation>
  <Dialogs>
    <Welcome>
      <Text>Welcome to [PRODUCT]</Text>
      <Image>logo</Image>
      <Field Type="EditBox" Label="Your name">NAME</Field>
    </Welcome>
    <License>
      <RichEditText>license.rtf</RichEditText>
      <Field Type="CheckBox" Label="Accept the license">ACCEPT</Field>
    </License>
    <Declined Condition="[ACCEPT] == 0">
      <Text>You declined.</Text>
    </Declined>
    <Options>
      <HtmlEditText Details="NordaMarkdown">notes.md</HtmlEditText>
      <Field Type="RadioButtons" Label="Kind" Content="Full;Custom" Description="Everything;Pick">KIND</Field>
      <Field Type="Directory" Label="Folder">INSTALLDIR</Field>
      <Field Type="Password" Label="Password">PW</Field>
      <Field Type="InstallParameter" Label="No console form">NAME</Field>
    </Options>
    <CopyProgress>
      <Text>Installing...</Text>
    </CopyProgress>
    <Finish Special="Finish">
      <Text>Installed in [INSTALLDIR] for [NAME].</Text>
    </Finish>
    <Never>
      <Text>After the end.</Text>
    </Never>
  </Dialogs>
</NordaGroupInstallation>)";

// The operation behind CopyProgress is the test's.
class ConsoleDialogManager : public DialogManager {
public:
    using DialogManager::DialogManager;
    ~ConsoleDialogManager() override { stopWork(); }
    bool startOperationDialog(DialogPosition position, const char* name) override {
        const int type = operationDialogType(name);
        if (type < 0) return false;
        return beginOperation(position, type);
    }
    int runOperation(int) override {
        ++operations;
        if (ui()) {
            ui()->beginProgress();
            ui()->setProgress(100);
            ui()->addDetail("Create /opt/norda/bin", false);
            ui()->endProgress();
            ui()->setStatus("Installation finished");
        }
        return result;
    }
    int result = 0;
    int operations = 0;
};

struct ManagerRig {
    explicit ManagerRig(int quiet = 0) : ui(false, 0, quiet), manager(&installer, &ui, &installer.console) {
        installer.load(kDescription);
        EXPECT_EQ(installer.readDialogs(false), 0);
        installer.readControlVariableNames();
        installer.define("PRODUCT", "Norda Tools");
        installer.define("NAME", "", "Admin");
        installer.define("ACCEPT", "0");
        installer.define("KIND", "0");
        installer.define("INSTALLDIR", "/opt/norda", "/opt/norda");
        installer.define("PW", "", "");
        installer.packaged["license.rtf"] = "{\\rtf1\\ansi Terms \\b apply\\b0 .\\par}";
        installer.packaged["notes.md"] = "# Notes\n\n- first point\n- second point\n";
        ui.setConsole(&console);
        ui.setInstaller(&installer);
        ui.setDialogManager(&manager);
        console.setSize(100, 40);
    }
    ScriptedConsole console;
    TestInstaller installer;
    ConsoleUI ui;
    ConsoleDialogManager manager;
};

TEST(ConsoleWithDialogManager, InteractiveRunThroughTheDescriptionsDialogs) {
    ManagerRig rig;
    rig.console.input =
        "Jo\n"      // name
        "\n\n"      // the license text: Enter before it and after its page
        "yes\n"     // accept
        "\n\n"      // the notes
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
    EXPECT_NE(out.find("Installed in /srv/x for Jo.\n"), std::string::npos);
    EXPECT_EQ(out.find("After the end."), std::string::npos);
    EXPECT_EQ(rig.console.rest(), "");
}

TEST(ConsoleWithDialogManager, UnattendedRunTakesTheDefaultsAndReportsTheOutcome) {
    for (int result : {0, 2}) {
        ManagerRig rig(1);
        rig.manager.result = result;
        rig.installer.define("ACCEPT", "1");
        ASSERT_EQ(rig.ui.selectInputProvider("autoInstall"), 0);
        EXPECT_EQ(rig.ui.startUI(), 0);
        rig.ui.finishUI();
        EXPECT_TRUE(rig.console.prompts.empty());
        EXPECT_EQ(rig.installer.value("NAME"), "");
        EXPECT_EQ(rig.installer.value("INSTALLDIR"), "/opt/norda");
        EXPECT_EQ(rig.manager.operations, 1);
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
