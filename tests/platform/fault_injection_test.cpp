// The fault seam: only the armed kinds count, exactly the Nth counted call
// fails (once, with the chosen code), or every call from the Nth on, and a
// disarmed seam changes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fault_injection.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/platform/temp_state.h"

namespace {

namespace faults = platform::faults;
namespace reg = platform::registry;

TEST(FaultInjection, TheNthCountedCallOfTheArmedKindsFailsOnce) {
    TempState state;
    const std::string a = state.root() + "/a", b = state.root() + "/b";
    platform::ReplaceOptions options;
    ASSERT_EQ(platform::replaceFileAtPath(a, "x", options), platform::err::Success);

    faults::ScopedFault fault(faults::Rename | faults::RegistryWrite, 2, platform::err::AccessDenied);
    // Call 1 (the rename inside the replacement) passes, call 2 fails.
    EXPECT_EQ(platform::replaceFileAtPath(a, "y", options), platform::err::Success);
    EXPECT_EQ(platform::replaceFileByRename(a.c_str(), b.c_str()), platform::err::AccessDenied);
    EXPECT_TRUE(faults::fired());
    // Unarmed kinds are not counted: the content write of a replacement.
    EXPECT_EQ(faults::counted(), 2);
    reg::KeyHandle* key = nullptr;
    EXPECT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), "SOFTWARE\\FaultSeam", reg::access::AllAccess, &key),
              platform::err::Success);
    reg::closeKey(key);
    EXPECT_EQ(faults::counted(), 3);
    EXPECT_EQ(platform::replaceFileByRename(a.c_str(), b.c_str()), platform::err::Success) << "it fails only once";

    faults::arm(faults::ProcessStart, 1);
    platform::StartInfo info;
    info.arguments = {"/bin/true"};
    platform::ProcessId process = platform::kNoProcess;
    EXPECT_EQ(platform::startProcess(info, &process), platform::err::DiskFull);
    faults::disarm();
    EXPECT_EQ(platform::replaceFileAtPath(a, "z", options), platform::err::Success);
    EXPECT_EQ(faults::counted(), 1) << "a disarmed seam counts nothing";
}

// A run that went on from a failure is killed a chosen number of calls of
// other kinds after it: the calls before the failure do not count.
TEST(FaultInjection, ARunIsKilledAtTheChosenCallAfterAFailure) {
    TempState state;
    const std::string a = state.root() + "/a", b = state.root() + "/b";
    platform::ReplaceOptions options;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        faults::armFailThenKill(faults::FileWrite, 2, faults::Rename, 2);
        // A write and a rename before the failure, which do not count.
        if (platform::replaceFileAtPath(a, "x", options) != platform::err::Success) ::_exit(2);
        if (platform::replaceFileAtPath(a, "y", options) != platform::err::DiskFull) ::_exit(3);
        // The first rename after it runs; the process ends before the second.
        if (platform::replaceFileByRename(a.c_str(), b.c_str()) != platform::err::Success) ::_exit(4);
        (void)platform::replaceFileByRename(b.c_str(), a.c_str());
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
    EXPECT_TRUE(platform::pathExists(b.c_str()));
    EXPECT_FALSE(platform::pathExists(a.c_str()));
}

TEST(FaultInjection, ADiskThatGoesOnFailingFailsEveryCallFromTheNthOn) {
    TempState state;
    const std::string a = state.root() + "/a", b = state.root() + "/b";
    platform::ReplaceOptions options;
    ASSERT_EQ(platform::replaceFileAtPath(a, "x", options), platform::err::Success);
    faults::armFrom(faults::Rename, 2, platform::err::AccessDenied);
    EXPECT_EQ(platform::replaceFileByRename(a.c_str(), b.c_str()), platform::err::Success);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(platform::replaceFileByRename(b.c_str(), a.c_str()), platform::err::AccessDenied);
    faults::arm(faults::Rename, 2);
    EXPECT_EQ(platform::replaceFileByRename(b.c_str(), a.c_str()), platform::err::Success);
    EXPECT_EQ(platform::replaceFileByRename(a.c_str(), b.c_str()), platform::err::DiskFull);
    EXPECT_EQ(platform::replaceFileByRename(a.c_str(), b.c_str()), platform::err::Success) << "arm fails once";
    faults::disarm();
}

}  // namespace
