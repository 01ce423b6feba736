// The list of a failed installation's errors on the wizard's failure page,
// longer than the list shows: a person reads it from its first line, its
// heading, and scrolls down for the rest (it used to stand at its end,
// its heading and first errors out of sight, as a list of the run's
// progress follows its newest line). The installer executable of this
// build runs as a process of its own; the test gives it clicks and keys
// through the X server.
#include "demo_wizard.h"

#include <string>

using namespace demo_wizard;

namespace {

class WizardErrorList : public WizardTest {};

TEST_F(WizardErrorList, AFailurePageListLongerThanItShowsIsSeenFromItsFirstLine) {
    // The demo with twenty more copies of its read-me, each a failure of
    // its own in a folder that takes no files.
    const fs::path package = folder_.path / "many-copies.bin";
    const std::string readme = "    <FN Alias=\"share/doc/readme.txt\"";
    std::string copies;
    for (int i = 0; i < 20; ++i)
        copies += readme + " Dest=\"[INSTALLDIR]/share/doc/copies\">readme-" + std::to_string(i) + ".txt</FN>\n";
    ASSERT_EQ(writeDemoPackageInserting(folder_.path, package, readme, copies), "");
    const ImmutableFolder immutable(folder_.path / "locked" / "demo", "uninstall");
    if (!immutable.made) GTEST_SKIP() << "chattr is not available";
    WizardRun run(folder_.path / "gui", package);
    Robot& robot = run.robot;
    ASSERT_TRUE(run.toFailurePage(immutable.path));
    EXPECT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 30s)) << "Finish stayed disabled";
    robot.screenshot("wizard-failed-long-list");
    // The list holds more than it shows (each copy's failure, each at
    // least one row of the list's fifteen), and shows its heading first.
    EXPECT_EQ(robot.copyRowAt(40, 132), "Installation errors summary:");
    const std::string listed = robot.copyText(320, 200);
    EXPECT_EQ(occurrences(listed, "FAILED to create " + immutable.path.string() + "/share/doc/copies/readme-"), 20)
        << listed;
    robot.click(kNextColumn, kButtonRow);  // "Finish"
    EXPECT_EQ(run.waitForExit(30s), 255) << run.output() << run.log.text();
}

}  // namespace
