// Stop requests and kills of the installer while it runs a program it waits
// for, through the installer executable as an administrator runs it in a
// sandbox:
//   - a stop request (SIGTERM, a closed terminal's SIGHUP) to the installer
//     while it waits reaches the program's group; the run waits for the
//     program to end and then ends as a cancel there would, with a line
//     naming the signal: rolled back during the installation step, kept
//     after the registration;
//   - a kill -9 of the installer takes its program with it, and the next
//     run ends what the program left running before it rolls anything back;
//   - a stop request between programs, in the console's installation step
//     (also with the Ctrl+C of a burst of signals), while the next run
//     recovers and at a console question ends the run with its line and
//     its code, and says nothing that did not happen.
// What a person at the terminal meets meanwhile: program_terminal_test.cpp.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"
#include "tests/installer_windows/program_signals_fixture.h"
#include "tests/installer_windows/terminal_run.h"

namespace {

using namespace install_run_test;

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

}  // namespace
