// The wizard's end when another user exchanged the installation folder (in
// that user's own folder) with a folder of their own during the copy, and
// the copy then failed: the undo cannot finish, and the failure page and
// the run's last line say what stays and where, never that all is undone;
// the page's list shows from its first line. The installer of this build with the fault seam armed from the
// environment (the faulty installer) makes the exchange at its Nth file
// write.
#include "demo_wizard.h"

#include <cstdlib>

using namespace demo_wizard;

namespace {

class WizardSwappedFolder : public WizardTest {};

TEST_F(WizardSwappedFolder, TheFailurePageAndTheLastLineSayWhatStaysAndWhere) {
    const fs::path base = folder_.path / "swapped";
    const fs::path user = base / "user";
    const fs::path x = user / "x";
    fs::create_directories(user / "alt/bin");
    { std::ofstream(user / "alt/bin/norda-demo") << "the user's own\n"; }
    for (const fs::path& own : {user, user / "alt", user / "alt/bin", user / "alt/bin/norda-demo"})
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0) << own;
    // The file writes of the demo's run: the exchange comes once the copy
    // has made the folder, the failure long after the copy.
    const std::map<std::string, std::string> seam = {
        {"NORDA_FAULT_EVERY_RUN", "1"},
        {"NORDA_FAULT_KINDS", "1"},
        {"NORDA_FAULT_CALL", "1250"},
        {"NORDA_FAULT_EXCHANGE", x.string() + ":" + (user / "alt").string()},
        {"NORDA_FAULT_EXCHANGE_AT", "60"}};
    for (const auto& [name, value] : seam) ::setenv(name.c_str(), value.c_str(), 1);
    // The faulty installer runs in place of the one the machine holds.
    WizardRun run(base, package_, {"/bin/sh", "-c", std::string("shift; exec \"") + FAULTY_INSTALLER_TOOL + "\" \"$@\"",
                                   "sh"});
    for (const auto& [name, value] : seam) ::unsetenv(name.c_str());
    Robot& robot = run.robot;
    ASSERT_TRUE(run.toFailurePage(x));
    EXPECT_TRUE(waitUntil([&] { return run.buttonShowsEnabled(kNextColumn); }, 30s)) << "Finish stayed disabled";
    robot.screenshot("wizard-7-failed-swapped-folder");
    // A person reads the page's list from its first line, its heading: the
    // line shown at its top (the list used to stand scrolled by more than
    // its first lines, half of it empty and its top line cut).
    EXPECT_EQ(robot.copyLineAt(40, 132), "Installation errors summary:");
    robot.click(kNextColumn, kButtonRow);  // "Finish"
    EXPECT_EQ(run.waitForExit(30s), 255) << run.output() << run.log.text();

    const std::string stays = "the folder the installation made at " + x.string() +
                              " stays, moved away from there (another folder has its name now), with ";
    const std::string output = run.output();
    std::string last;
    for (size_t start = 0; start < output.size();) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.rfind("fault seam:", 0) != 0) last = line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_EQ(last.rfind("ERROR: The installation of Norda Demo Tools failed, and what it had done could not be "
                         "undone completely: " + stays,
                         0),
              0u)
        << output;
    EXPECT_EQ(output.find("is undone"), std::string::npos) << output;
    // The page's text is the one for an undo that could not finish.
    EXPECT_NE(run.log.text().find("could not be undone completely"), std::string::npos) << run.log.text();
    // Nothing of root's went into the user's folder, now at `x`.
    for (const auto& entry : fs::recursive_directory_iterator(x)) {
        struct stat st{};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << entry.path();
    }
}

}  // namespace
