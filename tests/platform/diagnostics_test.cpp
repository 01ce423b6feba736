/*
 * Checks where a debug line ends up: nowhere, in a file or on stderr, as chosen by a setting that
 * a non-empty environment variable overrides. The tests change the choice between calls in one
 * process, so each call has to follow the choice in force at that moment. Files are read back
 * whole, which shows both what arrived and what went elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/diagnostics.h"
#include "platform/state_dir.h"
#include "temp_state.h"

namespace {

// A file that was never made reads as empty, which the check for an unused log relies on.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DebugOutputSink : public ::testing::Test {
protected:
    // A variable inherited from the caller's shell would override the setting under test.
    void SetUp() override { ::unsetenv("NORDA_INSTALLER_DEBUG_OUTPUT"); }
    void TearDown() override { ::unsetenv("NORDA_INSTALLER_DEBUG_OUTPUT"); }
    TempState state_{TempState::Folders::Default};
};


TEST_F(DebugOutputSink, SilentUntilTheSettingChoosesASink) {
    // Looking for the setting does not make the state directory.
    ASSERT_FALSE(std::filesystem::exists(state_.state()));
    platform::debugOutput("nobody hears this");
    EXPECT_FALSE(std::filesystem::exists(state_.state()));

    EXPECT_EQ(platform::debugOutputTarget(), "");
    platform::debugOutput("nobody hears this");

    const std::string file = state_.root() + "/debug.log";
    ASSERT_EQ(platform::setSetting("debug.output", file), platform::err::Success);
    EXPECT_EQ(platform::debugOutputTarget(), file);
    platform::debugOutput("first");
    platform::debugOutput("second\n");
    // Both lines end in exactly one newline: it is added to the first and not doubled on the
    // second.
    EXPECT_EQ(readFile(file), "first\nsecond\n");

    ASSERT_EQ(platform::setSetting("debug.output", "stderr"), platform::err::Success);
    testing::internal::CaptureStderr();
    platform::debugOutput("to the console");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console\n");
    EXPECT_EQ(readFile(file), "first\nsecond\n");
}

TEST_F(DebugOutputSink, TheEnvironmentVariableOverridesTheSetting) {
    const std::string fromSetting = state_.root() + "/setting.log";
    const std::string fromVariable = state_.root() + "/variable.log";
    ASSERT_EQ(platform::setSetting("debug.output", fromSetting), platform::err::Success);
    ::setenv("NORDA_INSTALLER_DEBUG_OUTPUT", fromVariable.c_str(), 1);
    platform::debugOutput("line");
    EXPECT_EQ(readFile(fromVariable), "line\n");
    EXPECT_EQ(readFile(fromSetting), "");
    // An empty variable does not override.
    ::setenv("NORDA_INSTALLER_DEBUG_OUTPUT", "", 1);
    platform::debugOutput("line");
    // One line, not two: the earlier one went to the variable's file alone.
    EXPECT_EQ(readFile(fromSetting), "line\n");
}

}  // namespace
