// The wizard while the demo's post-install step waits for its program (a
// program the test holds until it has looked): the window stays alive. Its
// page is drawn and says what runs, with Next and Cancel greyed; the close
// box is answered at once ("The installation is running and can not be
// aborted!"), and the page repaints where the answer covered it; clicks
// and keys given meanwhile skip nothing; once the program has ended the
// Finish page shows and waits for the person. The status line's trailing
// dots change while the program runs, so the page is seen to work; the
// close box's answer, true only while the program runs, goes when it ends
// and never stands over the Finish page. (The post-install step used
// to run on the window's own thread: the window showed nothing for as long
// as the program ran, and the close box, acted on only after it, ended the
// run without the Finish page ever being seen. Later the page stood still
// for as long as the program ran, and the answer stayed open over the
// Finish page until OK was pressed.) The installer executable
// of this build runs as a process of its own; the test gives it X input
// and the window manager's messages from outside.
#include "demo_wizard.h"

using namespace demo_wizard;

// Named: the test command's build compiles a few test sources as one unit.
namespace post_install_page {

constexpr const char* kWizardTitle = "Norda Demo Tools";
constexpr const char* kCancelInformationTitle = "Cancel information";
// The demo's page colours (DialogBackground, DialogForeground).
constexpr uint32_t kPageBackground = 0xF3F5F8;
constexpr uint32_t kPageText = 0x1E2A38;

// The heading of the demo's pages (description units).
std::vector<uint32_t> heading(const Robot& robot) { return robot.grab(25, 20, 590, 30); }
// The status line of the step's page, which shows that the page works.
std::vector<uint32_t> statusLine(const Robot& robot) { return robot.grab(25, 70, 590, 40); }
// The page but its status line: what input must not change.
std::vector<uint32_t> pageButStatusLine(const Robot& robot) {
    std::vector<uint32_t> pixels = robot.grab(0, 0, 640, 68);
    const std::vector<uint32_t> below = robot.grab(0, 112, 640, 328);
    pixels.insert(pixels.end(), below.begin(), below.end());
    return pixels;
}
// A page of the demo as a person tells it drawn: its heading in the text
// colour on the page colour.
bool headingDrawn(const std::vector<uint32_t>& pixels) {
    return countColour(pixels, kPageText) > 20 && countColour(pixels, kPageBackground) > int(pixels.size()) / 2;
}
// The demo's button in the column drawn greyed: its label in the inactive
// colour.
bool buttonShowsGreyed(const Robot& robot, int column) {
    const std::vector<uint32_t> button = robot.grab(column - 40, kButtonRow - 12, 80, 24);
    return countColour(button, kInactiveButtonText) > 4 && countColour(button, kButtonText) == 0;
}

class WizardPostInstall : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        marks_ = folder_.path / "marks";
        const fs::path program = folder_.path / "hold";
        writeHeldProgram(program, marks_);
        held_ = folder_.path / "held.bin";
        ASSERT_EQ(writeEditedDemoPackage(folder_.path, held_,
                                         [&](std::string& xml) -> std::string {
                                             const std::string demo = "[INSTALLDIR]/bin/norda-demo</RunProgram>";
                                             const size_t at = xml.find(demo, xml.find("<PostInstall>"));
                                             if (at == std::string::npos)
                                                 return "the demo's post-install runs no program";
                                             xml.replace(at, demo.size(), program.string() + "</RunProgram>");
                                             return "";
                                         }),
                  "");
    }
    // The program ends at the end of the test whatever happened.
    void TearDown() override {
        if (!marks_.empty()) std::ofstream(marks_ / "go") << "";
        WizardTest::TearDown();
    }

    // Through the copy to the page of the post-install step, with the held
    // program started and the page drawn: a heading of its own (returned),
    // Next and Cancel greyed.
    bool toTheRunningStep(WizardRun& run, std::vector<uint32_t>& runningHeading) {
        Robot& robot = run.robot;
        if (!run.throughTheCopy()) return false;
        const std::vector<uint32_t> progressHeading = heading(robot);
        if (!headingDrawn(progressHeading)) {
            ADD_FAILURE() << "the progress page's heading is not where the test looks";
            return false;
        }
        if (!run.advance([&](int) { robot.key(WXK_RETURN); }, "PostInstall")) return false;
        if (!waitUntil([&] { return fs::exists(marks_ / "started"); }, 60s)) {
            ADD_FAILURE() << "the post-install program never started\n" << run.log.text();
            return false;
        }
        const bool drawn = waitUntil(
            [&] {
                runningHeading = heading(robot);
                return headingDrawn(runningHeading) && runningHeading != progressHeading &&
                       buttonShowsGreyed(robot, kCancelColumn) && buttonShowsGreyed(robot, kNextColumn);
            },
            30s);
        robot.screenshot("wizard-post-install-running");
        if (!drawn) ADD_FAILURE() << "the page is not drawn while the post-install program runs\n" << run.log.text();
        return drawn;
    }
    // The Finish page drawn after the step's page, Finish enabled.
    bool finishPageDrawn(WizardRun& run, const std::vector<uint32_t>& runningHeading) {
        return run.page("Finish") && waitUntil(
                                         [&] {
                                             const std::vector<uint32_t> shown = heading(run.robot);
                                             return headingDrawn(shown) && shown != runningHeading &&
                                                    run.buttonShowsEnabled(kNextColumn);
                                         },
                                         30s);
    }
    // Finish ends the run with the product installed and registered.
    void finishEndsTheRun(WizardRun& run) {
        run.robot.settle();
        run.robot.key(WXK_RETURN);  // Finish
        const int status = run.waitForExit(30s);
        ASSERT_NE(status, -1) << "Finish did not end the run\n" << run.log.text();
        EXPECT_EQ(status, 0) << run.output();
        EXPECT_EQ(run.log.count("Setting dialog \"Finish\""), 1) << run.log.text();
        EXPECT_TRUE(fs::exists(run.machine.base / "root/opt/norda-demo/bin/norda-demo"));
        EXPECT_NE(registeredUninstallCommand(run.machine), "");
    }

    fs::path marks_;
    fs::path held_;
};

TEST_F(WizardPostInstall, ThePageLivesWhileItsProgramRunsAndTheFinishPageFollows) {
    const fs::path& marks = marks_;
    WizardRun run(folder_.path / "gui", held_);
    Robot& robot = run.robot;
    std::vector<uint32_t> runningHeading;
    ASSERT_TRUE(toTheRunningStep(run, runningHeading));

    // A sign that the page works: its status line changes while the
    // program runs (it is held until the test lets it end).
    const std::vector<uint32_t> statusBefore = statusLine(robot);
    EXPECT_TRUE(waitUntil([&] { return statusLine(robot) != statusBefore; }, 10s))
        << "the page shows no sign of activity while the post-install program runs";
    EXPECT_FALSE(fs::exists(marks / "done"));

    // Input given meanwhile: the greyed Next clicked, Enter, Cancel's
    // mnemonic; then the close box, whose answer comes at once, while the
    // program still runs. Input is handled in order: once the answer
    // shows, the input before it was handled.
    const std::vector<uint32_t> pageBefore = pageButStatusLine(robot);
    robot.click(kNextColumn, kButtonRow);
    robot.key(WXK_RETURN);
    robot.key('C', wxMOD_ALT);
    robot.settle();
    const std::vector<uint32_t> pageAfterInput = pageButStatusLine(robot);
    ASSERT_TRUE(closeWindowByTitle(kWizardTitle)) << "no window titled " << kWizardTitle;
    ASSERT_TRUE(run.waitForWindow(kCancelInformationTitle, 30s))
        << "the close box got no answer while the post-install program ran\n" << run.log.text();
    robot.screenshot("wizard-post-install-close-box");
    EXPECT_FALSE(fs::exists(marks / "done"));
    EXPECT_EQ(run.log.count("Setting dialog \"Finish\""), 0) << run.log.text();
    EXPECT_EQ(run.waitForExit(0ms), -1) << run.output();
    EXPECT_EQ(pageAfterInput, pageBefore) << "the input given while the step runs changed the page";

    // Answered (OK), the page shows again where the answer covered it.
    pointAtWindow(kCancelInformationTitle);
    robot.key(WXK_RETURN);
    ASSERT_TRUE(waitUntil([&] { return !findWindowByTitle(kCancelInformationTitle).found; }, 10s))
        << "Enter did not answer the message";
    robot.settle();
    EXPECT_TRUE(waitUntil([&] { return pageButStatusLine(robot) == pageBefore; }, 30s))
        << "the page was not repainted where the answer covered it";
    EXPECT_EQ(run.waitForExit(0ms), -1) << "the close box ended the run\n" << run.output();

    // The program ends: the Finish page shows and stays until the person
    // presses Finish.
    std::ofstream(marks / "go") << "";
    ASSERT_TRUE(finishPageDrawn(run, runningHeading)) << "the Finish page is not drawn\n" << run.log.text();
    robot.screenshot("wizard-post-install-finish");
    EXPECT_TRUE(fs::exists(marks / "done"));
    EXPECT_EQ(run.waitForExit(0ms), -1) << "the run ended without waiting on its Finish page\n" << run.output();
    EXPECT_EQ(run.log.count("Cancelled"), 0) << run.log.text();
    finishEndsTheRun(run);
}

// The close box's answer says what holds while the program runs; left
// unanswered, it goes when the program ends, and the Finish page shows
// with nothing over it, waiting for Finish.
TEST_F(WizardPostInstall, TheCloseBoxAnswerGoesWhenTheProgramEnds) {
    WizardRun run(folder_.path / "gui", held_);
    std::vector<uint32_t> runningHeading;
    ASSERT_TRUE(toTheRunningStep(run, runningHeading));
    ASSERT_TRUE(closeWindowByTitle(kWizardTitle)) << "no window titled " << kWizardTitle;
    ASSERT_TRUE(run.waitForWindow(kCancelInformationTitle, 30s))
        << "the close box got no answer while the post-install program ran\n" << run.log.text();

    std::ofstream(marks_ / "go") << "";
    ASSERT_TRUE(run.page("Finish")) << run.log.text();
    const bool gone = waitUntil([&] { return !findWindowByTitle(kCancelInformationTitle).found; }, 30s);
    run.robot.screenshot("wizard-post-install-close-box-ended");
    EXPECT_TRUE(gone) << "the answer \"The installation is running and can not be aborted!\" stays over the Finish page";
    if (!gone) {
        // Answered, so that the run can end.
        pointAtWindow(kCancelInformationTitle);
        run.robot.key(WXK_RETURN);
    }
    EXPECT_TRUE(finishPageDrawn(run, runningHeading)) << "the Finish page is not drawn\n" << run.log.text();
    EXPECT_EQ(run.waitForExit(0ms), -1) << "the run ended without waiting on its Finish page\n" << run.output();
    EXPECT_EQ(run.log.count("Cancelled"), 0) << run.log.text();
    finishEndsTheRun(run);
}

// A post-install program that fails (it exits 3) after the registration:
// the product stays installed and the Finish page says so in its heading,
// and the page lists the program's failure as the console lists it (the
// demo's Finish page has no list of its own); standard output has the same
// line, and the run ends with the code of an installation that is kept.
// (The page said only "Norda Demo Tools is installed / Press Finish to close
// the wizard.", and nothing was said anywhere.)
TEST_F(WizardPostInstall, AFailedProgramIsListedOnTheFinishPageAndOnStandardOutput) {
    const fs::path program = folder_.path / "fails";
    std::ofstream(program, std::ios::binary | std::ios::trunc) << "#!/bin/sh\nexit 3\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path failing = folder_.path / "fails.bin";
    ASSERT_EQ(writeEditedDemoPackage(folder_.path, failing,
                                     [&](std::string& xml) -> std::string {
                                         const std::string demo = "[INSTALLDIR]/bin/norda-demo</RunProgram>";
                                         const size_t at = xml.find(demo, xml.find("<PostInstall>"));
                                         if (at == std::string::npos) return "the demo's post-install runs no program";
                                         xml.replace(at, demo.size(), program.string() + "</RunProgram>");
                                         return "";
                                     }),
              "");
    WizardRun run(folder_.path / "gui", failing);
    Robot& robot = run.robot;
    ASSERT_TRUE(run.throughTheCopy());
    ASSERT_TRUE(run.advance([&](int) { robot.key(WXK_RETURN); }, "PostInstall"));
    ASSERT_TRUE(run.page("Finish")) << run.log.text();
    const std::string failure = "FAILED to run " + program.string() + ": it ended with exit code 3";
    // The list is below the page's texts, above the line over the buttons:
    // drawn over the page's colour there, then read as a person would.
    EXPECT_TRUE(waitUntil([&] { return countColour(robot.grab(40, 200, 560, 120), kPageBackground) < 1000; }, 30s))
        << "no list is drawn below the page's texts";
    robot.screenshot("wizard-post-install-failed");
    std::string listed;
    EXPECT_TRUE(waitUntil(
        [&] {
            listed = robot.copyText(320, 300);
            return listed.find(failure) != std::string::npos;
        },
        30s))
        << "the Finish page does not list the failure; it shows:\n" << listed << "\n" << run.log.text();
    EXPECT_TRUE(headingDrawn(heading(robot))) << "the page's heading is not drawn";
    EXPECT_EQ(run.waitForExit(0ms), -1) << "the run ended without waiting on its Finish page\n" << run.output();
    EXPECT_NE(run.output().find(failure + "\n"), std::string::npos) << run.output();
    run.robot.click(kNextColumn, kButtonRow);  // Finish
    const int status = run.waitForExit(30s);
    ASSERT_NE(status, -1) << "Finish did not end the run\n" << run.log.text();
    EXPECT_EQ(status, 0) << run.output();
    EXPECT_EQ(occurrences(run.output(), failure), 1) << run.output();
    EXPECT_NE(registeredUninstallCommand(run.machine), "");
}

}  // namespace post_install_page
