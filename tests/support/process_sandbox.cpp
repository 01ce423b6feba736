// Every test of the installer's suites runs in a sandbox of its own: a
// state directory, HOME, TMPDIR, the XDG folders and every well-known folder
// below a fresh temporary folder, removed when the test ends. Installer code
// reaches the state directory in many places (the product lock, the search
// for previous installations, the protected copies, the stores), and a test
// that did not think of one of them would otherwise change the machine's
// own, or leave something behind for the next test. The tests of a suite
// share one process (see cmake/NordaListSuites.cmake), so the sandbox is
// made per test, and one for the whole process around them holds what the
// process does outside any test. Tests that need a state of their own still
// make a TempState; when it ends, the environment points here again.
#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/temp_state.h"

namespace {

class ProcessSandbox : public ::testing::Environment {
public:
    void SetUp() override { state_ = std::make_unique<TempState>(); }
    void TearDown() override { state_.reset(); }

private:
    std::unique_ptr<TempState> state_;
};

class TestSandbox : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { state_ = std::make_unique<TempState>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { state_.reset(); }

private:
    std::unique_ptr<TempState> state_;
};

[[maybe_unused]] const ::testing::Environment* const kSandbox =
    ::testing::AddGlobalTestEnvironment(new ProcessSandbox);

[[maybe_unused]] const bool kTestSandbox = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestSandbox);
    return true;
}();

}  // namespace
