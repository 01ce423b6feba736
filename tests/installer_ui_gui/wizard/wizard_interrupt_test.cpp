// Ctrl+C at the terminal the wizard was started from, while its
// installation step waits for a program: the program leads a group of its
// own, so only the installer gets the interrupt; the wizard passes it on to
// the program, waits for it to end, and ends the run as a cancel there
// would (the installation rolled back), saying so, instead of ending
// itself and leaving the program running. A stop request (SIGTERM) on the
// Licence page and on the "Finishing" page ends the run with its ending as
// the last line on standard output, as the console's would, and 143.
#include "demo_wizard.h"

using namespace demo_wizard;

namespace {

class WizardInterrupt : public WizardTest {
protected:
    // The demo package with an installation step that runs `program`
    // (waited for) after the copy.
    std::string writeHeldPackage(const fs::path& program, const fs::path& package) {
        const fs::path copy = folder_.path / "held-package";
        fs::copy(DEMO_PACKAGE_DIR, copy, fs::copy_options::recursive);
        std::string xml = readFile(copy / "install.xml");
        const std::string list = "  <PostInstall>";
        const size_t at = xml.find(list);
        if (at == std::string::npos) return "the demo description has no post-install list";
        xml.insert(at, "  <AdditionalInstall>\n    <RunProgram Wait=\"1\">" + program.string() +
                           "</RunProgram>\n  </AdditionalInstall>\n");
        std::ofstream(copy / "install.xml", std::ios::binary | std::ios::trunc) << xml;
        Machine writer(folder_.path / "held-writer");
        const int status = writer.run({PACKAGE_WRITER_TOOL, "--dir1", copy.string(), "--file1",
                                       std::string("uninstaller=") + INSTALLER_EXE, "-o", package.string()},
                                      "writer.txt");
        return status == 0 ? std::string() : "the package writer failed: " + readFile(writer.base / "writer.txt");
    }
};

TEST_F(WizardInterrupt, CtrlCWhileTheInstallationStepsProgramRunsEndsItAndRollsTheInstallationBack) {
    const fs::path marks = folder_.path / "marks";
    fs::create_directories(marks);
    const fs::path program = folder_.path / "hold";
    std::ofstream(program, std::ios::binary) << "#!/bin/sh\necho $$ > '" << (marks / "pid").string() << "'\n: > '"
                                             << (marks / "started").string() << "'\ni=0\nwhile [ ! -e '"
                                             << (marks / "go").string()
                                             << "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n: > '"
                                             << (marks / "done").string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path package = folder_.path / "held.bin";
    ASSERT_EQ(writeHeldPackage(program, package), "");

    WizardRun run(folder_.path / "gui", package);
    ASSERT_TRUE(run.toOptions());
    ASSERT_TRUE(run.advance([&](int) { run.robot.key('I', wxMOD_ALT); }, "CopyProgress"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marks / "started"); }, 60s)) << run.log.text();
    const pid_t held = pid_t(std::stol(readFile(marks / "pid")));
    // The terminal's interrupt reaches the foreground group: the installer's.
    ASSERT_EQ(::kill(run.process.pid, SIGINT), 0);
    const int status = run.waitForExit(60s);
    // Still there now, the program outlived the run.
    const bool outlived = ::kill(held, 0) == 0 && readFile("/proc/" + std::to_string(held) + "/stat").find(") Z") ==
                                                       std::string::npos;
    std::ofstream(marks / "go") << "";
    ASSERT_NE(status, -1) << "the wizard did not end\n" << run.log.text();
    EXPECT_FALSE(outlived) << "the program the run waited for runs on\n" << run.output();
    EXPECT_FALSE(fs::exists(marks / "done"));
    EXPECT_NE(run.output().find("Stopped by signal 2 (Interrupt): "), std::string::npos) << run.output();
    EXPECT_NE(status, 130) << "the interrupt ended the installer itself\n" << run.output();
    EXPECT_NE(status, 0) << run.output();
    EXPECT_TRUE(fs::is_empty(run.machine.base / "root")) << "the installation was not rolled back";
    EXPECT_EQ(registeredUninstallCommand(run.machine), "");
}

// The last line of the text that holds anything.
std::string lastLineOf(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

TEST_F(WizardInterrupt, AStopOnTheLicencePageEndsTheRunSayingNothingWasChanged) {
    WizardRun run(folder_.path / "gui", package_);
    ASSERT_TRUE(run.page("Welcome"));
    ASSERT_TRUE(run.advance([&](int) { run.robot.key(WXK_RETURN); }, "License"));
    ASSERT_EQ(::kill(run.process.pid, SIGTERM), 0);
    const int status = run.waitForExit(60s);
    ASSERT_NE(status, -1) << "the wizard did not end\n" << run.log.text();
    EXPECT_EQ(status, 143) << run.output();
    EXPECT_EQ(lastLineOf(run.output()),
              "The installation of Norda Demo Tools was stopped by signal 15 (Terminated) before it changed anything")
        << run.output();
    EXPECT_TRUE(fs::is_empty(run.machine.base / "root"));
}

TEST_F(WizardInterrupt, AStopOnTheFinishingPageKeepsTheInstallationAndSaysSoLast) {
    const fs::path marks = folder_.path / "marks";
    const fs::path program = folder_.path / "hold";
    writeHeldProgram(program, marks);
    const std::shared_ptr<void> letGo(nullptr, [&](void*) { std::ofstream(marks / "go") << ""; });
    // The demo's post-install step runs the held program instead of its own.
    const std::string own = "[INSTALLDIR]/bin/norda-demo</RunProgram>";
    const fs::path package = folder_.path / "held.bin";
    ASSERT_EQ(writeEditedDemoPackage(folder_.path, package,
                                     [&](std::string& xml) {
                                         const size_t at = xml.rfind(own);
                                         if (at != std::string::npos)
                                             xml.replace(at, own.size(), program.string() + "</RunProgram>");
                                         return at == std::string::npos ? std::string("no post-install program") : "";
                                     }),
              "");
    WizardRun run(folder_.path / "gui", package);
    ASSERT_TRUE(run.throughTheCopy());
    ASSERT_TRUE(run.advance([&](int) { run.robot.key(WXK_RETURN); }, "PostInstall"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marks / "started"); }, 60s)) << run.log.text();
    ASSERT_EQ(::kill(run.process.pid, SIGTERM), 0);
    const int status = run.waitForExit(60s);
    ASSERT_NE(status, -1) << "the wizard did not end\n" << run.log.text();
    EXPECT_EQ(status, 143) << run.output();
    EXPECT_EQ(lastLineOf(run.output()),
              "The installation of Norda Demo Tools is kept: the post-install step was stopped by signal 15 "
              "(Terminated)")
        << run.output();
    EXPECT_NE(registeredUninstallCommand(run.machine), "") << run.output();
}

}  // namespace
