/*
 * Checks how a command line is split into arguments and how child processes are started,
 * redirected and waited for, using real programs such as /bin/sh and /bin/pwd. The start tests
 * fill a StartInfo, start the child and then collect its exit code. Where the output matters, it
 * goes through a pipe that readAll empties before the wait. Two tests change environment variables
 * of the test process itself and undo that at the end, since later children would inherit the
 * change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"
#include "temp_state.h"

using namespace platform;

namespace {

using Arguments = std::vector<std::string>;

TEST(SplitCommandLine, WindowsRules) {
    struct Case {
        const char* line;
        Arguments expected;
    };
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a   b  ", {"prog", "a", "b"}},
        {R"("C:\Program Files\app.exe" arg)", {R"(C:\Program Files\app.exe)", "arg"}},
        {R"(c:\dir\prog.exe x\y)", {R"(c:\dir\prog.exe)", R"(x\y)"}},
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p a"b c"d)", {"p", "ab cd"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\b\\)", {"p", R"(a\b\\)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p "open to the end)", {"p", "open to the end"}},
        {R"(p ; rm -rf $HOME | x)", {"p", ";", "rm", "-rf", "$HOME", "|", "x"}},
        // Quotes inside a word, as the C runtime reads them: the quoted part
        // joins the letters around it, in the program name as well.
        {R"("a b"c d)", {"a bc", "d"}},
        {R"(pr"o g"ram x)", {"pro gram", "x"}},
        {R"("C:\Program Files\app.exe"x arg)", {R"(C:\Program Files\app.exex)", "arg"}},
        {R"("prog)", {"prog"}},
        {R"("" x)", {"", "x"}},
        {R"(p x"a b"y"c d"z)", {"p", "xa byc dz"}},
        {R"(p """")", {"p", R"(")"}},
        {R"(p \"a b\")", {"p", R"("a)", R"(b")"}},
        {R"(p a\\\\"b c" d)", {"p", R"(a\\b c)", "d"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line;
    // A null line gives an empty list, just as an empty or blank one does.
    EXPECT_TRUE(splitCommandLine(nullptr).empty());
}

// Reads until end of file, which comes only when no write end of the pipe is open any more; a
// caller must close its own copy first or this blocks forever. A read error also ends the loop and
// returns what came so far.
std::string readAll(int fd) {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    return out;
}

// An end by a signal is reported as 128 plus its number, so the shell that sends itself signal 9
// gives 137.
TEST(StartProcess, ExitCodesAndSignals) {
    struct Case {
        Arguments arguments;
        std::uint32_t exitCode;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 7"}, 7},
        {{"true"}, 0},  // found through PATH
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"\\bin\\sh", "-c", "exit 3"}, 3},  // a program path written with backslashes
    };
    for (const Case& c : cases) {
        StartInfo info;
        info.arguments = c.arguments;
        ProcessId process = kNoProcess;
        ASSERT_EQ(startProcess(info, &process), err::Success) << c.arguments.back();
        // A value no case expects, so a wait that leaves the code unwritten cannot pass.
        std::uint32_t code = 12345;
        EXPECT_EQ(waitProcess(process, &code), err::Success);
        EXPECT_EQ(code, c.exitCode) << c.arguments.back();
        EXPECT_EQ(waitProcess(process, &code), err::InvalidHandle);  // collected already
    }
}

TEST(StartProcess, RedirectsOutputAndChangesFolder) {
    TempState state;
    int fds[2];
    ASSERT_EQ(createPipe(fds), err::Success);
    StartInfo info;
    info.arguments = {"/bin/pwd"};
    info.standardOutput = fds[1];
    info.workingDirectory = state.root();
    ProcessId process = kNoProcess;
    ASSERT_EQ(startProcess(info, &process), err::Success);
    EXPECT_EQ(closeDescriptor(fds[1]), err::Success);
    // Reading comes before waiting: a child that fills the pipe would block, and a parent already
    // waiting for it would never empty the pipe.
    std::string output = readAll(fds[0]);
    // The pipe end is done with.
    (void)closeDescriptor(fds[0]);
    std::uint32_t code = 1;
    EXPECT_EQ(waitProcess(process, &code), err::Success);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(output, state.root() + "\n");
}

TEST(StartProcess, Failures) {
    StartInfo info;
    // Starts as an arbitrary id, so the check after the failed start shows that the id was reset.
    ProcessId process = 42;
    EXPECT_EQ(startProcess(info, &process), err::InvalidParameter);
    EXPECT_EQ(process, kNoProcess);
    info.arguments = {"/norda/no/such/program"};
    EXPECT_EQ(startProcess(info, &process), err::FileNotFound);
    info.arguments = {"norda-no-such-program-in-path"};
    EXPECT_EQ(startProcess(info, &process), err::FileNotFound);
    std::uint32_t code;
    EXPECT_EQ(waitProcess(kNoProcess, &code), err::InvalidHandle);
}

// Runs the program with its output through a pipe; returns the output.
std::string runCaptured(StartInfo info, std::uint32_t* exitCode) {
    int fds[2];
    EXPECT_EQ(createPipe(fds), err::Success);
    // The StartInfo is a copy, so the caller's keeps its own output setting and can be used for
    // another run.
    info.standardOutput = fds[1];
    ProcessId process = kNoProcess;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(startProcess(info, &process), err::Success);
    // The pipe end is done with.
    (void)closeDescriptor(fds[1]);
    std::string output = readAll(fds[0]);
    (void)closeDescriptor(fds[0]);
    EXPECT_EQ(waitProcess(process, exitCode), err::Success);
    return output;
}

TEST(StartProcess, OwnEnvironmentOnly) {
    ASSERT_EQ(environment::set("NORDA_TEST_PARENT_ONLY", "parent"), err::Success);
    StartInfo info;
    info.arguments = {"/usr/bin/env"};
    info.ownEnvironment = true;
    info.environment = {"A=1", "B=two words"};
    std::uint32_t code = 1;
    // The whole output is compared, so a single inherited variable would fail the test.
    EXPECT_EQ(runCaptured(info, &code), "A=1\nB=two words\n");
    EXPECT_EQ(code, 0u);
    // Without an environment of its own the child sees the caller's.
    info.ownEnvironment = false;
    EXPECT_NE(runCaptured(info, &code).find("NORDA_TEST_PARENT_ONLY=parent\n"), std::string::npos);
    // Test set-up: a variable that could not be set shows in what the test checks.
    (void)environment::set("NORDA_TEST_PARENT_ONLY", nullptr);
}

TEST(StartProcess, WorkingFolderIsTheChildsOnly) {
    TempState state;
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    StartInfo info;
    info.arguments = {"/bin/pwd"};
    info.workingDirectory = state.root();
    std::uint32_t code = 1;
    EXPECT_EQ(runCaptured(info, &code), state.root() + "\n");
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    // A working folder that is no folder fails the start, as on Windows.
    ProcessId process = kNoProcess;
    info.workingDirectory = state.root() + "/missing";
    EXPECT_EQ(startProcess(info, &process), err::Directory);
}

TEST(StartProcess, NullDeviceStreams) {
    StartInfo info;
    // With the null device as input, cat meets end of file at once and prints nothing, so the
    // script goes on to "done".
    info.arguments = {"/bin/sh", "-c", "cat; echo done; echo lost >&2"};
    info.standardInput = kNullDevice;
    info.standardError = kNullDevice;
    std::uint32_t code = 1;
    EXPECT_EQ(runCaptured(info, &code), "done\n");
    EXPECT_EQ(code, 0u);
}

TEST(StartProcess, NeverFallsBackToAShell) {
    TempState state;
    struct Case {
        const char* name;
        const char* content;
        unsigned mode;
        ErrorCode expected;
    };
    // Each file fails for one reason: the first has execute permission but no format the system
    // can run, the second a valid "#!" line but no execute permission.
    const Case cases[] = {
        {"plain-text", "echo hello\n", 0755, err::BadExeFormat},  // no "#!" line: no shell reads it
        {"not-runnable", "#!/bin/sh\nexit 0\n", 0644, err::AccessDenied},
    };
    for (const Case& c : cases) {
        const std::string path = state.root() + "/" + c.name;
        // The temporary stream is closed at the end of this statement, so the file is fully
        // written before it is started.
        std::ofstream(path) << c.content;
        ::chmod(path.c_str(), c.mode);
        StartInfo info;
        info.arguments = {path};
        ProcessId process = kNoProcess;
        EXPECT_EQ(startProcess(info, &process), c.expected) << c.name;
        EXPECT_EQ(process, kNoProcess);
    }
    // A bare name is searched in PATH only, never in the current folder.
    const std::optional<std::string> path = environment::get("PATH");
    // PATH now holds only the test folder, where the loop left "not-runnable". The search finds
    // it, and the result is AccessDenied instead of FileNotFound.
    ASSERT_EQ(environment::set("PATH", state.root().c_str()), err::Success);
    StartInfo info;
    info.arguments = {"not-runnable"};
    ProcessId process = kNoProcess;
    EXPECT_EQ(startProcess(info, &process), err::AccessDenied);
    // Test set-up: a variable that could not be set shows in what the test checks.
    (void)environment::set("PATH", path ? path->c_str() : nullptr);
}

TEST(WaitProcessFor, TimesOutThenCollects) {
    StartInfo info;
    // The 0.3 seconds lie well above the first wait of 20 ms and far below the second of 10000 ms.
    info.arguments = {"/bin/sh", "-c", "sleep 0.3; exit 4"};
    ProcessId process = kNoProcess;
    ASSERT_EQ(startProcess(info, &process), err::Success);
    std::uint32_t code = 99;
    // A timeout does not collect the child, so the same id can be waited for again; only the
    // successful wait uses it up.
    EXPECT_EQ(waitProcessFor(process, 20, &code), err::WaitTimeout);
    EXPECT_EQ(waitProcessFor(process, 10000, &code), err::Success);
    EXPECT_EQ(code, 4u);
    EXPECT_EQ(waitProcessFor(process, 10, &code), err::InvalidHandle);
}

}  // namespace
