// The person at the terminal while the run waits for a program, through
// the installer executable as a job of a shell in a pseudo-terminal:
//   - the console shows every line said before the program started while it
//     still runs, and answers Ctrl+C on a line of its own;
//   - Ctrl+C while the run waits for another run of the product, and at the
//     pager's prompt, ends the run there with its one line;
//   - a program the run waits for is the terminal's foreground job while it
//     runs: it reads the terminal unechoed, Ctrl+C is its own, and after a
//     stop of the installer `fg` gives the terminal back to it; a program the
//     run could not give the terminal is ended with a line when it reads or
//     sets it.
// Stop requests and kills of the installer: program_signals_test.cpp.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "tests/installer_windows/install_run_support.h"
#include "tests/installer_windows/program_signals_fixture.h"
#include "tests/installer_windows/terminal_run.h"

namespace {

using namespace install_run_test;

// The console in a terminal while the installation step's program runs
// on a pool thread (it does not get the terminal): the lines of the copy
// are on the screen before the program is let go, and Ctrl+C is answered
// (no stop request follows it), on a line of its own after the key's "^C",
// while the program still runs; the run then ends installed.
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
    const platform::ProcessId first = startHoldingRun(package);
    ASSERT_NE(first, platform::kNoProcess);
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
    const platform::ProcessId first = startHoldingRun(package);
    ASSERT_NE(first, platform::kNoProcess);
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
