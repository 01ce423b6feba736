// The installer's texts, cancel messages, theme conditions and command-line
// rules as the installation's variables shape them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "installer/core/param_list.h"
#include "recording_installer.h"
#include "recording_ui.h"

namespace {

using installer_test::RecordingInstaller;

// Each getter expands the variables in its element's text and tells the outcome by its result: 0
// for a text, 1 for a text that expanded to nothing, -1 for a missing element, a null buffer or a
// path that does not fit.
TEST(InstallerVariables, ExpandedGetters) {
    RecordingInstaller installer;
    installer.load(R"(<NordaGroupInstallation>
  <ProductDesc><Fullname>P</Fullname></ProductDesc>
  <Installation><Uninstall>
    <InstallLogFile>[INSTALLDIR]/install.log</InstallLogFile>
    <InstallBackupFile>[EMPTY]</InstallBackupFile>
    <UninstallXmlFile>[INSTALLDIR]/[XML/NordaGroupInstallation/ProductDesc/Fullname].xml</UninstallXmlFile>
  </Uninstall></Installation>
</NordaGroupInstallation>)");
    installer.variables.setValue("INSTALLDIR", "/opt/p");
    installer.variables.setValue("EMPTY", "");
    struct Case {
        int (Installer::*getter)(char*, int);
        int result;
        const char* text;
    } cases[] = {
        {&Installer::getInstallLogFile, 0, "/opt/p/install.log"},
        {&Installer::getInstallBackupFile, 1, ""},   // expanded to nothing
        {&Installer::getUninstallCmd, -1, ""},       // missing
        {&Installer::getUninstallXmlFile, 0, "/opt/p/P.xml"},  // a predefined name through the installer
    };
    for (const Case& c : cases) {
        // The buffer starts as "old", so the empty text expected with 1 and -1 shows that the
        // getter clears it instead of leaving it alone.
        char buffer[Installer::kPathSize] = "old";
        EXPECT_EQ((installer.*c.getter)(buffer, sizeof buffer), c.result) << c.text;
        EXPECT_STREQ(buffer, c.text);
        // A null buffer gives -1 even for the getters that have a text, although the length passed
        // with it is 10.
        EXPECT_EQ((installer.*c.getter)(nullptr, 10), -1);
    }
    // A path that does not fit is refused, never cut: a cut one names
    // another file.
    char small[8] = "old";
    // "/opt/p/install.log" needs 18 characters and the terminator, 19 bytes against the 8 given.
    // Cut to fit, it would read "/opt/p/", a folder.
    EXPECT_EQ(installer.getInstallLogFile(small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

// The window thread sets the installer's state once a second while the
// install thread expands [INSTALLER_STATE] for every file: the value is
// always one that was set (a torn or racing read is what the thread
// sanitizer build reports here).
TEST(InstallerVariables, TheStateIsSetOnOneThreadWhileAnotherReadsIt) {
    RecordingInstaller installer;
    std::atomic<bool> stop{false};
    // The thread uses installer and stop by reference, so it has to be joined before either goes
    // out of scope.
    std::thread window([&] {
        for (int i = 0; !stop.load(); ++i)
            installer.setInstallerState(i % 2 ? InstallerState::Busy : InstallerState::Idle);
    });
    char buffer[64];
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(installer.variables.getValue("INSTALLER_STATE", buffer, sizeof buffer), kVariablePredefined);
        const std::string value = buffer;
        // The state expands to its number in decimal. A read may come before the window thread's
        // first set, so the state a new installer starts with has to be one of these two as well.
        EXPECT_TRUE(value == std::to_string(InstallerState::Busy) || value == std::to_string(InstallerState::Idle))
            << value;
    }
    // Has to come before the join: the window thread leaves its loop only once it sees the flag.
    stop = true;
    window.join();
}

TEST(InstallerVariables, PredefinedNamesComeFromTheInstaller) {
    RecordingInstaller installer;
    char buffer[64];
    installer.setInstallerState(InstallerState::Busy);
    EXPECT_EQ(installer.variables.getValue("INSTALLER_STATE", buffer, sizeof buffer), kVariablePredefined);
    EXPECT_STREQ(buffer, "5");
    installer.setGraphical(1);
    EXPECT_EQ(installer.variables.getValue("GUI_INSTALL", buffer, sizeof buffer), kVariablePredefined);
    EXPECT_STREQ(buffer, "1");
    copyBounded(installer.packageFile, "/downloads/setup.bin", Installer::kPathSize);
    // The value is the last part of packageFile's path, without its folder.
    EXPECT_EQ(installer.variables.getValue("INSTALLER_BINARY_NAME", buffer, sizeof buffer), kVariablePredefined);
    EXPECT_STREQ(buffer, "setup.bin");
    // Here the installer is asked directly, not through its variables; 2 says that the name is not
    // one it defines.
    EXPECT_EQ(installer.getPredefinedVariable("NOT_PREDEFINED", buffer, sizeof buffer), 2);
}

TEST(InstallerVariables, TitleIsExpanded) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><ProductDesc><Title>Setup of [PRODUCT]</Title>"
                   "</ProductDesc></NordaGroupInstallation>");
    installer.variables.setValue("PRODUCT", "Tindra");
    char buffer[64];
    EXPECT_EQ(installer.getTitle(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Setup of Tindra");

    RecordingInstaller raw;
    raw.load("<NordaGroupInstallation><ProductDesc><Title>[NOTHING]</Title></ProductDesc></NordaGroupInstallation>");
    // The result is still 0, unlike that of getInstallBackupFile, which returns 1 when its text
    // expands to nothing.
    EXPECT_EQ(raw.getTitle(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "[NOTHING]");  // an expansion to nothing shows the raw text
}

// The state chooses the element: Busy takes AbortBusy, Running takes AbortInstall, Idle and
// Blocked take Cancel. Skip comes back as 1, 0 or -1 for true, false or not evaluable. With A set
// to 1, "[A] == 1" gives 1 and "[A] == 2" gives 0, while "1 = 1" gives -1 because the comparison
// is written ==.
TEST(InstallerVariables, AbortMessagesByState) {
    RecordingInstaller installer;
    installer.load(R"(<NordaGroupInstallation><ProductDesc><AbortMessages>
  <AbortBusy Skip="[A] == 1">Busy in [WHERE]</AbortBusy>
  <AbortInstall Skip="[A] == 2">Installing</AbortInstall>
  <Cancel Skip="1 = 1">Cancel?</Cancel>
</AbortMessages></ProductDesc></NordaGroupInstallation>)");
    installer.variables.setValue("A", "1");
    installer.variables.setValue("WHERE", "here");
    struct Case {
        int state;
        const char* text;
        int skip;
    } cases[] = {
        {InstallerState::Busy, "Busy in here", 1},
        {InstallerState::Running, "Installing", 0},
        {InstallerState::Idle, "Cancel?", -1},  // the condition cannot be evaluated
        {InstallerState::Blocked, "Cancel?", -1},
    };
    for (const Case& c : cases) {
        // Neither "old" nor 9 is expected in a row, so an output the call leaves untouched fails
        // the test.
        RefString text = RefString::fromCString("old");
        int skip = 9;
        installer.getAbortMessages(text, c.state, skip);
        EXPECT_STREQ(text.c_str(), c.text) << c.state;
        EXPECT_EQ(skip, c.skip) << c.state;
    }

    RecordingInstaller none;
    none.load("<NordaGroupInstallation><ProductDesc><AbortMessages><Cancel>No skip</Cancel></AbortMessages>"
              "</ProductDesc></NordaGroupInstallation>");
    RefString text = RefString::fromCString("old");
    int skip = 9;
    // Cancel does not stand in for the missing AbortInstall: the old text is reset to null, and
    // skip becomes 0 instead of keeping its 9.
    none.getAbortMessages(text, InstallerState::Running, skip);
    EXPECT_TRUE(text.isNull());  // no AbortInstall: no text
    EXPECT_EQ(skip, 0);
    // A message without a Skip attribute gives 0, not the -1 of a condition that cannot be
    // evaluated.
    none.getAbortMessages(text, InstallerState::Idle, skip);
    EXPECT_STREQ(text.c_str(), "No skip");
    EXPECT_EQ(skip, 0);
}

// DARK is 0, so the first theme is passed over and the second one applies. Inside it each colour
// and group has a condition of its own, which can leave that one colour unset while the rest of
// the theme holds.
TEST(InstallerVariables, ThemeConditions) {
    RecordingInstaller installer;
    installer.load(R"(<NordaGroupInstallation>
  <ColourTheme Condition="[DARK] == 1"><DialogBackground>000000</DialogBackground></ColourTheme>
  <ColourTheme Condition="[DARK] == 0">
    <DialogBackground>FFFFFF</DialogBackground>
    <ActiveText Condition="[DARK] == 1">FF0000</ActiveText>
    <CustomGroup Name="G" Condition="[DARK] == 1">00FF00</CustomGroup>
    <ListBackground>Group:G</ListBackground>
  </ColourTheme>
  <ColourTheme Condition="1 = 1"><ButtonsText>123456</ButtonsText></ColourTheme>
</NordaGroupInstallation>)");
    installer.variables.setValue("DARK", "0");
    installer.readColourTheme();
    EXPECT_TRUE(installer.isColourThemeEnabled());
    // The six digits FFFFFF come back with a top byte of FF, which keeps a white that was set
    // apart from kColourUnset.
    EXPECT_EQ(installer.getThemeColour(DialogBackground), 0xFFFFFFFFu);
    EXPECT_EQ(installer.getThemeColour(ActiveText), kColourUnset);
    EXPECT_EQ(installer.getThemeColour(ListBackground), kColourUnset);  // the group was skipped
    EXPECT_EQ(installer.getThemeColour(ButtonsText), kColourUnset);     // an erroneous condition is false

    RecordingInstaller off;
    off.load("<R><ColourTheme Condition=\"1 == 2\"><DialogBackground>000000</DialogBackground></ColourTheme></R>");
    // When the only theme's condition is false, theming as a whole is off, not just its colours.
    off.readColourTheme();
    EXPECT_FALSE(off.isColourThemeEnabled());
    EXPECT_EQ(off.getThemeColour(DialogBackground), kColourUnset);
}

// Made anew for each case, so that messages, exit code and error of one case cannot count for the
// next.
struct RulesRun {
    ErrorChain err;
    RecordingUI ui;
};

// A filter names the options that are accepted, and another one stops the run. Filters add up:
// with a and b in two active filters, -a and -b both pass. An erroneous List condition counts as
// true, the opposite of an erroneous theme condition, so "1 = 1" still lists "x, y". A print
// argument shows its text and lets the run go on.
TEST(InstallerVariables, CommandLineRuleConditionsAndTexts) {
    struct Case {
        const char* name;
        std::string rules;
        std::vector<const char*> options;
        bool stops;
        std::vector<std::string> texts;  // the messages shown, in order
        std::string caption;             // of the last message
    } cases[] = {
        {"inactive filter", "<Filter Condition='[STRICT] == 1'><Arg>auto</Arg></Filter>", {"-x"}, false, {}, ""},
        {"filter without listing", "<Filter List='[STRICT] == 1'><Arg>auto</Arg><Body>Unknown for [PRODUCT].</Body></Filter>",
         {"-x"}, true, {"Unknown for Tindra."}, "<null>"},
        {"filter with an erroneous list condition lists",
         "<Filter List='1 = 1'><Arg>auto</Arg><Title>[PRODUCT] setup</Title></Filter>", {"-x", "-y"}, true,
         {"Unrecognized command line arguments: \n  x, y"}, "Tindra setup"},
        {"later filter adds names", "<Filter><Arg>a</Arg></Filter><Filter Condition='[STRICT] == 0'><Arg>b</Arg></Filter>",
         {"-a", "-b"}, false, {}, ""},
        {"inactive argument", "<Argument Name='a' Action='print' Condition='[STRICT] == 1'>A</Argument>", {"-a"}, false,
         {}, ""},
        {"expanded argument", "<Argument Name='a' Action='print'><Title>[PRODUCT]</Title><Body>Hi [PRODUCT]</Body></Argument>",
         {"-a"}, false, {"Hi Tindra"}, "Tindra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RulesRun run;
        RecordingInstaller installer;
        const std::string xml = "<NordaGroupInstallation><CommandLineOverrides>" + c.rules +
                                "</CommandLineOverrides></NordaGroupInstallation>";
        installer.load(xml.c_str());
        installer.variables.setValue("STRICT", "0");
        // Conditions and texts are evaluated while the rules are executed, so both variables have
        // to be set before that call.
        installer.variables.setValue("PRODUCT", "Tindra");
        ParamList params;
        // The options go in without a program name before them, so the first one already counts.
        ASSERT_EQ(params.fromArguments(int(c.options.size()), c.options.data()), 0);
        installer.setCommandLine(&params);
        installer.executeCommandLineOverrides(run.err, &run.ui);
        EXPECT_EQ(bool(run.err), c.stops);
        const auto& messages = run.ui.journal->messages;
        // Has to be an ASSERT: the loop below uses the index of a message for c.texts too, and
        // would run past its end if more messages were shown than expected.
        ASSERT_EQ(messages.size(), c.texts.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].text, c.texts[i]);
        }
        // Cases without a message have no caption to compare, and back() must not be called on an
        // empty list. "<null>" is the caption recorded when the rule has no Title.
        if (!messages.empty()) {
            EXPECT_EQ(messages.back().caption, c.caption);
        }
        // A run that the rules stop also leaves exit code -2 with the front end; for the other
        // cases the code is not checked.
        if (c.stops) {
            EXPECT_EQ(run.ui.journal->exitCode, -2);
        }
    }
}

}  // namespace
