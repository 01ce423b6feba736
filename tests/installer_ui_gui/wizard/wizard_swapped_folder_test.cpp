// The wizard's end when another user exchanged the installation folder (in
// that user's own folder) with a folder of their own during the copy: the
// undo cannot finish, after a failure of the copy or a person's Cancel, and
// the page and the run's last line say what stays and where, never that
// all is undone; the failure page's list shows from its first line, and
// the uninstall of what stays removes it once the folder is back. The
// installer of this build with the fault seam armed from the environment
// (the faulty installer) makes the exchange at its Nth file write.
#include "demo_wizard.h"
#include "tests/installer_windows/terminal_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

using namespace demo_wizard;

namespace {

class WizardSwappedFolder : public WizardTest {};

// The user's folder `user` (another user's, 65534) with a folder of their
// own, `alt`, holding a file at the name the demo's program gets; the
// faulty installer's environment that exchanges `x` (the installation
// folder the run makes in `user`) with `alt` at the copy's 60th file write.
struct SwappedFolders {
    explicit SwappedFolders(const fs::path& base) : user(base / "user"), x(user / "x"), alt(user / "alt") {
        fs::create_directories(alt / "bin");
        std::ofstream(alt / "bin/norda-demo") << "the user's own\n";
        for (const fs::path& own : {user, alt, alt / "bin", alt / "bin/norda-demo"})
            if (::chown(own.c_str(), 65534, 65534) != 0) ADD_FAILURE() << own;
    }
    // The faulty installer's environment for the exchange.
    std::map<std::string, std::string> seam() const {
        return {{"NORDA_FAULT_EVERY_RUN", "1"},
                {"NORDA_FAULT_KINDS", "1"},
                {"NORDA_FAULT_EXCHANGE", x.string() + ":" + alt.string()},
                {"NORDA_FAULT_EXCHANGE_AT", "60"}};
    }
    // The wizard of the faulty installer in place of the one the machine
    // holds, on the machine at `base`, with the seam's environment (and
    // `more` of it).
    std::unique_ptr<WizardRun> startWizard(const fs::path& base, const fs::path& package,
                                           const std::map<std::string, std::string>& more = {}) const {
        std::map<std::string, std::string> seam = this->seam();
        seam.insert(more.begin(), more.end());
        for (const auto& [name, value] : seam) ::setenv(name.c_str(), value.c_str(), 1);
        auto run = std::make_unique<WizardRun>(
            base, package,
            std::vector<std::string>{"/bin/sh", "-c",
                                     std::string("shift; exec \"") + FAULTY_INSTALLER_TOOL + "\" \"$@\"", "sh"});
        for (const auto& [name, value] : seam) ::unsetenv(name.c_str());
        return run;
    }
    // Whether the user's folder, wherever it is now, holds only the user's
    // own file, as the user left it.
    bool usersFolderAsLeft(const fs::path& at) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(at)) {
            struct stat st{};
            if (::lstat(entry.path().c_str(), &st) != 0 || st.st_uid != 65534) return false;
            names.push_back(fs::relative(entry.path(), at).string());
        }
        std::sort(names.begin(), names.end());
        return names == std::vector<std::string>{"bin", "bin/norda-demo"} &&
               readFile(at / "bin/norda-demo") == "the user's own\n";
    }
    // The user puts their folder back at `alt`, root's at `x`.
    bool putBack() const {
        return ::renameat2(AT_FDCWD, x.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE) == 0;
    }
    fs::path user, x, alt;
};

// The run's last line on standard output (the fault seam's count aside).
std::string lastLine(const std::string& output) {
    std::string last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.rfind("fault seam:", 0) != 0) last = line;
    }
    return last;
}

// What a run that could not undo its installation must never say.
// (Nor the demo's INI value in `x` removed: the undo never enters the
// folder there, and a change never made is not said.)
constexpr const char* kUntrue[] = {"is undone",  "were undone",  "nothing of it is left",
                                   "is removed", "rolled back;", "Remove [Paths]"};

// The registered uninstall of what stays, run unattended on the machine
// (it hands over to a copy of itself and returns): what it said on
// standard output once `done` holds for it (at most two minutes).
std::string uninstallRemainder(Machine& machine, const std::string& name,
                               const std::function<bool(const std::string& said)>& done) {
    std::vector<std::string> command = splitCommand(registeredUninstallCommand(machine));
    if (command.empty()) return "no uninstall command is registered";
    for (const char* option : {"-gui=0", "-auto"}) command.push_back(option);
    machine.run(command, name);
    waitUntil([&] { return done(readFile(machine.base / name)); }, 120s);
    return readFile(machine.base / name);
}

TEST_F(WizardSwappedFolder, TheFailurePageAndTheLastLineSayWhatStaysAndWhere) {
    const fs::path base = folder_.path / "swapped";
    const SwappedFolders folders(base);
    const fs::path& x = folders.x;
    // The file writes of the demo's run: the exchange comes once the copy
    // has made the folder, the failure long after the copy.
    const std::unique_ptr<WizardRun> started = folders.startWizard(base, package_, {{"NORDA_FAULT_CALL", "1250"}});
    WizardRun& run = *started;
    Robot& robot = run.robot;
    ASSERT_TRUE(run.toFailurePage(x));
    EXPECT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 30s)) << "Finish stayed disabled";
    robot.screenshot("wizard-7-failed-swapped-folder");
    // A person reads the page's list from its first line, its heading: the
    // line shown at its top (the list used to stand scrolled by more than
    // its first lines, half of it empty and its top line cut).
    EXPECT_EQ(robot.copyRowAt(40, 132), "Installation errors summary:");
    robot.click(kNextColumn, kButtonRow);  // "Finish"
    EXPECT_EQ(run.waitForExit(30s), 255) << run.output() << run.log.text();

    const std::string stays = "the folder the installation made at " + x.string() +
                              " stays, moved away from there (another folder has its name now), with ";
    const std::string output = run.output();
    EXPECT_EQ(lastLine(output).rfind("ERROR: The installation of Norda Demo Tools failed, and what it had done could "
                                     "not be undone completely: " + stays,
                                     0),
              0u)
        << output;
    EXPECT_EQ(output.find("is undone"), std::string::npos) << output;
    // The page's text is the one for an undo that could not finish.
    EXPECT_NE(run.log.text().find("could not be undone completely"), std::string::npos) << run.log.text();
    // Nothing of root's went into the user's folder, now at `x`.
    EXPECT_TRUE(folders.usersFolderAsLeft(x));
}

// A person clicks Cancel once the copy is done, after another user
// exchanged the installation folder with a folder of their own: the
// rollback cannot remove root's folder, now under the user's other name.
// The page (its heading, its status line and its list) and the run's last
// line on standard output say what stays and where; nothing says that it
// is undone or that nothing is left, and nothing of the user's is changed.
// What stays is registered: its uninstall says why it cannot finish while
// the folder is away, and removes it all once the user puts it back.
TEST_F(WizardSwappedFolder, ACancelAfterTheCopySaysWhatStaysAndWhereAndItsUninstallRemovesIt) {
    const fs::path base = folder_.path / "cancelled";
    const SwappedFolders folders(base);
    const std::unique_ptr<WizardRun> started = folders.startWizard(base, package_);
    WizardRun& run = *started;
    Robot& robot = run.robot;
    ASSERT_TRUE(run.throughTheCopy(folders.x));
    robot.click(kCancelColumn, kButtonRow);
    ASSERT_TRUE(run.waitForWindow(kCancelQuestionTitle)) << "Cancel asked nothing\n" << run.log.text();
    pointAtWindow(kCancelQuestionTitle);
    robot.key('Y', wxMOD_ALT);  // "Yes"

    const std::string ending = "ERROR: The installation of Norda Demo Tools was cancelled, but could not be rolled "
                               "back completely: the folder the installation made at " + folders.x.string() +
                               " stays, moved away from there (another folder has its name now), with ";
    ASSERT_TRUE(waitUntil([&] { return run.output().find(ending) != std::string::npos; }, 90s))
        << "the end of the rollback was not said\n" << run.log.text() << run.output();
    ASSERT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 30s))
        << "the page has no button to close it\n" << run.log.text();
    robot.settle();
    robot.screenshot("wizard-cancel-swapped-folder");
    EXPECT_EQ(run.log.count("The page is headed \"Cancelled: Norda Demo Tools could not be removed completely\""), 1)
        << run.log.text();
    // The page's list ends with the line that says what stays and where.
    const std::string listed = robot.copyText(320, 240);
    EXPECT_NE(listed.find(ending), std::string::npos) << listed;
    for (const char* untrue : kUntrue) EXPECT_EQ(listed.find(untrue), std::string::npos) << untrue << "\n" << listed;
    robot.click(kNextColumn, kButtonRow);  // Close
    EXPECT_EQ(run.waitForExit(30s), 255) << run.output() << run.log.text();
    const std::string output = run.output();
    EXPECT_EQ(lastLine(output).rfind(ending, 0), 0u) << output;
    for (const char* untrue : kUntrue) EXPECT_EQ(output.find(untrue), std::string::npos) << untrue << "\n" << output;
    // Nothing of root's went into the user's folder, now at `x`.
    EXPECT_TRUE(folders.usersFolderAsLeft(folders.x));

    // Registered: its uninstall says why it cannot finish while the folder
    // is away, and changes nothing of the user's.
    Machine& machine = run.machine;
    ASSERT_NE(registeredUninstallCommand(machine), "") << "what stays is not registered";
    const std::string kept = "FAILED to remove " + folders.x.string() +
                             ": another folder has its name now, not the one the installation made";
    const std::string away =
        uninstallRemainder(machine, "away.txt", [&](const std::string& said) { return said.find(kept) != std::string::npos; });
    EXPECT_NE(away.find(kept), std::string::npos) << away;
    EXPECT_TRUE(folders.usersFolderAsLeft(folders.x));
    EXPECT_NE(registeredUninstallCommand(machine), "") << away;
    // The user puts it back: the uninstall removes the rest.
    ASSERT_TRUE(folders.putBack());
    const std::string back =
        uninstallRemainder(machine, "back.txt", [&](const std::string&) { return registeredUninstallCommand(machine).empty(); });
    EXPECT_EQ(registeredUninstallCommand(machine), "") << back;
    EXPECT_FALSE(fs::exists(folders.x)) << back;
    EXPECT_TRUE(folders.usersFolderAsLeft(folders.alt));
}

}  // namespace

namespace {

// The console of the faulty installer in a terminal, as a job of a shell,
// on the demo package with a question after the copy (as
// tools/console-demo-check.sh makes it), after another user exchanged the
// installation folder: Ctrl+C at that question cancels the installation,
// whose rollback cannot finish. Every line the terminal shows is true of
// what stays: none says that the installation is rolled back or undone, or
// that nothing of it is left, and the last line says what stays and where;
// nothing of the user's is changed.
TEST(ConsoleSwappedFolder, CtrlCAfterTheCopySaysWhatStaysAndWhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as the administrator only";
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty()) << "no temporary folder";
    const fs::path package = folder.path / "after-copy.bin";
    ASSERT_EQ(writeDemoPackageInserting(folder.path, package, "    <RevertInstallation ",
                                        "    <AfterCopy w=\"640\" h=\"440\">\n      <Field Type=\"CheckBox\" x=\"25\" "
                                        "y=\"70\" Label=\"Open the read-me now?\">READ</Field>\n    </AfterCopy>\n"),
              "");
    const fs::path base = folder.path / "console";
    const SwappedFolders folders(base);
    Machine machine(base);
    std::vector<std::string> environment = machine.environment;
    for (const auto& [name, value] : folders.seam()) environment.push_back(name + "=" + value);
    install_run_test::TerminalRun console({FAULTY_INSTALLER_TOOL, "-gui=0", "-VARIABLE_ACCEPT=1",
                                           "-VARIABLE_INSTALLDIR=" + folders.x.string(), "-bin=" + package.string()},
                                          environment);
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.answerUntil("Open the read-me now?")) << console.screen();
    console.type("\x03");
    const int status = console.finish();
    const std::string& screen = console.screen();
    const std::string ending = "ERROR: The installation of Norda Demo Tools was cancelled, but could not be rolled "
                               "back completely: the folder the installation made at " + folders.x.string() +
                               " stays, moved away from there (another folder has its name now), with ";
    EXPECT_TRUE(console.showed(ending)) << screen;
    EXPECT_EQ(status, 255) << screen;
    for (const char* untrue : kUntrue) EXPECT_FALSE(console.showed(untrue)) << untrue << "\n" << screen;
    EXPECT_FALSE(console.showed("is rolled back")) << screen;
    EXPECT_TRUE(folders.usersFolderAsLeft(folders.x));
    EXPECT_NE(registeredUninstallCommand(machine), "") << "what stays is not registered";
}

}  // namespace
