#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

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
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line;
    EXPECT_TRUE(splitCommandLine(nullptr).empty());
}

std::string readAll(int fd) {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    return out;
}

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
    std::string output = readAll(fds[0]);
    closeDescriptor(fds[0]);
    std::uint32_t code = 1;
    EXPECT_EQ(waitProcess(process, &code), err::Success);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(output, state.root() + "\n");
}

TEST(StartProcess, Failures) {
    StartInfo info;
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

}  // namespace
