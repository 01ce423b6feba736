// A program the run waits for never outlives the run, through the installer
// executable as an administrator runs it (unattended) in a sandbox:
//   - a stop request (SIGTERM, a closed terminal's SIGHUP) to the installer
//     while it waits reaches the program's group; the run waits for the
//     program to end and then ends as a cancel there would, with a line
//     naming the signal: rolled back during the installation step, kept
//     after the registration;
//   - a kill -9 of the installer takes its program with it, and the next
//     run ends what the program left running before it rolls anything back;
//   - on a terminal, the console shows every line said before the program
//     started while it still runs, and answers Ctrl+C at once on a line of
//     its own;
//   - an unattended run interrupted while it waits for another run of the
//     product says so.
#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"
#include "tests/installer_windows/terminal_run.h"

namespace {

using namespace install_run_test;

class ProgramSignals : public RootInstallRunTest {
protected:
    // A package whose `list` (AdditionalInstall or PostInstall) runs the
    // program @/held/program, the registration before the post-install
    // step as the demo has it.
    std::string writePackage(const std::string& list, const std::string& attributes = "Wait=\"1\"") {
        std::string xml = description(sandbox, "", "");
        std::string lists = "<" + list + "><RunProgram " + attributes + ">" + at("held/program") + "</RunProgram></" +
                            list + ">";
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

    // A package whose description's dialogs (and what goes before them)
    // are `dialogs`, written as `name` beside the state.
    std::string packageOf(const std::string& dialogs, const std::string& name) {
        std::string xml = description(sandbox, "", "");
        xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(), dialogs);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        const std::string path = state.root() + "/" + name;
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
        return startInstallerWithOutput(state.root() + "/setup", {"-gui=0", "-auto", "-debug=1", "-bin=" + package},
                                        output, false);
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
    // A sandbox of its own for a case whose program @/held/program is the
    // shell script `body`.
    void freshProgram(const std::string& body) {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        const std::string program = at("held/program");
        fs::create_directories(fs::path(program).parent_path());
        writeText(program, "#!/bin/sh\n" + body);
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }
    // The last line that holds anything.
    static std::string lastLine(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t start = text.find_last_of('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }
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
        {"SIGHUP after the registration", SIGHUP, "PostInstall", true},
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
            // One ending, last, as the code says: never "successful".
            EXPECT_EQ(lastLine(printed), "The installation of Demo is kept: the post-install step was stopped by " +
                                             platform::signalText(c.signal))
                << printed;
            EXPECT_EQ(printed.find("successful"), std::string::npos) << printed;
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

// The installer slowed for 1.5 s after each program it waits for has
// started, as a loaded machine may slow it, and a stop request or a kill -9
// the moment the program runs (its helper, in its group, ignores SIGTERM):
// the program is watched before its first instruction all the same.
//   - SIGTERM: the program's group gets it, and the helper is killed after
//     the grace, with the run's line saying so; the run ends rolled back.
//   - kill -9: the kernel ends the program, and the next run ends the
//     helper before it recovers, by the note written before the program
//     ran.
TEST_F(ProgramSignals, AStopOrAKillTheMomentTheProgramRunsEndsItsGroup) {
    const std::string slowed = state.root() + "/slowed";
    installerIn(slowed, FAULTY_INSTALLER);
    const std::string helperPid = at("held/helper.pid");
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(platform::signalText(signal));
        std::error_code ec;
        fs::remove_all(sandbox, ec);
        // The program marks itself started once its helper ignores SIGTERM.
        const std::string ready = at("held/helper.ready");
        writeProgram("(trap '' TERM; : > '" + ready + "'; while :; do sleep 0.05; done) &\necho $! > '" + helperPid +
                     "'\nwhile [ ! -e '" + ready + "' ]; do sleep 0.01; done");
        const std::string package = writePackage("AdditionalInstall");
        const std::string output = state.root() + "/slowed.out";
        const platform::ProcessId installer =
            startInstallerWithOutput(slowed, {"-gui=0", "-auto", "-debug=1", "-bin=" + package}, output, false,
                                     {"NORDA_PAUSE_AFTER_PROGRAM_START_MS=1500"});
        ASSERT_NE(installer, platform::kNoProcess);
        ASSERT_TRUE(waitForMark(at("held/program.started")));
        ASSERT_EQ(::kill(installer, signal), 0);
        const platform::ProcessEnd end = finish(installer);
        const std::string printed = readText(output);
        const bool programEnded = ends(at("held/program.pid"));
        letGo();
        EXPECT_TRUE(programEnded) << "the program outlived the run\n" << printed;
        if (signal == SIGTERM) {
            const bool helperRuns = runs(helperPid);
            if (helperRuns) ::kill(std::stoi(readText(helperPid)), SIGKILL);
            EXPECT_FALSE(helperRuns) << "the program's group outlived the stopped run\n" << printed;
            EXPECT_EQ(end.signal, 0) << "ended by the signal itself\n" << printed;
            EXPECT_NE(printed.find("Stopped by signal 15 (Terminated): the program the run waited for did not end "
                                   "within 5 seconds of the signal and was killed"),
                      std::string::npos)
                << printed;
            EXPECT_EQ(int(end.exitCode), 250) << printed;
            EXPECT_FALSE(registered()) << printed;
            EXPECT_FALSE(fs::exists(at("app"))) << "the installation was not rolled back\n" << printed;
            continue;
        }
        ASSERT_TRUE(runs(helperPid)) << "the program's helper was to run on";
        const std::string leftHelper = at("left-helper.pid");
        fs::rename(helperPid, leftHelper);
        fs::remove(at("held/program"));
        const std::string next = state.root() + "/next.out";
        finish(startInstaller(writePackage("PostInstall"), next));
        const bool helperRuns = runs(leftHelper);
        if (helperRuns) ::kill(std::stoi(readText(leftHelper)), SIGKILL);
        EXPECT_FALSE(helperRuns) << "the next run left the killed run's program running\n" << readText(next);
        EXPECT_NE(readText(next).find("rolling it back first"), std::string::npos) << readText(next);
    }
}

// A stop request while no program is waited for (sent by a program the
// installation step starts and does not wait for): the run ends after the
// step, rolled back, with a line naming the signal, and its private folder
// goes.
TEST_F(ProgramSignals, AStopRequestBetweenProgramsEndsTheRunRolledBackWithALine) {
    const std::string stopper = at("held/stopper");
    fs::create_directories(fs::path(stopper).parent_path());
    writeText(stopper, "#!/bin/sh\nkill -TERM $PPID\n: > '" + stopper + ".sent'\n");
    ASSERT_EQ(::chmod(stopper.c_str(), 0755), 0);
    const std::string waiter = at("held/waiter");
    writeText(waiter, "#!/bin/sh\ni=0\nwhile [ ! -e '" + stopper + ".sent' ] && [ $i -lt 1200 ]; do sleep 0.05; "
                      "i=$((i + 1)); done\n");
    ASSERT_EQ(::chmod(waiter.c_str(), 0755), 0);
    std::string xml = description(sandbox, "", "");
    xml.replace(xml.find("<Dialogs/>"), std::string("<Dialogs/>").size(),
                "<AdditionalInstall><RunProgram Wait=\"0\">" + stopper + "</RunProgram><RunProgram Wait=\"1\">" +
                    waiter +
                    "</RunProgram></AdditionalInstall><Dialogs><CopyProgress/><RegisterApplication "
                    "Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>");
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
    const std::string package = state.root() + "/stopped.bin";
    ASSERT_TRUE(pkgwriter::writeFile(package, package_test::build(layout), 0));
    const std::string output = state.root() + "/stopped.out";
    const platform::ProcessEnd end = finish(startInstaller(package, output));
    const std::string printed = readText(output);
    EXPECT_EQ(end.signal, 0) << "ended by the signal itself\n" << printed;
    EXPECT_NE(printed.find("Stopped by signal 15 (Terminated): "), std::string::npos) << printed;
    EXPECT_EQ(int(end.exitCode), 250) << printed;
    EXPECT_FALSE(registered()) << printed;
    EXPECT_FALSE(fs::exists(at("app"))) << "the installation was not rolled back\n" << printed;
    EXPECT_EQ(printed.find("successful"), std::string::npos) << printed;
    for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
        EXPECT_NE(entry.path().filename().string().rfind("norda-run-", 0), 0u) << entry.path();
}

// The console stopped during its installation step (here while a program
// of the step runs, which outlives the request): the step ends and is
// rolled back, and no line before says what did not happen: neither that
// the installation was successful nor, for the Ctrl+C of a burst of
// signals, that it can not be aborted.
TEST_F(ProgramSignals, TheConsoleStoppedInItsInstallationStepSaysNoSuccessAndNoRefusal) {
    struct Case {
        const char* name;
        std::vector<int> signals;
    };
    const Case cases[] = {{"SIGTERM", {SIGTERM}}, {"SIGHUP", {SIGHUP}}, {"a burst", {SIGINT, SIGTERM, SIGHUP}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = at("held/program");
        freshProgram("trap ': > \"" + program + ".stopped\"' TERM HUP\ntrap '' INT\n: > '" + program +
                     ".started'\ni=0\nwhile [ ! -e '" + at("held/go") +
                     "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n");
        TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-bin=" + writePackage("AdditionalInstall")},
                        installerEnvironment());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(waitForMark(program + ".started")) << run.screen();
        for (const int signal : c.signals) run.signal(signal);
        // The request reached the program's group: the run has taken it.
        const bool taken = waitForMark(program + ".stopped");
        letGo();
        const int code = run.finish();
        EXPECT_TRUE(taken) << run.screen();
        EXPECT_TRUE(run.showed("Stopped by signal ")) << run.screen();
        EXPECT_FALSE(run.showed("successful")) << run.screen();
        EXPECT_FALSE(run.showed("can not be aborted")) << run.screen();
        EXPECT_EQ(code, 250) << run.screen();
        EXPECT_FALSE(registered()) << run.screen();
        EXPECT_FALSE(fs::exists(at("app"))) << "the installation was not rolled back\n" << run.screen();
        std::error_code ec;
        fs::remove(at("held/go"), ec);
    }
}

// A stop request while the next run ends what a killed run left and
// recovers: the killed run is rolled back all the same, and the next run
// then ends with its line (and the code of a run ended before its first
// page), leaving no private folder behind.
TEST_F(ProgramSignals, AStopRequestWhileTheNextRunRecoversEndsItAfterTheRecoveryWithALine) {
    const std::string helperPid = at("held/helper.pid");
    const std::string termed = at("held/helper.termed");
    const std::string nextPid = at("held/next.pid");
    // The helper takes the SIGTERM the next run sends it and goes on, so
    // that the next run spends the grace before its recovery; at once it
    // stops the next run (SIGSTOP) and notes the signal. The test's stop
    // request then reaches a run held inside its grace, however late the
    // test gets to send it: the grace is the only moment the request can
    // fall in, and on a loaded machine the test's own reaction once took
    // longer than the grace.
    writeProgram("(trap \"while [ ! -s '" + nextPid + "' ]; do sleep 0.01; done; kill -STOP \\$(cat '" + nextPid +
                 "'); : > '" + termed + "'\" TERM; while :; do sleep 0.05; done) &\necho $! > '" + helperPid + "'");
    const platform::ProcessId killed = startInstaller(writePackage("AdditionalInstall"), state.root() + "/killed.out");
    ASSERT_NE(killed, platform::kNoProcess);
    ASSERT_TRUE(waitForMark(at("held/program.started")));
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    finish(killed);
    ASSERT_TRUE(runs(helperPid));
    fs::remove(at("held/program"));
    const std::string output = state.root() + "/next.out";
    const platform::ProcessId next = startInstaller(writePackage("PostInstall"), output);
    ASSERT_NE(next, platform::kNoProcess);
    writeText(nextPid, std::to_string(next));
    const bool reached = waitForMark(termed);
    EXPECT_EQ(::kill(next, SIGTERM), 0);
    EXPECT_EQ(::kill(next, SIGCONT), 0);
    const platform::ProcessEnd end = finish(next);
    const std::string printed = readText(output);
    const bool helperRuns = runs(helperPid);
    if (helperRuns) ::kill(std::stoi(readText(helperPid)), SIGKILL);
    ASSERT_TRUE(reached) << printed;
    EXPECT_FALSE(helperRuns) << printed;
    EXPECT_EQ(end.signal, 0) << "ended by the signal itself\n" << printed;
    EXPECT_EQ(int(end.exitCode), 255) << printed;
    EXPECT_EQ(lastLine(printed), "Stopped by signal 15 (Terminated): the run ends before it changes anything; an "
                                 "interrupted run it found was rolled back")
        << printed;
    EXPECT_FALSE(registered()) << printed;
    EXPECT_FALSE(fs::exists(at("app"))) << "the killed run was not rolled back\n" << printed;
    for (const auto& entry : fs::directory_iterator(state.root() + "/tmp"))
        EXPECT_NE(entry.path().filename().string().rfind("norda-run-", 0), 0u) << entry.path();
}

// The console in a terminal while the installation step's program runs
// on a pool thread (it does not get the terminal): the lines of the copy
// are on the screen before the program is let go, and Ctrl+C is answered
// at once, on a line of its own after the key's "^C", while the program
// still runs; the run then ends installed.
TEST_F(ProgramSignals, TheConsoleShowsTheStepsLinesAndAnswersCtrlCWhileTheProgramRuns) {
    writeProgram();
    const std::string package = writePackage("AdditionalInstall", "Wait=\"1\" Asynchronous=\"1\"");
    TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-bin=" + package}, installerEnvironment());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitForMark(at("held/program.started")));
    const std::string copied = "Create " + at("app/uninstall/install.xml");
    const bool shown = run.awaitText(copied);
    run.type("\x03");
    const std::string answer = "[CTRL-C] The installation is running and can not be aborted!";
    const bool answered = run.awaitText(answer);
    const bool heldMeanwhile = !fs::exists(at("held/program.done"));
    letGo();
    const int code = run.finish();
    EXPECT_TRUE(shown) << "the copy's line was held back while the program ran:\n" << run.screen();
    EXPECT_TRUE(answered && heldMeanwhile) << "Ctrl+C was not answered while the program ran:\n" << run.screen();
    EXPECT_NE(run.screen().find("^C\r\n" + answer), std::string::npos) << run.screen();
    EXPECT_EQ(code, 0) << run.screen();
    EXPECT_TRUE(fs::exists(at("held/program.done")));
    EXPECT_TRUE(registered()) << run.screen();
}

// An unattended run that waits for another run of the product and is
// interrupted (Ctrl+C at its terminal) says that its wait ended and that
// nothing was changed.
TEST_F(ProgramSignals, AnUnattendedRunInterruptedWhileItWaitsForAnotherRunSaysSo) {
    writeProgram();
    const std::string package = writePackage("AdditionalInstall");
    const platform::ProcessId first = startInstaller(package, state.root() + "/first.out");
    ASSERT_NE(first, platform::kNoProcess);
    ASSERT_TRUE(waitForMark(at("held/program.started")));
    const std::string output = state.root() + "/second.out";
    const platform::ProcessId second = startInstaller(package, output);
    ASSERT_NE(second, platform::kNoProcess);
    bool waiting = false;
    for (int i = 0; i < 6000 && !waiting; ++i) {
        waiting = readText(output).find("waiting for it to finish") != std::string::npos;
        if (!waiting) platform::sleepMs(10);
    }
    EXPECT_TRUE(waiting) << readText(output);
    EXPECT_EQ(::kill(second, SIGINT), 0);
    const platform::ProcessEnd end = finish(second);
    letGo();
    finish(first);
    const std::string printed = readText(output);
    // Its one line, last, and the code of a run ended before its first
    // page: no error block about a step it never reached.
    EXPECT_EQ(lastLine(printed), "The wait for the other run of Demo was cancelled; nothing was changed") << printed;
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("[Norda Group Installer Error]"), std::string::npos) << printed;
    EXPECT_EQ(end.signal, 0) << printed;
    EXPECT_EQ(end.exitCode, 255u) << printed;
}

// The same wait in a terminal, unattended: the key's "^C" is echoed where
// the line was, and the answer starts a line of its own after it.
TEST_F(ProgramSignals, TheAnswerToCtrlCAtAWaitStartsOnALineOfItsOwn) {
    writeProgram();
    const std::string package = writePackage("AdditionalInstall");
    const platform::ProcessId first = startInstaller(package, state.root() + "/first.out");
    ASSERT_NE(first, platform::kNoProcess);
    ASSERT_TRUE(waitForMark(at("held/program.started")));
    TerminalRun second({installerIn(state.root() + "/setup"), "-gui=0", "-auto", "-bin=" + package},
                       installerEnvironment());
    ASSERT_TRUE(second.started());
    const bool waiting = second.awaitText("waiting for it to finish");
    second.type("\x03");
    const std::string answer = "The wait for the other run of Demo was cancelled; nothing was changed";
    const bool answered = second.awaitText(answer);
    letGo();
    finish(first);
    EXPECT_TRUE(waiting && answered) << second.screen();
    // Whatever the run said in between, the answer is never on the key's
    // line.
    EXPECT_NE(second.screen().find("\r\n" + answer), std::string::npos) << second.screen();
    EXPECT_EQ(second.screen().find("^C" + answer), std::string::npos) << second.screen();
    EXPECT_EQ(second.finish(), 255) << second.screen();
}

// The console at a question (its first page, nothing changed yet) and a
// stop request: the question ends as Ctrl+C would end it, and the run ends
// with the stop's line, a last line saying nothing was changed, and the
// stop's code. Each kind of question, several times, beside busy loops;
// also for a run started with the stop signals blocked, as a program may
// hand them on (the run takes them all the same). Once the signal was
// lost, the question was put again for every Enter that followed:
// "Please, answer with no or yes:" without end.
TEST_F(ProgramSignals, AStopRequestAtAConsoleQuestionEndsTheRunWithItsLine) {
    std::string tall;
    for (int i = 0; i < 30; ++i) tall += "Line " + std::to_string(i) + " of the notes.\\n";
    struct Case {
        const char* name;
        std::string page;   // the first pages
        const char* asked;  // what the terminal shows at the question
        unsigned short rows;
    };
    const Case cases[] = {
        {"a yes or no question without a default",
         "<Asks><Field Type=\"CheckBox\" x=\"25\" y=\"30\" Label=\"Go on\">GOON</Field></Asks>", "Go on (no or yes): ",
         40},
        {"a choice without a default",
         "<Asks><Field Type=\"RadioButtons\" x=\"25\" y=\"30\" Label=\"Pick\" Content=\"red;blue\">PICK</Field></Asks>",
         "Enter your choice [1-2]: ", 40},
        {"a text", "<Asks><Field Type=\"EditBox\" x=\"25\" y=\"30\" Label=\"Name\">NAME</Field></Asks>", "Name: ", 40},
        {"a password", "<Asks><Field Type=\"Password\" x=\"25\" y=\"30\" Label=\"Secret\">SECRET</Field></Asks>",
         "Secret: ", 40},
        {"the pager", "<First><Text x=\"25\" y=\"20\" w=\"-25\" h=\"30\">The first page.</Text></First><Notes><Text x=\"25\" y=\"20\" w=\"-25\" h=\"300\">" + tall + "</Text></Notes>",
         "Press Enter for the next page...", 10},
    };
    const char* roundsText = std::getenv("NORDA_QUESTION_STOP_ROUNDS");
    const int rounds = roundsText && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 2;
    // Busy loops beside the runs, as on a loaded machine.
    std::vector<pid_t> busy;
    for (int i = 0; i < 2; ++i) {
        const pid_t loop = ::fork();
        if (loop == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long n = 0;
            for (;;) n = n + 1;
        }
        if (loop > 0) busy.push_back(loop);
    }
    for (const Case& c : cases) {
        const std::string package =
            packageOf("<Dialogs>" + c.page + "<CopyProgress/><Finish Special=\"Finish\"/></Dialogs>", "asks.bin");
        for (int round = 0; round < rounds; ++round) {
            for (const bool blocked : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (blocked ? ", started with the signals blocked" : "") + ", round " +
                             std::to_string(round));
                // The run inherits the blocked signals from the test's
                // thread, as a program inherits them from whoever starts it.
                sigset_t stops, before;
                sigemptyset(&stops);
                for (const int stop : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&stops, stop);
                ::pthread_sigmask(blocked ? SIG_BLOCK : SIG_SETMASK, blocked ? &stops : nullptr, &before);
                TerminalSetup setup;
                setup.rows = c.rows;
                TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-bin=" + package},
                                installerEnvironment(), setup);
                ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
                ASSERT_TRUE(run.started());
                const bool asked = run.awaitText(c.asked);
                run.signal(SIGTERM);
                const bool said = run.awaitText("before it changed anything");
                const int code = run.finish();
                EXPECT_TRUE(asked && said) << run.screen();
                // No step ran: none is said to end first.
                EXPECT_TRUE(run.showed("Stopped by signal 15 (Terminated): the run ends before its next step"))
                    << run.screen();
                EXPECT_TRUE(run.showed("The installation of Demo was stopped by signal 15 (Terminated) before it "
                                       "changed anything"))
                    << run.screen();
                EXPECT_FALSE(run.showed("Please, answer")) << run.screen();
                // Nothing of a page after the prompt shows (the pager's
                // next page printed in full before the stop's line).
                EXPECT_FALSE(run.showed("Line 0 of the notes.")) << run.screen();
                EXPECT_EQ(code, 143) << run.screen();
                EXPECT_FALSE(registered()) << run.screen();
                if (HasFailure()) break;
            }
            if (HasFailure()) break;
        }
    }
    for (const pid_t loop : busy) {
        ::kill(loop, SIGKILL);
        ::waitpid(loop, nullptr, 0);
    }
}

// Ctrl+C at the pager's prompt before a page: the run is cancelled there,
// and nothing of that page shows, not even its first line, before the
// cancel's line (its heading used to come first).
TEST_F(ProgramSignals, CtrlCAtThePagerShowsNothingOfTheNextPage) {
    std::string tall;
    for (int i = 0; i < 30; ++i) tall += "Line " + std::to_string(i) + " of the notes.\\n";
    const std::string package =
        packageOf("<Dialogs><First><Text x=\"25\" y=\"20\" w=\"-25\" h=\"30\">The first page.</Text></First><Notes>"
                  "<Text x=\"25\" y=\"20\" w=\"-25\" h=\"300\">" +
                      tall + "</Text></Notes><CopyProgress/><Finish Special=\"Finish\"/></Dialogs>",
                  "pager.bin");
    TerminalSetup setup;
    setup.rows = 10;
    TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-bin=" + package}, installerEnvironment(), setup);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.awaitText("Press Enter for the next page...")) << run.screen();
    run.type("\x03");
    const int code = run.finish();
    // A key typed the moment the prompt shows, before its read waits, is a
    // stop request (SIGINT where no console answers it): either ending.
    const bool cancelled = run.showed("[CTRL-C] Aborting installation...");
    const bool stopped = run.showed("The installation of Demo was stopped by signal 2 (Interrupt) before it changed");
    EXPECT_TRUE(cancelled || stopped) << run.screen();
    EXPECT_FALSE(run.showed("Line 0 of the notes.")) << run.screen();
    EXPECT_EQ(code, cancelled ? 0 : 130) << run.screen();
    EXPECT_FALSE(registered()) << run.screen();
}

// A program the run waits for is the terminal's foreground job while it
// runs, as at a shell: a prompt that turns the echo off and reads a line
// from the terminal gets its line (which the terminal does not show), in
// the console and unattended, and under `stty tostop` the demo's program,
// which only writes, is not stopped. The run ends installed each time.
TEST_F(ProgramSignals, AWaitedProgramHasTheTerminalWhileItRuns) {
    const std::string asking = at("held/asking");
    const std::string got = at("held/got");
    const std::string prompt = "stty -echo </dev/tty\n: > '" + asking + "'\nread line </dev/tty\nstty echo </dev/tty\n" +
                               "echo \"$line\" > '" + got + "'\n";
    const std::string demo = "echo \"norda-demo running from $(dirname \"$0\")\"\n: > '" + got + "'\n";
    struct Case {
        const char* name;
        bool unattended;
        bool tostop;
        const std::string& script;
    };
    const Case cases[] = {
        {"a prompt, in the console", false, false, prompt},
        {"a prompt, unattended", true, false, prompt},
        {"the demo's program under tostop, in the console", false, true, demo},
        {"the demo's program under tostop, unattended", true, true, demo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram(c.script);
        std::vector<std::string> arguments = {installerIn(state.root() + "/setup"), "-gui=0"};
        if (c.unattended) arguments.push_back("-auto");
        arguments.push_back("-bin=" + writePackage("PostInstall"));
        TerminalSetup setup;
        setup.tostop = c.tostop;
        TerminalRun run(arguments, installerEnvironment(), setup);
        ASSERT_TRUE(run.started());
        if (&c.script == &prompt) {
            // No question comes before the post-install step: the only key
            // typed before the line is none.
            const bool asked = waitForMark(asking);
            EXPECT_TRUE(asked) << "the program never got to its prompt:\n" << run.screen();
            if (!asked) continue;
            run.type("secret words\r");
        }
        const int code = run.finish();
        EXPECT_EQ(code, 0) << run.screen();
        EXPECT_TRUE(registered()) << run.screen();
        if (&c.script == &prompt) {
            EXPECT_EQ(readText(got), "secret words\n") << run.screen();
            EXPECT_EQ(run.screen().find("secret words"), std::string::npos) << "echoed:\n" << run.screen();
        } else {
            EXPECT_TRUE(fs::exists(got)) << run.screen();
            EXPECT_TRUE(run.showed("norda-demo running from " + at("held"))) << run.screen();
        }
    }
}

// The installer stopped (SIGTSTP, SIGSTOP) while its program waits to read
// the terminal: the shell says so and takes the terminal, and the
// program, reading it from the background, is stopped by the terminal.
// `fg` gives the terminal to the installer's group; the run gives it on to
// the program, which reads its line, and the run ends installed.
TEST_F(ProgramSignals, FgAfterAStopOfTheInstallerGivesTheTerminalBackToItsProgram) {
    const std::string go = at("held/go");
    const std::string got = at("held/got");
    const std::string pidFile = at("held/program.pid");
    for (const int stop : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(platform::signalText(stop));
        freshProgram("echo $$ > '" + pidFile + "'\n: > '" + at("held/asking") + "'\nwhile [ ! -e '" + go +
                     "' ]; do sleep 0.05; done\nread line </dev/tty\necho \"$line\" > '" + got + "'\n");
        TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-auto", "-bin=" + writePackage("PostInstall")},
                        installerEnvironment());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(waitForMark(at("held/asking"))) << run.screen();
        const std::string program = "/proc/" + readText(pidFile).substr(0, readText(pidFile).find('\n')) + "/stat";
        run.signal(stop);
        const bool said = run.awaitText("Stopped");
        // The program reads the terminal now, from the background.
        writeText(go, "");
        bool stoppedByTheTerminal = false;
        for (int i = 0; i < 6000 && !stoppedByTheTerminal; ++i) {
            stoppedByTheTerminal = readText(program).find(") T ") != std::string::npos;
            if (!stoppedByTheTerminal) platform::sleepMs(10);
        }
        run.type("fg\r");
        run.type("a line\r");
        const int code = run.finish();
        EXPECT_TRUE(said) << run.screen();
        EXPECT_TRUE(stoppedByTheTerminal) << run.screen();
        EXPECT_EQ(readText(got), "a line\n") << run.screen();
        EXPECT_FALSE(run.showed("FAILED")) << run.screen();
        EXPECT_EQ(code, 0) << run.screen();
        EXPECT_TRUE(registered()) << run.screen();
    }
}

// Ctrl+C while a program the run waits for has the terminal is the
// program's, as at a shell: the program ends by it, and the run says so as
// for any program that fails; after the registration the installation is
// kept.
TEST_F(ProgramSignals, CtrlCWhileAWaitedProgramHasTheTerminalIsTheProgramsAndTheRunSaysSo) {
    writeProgram();
    const std::string package = writePackage("PostInstall");
    TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-auto", "-bin=" + package},
                    installerEnvironment());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitForMark(at("held/program.started")));
    run.type("\x03");
    const bool ended = ends(at("held/program.pid"));
    letGo();
    const int code = run.finish();
    EXPECT_TRUE(ended) << "Ctrl+C did not reach the program:\n" << run.screen();
    EXPECT_FALSE(fs::exists(at("held/program.done"))) << run.screen();
    EXPECT_TRUE(run.showed("FAILED to run " + at("held/program") + ": it ended by signal 2 (Interrupt)"))
        << run.screen();
    // Not a stop request of the run's: the key never reached the run.
    EXPECT_EQ(run.screen().find("Stopped by"), std::string::npos) << run.screen();
    EXPECT_EQ(run.screen().find("rolled back"), std::string::npos) << run.screen();
    // Ended by itself, its installation kept (what its last line says of
    // a failed post-install step is the run's ending, not asked here).
    EXPECT_NE(code, -1) << run.screen();
    EXPECT_TRUE(registered()) << run.screen();
}

// A program that asks for a password ("Password: ", no line break) and is
// ended there by Ctrl+C: the run's line that says so starts a line of its
// own, in the console and unattended, never after the prompt (it read
// "Password: ^CFAILED to run ...").
TEST_F(ProgramSignals, TheLineOfAProgramThatFailedAtItsPromptStartsALineOfItsOwn) {
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "in the console");
        const std::string program = at("held/program");
        freshProgram("printf 'Password: '\n: > '" + program + ".asking'\nread line </dev/tty\n");
        std::vector<std::string> arguments = {installerIn(state.root() + "/setup"), "-gui=0"};
        if (unattended) arguments.push_back("-auto");
        arguments.push_back("-bin=" + writePackage("PostInstall"));
        TerminalRun run(arguments, installerEnvironment());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(waitForMark(program + ".asking")) << run.screen();
        ASSERT_TRUE(run.awaitText("Password: ")) << run.screen();
        run.type("\x03");
        const std::string failed = "FAILED to run " + program + ": it ended by signal 2 (Interrupt)";
        const bool said = run.awaitText(failed);
        const int code = run.finish();
        EXPECT_TRUE(said) << run.screen();
        const size_t at = run.screen().find(failed);
        ASSERT_NE(at, std::string::npos) << run.screen();
        EXPECT_TRUE(at >= 2 && run.screen().compare(at - 2, 2, "\r\n") == 0) << run.screen();
        EXPECT_NE(code, -1) << run.screen();
        EXPECT_TRUE(registered()) << run.screen();
    }
}

// A console run whose installation step fails: each failure is listed
// once, not again under the summary of the last page.
TEST_F(ProgramSignals, TheConsoleListsEachFailureOnce) {
    const std::string missing = at("held/missing");
    const std::string package = packageOf("<AdditionalInstall><RunProgram Wait=\"1\">" + missing +
                                              "</RunProgram></AdditionalInstall><Dialogs><CopyProgress/><Finish "
                                              "Special=\"Finish\"/></Dialogs>",
                                          "fails.bin");
    TerminalRun run({installerIn(state.root() + "/setup"), "-gui=0", "-bin=" + package}, installerEnvironment());
    ASSERT_TRUE(run.started());
    const int code = run.finish();
    const std::string failed = "FAILED to start " + missing;
    size_t count = 0;
    for (size_t at = run.screen().find(failed); at != std::string::npos; at = run.screen().find(failed, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << run.screen();
    EXPECT_EQ(code, 255) << run.screen();
}

// A run that has no terminal to give (it runs in the background of its
// terminal), or whose hand-over of the terminal failed (the fault seam
// fails it; the run's log says why): a program that reads the terminal,
// or sets it (the kernel stops its whole group), is stopped by the
// terminal; the run ends it rather than wait for ever, says why, goes on,
// and keeps the installation its registration made.
TEST_F(ProgramSignals, AProgramStoppedByATerminalTheRunCouldNotGiveItIsEndedWithALine) {
    struct Case {
        const char* name;
        const char* script;
        const char* line;
        bool handOverFails;  // in the foreground, its hand-over failed
    };
    const Case cases[] = {
        {"it reads the terminal", "read line </dev/tty", ": it was stopped by signal 21 (Stopped (tty input))", false},
        {"it sets the terminal", "stty -echo </dev/tty", ": it was stopped by signal 22 (Stopped (tty output))", false},
        {"the hand-over failed, it reads the terminal", "read line </dev/tty",
         ": it was stopped by signal 21 (Stopped (tty input))", true},
        {"the hand-over failed, it sets the terminal", "stty -echo </dev/tty",
         ": it was stopped by signal 22 (Stopped (tty output))", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = at("held/program");
        freshProgram(std::string(c.script) + "\n: > '" + program + ".done'\n");
        TerminalSetup setup;
        setup.background = !c.handOverFails;
        std::vector<std::string> environment = installerEnvironment();
        std::string installer = installerIn(state.root() + "/setup");
        if (c.handOverFails) {
            installer = installerIn(state.root() + "/faulty", FAULTY_INSTALLER);
            environment.push_back("NORDA_FAULT_KINDS=" + std::to_string(platform::faults::TerminalHandover));
            environment.push_back("NORDA_FAULT_CALL=1");
            environment.push_back("NORDA_FAULT_EVERY_RUN=1");
        }
        TerminalRun run({installer, "-gui=0", "-auto", "-debug=1", "-bin=" + writePackage("PostInstall")},
                        environment, setup);
        ASSERT_TRUE(run.started());
        const int code = run.finish();
        std::string log;
        for (const auto& entry : fs::directory_iterator(state.root() + "/tmp")) {
            if (entry.path().filename().string().rfind("installer_debug", 0) != 0) continue;
            log += readText(entry.path());
            fs::remove(entry.path());
        }
        EXPECT_NE(code, -1) << "the run still waits:\n" << run.screen();
        EXPECT_TRUE(run.showed("FAILED to run " + program + c.line)) << run.screen();
        EXPECT_FALSE(fs::exists(program + ".done")) << run.screen();
        EXPECT_TRUE(registered()) << run.screen();
        // The run went on after the program: its last step ran.
        EXPECT_TRUE(run.showed("Automatic installation")) << run.screen();
        const std::string refused = "the terminal could not be handed to the program's group ";
        if (c.handOverFails) {
            EXPECT_NE(log.find(refused), std::string::npos) << log;
            EXPECT_NE(log.find(": tcsetpgrp: Operation not permitted"), std::string::npos) << log;
        } else {
            // In the background there is no terminal to hand: nothing failed.
            EXPECT_EQ(log.find(refused), std::string::npos) << log;
        }
    }
}

}  // namespace
