// The tests' sandboxes: a test killed at its time limit (SIGKILL, no chance
// to clean up) leaves its sandbox in the temporary folder; the next test
// that makes one removes it, while the sandboxes of tests still running,
// and one still being made, stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/temp_state.h"

namespace {

// A forked test holding a sandbox until it is killed: its pid and the
// sandbox's path.
struct HeldSandbox {
    pid_t pid = -1;
    std::string root;
};

HeldSandbox holdSandbox() {
    HeldSandbox held;
    int channel[2];
    if (::pipe(channel) != 0) return held;
    held.pid = ::fork();
    if (held.pid == 0) {
        ::close(channel[0]);
        TempState state;
        const std::string& root = state.root();
        if (::write(channel[1], root.data(), root.size()) != ssize_t(root.size())) ::_exit(1);
        ::close(channel[1]);
        for (;;) ::pause();
    }
    ::close(channel[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) held.root.append(buffer, size_t(got));
    ::close(channel[0]);
    return held;
}

void kill(HeldSandbox& held) {
    ::kill(held.pid, SIGKILL);
    int status = 0;
    ::waitpid(held.pid, &status, 0);
}

TEST(TempState, TheSandboxOfATestKilledAtItsLimitIsRemovedByTheNextTest) {
    HeldSandbox killed = holdSandbox();
    HeldSandbox running = holdSandbox();
    ASSERT_GT(killed.pid, 0);
    ASSERT_GT(running.pid, 0);
    ASSERT_TRUE(std::filesystem::is_directory(killed.root + "/home")) << killed.root;
    ASSERT_TRUE(std::filesystem::is_directory(running.root + "/home")) << running.root;
    kill(killed);
    ASSERT_TRUE(std::filesystem::exists(killed.root)) << "a killed test cleans up nothing";
    // A sandbox just made, its first folder not yet there.
    const char* outer = std::getenv("TMPDIR");
    std::string fresh = std::string(outer && *outer ? outer : "/tmp") + "/norda-test-XXXXXX";
    ASSERT_NE(::mkdtemp(fresh.data()), nullptr);
    {
        TempState next;
        EXPECT_FALSE(std::filesystem::exists(killed.root)) << "left by the killed test";
        EXPECT_TRUE(std::filesystem::exists(running.root + "/home")) << "a running test's sandbox";
        EXPECT_TRUE(std::filesystem::exists(fresh)) << "a sandbox being made";
    }
    kill(running);
    TempState::removeSandboxesOfEndedTests();
    EXPECT_FALSE(std::filesystem::exists(running.root));
    std::filesystem::remove(fresh);
}

}  // namespace
