#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/process.h"
#include "platform/process_list.h"
#include "temp_state.h"

using namespace platform;

namespace {

// A copy of sleep under a name no other process on the machine has, so the
// tests find and stop only their own children.
std::string uniqueSleeper(const TempState& state, const char* name) {
    const std::string path = state.root() + "/" + name;
    std::filesystem::copy_file("/bin/sleep", path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

ProcessId start(const std::vector<std::string>& arguments) {
    StartInfo info;
    info.arguments = arguments;
    ProcessId process = kNoProcess;
    EXPECT_EQ(startProcess(info, &process), err::Success);
    return process;
}

bool listed(ProcessId id, const std::string& executable) {
    for (const RunningProcess& process : listProcesses())
        if (process.id == id) return process.executable == executable;
    return false;
}

TEST(ProcessList, ListsChildrenByExecutable) {
    TempState state;
    const std::string sleeper = uniqueSleeper(state, "norda-list-sleeper");
    ProcessId child = start({sleeper, "30"});
    EXPECT_TRUE(listed(child, sleeper));
    std::string path;
    EXPECT_EQ(processExecutable(child, &path), err::Success);
    EXPECT_EQ(path, sleeper);
    EXPECT_EQ(processExecutable(currentProcessId(), &path), err::Success);
    EXPECT_FALSE(path.empty());
    // A program whose file was deleted while it runs is still found under
    // the path it was started from.
    std::filesystem::remove(sleeper);
    EXPECT_TRUE(listed(child, sleeper));
    EXPECT_EQ(stopProcess(child, sleeper, 2000), err::Success);
    std::uint32_t code = 0;
    EXPECT_EQ(waitProcess(child, &code), err::Success);
    EXPECT_EQ(code, 128u + 15u);
}

TEST(StopProcess, TermThenKill) {
    TempState state;
    const std::string sleeper = uniqueSleeper(state, "norda-stop-sleeper");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::uint32_t exitCode;
    };
    const Case cases[] = {
        {"ends on SIGTERM", {sleeper, "30"}, 128 + 15},
        // Ignores SIGTERM: killed after the grace time.
        {"ignores SIGTERM", {"/bin/sh", "-c", "trap '' TERM; exec " + sleeper + " 30"}, 128 + 9},
    };
    for (const Case& c : cases) {
        ProcessId child = start(c.arguments);
        // Wait until the shell has become the sleeper.
        std::string path;
        for (int i = 0; i < 500 && path != sleeper; ++i) {
            // Test set-up: a failure shows in what the test checks next.
            (void)processExecutable(child, &path);
            if (path != sleeper) usleep(2000);
        }
        ASSERT_EQ(path, sleeper) << c.what;
        EXPECT_EQ(stopProcess(child, sleeper, 150), err::Success) << c.what;
        std::uint32_t code = 0;
        EXPECT_EQ(waitProcess(child, &code), err::Success);
        EXPECT_EQ(code, c.exitCode) << c.what;
    }
}

TEST(StopProcess, RefusesAnotherExecutableOrAGoneProcess) {
    TempState state;
    const std::string sleeper = uniqueSleeper(state, "norda-other-sleeper");
    ProcessId child = start({sleeper, "30"});
    EXPECT_EQ(stopProcess(child, "/usr/bin/something-else", 100), err::NotFound);
    EXPECT_TRUE(listed(child, sleeper));
    EXPECT_EQ(stopProcess(child, "", 2000), err::Success);
    std::uint32_t code = 0;
    EXPECT_EQ(waitProcess(child, &code), err::Success);
    EXPECT_EQ(stopProcess(child, sleeper, 100), err::NotFound);
    EXPECT_EQ(stopProcess(kNoProcess, "", 100), err::InvalidParameter);
}

}  // namespace
