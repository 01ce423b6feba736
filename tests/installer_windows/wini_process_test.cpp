#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <csignal>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/program_wait.h"
#include "tests/platform/temp_state.h"
#include "wini_support.h"

namespace {

using wini_test::AliveUI;
using wini_test::readText;
using wini_test::TestWini;
namespace F = RunProgramFlags;

std::string origin(const ErrorChain& err) {
    return err && err.newest()->origin ? err.newest()->origin : "";
}
std::string text(const ErrorChain& err) { return err ? err.newest()->text : ""; }

TEST(WiniRunProgram, ExitCodesAndStartFailures) {
    TempState state;
    const std::string notRunnable = state.root() + "/not-runnable";
    std::ofstream(notRunnable) << "#!/bin/sh\n";
    struct Case {
        const char* file;
        const char* arguments;
        int flags;
        int32_t code;
        const char* origin;  // "" for success
        const char* textStart;
    };
    const Case cases[] = {
        {"/bin/sh", "-c \"exit 0\"", F::Wait, 0, "", ""},
        {"/bin/sh", "-c \"exit 3\"", F::Wait, 3, "Wini::createProcess", "Created process exit code: 3"},
        // An end by a signal is told from an exit code.
        {"/bin/sh", "-c \"kill -9 $$\"", F::Wait, 128 + 9, "Wini::createProcess",
         "Created process ended by signal 9 (Killed)"},
        // Without waiting the exit code is nobody's business.
        {"/bin/sh", "-c \"exit 3\"", 0, 0, "", ""},
        // Quotes inside a word join it: one argument "exit 6".
        {"/bin/sh", "-c e\"xit 6\"", F::Wait, 6, "Wini::createProcess", "Created process exit code: 6"},
        // The command line is never read by a shell: ";" is an argument.
        {"/bin/echo", "a ; exit 9", F::Wait, 0, "", ""},
        {"/norda/missing/program", nullptr, F::Wait, 2, "Wini::createProcess", "CreateProcess(..) failed: (2) "},
        {notRunnable.c_str(), nullptr, F::Wait, 5, "Wini::createProcess", "CreateProcess(..) failed: (5) "},
        {"/bin/sh -c \"exit 4\"", nullptr, F::Wait | F::Unquoted, 4, "Wini::createProcess",
         "Created process exit code: 4"},
        {"", nullptr, F::Wait, -1, "Wini::runProgram", "No file to run was supplied!"},
        {"/norda/missing/program", nullptr, F::PipeOutput, 2, "Wini::pipeProcess", "Failed to open process pipe"},
        // A program found stopped is ended, and the line says why.
        {"/bin/sh", "-c \"kill -TTIN $$\"", F::Wait, 128 + 15, "Wini::createProcess",
         "Created process was stopped by signal 21 (Stopped (tty input)): it read or set the terminal"},
    };
    for (const Case& c : cases) {
        TestWini wini;
        ErrorChain err;
        RefString output;
        wini.runProgram(err, c.file, c.arguments, c.flags, nullptr, nullptr, 0, &output, nullptr);
        const std::string label = std::string(c.file) + " " + (c.arguments ? c.arguments : "");
        EXPECT_EQ(err.code(), c.code) << label;
        EXPECT_EQ(origin(err), c.origin) << label;
        EXPECT_EQ(text(err).rfind(c.textStart, 0), 0u) << label << ": " << text(err);
    }
    ErrorChain err;
    RefString output;
    for (const char* line : {static_cast<const char*>(nullptr), ""}) {
        Wini::createProcess(err, line, nullptr, F::Wait, nullptr);
        EXPECT_STREQ(err.toString().c_str(), "[Wini::createProcess] -1: Empty command line!");
        Wini::pipeProcess(err, line, output, nullptr);
        EXPECT_STREQ(err.toString().c_str(), "[Wini::pipeProcess] -1: Empty command line!");
    }
}

TEST(WiniRunProgram, PipedOutputAndWorkingFolder) {
    TempState state;
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    TestWini wini;
    ErrorChain err;
    RefString output;
    // The piped program's exit code is not reported.
    wini.runProgram(err, "/bin/sh", "-c \"pwd; echo 'two words'; exit 5\"", F::PipeOutput, state.root().c_str(),
                    nullptr, 0, &output, nullptr);
    EXPECT_FALSE(err) << err.toString().c_str();
    EXPECT_STREQ(output.c_str(), (state.root() + "\ntwo words\n").c_str());
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);  // the installer's own folder never moves

    // Asynchronous with an output text runs piped, here; extra arguments of
    // a description are added with a warning.
    RunProgramExDesc description;
    description.arguments.append(RefString::fromCString("extra"));
    wini.runProgram(err, "/bin/echo", "first", F::PipeOutput | F::Asynchronous, nullptr, nullptr, 0, &output,
                    &description);
    EXPECT_FALSE(err);
    EXPECT_STREQ(output.c_str(), "first extra\n");
    EXPECT_TRUE(wini.console.contains("WARNING: Extended RunProgram params are not supported for piped programs"));
    EXPECT_EQ(wini.threadManager, nullptr);

    // Without an output text PipeOutput is an ordinary start.
    wini.runProgram(err, "/bin/sh", "-c \"exit 2\"", F::PipeOutput | F::Wait, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(err.code(), 2);

    // A working folder that is no folder fails the start.
    wini.runProgram(err, "/bin/true", nullptr, F::Wait, (state.root() + "/missing").c_str(), nullptr, 0, nullptr,
                    nullptr);
    EXPECT_EQ(err.code(), 267);
}

// In a child of the test, a run that takes stop requests: a piped
// program that ignores the request and writes on is killed after the
// grace, and the start says it ended by SIGKILL. 0 when it was.
int pipedProgramIgnoringTheRequestOutcome() {
    TempState state;
    const std::string mark = state.root() + "/started";
    const platform::StopRequestHandling run;
    std::thread requester([&] {
        for (int i = 0; i < 6000 && ::access(mark.c_str(), F_OK) != 0; ++i) ::usleep(10000);
        ::raise(SIGTERM);
        for (int i = 0; i < 6000 && platform::stopRequestSignal() == 0; ++i) ::usleep(10000);
    });
    ::alarm(60);
    TestWini wini;
    ErrorChain err;
    RefString output;
    const std::string arguments =
        "-c \"trap '' TERM; : > '" + mark + "'; while :; do echo more; sleep 0.05; done\"";
    wini.runProgram(err, "/bin/sh", arguments.c_str(), F::PipeOutput, nullptr, nullptr, 0, &output, nullptr);
    requester.join();
    if (text(err).rfind("Created process ended by signal 9", 0) != 0) return 1;
    return platform::stopRequest().programKilled ? 0 : 2;
}

TEST(WiniRunProgram, APipedProgramThatIgnoresAStopRequestIsKilledAfterTheGrace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(pipedProgramIgnoringTheRequestOutcome()), testing::ExitedWithCode(0), "");
}

RunProgramEnvironment environmentEntry(int flags, const char* name, const char* value) {
    RunProgramEnvironment entry;
    entry.flags = flags;
    entry.name.assign(name);
    entry.value.assign(value);
    return entry;
}

TEST(WiniRunProgram, EnvironmentBlocks) {
    ASSERT_EQ(platform::environment::set("NORDA_TEST_CURRENT", "now"), platform::err::Success);
    ASSERT_EQ(platform::environment::set("NORDA_TEST_SECRET", "hidden"), platform::err::Success);
    using E = RunProgramEnvironment;
    RunProgramExDesc description;
    description.environments.append(environmentEntry(0, "PLAIN", "value"));
    description.environments.append(environmentEntry(E::KeepCurrent, "NORDA_TEST_CURRENT", nullptr));
    description.environments.append(environmentEntry(E::Append, "NORDA_TEST_CURRENT", ":after"));
    description.environments.append(environmentEntry(E::Prepend, "norda_test_current", "before:"));
    description.environments.append(environmentEntry(E::KeepCurrent, "NORDA_TEST_UNSET", nullptr));
    description.environments.append(environmentEntry(E::Append | E::Prepend, "FIRST_WINS", "x"));
    std::vector<std::string> block;
    EXPECT_TRUE(Wini::buildEnvironmentBlock(description, block));
    const std::vector<std::string> expected = {
        "PLAIN=value",
        "NORDA_TEST_CURRENT=now",
        "NORDA_TEST_CURRENT=now:after",
        "norda_test_current=before:now",
        "NORDA_TEST_UNSET=",
        "FIRST_WINS=x",
    };
    EXPECT_EQ(block, expected);
    EXPECT_FALSE(Wini::buildEnvironmentBlock(RunProgramExDesc(), block));

    // The child gets only the listed variables.
    TempState state;
    const std::string out = state.root() + "/env.txt";
    RunProgramExDesc started;
    started.environments.append(environmentEntry(0, "ONLY", "this"));
    RunProgramPipe pipe;
    pipe.type = RunProgramPipe::StandardOutput;
    pipe.destination = RunProgramPipe::ToFile;
    pipe.file.assign(out.c_str());
    started.pipes.append(pipe);
    TestWini wini;
    ErrorChain err;
    wini.runProgram(err, "/usr/bin/env", nullptr, F::Wait, nullptr, nullptr, 0, nullptr, &started);
    EXPECT_FALSE(err) << err.toString().c_str();
    EXPECT_EQ(readText(out), "ONLY=this\n");
    // Test set-up: a failure shows in what the test checks next.
    (void)platform::environment::set("NORDA_TEST_CURRENT", nullptr);
    (void)platform::environment::set("NORDA_TEST_SECRET", nullptr);
}

TEST(WiniRunProgram, RedirectedStreams) {
    TempState state;
    const std::string root = state.root() + "/";
    std::ofstream(root + "input.txt") << "from the input file\n";
    std::ofstream(root + "out.txt") << "old content that is replaced entirely\n";
    auto pipeEntry = [](int type, int destination, const std::string& file) {
        RunProgramPipe pipe;
        pipe.type = type;
        pipe.destination = destination;
        pipe.file.assign(file.c_str());
        return pipe;
    };
    using P = RunProgramPipe;
    RunProgramExDesc description;
    description.pipes.append(pipeEntry(P::StandardInput, P::ToFile, root + "input.txt"));
    description.pipes.append(pipeEntry(P::StandardOutput, P::ToFile, root + "out.txt"));
    description.pipes.append(pipeEntry(P::StandardOutput, P::ToFile, root + "second.txt"));  // the first one wins
    description.pipes.append(pipeEntry(P::StandardError, P::ToFile, root + "no/such/folder/err.txt"));  // left out
    description.arguments.append(RefString::fromCString("extra"));
    description.arguments.append(RefString::fromCString("\"two words\""));
    TestWini wini;
    ErrorChain err;
    const char* script = "-c \"cat; echo \\\"$0|$1\\\"; echo lost >&2\"";
    wini.runProgram(err, "/bin/sh", script, F::Wait, nullptr, nullptr, 0, nullptr, &description);
    EXPECT_FALSE(err) << err.toString().c_str();
    EXPECT_EQ(readText(root + "out.txt"), "from the input file\nextra|two words\n");
    EXPECT_FALSE(std::filesystem::exists(root + "second.txt"));

    // Void pipes redirect nothing; the standard streams stay the
    // installer's and the start succeeds.
    RunProgramExDesc voids;
    voids.pipes.append(pipeEntry(P::StandardOutput, P::ToVoid, ""));
    wini.runProgram(err, "/bin/true", nullptr, F::Wait, nullptr, nullptr, 0, nullptr, &voids);
    EXPECT_FALSE(err);

    // One file pipe: the other streams get nothing (input ends at once).
    RunProgramExDesc one;
    one.pipes.append(pipeEntry(P::StandardOutput, P::ToFile, root + "one.txt"));
    wini.runProgram(err, "/bin/sh", "-c \"cat; echo end\"", F::Wait, nullptr, nullptr, 0, nullptr, &one);
    EXPECT_FALSE(err);
    EXPECT_EQ(readText(root + "one.txt"), "end\n");
}

TEST(WiniRunProgram, AsynchronousKeepsTheFrontEndAlive) {
    TestWini wini;
    AliveUI ui;
    ErrorChain err;
    wini.runProgram(err, "/bin/sh", "-c \"sleep 0.2; exit 3\"", F::Asynchronous | F::ProgressUpdate, nullptr, &ui, 5,
                    nullptr, nullptr);
    EXPECT_EQ(err.code(), 3);
    EXPECT_EQ(origin(err), "Wini::createProcess");
    EXPECT_GT(ui.events.load(), 5);
    const std::vector<int>& progress = ui.journal->progress;
    ASSERT_GT(progress.size(), 5u);
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], int(std::min<size_t>(i, 100))) << i;
    ASSERT_NE(wini.threadManager, nullptr);

    // The pool is reused; without ProgressUpdate nothing moves.
    AliveUI quiet;
    wini.runProgram(err, "/bin/true", "", F::Asynchronous, nullptr, &quiet, 0, nullptr, nullptr);
    EXPECT_FALSE(err);
    EXPECT_TRUE(quiet.journal->progress.empty());
    wini.runProgram(err, "/norda/missing", nullptr, F::Asynchronous, nullptr, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(err.code(), 2);
}

// A poll interval of 0 still polls (with a nap): the progress runs up to
// 100 and stays there. The program ends once the front end saw 110 polls.
TEST(WiniRunProgram, ProgressStopsAtOneHundred) {
    TempState state;
    const std::string marker = state.root() + "/enough";
    class CountingUI : public AliveUI {
    public:
        std::string marker;
        int setProgress(int percent) override {
            AliveUI::setProgress(percent);
            if (journal->progress.size() == 110) std::ofstream(marker) << "go";
            return 0;
        }
    } ui;
    ui.marker = marker;
    TestWini wini;
    ErrorChain err;
    const std::string arguments = "-c \"while [ ! -e '" + marker + "' ]; do sleep 0.01; done\"";
    wini.runProgram(err, "/bin/sh", arguments.c_str(), F::Asynchronous | F::ProgressUpdate, state.root().c_str(), &ui,
                    0, nullptr, nullptr);
    EXPECT_FALSE(err) << err.toString().c_str();
    const std::vector<int>& progress = ui.journal->progress;
    ASSERT_GE(progress.size(), 110u);
    for (size_t i = 0; i < progress.size(); ++i) ASSERT_EQ(progress[i], int(std::min<size_t>(i, 100))) << i;
}

// The installer object may go while an asynchronous program still runs
// (the operation's thread was left running at the end): the program's
// procedure stays alive until both its run and the waiting caller are done.
TEST(WiniRunProgram, DestroyedWhileAnAsynchronousProgramRuns) {
    auto* wini = new TestWini;
    AliveUI ui;
    ErrorChain err;
    std::thread caller([&] {
        wini->runProgram(err, "/bin/sh", "-c \"sleep 0.3; exit 7\"", F::Asynchronous, nullptr, &ui, 1, nullptr,
                         nullptr);
    });
    while (ui.events.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete wini;
    caller.join();
    EXPECT_EQ(err.code(), 7);
}

TEST(WiniRunProgram, ShellOpen) {
    TempState state;
    TestWini wini;
    ErrorChain err;
    struct Case {
        const char* target;
        int32_t code;
        bool warned;
    };
    const Case cases[] = {
        {"file:///etc/passwd", 5, true},
        {"smb://server/share", 5, true},
        {"/norda/no/such/document.pdf", 2, false},
    };
    for (const Case& c : cases) {
        wini.console.lines.clear();
        // Arguments and working folder are not used by an open.
        wini.runProgram(err, c.target, "ignored", F::ShellOpen | F::Wait, "/nowhere", nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(err.code(), c.code) << c.target;
        EXPECT_EQ(origin(err), "Wini::runProgram");
        EXPECT_EQ(text(err).rfind("Could not start ShellExecute: (", 0), 0u) << text(err);
        EXPECT_EQ(wini.console.contains("WARNING: Refused to open"), c.warned) << c.target;
    }
    // A web address and a document open at once, without waiting.
    wini_test::FakeOpener opener(state.root());
    const std::string document = state.root() + "/read me.txt";
    std::ofstream(document) << "text";
    wini.runProgram(err, "https://example.test/x", "ignored", F::ShellOpen | F::Wait, "/nowhere", nullptr, 0, nullptr,
                    nullptr);
    EXPECT_FALSE(err) << err.toString().c_str();
    wini.runProgram(err, document.c_str(), nullptr, F::ShellOpen, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_FALSE(err) << err.toString().c_str();
    // Two openers run side by side: their lines may come in either order.
    const std::string opened = opener.opened(2);
    EXPECT_NE(opened.find("https://example.test/x\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find(document + "\n"), std::string::npos) << opened;
}

}  // namespace
