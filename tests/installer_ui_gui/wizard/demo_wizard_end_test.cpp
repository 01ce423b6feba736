// The pages that end a run of the demo package's wizard, closed as a person
// closes a window: the window's close box (the test stands in for the
// window manager, which the test display does not run). On the installed
// product's Finish page, the failure page and the uninstaller's "is
// removed" page the run is over, and the close box is their Finish: no
// question, nothing undone. The installer executable of this build runs as
// a process of its own; the test gives it X input and messages from
// outside, as a person and their window manager do.
#include "demo_wizard.h"

using namespace demo_wizard;

namespace {

constexpr const char* kWizardTitle = "Norda Demo Tools";

class WizardEnd : public WizardTest {
protected:
    // Clicks the close box of the wizard's window (as the window manager
    // tells the window) and waits for the run to end. A question asked
    // instead fails the test; the question is then left open, and the run
    // is killed at the end of the test.
    int closeAndWaitForTheEnd(WizardRun& run) {
        if (!closeWindowByTitle(kWizardTitle)) {
            ADD_FAILURE() << "no window titled " << kWizardTitle;
            return -1;
        }
        bool asked = false;
        waitUntil(
            [&] {
                asked = findWindowByTitle(kCancelQuestionTitle).found;
                return asked || run.waitForExit(0ms) != -1;
            },
            30s);
        if (asked) {
            run.robot.screenshot("failed-close-box-question");
            ADD_FAILURE() << "the close box asked whether to cancel a run that is over";
            return -1;
        }
        return run.waitForExit(0ms);
    }
    bool installed(Machine& machine) {
        return fs::exists(machine.base / "root/opt/norda-demo/bin/norda-demo") &&
               !registeredUninstallCommand(machine).empty();
    }
};


// The installation is complete and registered: closing its last page keeps
// it so, and the run ends as Finish ends it (the close box used to ask
// "This will cancel the installation ...", with Yes as the default, and
// Yes rolled the finished product back).
TEST_F(WizardEnd, TheCloseBoxOnTheFinishPageKeepsTheInstallation) {
    WizardRun run(folder_.path / "gui", package_);
    ASSERT_TRUE(run.throughTheCopy());
    ASSERT_TRUE(run.advance([&](int) { run.robot.key(WXK_RETURN); }, "Finish"));
    const int status = closeAndWaitForTheEnd(run);
    ASSERT_NE(status, -1) << "the close box did not end the run\n" << run.log.text();
    EXPECT_EQ(status, 0) << run.output();
    EXPECT_TRUE(installed(run.machine)) << "the finished installation is gone";
    EXPECT_EQ(run.log.count("Cancelled"), 0) << run.log.text();
}

// A failed installation was undone already: its failure page closes as its
// Finish does, without asking, and nothing is installed or registered.
TEST_F(WizardEnd, TheCloseBoxOnTheFailurePageEndsTheRunWithoutAQuestion) {
    WizardRun run(folder_.path / "gui", package_);
    ASSERT_TRUE(run.toOptions());
    // A folder nobody may write into (immutable) fails the installation.
    const ImmutableFolder immutable(folder_.path / "locked" / "demo", "uninstall");
    if (!immutable.made) GTEST_SKIP() << "chattr is not available";
    Robot& robot = run.robot;
    robot.click(260 + 150, 76 + 8);  // the folder box
    robot.key('a', wxMOD_CONTROL);
    robot.key(WXK_BACK);
    robot.type(immutable.path.string());
    ASSERT_TRUE(run.advance([&](int) { robot.key('I', wxMOD_ALT); }, "CopyProgress"));
    ASSERT_TRUE(run.log.waitFor("Main installation complete")) << run.log.text();
    ASSERT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 60s)) << "Next stayed disabled";
    robot.settle();
    ASSERT_TRUE(run.advance([&](int) { robot.key(WXK_RETURN); }, "RevertInstallation"));
    ASSERT_TRUE(run.page("BadFinish"));
    const int status = closeAndWaitForTheEnd(run);
    ASSERT_NE(status, -1) << "the close box did not end the run\n" << run.log.text();
    // The failed run's exit code, as its Finish button gives it.
    EXPECT_EQ(status, 255) << run.output();
    EXPECT_TRUE(fs::is_empty(run.machine.base / "root")) << "the failed installation left files behind";
    EXPECT_EQ(registeredUninstallCommand(run.machine), "");
}

// The removal is done: the uninstaller's "is removed" page closes as its
// Finish does, without asking (the question used to speak of cancelling
// "the installation").
TEST_F(WizardEnd, TheCloseBoxOnTheUninstallersLastPageEndsItWithoutAQuestion) {
    Machine machine(folder_.path / "machine");
    ASSERT_EQ(machine.run({(machine.base / "setup/installer").string(), "-gui=0", "-auto", "-VARIABLE_ACCEPT=1",
                           "-bin=" + package_.string()},
                          "install.txt"),
              0)
        << readFile(machine.base / "install.txt");
    ASSERT_TRUE(installed(machine));
    std::vector<std::string> command = splitCommand(registeredUninstallCommand(machine));
    ASSERT_FALSE(command.empty());
    command.push_back("-debug=1");
    // The registered command hands over to a copy of itself and returns;
    // the copy shows the pages and writes the debug log.
    EXPECT_EQ(machine.run(command, "uninstall.txt"), 0) << readFile(machine.base / "uninstall.txt");
    DebugLog log{machine.base / "tmp"};
    Robot robot;
    auto advance = [&](const std::function<void()>& input, const char* next) {
        const std::string needle = std::string("Setting dialog \"") + next + "\"";
        const int before = log.count(needle);
        for (int attempt = 0; attempt < 4; ++attempt) {
            input();
            if (waitUntil([&] { return log.count(needle) > before; }, 8s)) {
                robot.settle();
                return true;
            }
        }
        ADD_FAILURE() << "the uninstaller never showed " << next << "\n" << log.text();
        return false;
    };
    ASSERT_TRUE(log.waitFor("Setting dialog \"Welcome\"")) << log.text();
    robot.settle();
    ASSERT_TRUE(advance([&] { robot.key('R', wxMOD_ALT); }, "CopyProgress"));  // "&Remove"
    ASSERT_TRUE(waitUntil([&] { return !fs::exists(machine.base / "root/opt"); }, 60s)) << log.text();
    ASSERT_TRUE(advance(
        [&] {
            if (waitUntil([&] { return buttonShowsEnabled(robot, kNextColumn); }, 60s))
                robot.key(WXK_RETURN);
        },
        "Finish"));
    const int ends = log.count("finished (res=");
    ASSERT_TRUE(closeWindowByTitle(kWizardTitle)) << "no window titled " << kWizardTitle;
    bool asked = false;
    const bool ended = waitUntil(
        [&] {
            asked = findWindowByTitle(kCancelQuestionTitle).found;
            return asked || log.count("finished (res=") > ends;
        },
        30s);
    if (asked) robot.screenshot("failed-uninstall-close-box-question");
    ASSERT_FALSE(asked) << "the close box asked whether to cancel a removal that is over";
    ASSERT_TRUE(ended) << "the close box did not end the uninstaller\n" << log.text();
    const std::string text = log.text();
    EXPECT_EQ(text.rfind("finished (res="), text.rfind("finished (res=0)")) << "the removal's copy failed\n" << text;
    EXPECT_TRUE(waitUntil([&] { return productGone(machine); }, 30s));
}

}  // namespace
