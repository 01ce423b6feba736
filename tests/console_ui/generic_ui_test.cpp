// The shared front-end base: choosing the input provider and the run's
// exit code.
#include <gtest/gtest.h>

#include <fstream>

#include "console_test_support.h"
#include "tests/common/temp_dir_fixture.h"

using console_test::ScriptedConsole;

namespace {

// Adds nothing to TempDirTest; the separate name groups the provider tests, which write their
// answer files under its temporary directory.
class ProviderChoiceTest : public TempDirTest {};

TEST_F(ProviderChoiceTest, NamesChooseTheProvider) {
    const std::string answers = path("answers.xml");
    // An empty DefValues under this root is enough for the file to be accepted as an answer file;
    // the next test shows another root element being turned down.
    writeFile(answers, "<NordaGroupInstallation><DefValues/></NordaGroupInstallation>");
    // Pairs a mode with whether an Automated provider is expected. For example, "uninstall" alone
    // leaves the choice with the user, while "autoUninstall" and the path of an existing answer
    // file both give an automated run.
    struct Case {
        std::string mode;
        bool automated;
    } cases[] = {{"", false},
                 {"uninstall", false},
                 {"autoUninstall", true},
                 {"autoInstall", true},
                 {"AutoInstall", true /* a path that does not exist */},
                 {answers, true}};
    for (const Case& c : cases) {
        // A new console for each mode keeps the output of one case from satisfying the search in
        // another. It is declared before the ui, which is given its address, so it is destroyed
        // after it.
        ScriptedConsole console;
        ConsoleUI ui(false, 0, 0);
        ui.setConsole(&console);
        // The result is 0 for a missing answer file too, so it cannot tell the cases apart; the
        // type of the provider has to be looked at.
        EXPECT_EQ(ui.selectInputProvider(c.mode.c_str()), 0) << c.mode;
        const bool isAutomated = dynamic_cast<Automated*>(ui.getInputProvider()) != nullptr;
        // The name has no directory part, so this case relies on the working directory holding no
        // file called AutoInstall.
        if (c.mode == "AutoInstall") {
            // Comparisons are exact: this is taken for a missing answer file.
            EXPECT_FALSE(isAutomated);
            EXPECT_NE(console.output.find("\"AutoInstall\" does not exist!"), std::string::npos);
        } else {
            EXPECT_EQ(isAutomated, c.automated) << c.mode;
        }
    }
}

TEST_F(ProviderChoiceTest, RejectedAnswerFileFallsBackToTheUser) {
    // This file exists and is well-formed XML, so only its content can lead to the rejection,
    // unlike the missing file in the test above.
    const std::string bare = path("bare.xml");
    writeFile(bare, "<Config/>");
    ScriptedConsole console;
    ConsoleUI ui(false, 0, 0);
    ui.setConsole(&console);
    EXPECT_EQ(ui.selectInputProvider(bare.c_str()), 0);
    // Casting to User, not just failing a cast to Automated, also proves that a provider was set:
    // a null pointer would fail here.
    EXPECT_NE(dynamic_cast<User*>(ui.getInputProvider()), nullptr);
    // The text is matched letter by letter, so it has to change together with the front end's
    // message.
    EXPECT_NE(console.output.find("is not a propper XML installation config file"), std::string::npos);
}

// Ignores its context, so the tests can pass nullptr; 7 cannot be confused with the forced code 0.
int returnsSeven(StartupContext*) { return 7; }

TEST(GenericUITest, ForcedExitCodeWinsOverTheCallback) {
    ConsoleUI ui(false, 0, 0);
    EXPECT_EQ(ui.run(returnsSeven, nullptr, nullptr), 7);
    // Zero counts as a forced code, so it cannot double as the mark for "none set". The run before
    // this call must come first, as it shows the callback's 7 passing through while nothing is
    // forced.
    ui.setExitCode(0);
    EXPECT_EQ(ui.run(returnsSeven, nullptr, nullptr), 0);
}

// Stubs that make InstallerUI instantiable. It must not override getName, beginProgress or
// endProgress, because the test below checks the inherited versions; a new pure virtual in the
// interface needs a stub here.
class BareUI : public InstallerUI {
public:
    int startUI() override { return 0; }
    int finishUI() override { return 0; }
    int showDialog(int) override { return 0; }
    int showSubDialog(int, int) override { return 0; }
    void updateNavigation(int, int) override {}
    int refreshDialog(int, int, int, bool) override { return 0; }
    int updateFieldStates(int, int) override { return 0; }
    void updateElementVisibility() override {}
    void showElements(int, int, bool) override {}
    int leaveDialog(int) override { return 0; }
    int leaveSubDialog(int, int) override { return 0; }
    int storeDialogValues(int) override { return 0; }
    int storeSubDialogValues(int, int) override { return 0; }
    void clearTaskList() override {}
    void destroySubDialog() override {}
    void keepElement(const char*) override {}
    bool confirmCancel() override { return false; }
    void enableButtons(bool) override {}
    bool isThreaded() override { return false; }
    void setDialogManager(DialogManager*) override {}
    DialogManager* getDialogManager() override { return nullptr; }
    void processEvents() override {}
    int setProgress(int) override { return 0; }
    int setStatus(const char*) override { return 0; }
    void keepAlive() override {}
    int addDetail(const char*, bool) override { return 0; }
    void clearDetails() override {}
    bool askQuestion(const char*, int) override { return false; }
    int isGraphical() override { return 0; }
    int ignoreErrors() override { return 0; }
    int setTaskState(const char*, const char*, int) override { return 0; }
    void windowAction(int) override {}
    void setExitCode(int) override {}
    void showMessage(const char*, const char*, int, int) override {}
};

// Does the same for GenericUI, and also leaves ignoreErrors to the base so that the constructor's
// value can be read back.
class NamedBase : public GenericUI {
public:
    // The 3 is what ignoreErrors returns later; a value other than 0 or 1 shows that the number
    // itself is kept, not just a flag.
    NamedBase() : GenericUI(false, 3) {}
    int startUI() override { return 0; }
    int finishUI() override { return 0; }
    int showDialog(int) override { return 0; }
    int showSubDialog(int, int) override { return 0; }
    void updateNavigation(int, int) override {}
    int refreshDialog(int, int, int, bool) override { return 0; }
    int updateFieldStates(int, int) override { return 0; }
    void updateElementVisibility() override {}
    void showElements(int, int, bool) override {}
    int leaveDialog(int) override { return 0; }
    int leaveSubDialog(int, int) override { return 0; }
    int storeDialogValues(int) override { return 0; }
    int storeSubDialogValues(int, int) override { return 0; }
    void clearTaskList() override {}
    void destroySubDialog() override {}
    void keepElement(const char*) override {}
    bool confirmCancel() override { return false; }
    void enableButtons(bool) override {}
    bool isThreaded() override { return false; }
    void processEvents() override {}
    int setProgress(int) override { return 0; }
    int setStatus(const char*) override { return 0; }
    void keepAlive() override {}
    int addDetail(const char*, bool) override { return 0; }
    void clearDetails() override {}
    bool askQuestion(const char*, int) override { return false; }
    int isGraphical() override { return 0; }
    int setTaskState(const char*, const char*, int) override { return 0; }
    void windowAction(int) override {}
    void showMessage(const char*, const char*, int, int) override {}
    int run(StartupRunCallback, StartupContext*, DialogManager*) override { return 0; }
};

TEST(GenericUITest, NamesAndInheritedProgress) {
    BareUI bare;
    EXPECT_STREQ(bare.getName(), "Unknown");
    // The stubs in both classes return 0, so -1 can only come from an inherited default.
    EXPECT_EQ(bare.beginProgress(), -1);
    EXPECT_EQ(bare.endProgress(), -1);
    NamedBase base;
    EXPECT_STREQ(base.getName(), "GenericUI");
    EXPECT_EQ(base.ignoreErrors(), 3);
    EXPECT_EQ(base.beginProgress(), -1);
    // The second argument, 1, comes back from ignoreErrors, as the 3 does for NamedBase.
    ConsoleUI console(false, 1, 0);
    EXPECT_STREQ(console.getName(), "ConsoleUI");
    EXPECT_EQ(console.ignoreErrors(), 1);
    EXPECT_EQ(console.isGraphical(), 0);
    EXPECT_FALSE(console.isThreaded());
}

}  // namespace
