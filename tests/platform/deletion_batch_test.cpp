// A deletion batch: the names its walk vetted, deleted on a thread of its
// own while the caller goes on, in the order the fault seam counts.
#include <gtest/gtest.h>

#include "tests/platform/safe_path_fixture.h"

using namespace platform;
using namespace safe_path_test;

namespace {

// A batch of names from several folders, more than one thread takes: each
// slot gets its own name's outcome, whatever thread deleted it; a name is
// deleted in the folder its walk vetted, also when that folder is swapped
// for a link before the batch runs; a link goes, never its target, and a
// folder is refused. The walk's errors come back at once, unqueued.
TEST_F(SafePathTest, ABatchDeletesEachQueuedNameInTheFolderItsWalkVetted) {
    struct Queued {
        std::string path;
        ErrorCode expected;
    };
    std::vector<Queued> names;
    for (int folder = 0; folder < 4; ++folder) {
        const std::string dir = "work/b" + std::to_string(folder);
        ASSERT_EQ(::mkdir(at(dir).c_str(), 0755), 0);
        for (int i = 0; i < 90; ++i) {
            const std::string name = dir + "/f" + std::to_string(i);
            // Every seventh name was never written.
            if (i % 7 != 3) write(name, "x");
            names.push_back({at(name), i % 7 == 3 ? err::FileNotFound : err::Success});
        }
    }
    ASSERT_EQ(::mkdir(at("work/b1/folder").c_str(), 0755), 0);
    names.push_back({at("work/b1/folder"), err::AccessDenied});
    link(at("victim/secret"), "work/b2/link");
    names.push_back({at("work/b2/link"), err::Success});
    ASSERT_EQ(::mkfifo(at("work/b2/fifo").c_str(), 0644), 0);
    names.push_back({at("work/b2/fifo"), err::Success});
    // Back to a folder walked before: its names still land in it.
    write("work/b0/late", "x");
    names.push_back({at("work/b0/late"), err::Success});
    // Swapped below: its names are looked for in the moved folder.
    write("work/b3/swapped", "x");
    write("victim/swapped", "victim's");
    names.push_back({at("work/b3/swapped"), err::Success});

    HeldFolderWalk walk;
    DeletionBatch batch;
    std::vector<std::size_t> slots;
    for (const Queued& name : names) {
        std::size_t slot = 0;
        bool reused = false;
        ASSERT_EQ(walk.queueDeletion(name.path.c_str(), batch, &slot, &reused), err::Success) << name.path;
        slots.push_back(slot);
    }
    std::size_t unqueued = 0;
    bool reused = false;
    EXPECT_EQ(walk.queueDeletion(at("work/none/f").c_str(), batch, &unqueued, &reused), err::PathNotFound);
    EXPECT_EQ(batch.queued(), names.size());

    ASSERT_EQ(::rename(at("work/b3").c_str(), at("work/moved").c_str()), 0);
    link(at("victim"), "work/b3", kUser);
    ::chown(at("work").c_str(), kUser, kUser);
    batch.finish();

    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(batch.result(slots[i]), names[i].expected) << names[i].path;
    for (int i = 0; i < 90; ++i) EXPECT_FALSE(std::ifstream(at("work/b0/f" + std::to_string(i))).good()) << i;
    EXPECT_FALSE(std::ifstream(at("work/moved/swapped")).good());
    EXPECT_EQ(contents(at("victim/swapped")), "victim's");
    EXPECT_EQ(contents(at("victim/secret")), "secret");
    struct stat st{};
    EXPECT_EQ(::stat(at("work/b1/folder").c_str(), &st), 0);

    // A batch cleared is empty and can take names again.
    batch.clear();
    EXPECT_EQ(batch.queued(), 0u);
    write("work/b0/again", "x");
    std::size_t slot = 0;
    ASSERT_EQ(walk.queueDeletion(at("work/b0/again").c_str(), batch, &slot, &reused), err::Success);
    batch.finish();
    EXPECT_EQ(batch.result(slot), err::Success);
    EXPECT_FALSE(std::ifstream(at("work/b0/again")).good());
}

// A deletion that the fault seam fails is not queued: its code comes back
// at once, and the names after it are counted and queued as before.
TEST_F(SafePathTest, ABatchsDeletionsAreCountedByTheFaultSeamInTheirOrder) {
    write("work/sub/a", "x");
    write("work/sub/b", "x");
    HeldFolderWalk walk;
    DeletionBatch batch;
    std::size_t slot = 0;
    bool reused = false;
    {
        faults::ScopedFault fault(faults::FileDelete, 2, err::AccessDenied);
        EXPECT_EQ(walk.queueDeletion(at("work/sub/file").c_str(), batch, &slot, &reused), err::Success);
        EXPECT_EQ(walk.queueDeletion(at("work/sub/a").c_str(), batch, &slot, &reused), err::AccessDenied);
        EXPECT_EQ(walk.queueDeletion(at("work/sub/b").c_str(), batch, &slot, &reused), err::Success);
    }
    batch.finish();
    EXPECT_EQ(batch.queued(), 2u);
    EXPECT_EQ(batch.result(slot), err::Success);
    EXPECT_TRUE(std::ifstream(at("work/sub/a")).good());
    EXPECT_FALSE(std::ifstream(at("work/sub/b")).good());
    EXPECT_FALSE(std::ifstream(at("work/sub/file")).good());
}

// A batch starts in the caller's thread alone and adds threads only once
// its unlinks make that thread wait (a disk that discards what it frees):
// held after its first unlink, a batch of 500 names runs in one thread.
// All its threads used to start at once, 16 of them, spending two to three
// times rm -rf's processor time where frees are cheap.
TEST_F(SafePathTest, ADeletionBatchStartsInTheCallersThreadAlone) {
    constexpr int kNames = 500;
    const int watch = watchedFolderOfNames("work/many", kNames);
    ASSERT_GE(watch, 0);
    int counted[2];
    ASSERT_EQ(::pipe2(counted, O_CLOEXEC), 0);
    const auto tasksOf = [](const std::string& process) {
        std::size_t tasks = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + process + "/task")) {
            (void)task;
            ++tasks;
        }
        return tasks;
    };
    const pid_t pid = forkWithQueuedBatch("work/many", kNames, [&](DeletionBatch& batch) {
        // The threads there are before the batch (a sanitizer's own among
        // them), for the parent to compare.
        const std::size_t before = tasksOf("self");
        if (::write(counted[1], &before, sizeof before) != ssize_t(sizeof before)) ::_exit(2);
        holdDeletionBatchesAfterFirstUnlinks(true);
        batch.finish();  // held: does not return
    });
    ASSERT_GE(pid, 0);
    ::close(counted[1]);
    // The first name deleted: every thread the batch has then is held
    // for good after its own first unlink. (Ten minutes at most.)
    bool seen = false, ended = false;
    int status = 0;
    for (int polls = 0; !seen && !ended && polls < 600; ++polls) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 1000) > 0) seen = true;
        else ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    ASSERT_FALSE(ended) << "the batch ended (status " << status << ") without being held";
    ::close(watch);
    const std::size_t threads = seen ? tasksOf(std::to_string(pid)) : 0;
    std::size_t before = 0;
    const bool told = ::read(counted[0], &before, sizeof before) == ssize_t(sizeof before);
    ::close(counted[0]);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(seen) << "no name of the batch was deleted";
    ASSERT_TRUE(told);
    EXPECT_EQ(threads, before) << "threads of the batch besides the caller's";
    std::size_t left = 0;
    for (int i = 0; i < kNames; ++i) left += std::ifstream(at("work/many/f" + std::to_string(i))).good();
    EXPECT_EQ(left, std::size_t(kNames - 1));
}

// A started batch deletes its names on a thread of its own while the caller
// goes on (to walk to the next round's names): they go without finish(),
// which then gives each name's outcome. Names used to go only inside
// finish(), after the walk, the two one after the other.
TEST_F(SafePathTest, AStartedBatchDeletesItsNamesWhileTheCallerGoesOn) {
    constexpr int kNames = 200;
    const int watch = watchedFolderOfNames("work/started", kNames, 7);
    ASSERT_GE(watch, 0);
    HeldFolderWalk walk;
    DeletionBatch batch;
    std::vector<std::size_t> slots(kNames);
    for (int i = 0; i < kNames; ++i) {
        bool reused = false;
        ASSERT_EQ(walk.queueDeletion(at("work/started/f" + std::to_string(i)).c_str(), batch, &slots[i], &reused),
                  err::Success);
    }
    batch.start();
    // Every written name deleted, with no call from this thread. (Two
    // minutes without a deletion at most, for a loaded machine: a slow
    // batch's thread gives one event a read, so reads are not counted.)
    int deleted = 0;
    alignas(inotify_event) char events[4096];
    for (int idle = 0; deleted < kNames - 1 && idle < 120;) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0) {
            ++idle;
            continue;
        }
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t next = 0; got > 0 && next < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + next);
            ++deleted;
            next += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(deleted, kNames - 1) << "names deleted before finish()";
    batch.finish();
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(batch.result(slots[i]), i == 7 ? err::FileNotFound : err::Success) << i;
}

// finish() after start() does not wait idle: the caller's thread takes the
// names not taken yet from the last one back. Each thread held after its
// first unlink, the batch's thread has deleted the first name and the
// caller's the last, and no other.
TEST_F(SafePathTest, TheCallerHelpsAStartedBatchFromItsLastName) {
    constexpr int kNames = 500;
    const int watch = watchedFolderOfNames("work/helped", kNames);
    ASSERT_GE(watch, 0);
    const pid_t pid = forkWithQueuedBatch("work/helped", kNames, [](DeletionBatch& batch) {
        holdDeletionBatchesAfterFirstUnlinks(true);
        batch.start();
        batch.finish();  // held: does not return
    });
    ASSERT_GE(pid, 0);
    // Two names deleted, each by a held thread. (Two minutes at most.)
    std::vector<std::string> gone;
    bool ended = false;
    int status = 0;
    alignas(inotify_event) char events[4096];
    for (int polls = 0; gone.size() < 2 && !ended && polls < 120; ++polls) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            continue;
        }
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t next = 0; got > 0 && next < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + next);
            if (event->len) gone.emplace_back(event->name);
            next += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ASSERT_FALSE(ended) << "the batch ended (status " << status << ") without being held";
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::string>{"f0", "f" + std::to_string(kNames - 1)}));
    std::size_t left = 0;
    for (int i = 0; i < kNames; ++i) left += std::ifstream(at("work/helped/f" + std::to_string(i))).good();
    EXPECT_EQ(left, std::size_t(kNames - 2));
}

// The owner check of a deletion queued by the walk, made once per held
// folder only where no one but root (or the running user) can change the
// folder: in a folder anyone can write, and in another user's, each name
// is looked at, so another user's entry is refused after one of root's
// passed in the same folder, and one of root's after it is queued again.
TEST_F(SafePathTest, AQueuedDeletionIsCheckedNameByNameInAFolderOthersCanChange) {
    write("shared/root1", "x");
    write("shared/theirs", "x");
    ASSERT_EQ(::chown(at("shared/theirs").c_str(), kUser, kUser), 0);
    write("shared/root2", "x");
    write("users/root", "x");
    write("work/sub/theirs", "x");
    ASSERT_EQ(::chown(at("work/sub/theirs").c_str(), kUser, kUser), 0);
    const struct {
        const char* name;
        ErrorCode expected;
    } cases[] = {
        {"shared/root1", err::Success},   // anyone's folder: root's entry
        {"shared/theirs", err::InvalidOwner},
        {"shared/root2", err::Success},
        {"users/root", err::Success},     // another user's folder
        {"users/own", err::InvalidOwner},
        {"work/sub/file", err::Success},  // root's folder: no entry swapped in
        {"work/sub/theirs", err::Success},
    };
    HeldFolderWalk walk;
    DeletionBatch batch;
    for (const auto& c : cases) {
        std::size_t slot = 0;
        bool reused = false;
        EXPECT_EQ(walk.queueDeletion(at(c.name).c_str(), batch, &slot, &reused), c.expected) << c.name;
    }
    batch.finish();
    for (const auto& c : cases)
        EXPECT_EQ(std::ifstream(at(c.name)).good(), c.expected != err::Success) << c.name;
}

}  // namespace
