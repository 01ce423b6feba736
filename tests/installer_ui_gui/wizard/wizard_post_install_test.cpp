// The wizard while the demo's post-install step waits for its program (a
// program the test holds until it has looked): the window stays alive. Its
// page is drawn and says what runs, with Next and Cancel greyed; the close
// box is answered at once ("The installation is running and can not be
// aborted!"), and the page repaints where the answer covered it; clicks
// and keys given meanwhile skip nothing; once the program has ended the
// Finish page shows and waits for the person. (The post-install step used
// to run on the window's own thread: the window showed nothing for as long
// as the program ran, and the close box, acted on only after it, ended the
// run without the Finish page ever being seen.) The installer executable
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

class WizardPostInstall : public WizardTest {};

// The heading of the demo's pages (description units).
std::vector<uint32_t> heading(const Robot& robot) { return robot.grab(25, 20, 590, 30); }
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

TEST_F(WizardPostInstall, ThePageLivesWhileItsProgramRunsAndTheFinishPageFollows) {
    const fs::path marks = folder_.path / "marks";
    const fs::path program = folder_.path / "hold";
    writeHeldProgram(program, marks);
    // The program ends at the end of the test whatever happened.
    struct Release {
        fs::path go;
        ~Release() { std::ofstream(go) << ""; }
    } release{marks / "go"};
    const fs::path package = folder_.path / "held.bin";
    ASSERT_EQ(writeEditedDemoPackage(folder_.path, package,
                                     [&](std::string& xml) -> std::string {
                                         const std::string demo = "[INSTALLDIR]/bin/norda-demo</RunProgram>";
                                         const size_t at = xml.find(demo, xml.find("<PostInstall>"));
                                         if (at == std::string::npos) return "the demo's post-install runs no program";
                                         xml.replace(at, demo.size(), program.string() + "</RunProgram>");
                                         return "";
                                     }),
              "");

    WizardRun run(folder_.path / "gui", package);
    Robot& robot = run.robot;
    ASSERT_TRUE(run.throughTheCopy());
    const std::vector<uint32_t> progressHeading = heading(robot);
    ASSERT_TRUE(headingDrawn(progressHeading)) << "the progress page's heading is not where the test looks";
    ASSERT_TRUE(run.advance([&](int) { robot.key(WXK_RETURN); }, "PostInstall"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marks / "started"); }, 60s))
        << "the post-install program never started\n" << run.log.text();

    // The page of the step that runs, drawn: a heading of its own, Next
    // and Cancel greyed.
    std::vector<uint32_t> runningHeading;
    const bool drawn = waitUntil(
        [&] {
            runningHeading = heading(robot);
            return headingDrawn(runningHeading) && runningHeading != progressHeading &&
                   buttonShowsGreyed(robot, kCancelColumn) && buttonShowsGreyed(robot, kNextColumn);
        },
        30s);
    robot.screenshot("wizard-post-install-running");
    EXPECT_TRUE(drawn) << "the page is not drawn while the post-install program runs\n" << run.log.text();

    // Input given meanwhile: the greyed Next clicked, Enter, Cancel's
    // mnemonic; then the close box, whose answer comes at once, while the
    // program still runs. Input is handled in order: once the answer
    // shows, the input before it was handled.
    const std::vector<uint32_t> pageBefore = robot.grab(0, 0, 640, 440);
    robot.click(kNextColumn, kButtonRow);
    robot.key(WXK_RETURN);
    robot.key('C', wxMOD_ALT);
    robot.settle();
    const std::vector<uint32_t> pageAfterInput = robot.grab(0, 0, 640, 440);
    ASSERT_TRUE(closeWindowByTitle(kWizardTitle)) << "no window titled " << kWizardTitle;
    ASSERT_TRUE(run.waitForWindow(kCancelInformationTitle, 30s))
        << "the close box got no answer while the post-install program ran\n" << run.log.text();
    robot.screenshot("wizard-post-install-close-box");
    EXPECT_FALSE(fs::exists(marks / "done"));
    EXPECT_EQ(run.log.count("Setting dialog \"Finish\""), 0) << run.log.text();
    EXPECT_EQ(run.waitForExit(0ms), -1) << run.output();
    EXPECT_EQ(pageAfterInput, pageBefore) << "the input given while the step runs changed the page";

    // Answered (OK), the page shows again where the answer covered it.
    const ScreenWindow box = findWindowByTitle(kCancelInformationTitle);
    wxUIActionSimulator().MouseMove(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
    std::this_thread::sleep_for(200ms);
    robot.key(WXK_RETURN);
    ASSERT_TRUE(waitUntil([&] { return !findWindowByTitle(kCancelInformationTitle).found; }, 10s))
        << "Enter did not answer the message";
    robot.settle();
    EXPECT_TRUE(waitUntil([&] { return robot.grab(0, 0, 640, 440) == pageBefore; }, 30s))
        << "the page was not repainted where the answer covered it";
    EXPECT_EQ(run.waitForExit(0ms), -1) << "the close box ended the run\n" << run.output();

    // The program ends: the Finish page shows and stays until the person
    // presses Finish.
    std::ofstream(marks / "go") << "";
    ASSERT_TRUE(run.page("Finish"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<uint32_t> shown = heading(robot);
            return headingDrawn(shown) && shown != runningHeading && run.buttonShowsEnabled(kNextColumn);
        },
        30s))
        << "the Finish page is not drawn\n" << run.log.text();
    robot.screenshot("wizard-post-install-finish");
    EXPECT_TRUE(fs::exists(marks / "done"));
    EXPECT_EQ(run.waitForExit(0ms), -1) << "the run ended without waiting on its Finish page\n" << run.output();
    EXPECT_EQ(run.log.count("Cancelled"), 0) << run.log.text();
    robot.key(WXK_RETURN);  // Finish
    const int status = run.waitForExit(30s);
    ASSERT_NE(status, -1) << "Finish did not end the run\n" << run.log.text();
    EXPECT_EQ(status, 0) << run.output();
    EXPECT_EQ(run.log.count("Setting dialog \"Finish\""), 1) << run.log.text();
    EXPECT_TRUE(fs::exists(run.machine.base / "root/opt/norda-demo/bin/norda-demo"));
    EXPECT_NE(registeredUninstallCommand(run.machine), "");
}

}  // namespace post_install_page
