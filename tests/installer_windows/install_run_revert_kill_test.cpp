// A revert killed with SIGKILL just before the Nth file-system or store
// operation: the next run of the product gives version 1 back whole
// (files, protected copies, stores, registration) and its uninstallation
// leaves nothing, the user's file back. The CI run kills at a fixed sample
// of the revert's operations (every kEvery-th, and the last ones); with
// NORDA_FAULT_SWEEP=all in the environment it kills at every one, as every
// sweep then does (sweep_points.h; NORDA_KILL_AT=N, when debugging, at that
// one only).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/deletion_batch.h"
#include "tests/installer_windows/install_run_revert_fixture.h"
#include "tests/installer_windows/sweep_points.h"

namespace {

using namespace install_run_test;
using namespace install_revert_test;

// Killed at (a sample of) every operation of the revert, the next run gives
// version 1 back whole and registered; its uninstallation then leaves
// nothing, and the user's file is back.
TEST_F(RevertRunTest, ARevertKilledAtAnyOperationIsFinishedByTheNextRun) {
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(registeredToUninstall());

    // Forked from a helper made now.
    RunHelper reverts(killedReverts());
    const Outcome first = reverts(0);
    bool killed = first.killed;
    const std::int64_t counted = first.counted;
    const int whole = first.code;
    ASSERT_FALSE(killed);
    ASSERT_EQ(whole, 0) << "the revert gives version 1 back";
    ASSERT_GT(counted, 10);
    EXPECT_EQ(files(), versionOne);
    EXPECT_EQ(storesText(), storesOne);
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole revert");

    const bool every = wholeSweeps();
    const char* only = std::getenv("NORDA_KILL_AT");
    int kills = 0;
    for (std::int64_t n = 1; n <= counted; ++n) {
        if (only && *only) {
            if (std::strtoll(only, nullptr, 10) != n) continue;
        } else if (!every && n % kEvery != 1 && n < counted - 2) {
            continue;
        }
        const std::string context =
            "revert killed before operation " + std::to_string(n) + " of " + std::to_string(counted);
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        killed = reverts(n).killed;
        // (A run may count an operation or two fewer than the whole one:
        // one near the end then ends on its own.)
        if (killed) ++kills;
        expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore, context);
    }
    EXPECT_GT(kills, 5);
}

// A reinstall over an installation of many files in several folders,
// stopped (its failed step stands in for the person's cancel: the revert
// is the same), its revert killed at points of its restore, where it puts
// the saved version 1 back file by file, unsynced (keeping the files of
// version 2 that hold version 1's bytes, which its undo left at their
// names, and emptying the one version 1 had empty), then gives its
// folders their times, makes all of it durable at once and registers it
// again: the next run finishes the restore, and leaves version 1 whole,
// registered, its folders' times back, and the user's files; its
// uninstallation then leaves nothing.
TEST_F(RevertRunTest, ARevertKilledWhileItRestoresManyFilesIsFinishedByTheNextRun) {
    sharedFiles = 40;
    sameFiles = 10;
    emptyInVersionOne = true;
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());
    RunHelper reverts(killedReverts());
    // The times folders of version 1 have (their own, not the run's), given
    // before each reinstall: folders it made, and the user's folder that
    // holds the file it saved.
    const std::vector<std::string> folders = {"app/share", "app/share/d0", "app/share/d3", "app/etc", "app/bin"};
    auto giveFoldersTimes = [&] {
        for (size_t i = 0; i < folders.size(); ++i) {
            const struct timespec times[2] = {{1000000000, 0}, {1000000000 + long(i), 123456789}};
            EXPECT_EQ(::utimensat(AT_FDCWD, at(folders[i]).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << folders[i];
        }
    };
    auto expectFoldersTimes = [&](const std::string& context) {
        for (size_t i = 0; i < folders.size(); ++i) {
            struct stat st{};
            EXPECT_EQ(::stat(at(folders[i]).c_str(), &st), 0) << folders[i];
            EXPECT_EQ(st.st_mtim.tv_sec, 1000000000 + long(i)) << folders[i] << ", " << context;
            EXPECT_EQ(st.st_mtim.tv_nsec, 123456789) << folders[i] << ", " << context;
        }
    };
    ASSERT_EQ(uninstall(), 0);
    prepare();
    ASSERT_EQ(installVersionOne(), 0);
    giveFoldersTimes();
    const Outcome first = reverts(0);
    ASSERT_FALSE(first.killed);
    ASSERT_EQ(first.code, 0) << "the revert gives version 1 back";
    const std::int64_t counted = first.counted;
    EXPECT_EQ(files(), versionOne);
    expectFoldersTimes("after a whole revert");
    EXPECT_EQ(uninstall(), 0);
    expectNothingLeft(before, storesBefore, "after a whole revert");

    // The restore is the revert's last part: each of version 1's files
    // written and renamed into place, after it only the folders' times and
    // the registration. Killed at points spread over its last writes and
    // renames, from before its first file to its very end.
    const std::int64_t restoring = 2 * (sharedFiles + 3);
    ASSERT_GT(counted, restoring + 10);
    const char* only = std::getenv("NORDA_KILL_AT");
    int kills = 0;
    for (std::int64_t n = counted - restoring - 6; n <= counted; n += wholeSweeps() ? 1 : 9) {
        if (only && *only && std::strtoll(only, nullptr, 10) != n) continue;
        const std::string context =
            "revert killed before operation " + std::to_string(n) + " of " + std::to_string(counted);
        SCOPED_TRACE(context);
        prepare();
        ASSERT_EQ(installVersionOne(), 0);
        giveFoldersTimes();
        if (reverts(n).killed) ++kills;
        expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore, context,
                                   [&] { expectFoldersTimes(context); });
        if (HasFailure()) break;
    }
    EXPECT_GT(kills, 5);
}

// A revert of many files (enough for its deletions to run in threads)
// killed while those threads delete them, each having deleted one name in
// whatever order the threads took them: the next run finishes the revert
// and gives version 1 back whole, and its uninstallation leaves nothing.
TEST_F(RevertRunTest, ARevertKilledWhileItsThreadsDeleteItsFilesIsFinishedByTheNextRun) {
    manyFiles = 300;
    const auto [before, storesBefore, versionOne, storesOne] = installedVersionOne();
    ASSERT_FALSE(HasFailure());

    // The killed run's deletions are seen in app/etc, where the many files
    // are (and the user's file, which the run put back before it).
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, at("app/etc").c_str(), IN_DELETE), 0);
    // The run's end closes its end of the pipe: a run that ended without
    // reaching the batch is not waited for.
    int ended[2];
    ASSERT_EQ(::pipe2(ended, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ended[0]);
        failedUpgrade([] { platform::holdDeletionBatchesAfterFirstUnlinks(true); });
        ::_exit(3);  // not reached when the batch is held
    }
    ::close(ended[1]);
    ASSERT_GT(pid, 0);
    // The first many-N.txt deleted: the batch's threads are at work, each
    // held after its first name. (Ten minutes at most, for a loaded machine.)
    bool seen = false, gone = false;
    alignas(inotify_event) char events[4096];
    for (int polls = 0; !seen && !gone && polls < 600; ++polls) {
        pollfd ready[2] = {{watch, POLLIN, 0}, {ended[0], POLLIN, 0}};
        if (::poll(ready, 2, 1000) <= 0) continue;
        gone = ready[1].revents != 0;
        if (!(ready[0].revents & POLLIN)) continue;
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len && std::string(event->name).rfind("many-", 0) == 0) seen = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    ::close(ended[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(seen) << "no file of the revert was deleted";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    int left = 0;
    for (int i = 0; i < manyFiles; ++i) left += fs::exists(at("app/etc/many-" + std::to_string(i) + ".txt"));
    // Part done: at most one name a thread went (16 threads at most).
    EXPECT_GE(left, manyFiles - 16);
    EXPECT_LT(left, manyFiles);

    expectFinishedByTheNextRun(versionOne, storesOne, before, storesBefore,
                               "after the revert killed while its threads deleted");
}
}  // namespace
