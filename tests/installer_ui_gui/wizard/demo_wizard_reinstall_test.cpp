// A reinstall of the demo package cancelled in the wizard after its copy
// (and one that fails), as a person does it: the installer executable of this build runs as a
// process of its own and gets clicks and keys through the X server. The
// rollback gives the earlier installation back, and every text says so:
// the Cancel question, the page (its heading, status line and list) and
// the lines on standard output name the installation that is restored and
// where, never that the product is removed (they used to ask "Remove Norda Demo Tools and cancel?" and
// end on "Cancelled: Norda Demo Tools is removed" while the earlier
// installation came back whole).
#include "demo_wizard.h"
#include "tests/installer_windows/terminal_run.h"

using namespace demo_wizard;

namespace {

// The colour of the page's texts.
constexpr uint32_t kFailurePageText = 0x1E2A38;

class DemoWizardReinstall : public WizardTest {
protected:
    // The earlier installation: the demo installed unattended into `folder`.
    bool installUnattended(Machine& machine, const fs::path& folder) {
        const int status = machine.run({(machine.base / "setup/installer").string(), "-gui=0", "-auto",
                                        "-VARIABLE_ACCEPT=1", "-VARIABLE_INSTALLDIR=" + folder.string(),
                                        "-bin=" + package_.string()},
                                       "first.txt");
        EXPECT_EQ(status, 0) << readFile(machine.base / "first.txt");
        return status == 0;
    }
    // A wizard run on the machine at `base` that installs into `locked`
    // (which takes no files) and ends on the failure page: that page's text
    // as drawn, empty when the run did not get there. The run ends with
    // Finish as failed (255), and its last line is on standard output.
    // `screenshot` names the page's picture ("": none).
    std::vector<uint32_t> failurePageText(const fs::path& base, const fs::path& locked,
                                          const std::string& screenshot) {
        WizardRun run(base, package_);
        Robot& robot = run.robot;
        if (!run.toFailurePage(locked)) return {};
        std::vector<uint32_t> text;
        const bool drawn = waitUntil(
            [&] {
                text = robot.grab(25, 70, 590, 40);
                return countColour(text, kFailurePageText) > 20 && run.buttonShowsEnabled(kNextColumn);
            },
            30s);
        if (!screenshot.empty()) robot.screenshot(screenshot);
        EXPECT_TRUE(drawn) << "the failure page's text is not drawn";
        robot.click(kNextColumn, kButtonRow);  // "Finish"
        const int status = run.waitForExit(30s);
        EXPECT_EQ(status, 255) << run.output() << run.log.text();
        EXPECT_NE(run.output().find("The installation of Norda Demo Tools failed"), std::string::npos) << run.output();
        return drawn ? text : std::vector<uint32_t>();
    }
};

TEST_F(DemoWizardReinstall, ACancelAfterTheCopyRestoresTheEarlierInstallationAndEveryTextSaysSo) {
    const fs::path base = folder_.path / "reinstall";
    Machine machine(base);
    // The earlier installation, in a folder whose name holds a quote.
    const fs::path first = base / "root/opt/it's demo";
    const fs::path second = base / "root/opt/norda-demo-2";
    ASSERT_TRUE(installUnattended(machine, first));
    // Its files, registration, environment variable, INI values, firewall
    // port and launcher, as the machine holds them.
    const std::string before = machine.snapshot();
    ASSERT_NE(before.find("8765"), std::string::npos) << "no firewall port to compare\n" << before;
    ASSERT_NE(before.find("NORDA_DEMO_HOME"), std::string::npos) << "no environment variable to compare\n" << before;
    ASSERT_NE(before.find("Norda Demo.lnk"), std::string::npos) << "no launcher to compare\n" << before;

    WizardRun run(base, package_);
    Robot& robot = run.robot;
    ASSERT_TRUE(run.toOptions());
    // Another folder: the product moves there.
    robot.click(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2);
    robot.key('a', wxMOD_CONTROL);
    robot.key(WXK_BACK);
    robot.type(second.string());
    ASSERT_TRUE(run.advance([&](int) { robot.key('I', wxMOD_ALT); }, "CopyProgress"));
    ASSERT_TRUE(run.log.waitFor("Main installation complete")) << run.log.text();
    ASSERT_TRUE(fs::exists(second / "bin/norda-demo")) << "the product is not in the chosen folder";
    ASSERT_FALSE(fs::exists(first / "bin/norda-demo")) << "the earlier installation was not removed";
    ASSERT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kCancelColumn); }, 60s)) << "Cancel stayed disabled";
    robot.settle();

    // The question says what Yes does: the earlier installation back.
    const std::string earlier = "Norda Demo Tools 1.2 in " + first.string();
    robot.click(kCancelColumn, kButtonRow);
    ASSERT_TRUE(run.waitForWindow(kCancelQuestionTitle)) << "Cancel asked nothing\n" << run.log.text();
    robot.screenshot("wizard-cancel-reinstall-question");
    const std::string asked = "Asking: This installation of Norda Demo Tools is done. Cancelling now undoes it and "
                              "restores the earlier installation, " + earlier + ", as it was before.  Restore " +
                              earlier + " and cancel?";
    EXPECT_EQ(run.log.count(asked), 1) << run.log.text();
    EXPECT_EQ(run.log.count("Remove Norda Demo Tools and cancel?"), 0) << run.log.text();
    pointAtWindow(kCancelQuestionTitle);
    robot.key('Y', wxMOD_ALT);  // "Yes"

    // The page's heading and standard output say how it ended, once.
    const std::string started =
        "Cancelled: rolling back the installation of Norda Demo Tools, and restoring " + earlier + "\n";
    const std::string ended = "The installation of Norda Demo Tools was cancelled and rolled back; " + earlier +
                              " is restored as it was before";
    ASSERT_TRUE(waitUntil([&] { return run.output().find(ended) != std::string::npos; }, 60s))
        << "the end of the rollback was not said\n" << run.log.text() << run.output();
    EXPECT_TRUE(run.log.waitFor("The page is headed \"Cancelled: Norda Demo Tools 1.2 is restored\""))
        << run.log.text();
    ASSERT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 10s))
        << "the page has no button to close it\n" << run.log.text();
    robot.settle();
    robot.screenshot("wizard-cancel-reinstall-restored");
    // The page's list ends with the whole line, the folder in it.
    const std::string listed = robot.copyText(320, 240);
    EXPECT_NE(listed.find(ended.substr(0, ended.size() - 1)), std::string::npos) << listed;
    robot.click(kNextColumn, kButtonRow);  // Close
    const int status = run.waitForExit(30s);
    ASSERT_NE(status, -1) << "Close did not end the run\n" << run.log.text();
    EXPECT_EQ(status, 250) << run.output();
    const std::string output = run.output();
    EXPECT_EQ(occurrences(output, started) + occurrences(output, ended), 1) << output;
    for (const char* untrue : {"is removed", "nothing of it is left", "The uninstall was successful"})
        EXPECT_EQ(output.find(untrue), std::string::npos) << untrue << "\n" << output;
    EXPECT_EQ(run.log.count("is removed\""), 0) << run.log.text();

    // The earlier installation is back whole, and nothing of the cancelled
    // one is left.
    EXPECT_TRUE(fs::exists(first / "bin/norda-demo"));
    EXPECT_FALSE(fs::exists(second)) << "the cancelled installation left its folder";
    EXPECT_EQ(machine.snapshot(), before);
    const std::string command = registeredUninstallCommand(machine);
    EXPECT_NE(command.find(first.string()), std::string::npos) << command;
}

// A reinstall that fails (the chosen folder takes no files) is undone, and
// the earlier installation it had removed comes back. The failure page says
// so, in the console and in the wizard, as the run's last line does (the
// page used to say "Norda Demo Tools was not installed; what the
// installation had done is undone" while 1.2 was back in its folder).
TEST_F(DemoWizardReinstall, AFailedReinstallsPageSaysTheEarlierInstallationIsRestored) {
    const fs::path base = folder_.path / "failed";
    Machine machine(base);
    const fs::path first = base / "root/opt/norda-demo";
    ASSERT_TRUE(installUnattended(machine, first));
    const std::string before = machine.snapshot();
    // A folder nobody may write into (immutable): the reinstall removes the
    // earlier installation, then fails at its files.
    const ImmutableFolder immutable(folder_.path / "locked" / "demo", "uninstall");
    if (!immutable.made) GTEST_SKIP() << "chattr is not available";
    const std::string restored = "The installation failed and is undone; Norda Demo Tools 1.2 in " + first.string() +
                                 " is restored as it was before. The errors:";
    const std::string ending = "The installation of Norda Demo Tools failed and is undone; Norda Demo Tools 1.2 in " +
                               first.string() + " is restored as it was before";

    // The console, in a terminal, prints the page's text; Enter answers
    // every question.
    install_run_test::TerminalRun console({(base / "setup/installer").string(), "-gui=0", "-VARIABLE_ACCEPT=1",
                                           "-VARIABLE_INSTALLDIR=" + immutable.path.string(),
                                           "-bin=" + package_.string()},
                                          machine.environment);
    ASSERT_TRUE(console.started());
    EXPECT_EQ(console.finish(), 255) << console.screen();
    EXPECT_TRUE(console.showed(restored)) << console.screen();
    EXPECT_FALSE(console.showed("was not installed")) << console.screen();
    EXPECT_TRUE(console.showed(ending)) << console.screen();
    EXPECT_EQ(machine.snapshot(), before);

    // The wizard shows it: the page's text differs from a failed first
    // installation's (which says nothing is installed), once drawn.
    const std::vector<uint32_t> freshText = failurePageText(folder_.path / "fresh", immutable.path, "");
    const std::vector<uint32_t> restoredText = failurePageText(base, immutable.path, "wizard-6-failed-reinstall");
    ASSERT_FALSE(freshText.empty());
    ASSERT_FALSE(restoredText.empty());
    EXPECT_TRUE(restoredText != freshText) << "the failed reinstall's page says what a failed first installation's says";
    EXPECT_EQ(machine.snapshot(), before);
}

}  // namespace
