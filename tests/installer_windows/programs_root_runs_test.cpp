// The programs an installation runs, through the installer executable as
// an administrator runs it (console, unattended) in a sandbox: root runs
// only a program that it and every folder above it are root's alone (one
// another user could change is refused with the reason and never runs), the
// terminal's interrupt sent to the installer's process group while it
// waits for a program reaches the installer only (the program does its
// work to its end and the run succeeds), and a program that a signal ends
// fails its step with the signal named.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobodyUser = 65534;

class ProgramsRootRuns : public InstallRunTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
        InstallRunTest::SetUp();
    }

    // A package whose additional installations are `programs` (elements
    // of <AdditionalInstall>, "@" for the sandbox).
    std::string writePackage(std::string programs) {
        for (size_t at = programs.find('@'); at != std::string::npos; at = programs.find('@', at + sandbox.size()))
            programs.replace(at, 1, sandbox);
        std::string xml = description(sandbox, "", "");
        const std::string dialogs =
            "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></Dialogs>";
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                    "<AdditionalInstall>" + programs + "</AdditionalInstall>" + dialogs);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // A script of `owner` at `relative` that leaves a mark as it starts,
    // runs `body`, and leaves another at its end.
    void writeProgram(const std::string& relative, const std::string& body, uid_t owner = 0) {
        const std::string path = at(relative);
        fs::create_directories(fs::path(path).parent_path());
        writeText(path, "#!/bin/sh\n: > '" + path + ".started'\n" + body + "\n: > '" + path + ".done'\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }

    // Starts the installer on the package, unattended, as the leader of a
    // process group of its own (as a shell's job is): its output goes to
    // install.out.
    platform::ProcessId startInstaller(const std::string& package) {
        return startInstallerWithOutput(state.root() + "/setup", {"-gui=0", "-auto", "-debug=1", "-bin=" + package},
                                        state.root() + "/install.out", true);
    }
    int finish(platform::ProcessId process, std::string* printed) {
        platform::ProcessEnd end;
        EXPECT_EQ(platform::waitProcessEnd(process, &end), platform::err::Success);
        *printed = readText(state.root() + "/install.out");
        return int(end.exitCode);
    }
    int runInstaller(const std::string& package, std::string* printed) {
        return finish(startInstaller(package), printed);
    }
    // Waits for a mark a program leaves (at most a minute).
    static bool waitForMark(const std::string& path) {
        for (int i = 0; i < 6000; ++i) {
            if (fs::exists(path)) return true;
            platform::sleepMs(10);
        }
        return false;
    }
};

TEST_F(ProgramsRootRuns, AProgramAnotherUserCanChangeIsRefusedWithTheReasonAndNeverRuns) {
    writeProgram("roots/ok", "");
    writeProgram("roots/nobodys", "", kNobodyUser);
    writeProgram("foreign/tool", "");
    ASSERT_EQ(::chown(at("foreign").c_str(), kNobodyUser, kNobodyUser), 0);
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/roots/nobodys</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/foreign/tool</RunProgram>"
                                             "<RunProgram Wait=\"1\">@/roots/ok</RunProgram>");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_NE(code, 0) << printed;
    const std::string foreign = fs::canonical(at("foreign")).string();
    for (const std::string& line :
         {"FAILED to run " + at("roots/nobodys") + ": it belongs to user 65534, not to root",
          "FAILED to run " + at("foreign/tool") + ": the folder " + foreign +
              " above it belongs to user 65534, not to root"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_FALSE(fs::exists(at("roots/nobodys.started"))) << "root ran a program of another user";
    EXPECT_FALSE(fs::exists(at("foreign/tool.started"))) << "root ran a program in a folder of another user";
    // Root's own program in root's folder runs.
    EXPECT_TRUE(fs::exists(at("roots/ok.done"))) << printed;
}

// Ctrl+C at the terminal is an interrupt sent to the foreground process
// group: the installer's. The program it waits for has its own group, so it
// does its work to its end, and the run ends as a success.
TEST_F(ProgramsRootRuns, AnInterruptToTheInstallersGroupWhileItWaitsForAProgramLeavesTheProgramRunning) {
    writeProgram("held/program", "i=0\nwhile [ ! -e '" + at("held/go") + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done");
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/held/program</RunProgram>");
    const platform::ProcessId installer = startInstaller(package);
    ASSERT_NE(installer, platform::kNoProcess);
    const bool started = waitForMark(at("held/program.started"));
    EXPECT_TRUE(started);
    // The signal is pending for every member of the group when kill returns.
    EXPECT_EQ(::kill(-installer, SIGINT), 0);
    writeText(at("held/go"), "");
    std::string printed;
    const int code = finish(installer, &printed);
    EXPECT_EQ(code, 0) << printed;
    EXPECT_TRUE(fs::exists(at("held/program.done"))) << "the interrupt ended the program the run waited for\n"
                                                     << printed;
    EXPECT_EQ(printed.find("FAILED"), std::string::npos) << printed;
}

// A program that a signal ends did not do its work: its step fails, and
// the failure line names the signal.
TEST_F(ProgramsRootRuns, AProgramASignalEndsFailsItsStepWithTheSignalNamed) {
    writeProgram("killed/program", "kill -KILL $$");
    const std::string package = writePackage("<RunProgram Wait=\"1\">@/killed/program</RunProgram>");
    std::string printed;
    const int code = runInstaller(package, &printed);
    EXPECT_NE(code, 0) << printed;
    const std::string line = "FAILED to run " + at("killed/program") + ": it ended by signal 9 (Killed)";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_TRUE(fs::exists(at("killed/program.started")));
}

}  // namespace
