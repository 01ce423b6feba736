// The demo package's wizard as a person uses it: the installer executable
// of this build runs as a process of its own, and the test gives it mouse
// clicks and keys through the X server, nothing from inside the program.
// Each test looks at what a person sees or gets: the program ending after
// one click on Finish, a Cancel whose question defaults to No and whose Yes
// says how the rollback ended, an Install button that refuses an empty folder, and the invalid
// colours of the folder field following what is typed.
#include "demo_wizard.h"
#include <cstdlib>

using namespace demo_wizard;

namespace {

// The demo's input box colours.
constexpr uint32_t kInputBackground = 0xFFFFFF;
constexpr uint32_t kInvalidBackground = 0xFDE4E2;
// The frame of the focused button (the demo's active colour).
constexpr uint32_t kFocusFrame = 0x2F7DD1;
// The demo's page text colour (DialogForeground).
constexpr uint32_t kPageTextColour = 0x1E2A38;

class DemoWizard : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        if (ready()) run_ = std::make_unique<WizardRun>(folder_.path / "gui", package_);
    }
    void TearDown() override {
        run_.reset();
        WizardTest::TearDown();
    }

    bool throughTheCopy() { return run_->throughTheCopy(); }
    // Empties the folder field as a person does: a click into it, select
    // all, delete.
    void emptyTheFolder() {
        Robot& robot = run_->robot;
        robot.click(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2);
        robot.key('a', wxMOD_CONTROL);
        robot.key(WXK_BACK);
    }
    std::vector<uint32_t> folderBox() { return run_->robot.grab(kFolderBoxX, kFolderBoxY, kFolderBoxW, kFolderBoxH); }
    // Waits until the display shows the folder box in the colour over most
    // of its inside. The typed keys reach the window one by one and each
    // repaints the field: on a loaded machine the last paint comes seconds
    // after the keys were sent, so the limit only ends a wait for a colour
    // that never comes (it was 3 s, which a machine at load 30 overran).
    bool folderBoxShows(uint32_t colour) {
        const int most = kFolderBoxW * kFolderBoxH / 2;
        return waitUntil([&] { return countColour(folderBox(), colour) > most; }, 30s);
    }
    bool crashed() {
        const std::string output = run_->output();
        return output.find("AddressSanitizer") != std::string::npos || output.find("SEGV") != std::string::npos;
    }

    std::unique_ptr<WizardRun> run_;
};


// The toolkit deletes a destroyed window at its next idle time; the
// window must wake it, or the finished wizard stays on screen until the
// pointer moves again.
TEST_F(DemoWizard, OneClickOnFinishEndsTheProgramWithNoFurtherInput) {
    ASSERT_TRUE(throughTheCopy());
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.key(WXK_RETURN); }, "Finish"));
    const auto clicked = std::chrono::steady_clock::now();
    run_->robot.click(kNextColumn, kButtonRow);
    // The click is the last input; the program ends within moments. The
    // limit only keeps a loaded machine from failing the test: the fault
    // kept the window open for as long as no input came.
    const int status = run_->waitForExit(5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
    ASSERT_NE(status, -1) << "the window stayed after the click on Finish\n" << run_->log.text();
    EXPECT_EQ(status, 0) << run_->output();
    RecordProperty("finish_to_exit_ms", int(took.count()));
}

// Cancel on the progress page, once the copy is done, asks with No as its
// default: a hasty Enter keeps the run. Yes rolls the installation back,
// and the page then says how that ended (its heading and status line, its
// one button Close) and standard output says it once, before Close ends
// the run with the cancel exit code (-6), by no signal; nothing of the
// product stays installed or registered. (The window used to end within a
// moment of Yes, saying nothing anywhere; later it said the rollback three
// times in the window, one of them a message box in the toolkit's own
// look, and twice on standard output; a second Cancel's question once let
// the toolkit delete the window under the press's handler.)
TEST_F(DemoWizard, CancelAfterTheCopyDefaultsToNoAndYesRollsBackSayingSoOnceOnThePage) {
    ASSERT_TRUE(throughTheCopy());
    Robot& robot = run_->robot;
    // Keys go to the window under the pointer (the display runs no window
    // manager): the pointer rests on the message box first.
    robot.click(kCancelColumn, kButtonRow);
    ASSERT_TRUE(run_->waitForWindow(kCancelQuestionTitle)) << "Cancel asked nothing\n" << run_->log.text();
    robot.screenshot("wizard-cancel-question");
    pointAtWindow(kCancelQuestionTitle);
    robot.key(WXK_RETURN);
    ASSERT_TRUE(waitUntil([&] { return !findWindowByTitle(kCancelQuestionTitle).found; }, 10s))
        << "Enter did not answer the question";
    // No: the run goes on, on its progress page, with the product there.
    EXPECT_EQ(run_->waitForExit(0ms), -1) << "Enter cancelled the run\n" << run_->output();
    EXPECT_EQ(run_->log.count("Cancelled by a button"), 0) << run_->log.text();
    EXPECT_FALSE(fs::is_empty(run_->machine.base / "root"));
    robot.settle();
    if (!waitUntil([&] { return run_->buttonShowsEnabled(kCancelColumn); }, 10s)) robot.screenshot("failed-cancel-after-no");

    robot.click(kCancelColumn, kButtonRow);
    ASSERT_TRUE(run_->waitForWindow(kCancelQuestionTitle)) << "Cancel asked nothing\n" << run_->log.text();
    pointAtWindow(kCancelQuestionTitle);
    robot.key('Y', wxMOD_ALT);  // "Yes"
    // The rollback's end is said once on standard output, and on the page:
    // the page's one button (Close) waits for the person, and no message
    // box in the toolkit's own look says it again.
    const std::string started = "Cancelled: rolling back the installation of Norda Demo Tools\n";
    const std::string ended = "The installation of Norda Demo Tools was cancelled and rolled back; nothing of it is left\n";
    ASSERT_TRUE(waitUntil([&] { return run_->output().find(ended) != std::string::npos; }, 60s))
        << "the end of the rollback was not said\n" << run_->log.text() << run_->output();
    robot.settle();
    ASSERT_TRUE(waitUntil([&] { return run_->buttonShowsEnabled(kNextColumn); }, 10s))
        << "the page has no button to close it\n" << run_->log.text();
    robot.screenshot("wizard-cancel-rolled-back");
    EXPECT_FALSE(findWindowByTitle(kInformationTitle).found) << "a message box says the rollback again";
    EXPECT_EQ(run_->waitForExit(0ms), -1) << "the run ended before the person read how";
    std::string output = run_->output();
    EXPECT_EQ(occurrences(output, started) + occurrences(output, ended), 1) << output;
    robot.key(WXK_RETURN);  // Close
    const int status = run_->waitForExit(30s);
    ASSERT_NE(status, -1) << "Close did not end the run\n" << run_->log.text();
    EXPECT_FALSE(crashed()) << run_->output();
    EXPECT_EQ(status, 250) << run_->output();
    EXPECT_EQ(run_->log.count("Cancelled by a button"), 1) << run_->log.text();
    output = run_->output();
    EXPECT_EQ(occurrences(output, started) + occurrences(output, ended), 1) << output;
    EXPECT_TRUE(fs::is_empty(run_->machine.base / "root")) << "the cancelled installation left files behind";
    EXPECT_EQ(registeredUninstallCommand(run_->machine), "") << "the cancelled installation was registered";
}

// With the folder emptied, Install does nothing (no key, no click); with a
// folder typed in, it installs.
TEST_F(DemoWizard, EmptyingTheFolderDisablesInstall) {
    ASSERT_TRUE(run_->toOptions());
    emptyTheFolder();
    run_->robot.key('I', wxMOD_ALT);
    run_->robot.click(kNextColumn, kButtonRow);
    run_->robot.screenshot("wizard-3-options-empty");
    ASSERT_TRUE(run_->inputHandled());
    EXPECT_EQ(run_->log.count("Setting dialog \"CopyProgress\""), 0) << "Install worked with no folder";
    // The same keys install once a folder is there (the machine's own).
    run_->robot.click(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2);
    run_->robot.type((run_->machine.base / "root/opt/norda-demo").string());
    EXPECT_TRUE(run_->advance([&](int) { run_->robot.key('I', wxMOD_ALT); }, "CopyProgress"));
}

// Emptying the field shows its invalid colours and typing takes them away
// again, also on the page built afresh with the field empty (Back, Next).
TEST_F(DemoWizard, TheFolderFieldsInvalidColoursFollowTyping) {
    ASSERT_TRUE(run_->toOptions());
    ASSERT_TRUE(folderBoxShows(kInputBackground)) << "the filled field is not shown valid";
    emptyTheFolder();
    EXPECT_TRUE(folderBoxShows(kInvalidBackground)) << "the emptied field is not shown invalid";
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.key('B', wxMOD_ALT); }, "License"));
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.key('N', wxMOD_ALT); }, "Options"));
    ASSERT_TRUE(folderBoxShows(kInvalidBackground)) << "the page built with the field empty shows it valid";
    run_->robot.click(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2);
    // The root is refused by the package's folder rule, however written.
    run_->robot.type("/");
    EXPECT_TRUE(folderBoxShows(kInvalidBackground)) << "the root folder is not shown invalid";
    run_->robot.screenshot("wizard-3-options-invalid");
    // A folder of its own below a shared top folder is taken.
    run_->robot.type("tmp/x");
    EXPECT_TRUE(folderBoxShows(kInputBackground)) << "typing left the invalid colours";
    EXPECT_EQ(countColour(folderBox(), kInvalidBackground), 0);
    run_->robot.type("/../..");
    EXPECT_TRUE(folderBoxShows(kInvalidBackground)) << "\"/tmp/x/../..\" is not shown invalid";
    run_->robot.key('I', wxMOD_ALT);
    ASSERT_TRUE(run_->inputHandled());
    EXPECT_EQ(run_->log.count("Setting dialog \"CopyProgress\""), 0) << "Install worked into \"/tmp/x/../..\"";
}

// An installation into a folder that cannot be made (a file stands where
// it would go) fails: the wizard undoes what it did and ends on the failure
// page, whose list names each file that failed with the system's reason.
// Nothing stays installed and nothing is registered.
TEST_F(DemoWizard, AFailedInstallationEndsOnTheFailurePageAndRegistersNothing) {
    ASSERT_TRUE(run_->toOptions());
    // A file standing on the way is refused by the field itself: Install
    // does nothing.
    const fs::path blocked = folder_.path / "blocked";
    std::ofstream(blocked) << "a file, not a folder\n";
    emptyTheFolder();
    run_->robot.type((blocked / "demo").string());
    EXPECT_TRUE(folderBoxShows(kInvalidBackground)) << "a path through a file is not shown invalid";
    run_->robot.key('I', wxMOD_ALT);
    ASSERT_TRUE(run_->inputHandled());
    EXPECT_EQ(run_->log.count("Setting dialog \"CopyProgress\""), 0) << "Install worked through a file";
    // A folder nobody may write into (immutable) passes the question and
    // fails at the installation.
    const ImmutableFolder immutable(folder_.path / "locked" / "demo", "uninstall");
    if (!immutable.made) GTEST_SKIP() << "chattr is not available";
    const std::string target = immutable.path.string();
    emptyTheFolder();
    run_->robot.type(target);
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.key('I', wxMOD_ALT); }, "CopyProgress"));
    ASSERT_TRUE(run_->log.waitFor("Main installation complete")) << run_->log.text();
    // The end of the copy enables Next a moment later.
    ASSERT_TRUE(waitUntil([&] { return run_->buttonShowsEnabled(kNextColumn); }, 60s)) << "Next stayed disabled";
    run_->robot.settle();
    // The progress page lists each failure once: the error summary at the
    // copy's end does not repeat the lines said as they happened.
    const std::string progressList = run_->robot.copyText(320, 200);
    for (const char* file : {"/bin/norda-demo", "/etc/demo.conf", "/share/doc/readme.txt"}) {
        const std::string line = "FAILED to create " + target + file + ": ";
        size_t times = 0;
        for (size_t at = progressList.find(line); at != std::string::npos; at = progressList.find(line, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << line << " on the progress page:\n" << progressList;
    }
    // Next (the list has the focus now) leads to the undoing, which goes on
    // to the failure page by itself.
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.click(kNextColumn, kButtonRow); }, "RevertInstallation"));
    ASSERT_TRUE(run_->page("BadFinish"));
    run_->robot.screenshot("wizard-6-failed");
    EXPECT_EQ(run_->log.count("Setting dialog \"Finish\""), 0);
    const std::string shown = run_->robot.copyText(320, 200);  // the page's error list
    for (const char* file : {"/bin/norda-demo", "/etc/demo.conf", "/share/doc/readme.txt"}) {
        const std::string line = "FAILED to create " + target + file + ": ";
        const size_t at = shown.find(line);
        ASSERT_NE(at, std::string::npos) << line << " is not listed:\n" << shown;
        // The reason: the system's message and its code.
        const std::string reason = shown.substr(at + line.size(), shown.find('\n', at) - at - line.size());
        EXPECT_TRUE(reason.size() > 4 && reason.back() == ')' && reason.find(" (") != std::string::npos) << reason;
    }
    // Every failed line gives the reason, the INI file's as well.
    std::istringstream lines(shown);
    int failed = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("FAILED to ", 0) != 0) continue;
        ++failed;
        EXPECT_TRUE(line.back() == ')' && line.find(": ") != std::string::npos) << line;
    }
    EXPECT_GE(failed, 4) << shown;
    EXPECT_NE(shown.find("FAILED to create [Paths]/home in " + target + "/etc/demo.ini: "), std::string::npos)
        << shown;
    run_->robot.click(kNextColumn, kButtonRow);  // "Finish"
    ASSERT_NE(run_->waitForExit(20s), -1) << "the failure page's Finish did not end the run\n" << run_->log.text();
    EXPECT_FALSE(crashed()) << run_->output();
    EXPECT_TRUE(fs::is_empty(run_->machine.base / "root")) << "the failed installation left files behind";
    EXPECT_EQ(registeredUninstallCommand(run_->machine), "") << "the failed installation was registered";
    EXPECT_TRUE(fs::is_regular_file(blocked));
}

// Enter in the folder field presses Install, as on any control of the
// page; while the field has the focus, Install is drawn as the default
// button, the one Enter presses (Enter used to move the focus to "...",
// and Install showed no frame while the field had the focus).
TEST_F(DemoWizard, EnterInTheFolderFieldPressesInstallWhichShowsAsTheDefault) {
    ASSERT_TRUE(run_->toOptions());
    ASSERT_TRUE(folderBoxShows(kInputBackground)) << "the default folder is not shown valid";
    run_->robot.click(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2);
    const bool framed = waitUntil(
        [&] { return countColour(run_->robot.grab(kNextColumn - 45, kButtonRow - 15, 90, 30), kFocusFrame) > 40; }, 5s);
    run_->robot.screenshot("wizard-3-options-field-focused");
    EXPECT_TRUE(framed) << "Install is not drawn as the default while the field has the focus";
    const int before = run_->log.count("Setting dialog \"CopyProgress\"");
    run_->robot.key(WXK_RETURN);
    EXPECT_TRUE(waitUntil([&] { return run_->log.count("Setting dialog \"CopyProgress\"") > before; }, 20s))
        << "Enter in the folder field did not press Install\n" << run_->log.text();
}

// A reinstall offers the folder the product is in, also one whose name
// holds a quote; when another folder is chosen, Install moves the product
// there, and the note says from where to where (the page used to offer
// the default folder and say only that 1.2 "is removed first", and
// Install moved the product without a word).
TEST_F(DemoWizard, AReinstallOffersTheInstalledFolderAndTheNoteSaysWhereTheProductGoes) {
    run_.reset();
    const fs::path base = folder_.path / "reinstall";
    Machine machine(base);
    const fs::path quoted = base / "root/opt/it's demo";
    const fs::path standard = base / "root/opt/norda-demo";
    auto unattended = [&](const fs::path& folder, const std::string& output) {
        return machine.run({(base / "setup/installer").string(), "-gui=0", "-auto", "-quiet=0", "-VARIABLE_ACCEPT=1",
                            "-VARIABLE_INSTALLDIR=" + folder.string(), "-bin=" + package_.string()},
                           output);
    };
    ASSERT_EQ(unattended(quoted, "first.txt"), 0) << readFile(base / "first.txt");
    ASSERT_TRUE(fs::exists(quoted / "bin/norda-demo"));

    run_ = std::make_unique<WizardRun>(base, package_);
    ASSERT_TRUE(run_->toOptions());
    run_->robot.screenshot("wizard-3-options-reinstall");
    EXPECT_EQ(run_->robot.copyText(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2), quoted.string())
        << "the page does not offer the installed product's folder";
    emptyTheFolder();
    run_->robot.type(standard.string());
    ASSERT_TRUE(folderBoxShows(kInputBackground));
    run_->robot.screenshot("wizard-3-options-reinstall-elsewhere");
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.key('I', wxMOD_ALT); }, "CopyProgress"));
    ASSERT_TRUE(run_->log.waitFor("Main installation complete")) << run_->log.text();
    EXPECT_FALSE(fs::exists(quoted)) << "the product stayed in its old folder too";
    EXPECT_TRUE(fs::exists(standard / "bin/norda-demo")) << "the product is not in the chosen folder";
    ASSERT_TRUE(waitUntil([&] { return run_->buttonShowsEnabled(kNextColumn); }, 60s)) << "Next stayed disabled";
    run_->robot.settle();
    ASSERT_TRUE(run_->advance([&](int) { run_->robot.key(WXK_RETURN); }, "Finish"));
    run_->robot.key(WXK_RETURN);
    ASSERT_EQ(run_->waitForExit(30s), 0) << run_->output();

    // The Options page's texts in the console, which prints them: the
    // note names the folder the product leaves.
    ASSERT_EQ(unattended(quoted, "back.txt"), 0) << readFile(base / "back.txt");
    const std::string note = "Norda Demo Tools 1.2 is installed in " + standard.string() +
                             ": it is removed from there, and 1.2 is installed into the chosen folder.";
    const std::string said = readFile(base / "back.txt");
    EXPECT_NE(said.find(note), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(quoted / "bin/norda-demo"));
    EXPECT_FALSE(fs::exists(standard));
}

// The line under a refused folder says why the field refuses it: a
// relative path, a file where the folder would be and the root folder (the
// package's rule) each show a line of their own. (It used to read the same
// for every refusal, the package's own "not a folder of the system", with
// the reason in the field's tooltip alone.)
TEST_F(DemoWizard, TheLineUnderARefusedFolderSaysItsReason) {
    const fs::path file = folder_.path / "a-file";
    std::ofstream(file) << "not a folder\n";
    ASSERT_TRUE(run_->toOptions());
    const struct {
        std::string typed;
        const char* screenshot;
    } refused[] = {
        {"opt/norda-demo", "wizard-3-options-refused-relative"},
        {file.string(), "wizard-3-options-refused-file"},
        {"/", "wizard-3-options-refused-root"},
    };
    // Below the field, across the page (description units).
    auto line = [&] { return run_->robot.grab(25, 110, 590, 36); };
    // The windows of the page alone: the box's tooltip, which says the
    // reason too, is a window of its own over the line.
    run_->robot.settle();
    const int pageWindows = shownWindowCount();
    std::vector<std::vector<uint32_t>> shown;
    for (const auto& c : refused) {
        emptyTheFolder();
        run_->robot.type(c.typed);
        EXPECT_TRUE(folderBoxShows(kInvalidBackground)) << '"' << c.typed << "\" is not shown invalid";
        // The pointer off the box, so that no tooltip covers the line.
        run_->robot.settle();
        // The line of this refusal: written, and unlike the lines before.
        std::vector<uint32_t> now;
        const bool own = waitUntil(
            [&] {
                if (shownWindowCount() > pageWindows) return false;
                now = line();
                return countColour(now, kPageTextColour) > 20 &&
                       std::find(shown.begin(), shown.end(), now) == shown.end();
            },
            10s);
        run_->robot.screenshot(c.screenshot);
        EXPECT_TRUE(own) << '"' << c.typed << "\" shows no line of its own under the field";
        shown.push_back(now);
    }
    run_->robot.key('I', wxMOD_ALT);
    ASSERT_TRUE(run_->inputHandled());
    EXPECT_EQ(run_->log.count("Setting dialog \"CopyProgress\""), 0) << "Install worked into \"/\"";
}

// The folder rule holds for the folder written into: a root-owned link to
// "/" is refused by the demo's rule like "/" itself, with the reason in the
// line under the field, and Install does nothing; so are the shared folders of
// other programs' files (/usr/local, /usr/share, /var/lib, /var/opt). The installer sees the root
// folder through an overlay, so that a regression writes nothing into the
// machine's folders; nothing may land there.
TEST_F(DemoWizard, ALinkToTheRootFolderIsRefusedAsTheRootFolderIs) {
    const fs::path overlay = fs::path(DEMO_PACKAGE_DIR).parent_path().parent_path() / "overlay-root.sh";
    const fs::path upper = folder_.path / "overlay";
    const std::string probe = "bash '" + overlay.string() + "' '" + (folder_.path / "probe").string() + "' '" +
                              folder_.path.string() + "' -- true >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "no overlay of the root folder can be mounted here";
    run_.reset();
    run_ = std::make_unique<WizardRun>(folder_.path / "gui-overlaid", package_,
                                       std::vector<std::string>{"/bin/bash", overlay.string(), upper.string(),
                                                                folder_.path.string(), "--"});
    const fs::path link = folder_.path / "rootlink";
    fs::create_directory_symlink("/", link);
    ASSERT_TRUE(run_->toOptions());
    // The windows of the page alone, without the box's tooltip.
    const int pageWindows = shownWindowCount();
    // The reason, for the screenshot, in the line under the field: the
    // pointer off the box, so that no tooltip stands over the line.
    auto screenshotOfTheReason = [&](const char* name) {
        run_->robot.settle();
        waitUntil([&] { return shownWindowCount() <= pageWindows; }, 10s);
        run_->robot.screenshot(name);
    };
    ASSERT_TRUE(folderBoxShows(kInputBackground));
    emptyTheFolder();
    run_->robot.type(link.string());
    EXPECT_TRUE(folderBoxShows(kInvalidBackground)) << "the link to \"/\" is not shown invalid";
    screenshotOfTheReason("wizard-3-options-rootlink");
    run_->robot.key('I', wxMOD_ALT);
    ASSERT_TRUE(run_->inputHandled());
    EXPECT_EQ(run_->log.count("Setting dialog \"CopyProgress\""), 0) << "Install worked into a link to \"/\"";
    // The shared folders of other programs' files are refused themselves,
    // however written; a folder of its own below them is taken.
    const struct {
        const char* typed;
        bool taken;
        const char* screenshot;
    } shared[] = {
        {"/usr/local", false, "wizard-3-options-usr-local"},
        {"/usr/share/", false, nullptr},
        {"//var/lib", false, nullptr},
        {"/var/opt/.", false, nullptr},
        {"/var/lib/norda-demo", true, nullptr},
    };
    for (const auto& c : shared) {
        emptyTheFolder();
        run_->robot.type(c.typed);
        EXPECT_TRUE(folderBoxShows(c.taken ? kInputBackground : kInvalidBackground))
            << '"' << c.typed << "\" is not shown " << (c.taken ? "valid" : "invalid");
        if (c.screenshot) screenshotOfTheReason(c.screenshot);
        if (c.taken) continue;
        run_->robot.key('I', wxMOD_ALT);
        ASSERT_TRUE(run_->inputHandled());
        EXPECT_EQ(run_->log.count("Setting dialog \"CopyProgress\""), 0) << "Install worked into " << c.typed;
    }
    // The same keys install once the field holds a folder of the product's.
    emptyTheFolder();
    run_->robot.type((run_->machine.base / "root/opt/norda-demo").string());
    EXPECT_TRUE(folderBoxShows(kInputBackground));
    EXPECT_TRUE(run_->advance([&](int) { run_->robot.key('I', wxMOD_ALT); }, "CopyProgress"));
    EXPECT_TRUE(run_->log.waitFor("Main installation complete")) << run_->log.text();
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(upper / "upper"))
        if (!entry.is_directory()) written.push_back(entry.path().string());
    EXPECT_TRUE(written.empty()) << "written into the machine's folders: " << written.front();
}

namespace {

// What Alt adds to a control: the pixels that change, the rows they take
// and how much of each pixel the line covers (0 none, 1 all: the share of
// the text's colour over the background it had).
struct Underline {
    int pixels = 0;
    std::vector<int> rows;
    std::vector<double> cover;
};

Underline underlineOf(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width,
                      uint32_t text) {
    Underline line;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        ++line.pixels;
        const int row = int(i) / width;
        if (std::find(line.rows.begin(), line.rows.end(), row) == line.rows.end()) line.rows.push_back(row);
        double share = 0;
        for (int shift : {0, 8, 16}) {
            const int was = int((before[i] >> shift) & 0xFF), now = int((after[i] >> shift) & 0xFF),
                      ink = int((text >> shift) & 0xFF);
            share += was == ink ? 1.0 : double(was - now) / double(was - ink);
        }
        line.cover.push_back(share / 3);
    }
    return line;
}

std::string describe(const Underline& line) {
    std::ostringstream out;
    out << line.pixels << " pixels in rows";
    for (int row : line.rows) out << " " << row;
    out << "; covered";
    for (double share : line.cover) out << " " << int(share * 100) << "%";
    return out.str();
}

}  // namespace

// Held Alt underlines the check box's mnemonic as it does the drawn
// buttons': one line, one pixel row, each pixel covered alike (the
// toolkit's own underline falls between two rows and shows as a faint
// grey smear over both).
TEST_F(DemoWizard, AltUnderlinesTheCheckBoxAsItDoesTheButtons) {
    WizardRun& run = *run_;
    Robot& robot = run.robot;
    ASSERT_TRUE(run.page("Welcome"));
    ASSERT_TRUE(run.advance([&](int) { robot.key(WXK_RETURN); }, "License"));
    // The check box with its label, and the Back button, both in the
    // demo's text colour.
    constexpr uint32_t kText = 0x1E2A38;
    const int boxX = 25, boxY = 300, boxW = 300, boxH = 36;
    const int backX = 640 - 210, backY = 440 - 45, backW = 90, backH = 30;
    const auto boxBefore = robot.grab(boxX, boxY, boxW, boxH);
    const auto backBefore = robot.grab(backX, backY, backW, backH);
    const int boxRow = int(robot.grab(boxX, boxY, boxW, 1).size());
    const int backRow = int(robot.grab(backX, backY, backW, 1).size());
    robot.hold(WXK_ALT, true);
    Underline box, back;
    waitUntil(
        [&] {
            box = underlineOf(boxBefore, robot.grab(boxX, boxY, boxW, boxH), boxRow, kText);
            back = underlineOf(backBefore, robot.grab(backX, backY, backW, backH), backRow, kText);
            return box.pixels > 0 && back.pixels > 0;
        },
        3s);
    robot.screenshot("wizard-2-licence-alt");
    robot.hold(WXK_ALT, false);
    const std::string both = "check box: " + describe(box) + "\nBack: " + describe(back);
    ASSERT_GT(back.pixels, 0) << "Alt showed no underline on Back";
    ASSERT_GT(box.pixels, 0) << "Alt showed no underline on the check box";
    EXPECT_EQ(back.rows.size(), 1u) << both;
    EXPECT_EQ(box.rows.size(), back.rows.size()) << both;
    for (double share : box.cover) EXPECT_NEAR(share, back.cover[0], 0.1) << both;
    // Once Alt is up both go again.
    EXPECT_TRUE(waitUntil(
        [&] {
            return robot.grab(boxX, boxY, boxW, boxH) == boxBefore &&
                   robot.grab(backX, backY, backW, backH) == backBefore;
        },
        3s))
        << "the underlines stayed after Alt was let go";
    // The letter still ticks the box: Next is enabled by it.
    EXPECT_TRUE(run.advance(
        [&](int attempt) {
            if (attempt == 0) robot.key('A', wxMOD_ALT);
            robot.key('N', wxMOD_ALT);
        },
        "Options"));
}

// Tab goes through the Options page as it reads: the folder field and the
// check box, then the buttons from left to right (Cancel, Back, Install),
// and round again. The buttons came first and in the order the
// description lists them (Install before Back, though Back stands left of
// it). A button shows the focus with a frame in the active colour; while
// the folder field has the focus, Install (the button Enter presses there)
// shows the same frame.
TEST_F(DemoWizard, TabGoesThroughTheOptionsPageAsItReads) {
    ASSERT_TRUE(run_->toOptions());
    const std::pair<const char*, int> buttons[] = {
        {"Cancel", kCancelColumn}, {"Back", kBackColumn}, {"Install", kNextColumn}};
    auto focused = [&] {
        std::string which = "-";
        for (const auto& [name, column] : buttons)
            if (countColour(run_->robot.grab(column - 45, kButtonRow - 15, 90, 30), kFocusFrame) > 40) which = name;
        return which;
    };
    std::vector<std::string> stops;
    for (int press = 0; press < 9; ++press) {
        const std::string before = focused();
        run_->robot.key(WXK_TAB);
        // The frame moves once the page has handled the key; from one of
        // the fields to the next, and from Install to the folder field, no
        // frame moves (from Install the longer wait lets the next press
        // find the focus in the field).
        std::string now;
        waitUntil([&] { return (now = focused()) != before; }, before == "-" ? 1500ms : 10s);
        stops.push_back(now);
    }
    std::string seen;
    for (const std::string& stop : stops) seen += stop + " ";
    run_->robot.screenshot("wizard-3-options-tab");
    // Round the page: each button once, in this order, with the page's
    // fields between Install and Cancel (Install framed while the folder
    // field has the focus, nothing while the check box has it).
    EXPECT_NE(seen.find("Cancel Back Install Install - "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Install Back"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Install Cancel"), std::string::npos) << seen;
}

}  // namespace
