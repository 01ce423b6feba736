// The pages that end a run of the demo package's wizard, closed as a person
// closes a window: the window's close box (the test stands in for the
// window manager, which the test display does not run). On the installed
// product's Finish page, the failure page and the uninstaller's "is
// removed" page the run is over, and the close box is their Finish: no
// question, nothing undone; so it is on the uninstaller's progress page
// once the removal has ended, for its Cancel button as well. The installer executable of this build runs as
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


// Cancel before the installation step, by the page's Cancel or the close
// box, answered Yes: nothing was changed, and the run's ending says so as
// its last line on standard output (it used to end saying nothing), with
// the code of a cancel before any change.
TEST_F(WizardEnd, ACancelBeforeTheInstallationSaysItsEnding) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Cancel");
        WizardRun run(folder_.path / (closeBox ? "close-box" : "cancel"), package_);
        ASSERT_TRUE(run.page("Welcome"));
        if (closeBox)
            ASSERT_TRUE(closeWindowByTitle(kWizardTitle)) << "no window titled " << kWizardTitle;
        else
            run.robot.click(kCancelColumn, kButtonRow);
        ASSERT_TRUE(run.waitForWindow(kCancelQuestionTitle)) << "no question\n" << run.log.text();
        pointAtWindow(kCancelQuestionTitle);
        run.robot.key('Y', wxMOD_ALT);  // "Yes"
        const int status = run.waitForExit(30s);
        ASSERT_NE(status, -1) << "the run did not end\n" << run.log.text();
        EXPECT_EQ(status, 0) << run.output();
        std::string output = run.output();
        while (!output.empty() && output.back() == '\n') output.pop_back();
        const size_t last = output.find_last_of('\n');
        EXPECT_EQ(last == std::string::npos ? output : output.substr(last + 1),
                  "The installation of Norda Demo Tools was cancelled before it changed anything")
            << run.output();
        EXPECT_FALSE(installed(run.machine));
    }
}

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

// The demo installed unattended on a machine of its own, and its registered
// uninstall command run in the wizard: the command hands over to a copy of
// itself and returns; the copy shows the pages and writes the debug log,
// through which the test follows it.
struct GraphicalUninstall {
    explicit GraphicalUninstall(const fs::path& base, const fs::path& package) : machine(base), log{base / "tmp"} {
        const int installed = machine.run({(machine.base / "setup/installer").string(), "-gui=0", "-auto",
                                           "-VARIABLE_ACCEPT=1", "-bin=" + package.string()},
                                          "install.txt");
        if (installed != 0) {
            ADD_FAILURE() << readFile(machine.base / "install.txt");
            return;
        }
        std::vector<std::string> command = splitCommand(registeredUninstallCommand(machine));
        if (command.empty()) {
            ADD_FAILURE() << "no uninstall command was registered";
            return;
        }
        command.push_back("-debug=1");
        started = machine.run(command, "uninstall.txt") == 0;
        if (!started) ADD_FAILURE() << readFile(machine.base / "uninstall.txt");
    }
    bool advance(const std::function<void()>& input, const char* next) {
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
    }
    // From the welcome page through the removal, to its progress page once
    // the removal has ended and the page's buttons show enabled.
    bool throughTheRemoval() {
        if (!started) return false;
        if (!log.waitFor("Setting dialog \"Welcome\"")) {
            ADD_FAILURE() << log.text();
            return false;
        }
        robot.settle();
        if (!advance([&] { robot.key('R', wxMOD_ALT); }, "CopyProgress")) return false;  // "&Remove"
        if (!waitUntil([&] { return !fs::exists(machine.base / "root/opt"); }, 60s) ||
            !waitUntil([&] { return buttonShowsEnabled(robot, kNextColumn); }, 60s)) {
            ADD_FAILURE() << "the removal did not end\n" << log.text();
            return false;
        }
        robot.settle();
        return true;
    }
    // Gives the input that should end the uninstaller and waits for its
    // end: false when it asked a question instead (the question is left
    // answered Yes, so that the run ends) or did not end.
    bool endsWithoutAQuestion(const std::function<void()>& input, const std::string& what) {
        const int ends = log.count("finished (res=");
        input();
        bool asked = false;
        const bool ended = waitUntil(
            [&] {
                asked = findWindowByTitle(kCancelQuestionTitle).found;
                return asked || log.count("finished (res=") > ends;
            },
            30s);
        if (asked) {
            robot.screenshot("failed-uninstall-question");
            // Answered, so that the uninstaller does not outlive the test.
            pointAtWindow(kCancelQuestionTitle);
            robot.key('Y', wxMOD_ALT);
            waitUntil([&] { return log.count("finished (res=") > ends; }, 30s);
        }
        EXPECT_FALSE(asked) << what << " asked whether to cancel a removal that is over";
        EXPECT_TRUE(ended || asked) << what << " did not end the uninstaller\n" << log.text();
        return ended && !asked;
    }

    Machine machine;
    DebugLog log;
    Robot robot;
    bool started = false;
};

// The removal is done: the uninstaller's "is removed" page closes as its
// Finish does, without asking (the question used to speak of cancelling
// "the installation").
TEST_F(WizardEnd, TheCloseBoxOnTheUninstallersLastPageEndsItWithoutAQuestion) {
    GraphicalUninstall run(folder_.path / "machine", package_);
    ASSERT_TRUE(run.throughTheRemoval());
    ASSERT_TRUE(run.advance([&] { run.robot.key(WXK_RETURN); }, "Finish"));
    const auto closeBox = [&] { ASSERT_TRUE(closeWindowByTitle(kWizardTitle)) << "no window titled " << kWizardTitle; };
    ASSERT_TRUE(run.endsWithoutAQuestion(closeBox, "the close box"));
    const std::string text = run.log.text();
    EXPECT_EQ(text.rfind("finished (res="), text.rfind("finished (res=0)")) << "the removal's copy failed\n" << text;
    EXPECT_TRUE(waitUntil([&] { return productGone(run.machine); }, 30s));
    EXPECT_FALSE(fs::exists(run.machine.base / "state/protected/Norda Demo Tools")) << "protected copies are left";
}

// Once the removal has ended, the run is over on its progress page too
// (the page says "The uninstall was successful."): Cancel and the close
// box end the uninstaller as Finish does, with no question and nothing
// left registered (Cancel used to ask "This will cancel the removal of
// Norda Demo Tools. Are you sure?").
TEST_F(WizardEnd, CancelAndTheCloseBoxAfterTheRemovalEndTheUninstallerWithoutAQuestion) {
    const std::pair<const char*, std::function<void(Robot&)>> ways[] = {
        {"Cancel", [](Robot& robot) { robot.key('C', wxMOD_ALT); }},
        {"the close box", [](Robot&) { EXPECT_TRUE(closeWindowByTitle(kWizardTitle)); }},
    };
    int machineNumber = 0;
    for (const auto& [what, input] : ways) {
        SCOPED_TRACE(what);
        GraphicalUninstall run(folder_.path / ("machine-" + std::to_string(machineNumber++)), package_);
        ASSERT_TRUE(run.throughTheRemoval());
        run.robot.screenshot(std::string("uninstall-removed-before-") + (what[0] == 'C' ? "cancel" : "close"));
        EXPECT_EQ(run.log.count("Setting dialog \"Finish\""), 0);
        ASSERT_TRUE(run.endsWithoutAQuestion([&] { input(run.robot); }, what)) << run.log.text();
        const std::string text = run.log.text();
        EXPECT_NE(text.find("finished (res=0)"), std::string::npos) << "the run did not end as finished\n" << text;
        EXPECT_TRUE(waitUntil([&] { return productGone(run.machine); }, 30s)) << "something of the product is left";
        // The steps before the last page ran, as Finish would have them: the
        // removed product's protected copies went with its registration.
        EXPECT_NE(text.find("Setting dialog \"UnregisterApplication\""), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(run.machine.base / "state/protected/Norda Demo Tools")) << "protected copies are left";
    }
}

}  // namespace
