// Every test process of the installer's suites starts in a sandbox of its
// own: a state directory, HOME, TMPDIR, the XDG folders and every
// well-known folder below a fresh temporary folder, removed when the process
// ends. Installer code reaches the state directory in many places (the
// product lock, the search for previous installations, the protected
// copies, the stores), and a test that did not think of one of them would
// otherwise change the machine's own. Tests that need a state of their own
// still make a TempState; when it ends, the environment points here again.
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

[[maybe_unused]] const ::testing::Environment* const kSandbox =
    ::testing::AddGlobalTestEnvironment(new ProcessSandbox);

}  // namespace
