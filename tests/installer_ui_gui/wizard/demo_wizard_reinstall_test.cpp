// A reinstall of the demo package cancelled in the wizard after its copy,
// as a person does it: the installer executable of this build runs as a
// process of its own and gets clicks and keys through the X server. The
// rollback gives the earlier installation back, and every text says so:
// the Cancel question, the page (its heading, status line and list) and
// the lines on standard output name the installation that is restored and
// where, never that the product is removed (they used to ask "Remove Norda Demo Tools and cancel?" and
// end on "Cancelled: Norda Demo Tools is removed" while the earlier
// installation came back whole).
#include "demo_wizard.h"

using namespace demo_wizard;

namespace {

class DemoWizardReinstall : public WizardTest {};

TEST_F(DemoWizardReinstall, ACancelAfterTheCopyRestoresTheEarlierInstallationAndEveryTextSaysSo) {
    const fs::path base = folder_.path / "reinstall";
    Machine machine(base);
    // The earlier installation, in a folder whose name holds a quote.
    const fs::path first = base / "root/opt/it's demo";
    const fs::path second = base / "root/opt/norda-demo-2";
    ASSERT_EQ(machine.run({(base / "setup/installer").string(), "-gui=0", "-auto", "-VARIABLE_ACCEPT=1",
                           "-VARIABLE_INSTALLDIR=" + first.string(), "-bin=" + package_.string()},
                          "first.txt"),
              0)
        << readFile(base / "first.txt");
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
        "Cancelled: the installation of Norda Demo Tools is rolled back, and " + earlier + " is restored\n";
    const std::string ended = "The installation of Norda Demo Tools was cancelled and rolled back; " + earlier +
                              " is restored as it was before\n";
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

}  // namespace
