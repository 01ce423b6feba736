// The tree of links, FIFOs, devices and other users' folders that the
// safe-path tests walk, and the helpers of the deletion batches' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/fault_injection.h"
#include "platform/safe_path.h"
#include "temp_state.h"

namespace safe_path_test {

using namespace platform;


constexpr uid_t kUser = 4321;  // another user: owns what it plants

inline bool runningAsRoot() { return ::geteuid() == 0; }

inline std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline FileIdentity identityOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return {};
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// A tree with the links, FIFOs and devices a user could plant:
//   real/dir/file            root's file
//   victim/secret            what a planted link aims at
//   users/                   a folder of kUser (0755)
//   shared/                  a folder everyone can write (0777)
class SafePathTest : public ::testing::Test {
protected:
    TempState state;
    std::string root = state.root() + "/tree";

    void SetUp() override {
        if (!runningAsRoot()) GTEST_SKIP() << "links of other users need root";
        for (const char* d : {"", "/real", "/real/dir", "/victim", "/users", "/shared", "/work", "/work/sub"})
            ASSERT_EQ(::mkdir((root + d).c_str(), 0755), 0) << d;
        ASSERT_EQ(::chmod((root + "/shared").c_str(), 0777), 0);
        ASSERT_EQ(::chown((root + "/users").c_str(), kUser, kUser), 0);
        write("real/dir/file", "root's");
        write("victim/secret", "secret");
        write("work/sub/file", "work");
        write("users/own", "user's");
        ASSERT_EQ(::chown(at("users/own").c_str(), kUser, kUser), 0);
    }
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(at(relative), std::ios::binary) << text;
    }
    void link(const std::string& target, const std::string& relative, uid_t owner = 0) const {
        ASSERT_EQ(::symlink(target.c_str(), at(relative).c_str()), 0) << relative;
        ASSERT_EQ(::lchown(at(relative).c_str(), owner, owner), 0);
    }
    // `folder` made with the files f0 ... f<names - 1> (all but `missing`)
    // and an inotify descriptor that sees the deletions in it; -1 when
    // either could not be had.
    int watchedFolderOfNames(const std::string& folder, int names, int missing = -1) const {
        if (::mkdir(at(folder).c_str(), 0755) != 0) return -1;
        for (int i = 0; i < names; ++i)
            if (i != missing) write(folder + "/f" + std::to_string(i), "x");
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch >= 0 && ::inotify_add_watch(watch, at(folder).c_str(), IN_DELETE) < 0) {
            ::close(watch);
            return -1;
        }
        return watch;
    }
    // A child process that queues the deletions of `folder`/f0 ... f<names - 1>
    // into a batch and hands it to `then`; it ends with 3 when `then`
    // returns, 2 when a name was not queued.
    pid_t forkWithQueuedBatch(const std::string& folder, int names,
                              const std::function<void(DeletionBatch&)>& then) const {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        HeldFolderWalk walk;
        DeletionBatch batch;
        for (int i = 0; i < names; ++i) {
            std::size_t slot = 0;
            bool reused = false;
            if (walk.queueDeletion(at(folder + "/f" + std::to_string(i)).c_str(), batch, &slot, &reused) !=
                err::Success)
                ::_exit(2);
        }
        then(batch);
        ::_exit(3);
    }
};

}  // namespace safe_path_test
