// The graphical wizard end to end: the installer executable of this build
// installs the demo product (tools/demo/package) through its pages, driven
// by synthetic clicks and keys on the display as a person would drive it
// (Enter, Alt mnemonics, a click on the licence check box), and the
// uninstaller its registration names removes it through its own pages. The
// installed result, the stores and what is left after the uninstallation
// must equal those of the unattended console run of the same package, and
// the uninstaller's progress list must show every detail line the console
// uninstall prints.
//
// The test follows the wizard through the installer's debug log, which
// names every dialog as it is entered, and sends input to the window only
// then. With NORDA_WIZARD_SCREENSHOTS set to a folder, each page is also
// saved there as a picture (tools/gui-screenshots.sh uses it).
#include "demo_wizard.h"

using namespace demo_wizard;

namespace {

// The detail lines of a run's output (what each step did to the machine),
// in order, with the machine's own folder replaced so that two machines
// compare; with `after`, only those after the first line that is `after`
// (the page texts before it are no detail lines).
std::vector<std::string> detailLines(std::string text, const fs::path& base, const std::string& after = "") {
    replaceAll(text, base.string(), "<machine>");
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool started = after.empty();
    for (std::string line; std::getline(in, line);) {
        if (!started) {
            started = line == after;
            continue;
        }
        for (const char* verb : {"Delete", "Remove", "Restore ", "Erase from ", "FAILED to "})
            if (line.rfind(verb, 0) == 0) {
                lines.push_back(line);
                break;
            }
    }
    return lines;
}

class WizardEndToEnd : public WizardTest {};


TEST_F(WizardEndToEnd, InstallsAndUninstallsTheDemoLikeTheConsoleRun) {
    const fs::path base = folder_.path;
    const fs::path package = package_;

    // The console run: unattended (the licence accepted on the command
    // line), then its registered uninstall command.
    Machine console(base / "console");
    ASSERT_EQ(console.run({(console.base / "setup/installer").string(), "-gui=0", "-auto", "-VARIABLE_ACCEPT=1",
                           "-bin=" + package.string()},
                          "install.txt"),
              0)
        << readFile(console.base / "install.txt");
    const std::string consoleInstalled = console.snapshot();
    {
        std::vector<std::string> command = splitCommand(registeredUninstallCommand(console));
        ASSERT_FALSE(command.empty());
        command.push_back("-gui=0");
        command.push_back("-auto");
        command.push_back("-quiet=0");  // with its detail lines
        console.run(command, "uninstall.txt");
        ASSERT_TRUE(waitUntil([&] { return productGone(console); }, 60s)) << readFile(console.base / "uninstall.txt");
    }
    const std::string consoleRemoved = console.snapshot();

    // The graphical run, page by page.
    WizardRun run(base / "gui", package);
    Machine& gui = run.machine;
    DebugLog& log = run.log;
    Robot& robot = run.robot;
    auto page = [&](const char* name) { return run.page(name); };
    auto advance = [&](const std::function<void(int attempt)>& input, const char* next) {
        return run.advance(input, next);
    };
    bool ok = page("Welcome");
    if (ok) {
        robot.screenshot("wizard-1-welcome");
        ok = advance([&](int) { robot.key(WXK_RETURN); }, "License");  // the default button, Next
    }
    if (ok) {
        // Next stays disabled until the licence is accepted: Alt+N does
        // nothing yet.
        robot.key('N', wxMOD_ALT);
        EXPECT_TRUE(run.inputHandled());
        EXPECT_EQ(log.count("Setting dialog \"Options\""), 0) << "Next worked before the licence was accepted";
        ok = advance(
            [&](int attempt) {
                // A click lost ticks the box at the third try; Alt+N lost
                // is given again at the second, without a click that would
                // clear the box again.
                if (attempt % 2 == 0) robot.click(25 + 8, 305 + 9);  // "I accept the licence"
                if (attempt == 0) robot.screenshot("wizard-2-licence");
                robot.key('N', wxMOD_ALT);
            },
            "Options");
    }
    if (ok) {
        robot.screenshot("wizard-3-options");
        ok = advance([&](int) { robot.key('I', wxMOD_ALT); }, "CopyProgress");  // "&Install"
    }
    if (ok) {
        // The operation runs on the worker; its end enables Next.
        EXPECT_TRUE(log.waitFor("Main installation complete"));
        EXPECT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 60s)) << "Next stayed disabled";
        robot.settle();
        robot.screenshot("wizard-4-progress");
        ok = advance([&](int) { robot.key(WXK_RETURN); }, "Finish");
    }
    // Finish ends the wizard: Enter again while the process goes on.
    int status = -1;
    bool ended = false;
    if (ok) {
        robot.screenshot("wizard-5-finish");
        for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
            robot.key(WXK_RETURN);  // "&Finish"
            status = run.waitForExit(8s);
            ended = status >= 0;
        }
    }
    ASSERT_TRUE(ended) << "the wizard did not end\n" << log.text();
    EXPECT_EQ(status, 0) << readFile(gui.base / "install.txt");
    EXPECT_EQ(gui.snapshot(), consoleInstalled);

    // The uninstaller the registration names, through its own pages; its
    // debug log starts afresh.
    for (const auto& entry : fs::directory_iterator(gui.base / "tmp"))
        if (entry.path().filename().string().rfind("installer_debug", 0) == 0)
            fs::rename(entry.path(), gui.base / ("install-" + entry.path().filename().string()));
    std::vector<std::string> command = splitCommand(registeredUninstallCommand(gui));
    ASSERT_FALSE(command.empty());
    command.push_back("-debug=1");
    EXPECT_EQ(gui.run(command, "uninstall.txt"), 0) << "the parent hands over to its copy and returns";
    // What the parent logged of its own end; the copy's end comes after.
    const int parentEnds = log.count("finished (res=");
    ok = page("Welcome");
    if (ok) {
        robot.screenshot("uninstall-1-welcome");
        ok = advance([&](int) { robot.key('R', wxMOD_ALT); }, "CopyProgress");  // "&Remove"
    }
    if (ok) {
        EXPECT_TRUE(waitUntil([&] { return !fs::exists(gui.base / "root/opt"); }, 60s));
        // The removal's end enables Next, after its last line reached the list.
        EXPECT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 60s)) << "Next stayed disabled";
        robot.settle();
        robot.screenshot("uninstall-2-progress");
        // The page's list shows every line the console run printed, in the
        // same order (copied out of it as a person would).
        const std::vector<std::string> consoleLines =
            detailLines(readFile(console.base / "uninstall.txt"), console.base, "Preparing...");
        EXPECT_GE(consoleLines.size(), 20u) << readFile(console.base / "uninstall.txt");
        EXPECT_EQ(detailLines(robot.copyText(320, 235), gui.base), consoleLines);
        // The click put the focus into the list: Finish by the mouse.
        ok = advance([&](int) { robot.click(kNextColumn, kButtonRow); }, "Finish");
    }
    if (ok) {
        robot.screenshot("uninstall-3-finish");
        // The uninstaller's copy is no child of this test: its end shows
        // in its log.
        for (int attempt = 0; attempt < 4; ++attempt) {
            robot.key(WXK_RETURN);
            if (waitUntil([&] { return log.count("finished (res=") > parentEnds; }, 8s)) break;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return productGone(gui) && log.count("finished (res=") > parentEnds; }, 60s))
        << log.text();
    // The uninstaller's copy removes its temporary folder as it ends.
    waitUntil(
        [&] {
            for (const auto& entry : fs::directory_iterator(gui.base / "tmp"))
                if (entry.path().filename().string().rfind("norda-run-", 0) == 0) return false;
            return true;
        },
        20s);
    EXPECT_EQ(gui.snapshot(), consoleRemoved);
}

}  // namespace
