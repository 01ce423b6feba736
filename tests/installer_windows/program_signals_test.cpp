// A program the run waits for never outlives the run, through the installer
// executable as an administrator runs it (unattended) in a sandbox:
//   - a stop request (SIGTERM, a closed terminal's SIGHUP) to the installer
//     while it waits reaches the program's group; the run waits for the
//     program to end and then ends as a cancel there would, with a line
//     naming the signal: rolled back during the installation step, kept
//     after the registration;
//   - a kill -9 of the installer takes its program with it, and the next
//     run ends what the program left running before it rolls anything back.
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

class ProgramSignals : public InstallRunTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as root";
        InstallRunTest::SetUp();
    }

    // A package whose `list` (AdditionalInstall or PostInstall) runs the
    // program @/held/program, the registration before the post-install
    // step as the demo has it.
    std::string writePackage(const std::string& list) {
        std::string xml = description(sandbox, "", "");
        std::string lists = "<" + list + "><RunProgram Wait=\"1\">" + at("held/program") + "</RunProgram></" + list +
                            ">";
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                    lists +
                        "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                        "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>");
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/" + list + ".bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // The held program: notes its id and that it started, starts `helper`
    // in the background (in its group) when given, then waits until it is
    // let go (at most a minute) and notes that it got to its end.
    void writeProgram(const std::string& helper = "") {
        const std::string path = at("held/program");
        fs::create_directories(fs::path(path).parent_path());
        writeText(path, "#!/bin/sh\necho $$ > '" + path + ".pid'\n" + helper + "\n: > '" + path +
                            ".started'\ni=0\nwhile [ ! -e '" + at("held/go") +
                            "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n: > '" + path + ".done'\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }

    // The installer on the package, unattended, its output in `output`.
    platform::ProcessId startInstaller(const std::string& package, const std::string& output) {
        platform::StartInfo info;
        info.arguments = {installerIn(state.root() + "/setup"), "-gui=0", "-auto", "-debug=1", "-bin=" + package};
        info.ownEnvironment = true;
        for (const std::string& entry : platform::environment::snapshot())
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                entry.rfind("ASAN_OPTIONS=", 0) != 0)
                info.environment.push_back(entry);
        info.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        platform::FileHandle file = platform::kInvalidFile;
        EXPECT_EQ(platform::openFile(output.c_str(), platform::file::GenericWrite, platform::file::ShareRead,
                                     platform::file::CreateAlways, platform::file::FlagAnyType, &file),
                  platform::err::Success);
        info.standardInput = platform::kNullDevice;
        info.standardOutput = file;
        info.standardError = file;
        platform::ProcessId process = platform::kNoProcess;
        EXPECT_EQ(platform::startProcess(info, &process), platform::err::Success);
        // Only written through by the child.
        (void)platform::closeFile(file);
        return process;
    }
    static platform::ProcessEnd finish(platform::ProcessId process) {
        platform::ProcessEnd end;
        EXPECT_EQ(platform::waitProcessEnd(process, &end), platform::err::Success);
        return end;
    }
    // Waits for a file a program leaves (at most a minute).
    static bool waitForMark(const std::string& path) {
        for (int i = 0; i < 6000; ++i) {
            if (fs::exists(path)) return true;
            platform::sleepMs(10);
        }
        return false;
    }
    // Whether the process the file names runs (not ended, not a zombie).
    static bool runs(const std::string& pidFile) {
        const std::string id = readText(pidFile);
        if (id.empty()) return false;
        const std::string stat = readText("/proc/" + std::to_string(std::stol(id)) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }
    // Waits until the process the file names has ended (at most a minute).
    static bool ends(const std::string& pidFile) {
        for (int i = 0; i < 6000 && runs(pidFile); ++i) platform::sleepMs(10);
        return !runs(pidFile);
    }
    void letGo() { writeText(at("held/go"), ""); }
};

struct StopCase {
    const char* name;
    int signal;
    const char* list;  // where the program runs
    bool kept;         // the installation stays (after the registration)
};

// The installer alone gets the signal, as a stop request or a closed
// terminal sends it; the program leads its own group.
TEST_F(ProgramSignals, AStopRequestWhileTheRunWaitsEndsTheProgramAndTheRunAsACancel) {
    const StopCase cases[] = {
        {"SIGTERM in the installation step", SIGTERM, "AdditionalInstall", false},
        {"SIGHUP in the installation step", SIGHUP, "AdditionalInstall", false},
        {"SIGTERM after the registration", SIGTERM, "PostInstall", true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        writeProgram();
        const std::string package = writePackage(c.list);
        const std::string output = state.root() + "/install.out";
        const platform::ProcessId installer = startInstaller(package, output);
        ASSERT_NE(installer, platform::kNoProcess);
        const bool started = waitForMark(at("held/program.started"));
        EXPECT_TRUE(started);
        EXPECT_EQ(::kill(installer, c.signal), 0);
        const platform::ProcessEnd end = finish(installer);
        // Still running now, the program outlives the run.
        const bool outlived = runs(at("held/program.pid"));
        letGo();
        const std::string printed = readText(output);
        EXPECT_FALSE(outlived) << "the program runs on after the installer ended\n" << printed;
        EXPECT_TRUE(ends(at("held/program.pid")));
        EXPECT_FALSE(fs::exists(at("held/program.done"))) << printed;
        const std::string line = "Stopped by " + platform::signalText(c.signal) + ": ";
        EXPECT_NE(printed.find(line), std::string::npos) << printed;
        EXPECT_EQ(end.signal, 0) << "ended by the signal itself\n" << printed;
        if (c.kept) {
            EXPECT_EQ(int(end.exitCode), 128 + c.signal) << printed;
            EXPECT_TRUE(registered()) << printed;
            EXPECT_EQ(readText(at("app/uninstall/install.log")).find("JOURNAL"), std::string::npos)
                << "the kept installation is marked in progress";
            const platform::ProcessEnd next = finish(startInstaller(package, state.root() + "/next.out"));
            const std::string said = readText(state.root() + "/next.out");
            EXPECT_EQ(said.find("interrupted"), std::string::npos) << said;
            EXPECT_EQ(int(next.exitCode), 0) << said;
        } else {
            // Its program ended by the signal: the step failed, and the
            // installation was rolled back.
            EXPECT_NE(int(end.exitCode), 0) << printed;
            EXPECT_NE(int(end.exitCode), 128 + c.signal) << printed;
            EXPECT_FALSE(registered()) << printed;
            EXPECT_FALSE(fs::exists(at("app"))) << "the installation was not rolled back\n" << printed;
        }
        fs::remove(at("held/go"), ec);
    }
}

// kill -9 of the installer while it waits: the kernel ends the program with
// it; what the program started in its group (a helper that ignores
// SIGTERM) runs on, and the next run of the product ends that first and
// only then rolls the killed run back.
TEST_F(ProgramSignals, AKilledInstallersProgramEndsAndTheNextRunEndsWhatItLeftBeforeItsRecovery) {
    const std::string helperPid = at("held/helper.pid");
    writeProgram("(trap '' TERM; while :; do sleep 0.05; done) &\necho $! > '" + helperPid + "'");
    const platform::ProcessId installer = startInstaller(writePackage("AdditionalInstall"), state.root() + "/killed.out");
    ASSERT_NE(installer, platform::kNoProcess);
    ASSERT_TRUE(waitForMark(at("held/program.started")));
    ASSERT_EQ(::kill(installer, SIGKILL), 0);
    finish(installer);
    const bool programEnded = ends(at("held/program.pid"));
    letGo();
    EXPECT_TRUE(programEnded) << "the program outlived the killed installer";
    ASSERT_TRUE(runs(helperPid)) << "the program's helper was to run on";

    // The next run: an installation of the same product (its program
    // gone: this run starts no helper of its own).
    const std::string leftHelper = at("left-helper.pid");
    fs::rename(helperPid, leftHelper);
    fs::remove(at("held/program"));
    const std::string output = state.root() + "/next.out";
    finish(startInstaller(writePackage("PostInstall"), output));
    const std::string printed = readText(output);
    const bool helperRuns = runs(leftHelper);
    if (helperRuns) ::kill(std::stoi(readText(leftHelper)), SIGKILL);
    EXPECT_FALSE(helperRuns) << "the next run left the killed run's program running\n" << printed;
    EXPECT_NE(printed.find("rolling it back first"), std::string::npos) << printed;
    // In the next run's debug log, the helper ended before the recovery.
    bool ordered = false;
    for (const auto& entry : fs::directory_iterator(state.root() + "/tmp")) {
        if (entry.path().filename().string().rfind("installer_debug", 0) != 0) continue;
        const std::string said = readText(entry.path());
        const size_t recovery = said.find("rolling it back first");
        if (recovery == std::string::npos) continue;
        const size_t ended = said.find("still ran; they were ended first");
        ordered = ended != std::string::npos && ended < recovery;
    }
    EXPECT_TRUE(ordered) << "the recovery did not wait for the killed run's program to end";
}

}  // namespace
