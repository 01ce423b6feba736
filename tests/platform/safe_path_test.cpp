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

using namespace platform;

namespace {

constexpr uid_t kUser = 4321;  // another user: owns what it plants

bool runningAsRoot() { return ::geteuid() == 0; }

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

FileIdentity identityOf(const std::string& path) {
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

// Links at every depth of the path: which are followed, which refused, and
// which folder the walk ends in.
TEST_F(SafePathTest, LinksOnTheWayAreFollowedOnlyUnderTheRule) {
    link(at("real"), "abs");                   // root's link, root's folder: followed
    link("real/dir", "rel");                   // relative, two levels
    link("../victim", "users/up", kUser);      // kUser's link to root's folder
    link(at("users"), "touser", kUser);        // kUser's link to kUser's folder
    link(at("victim"), "shared/tovictim");     // root's link, but in a shared folder
    link(at("victim"), "foreign", kUser);      // kUser's link to root's folder
    link(at("missing"), "dangling");
    link("loopb", "loopa");
    link("loopa", "loopb");
    link("self", "self");
    link(at("abs"), "chain");                  // a link to a link
    link(at("real/dir/file"), "tofile");       // a link to a file, used as a folder
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);

    struct Case {
        const char* path;
        ErrorCode expected;
        const char* folder;  // the folder reached, relative to the tree
    } cases[] = {
        {"real/dir/file", err::Success, "real/dir"},
        {"abs/dir/file", err::Success, "real/dir"},
        {"rel/file", err::Success, "real/dir"},
        {"chain/dir/file", err::Success, "real/dir"},
        {"touser/own", err::Success, "users"},
        {"real/dir/../dir/file", err::Success, "real/dir"},
        {"users/up/secret", err::StoppedOnLink, nullptr},
        {"shared/tovictim/secret", err::StoppedOnLink, nullptr},
        {"foreign/secret", err::StoppedOnLink, nullptr},
        {"dangling/x", err::PathNotFound, nullptr},
        {"loopa/x", err::StoppedOnLink, nullptr},
        {"self/x", err::StoppedOnLink, nullptr},
        {"missing/x", err::PathNotFound, nullptr},
        {"real/dir/file/x", err::PathNotFound, nullptr},  // a file where a folder is expected
        {"tofile/x", err::PathNotFound, nullptr},
        {"fifo/x", err::PathNotFound, nullptr},
    };
    for (const Case& c : cases) {
        SafePath path;
        EXPECT_EQ(path.open(at(c.path).c_str()), c.expected) << c.path;
        if (!c.folder) {
            EXPECT_FALSE(path.isOpen()) << c.path;
            continue;
        }
        FileIdentity reached;
        ASSERT_EQ(path.folder().identity(&reached), err::Success) << c.path;
        EXPECT_EQ(reached, identityOf(at(c.folder))) << c.path;
    }
}

TEST_F(SafePathTest, EmptyRootAndDotDotLeavesAreInvalidNames) {
    for (const char* p : {"", "/", "/..", "."}) {
        SafePath path;
        EXPECT_EQ(path.open(p), err::InvalidName) << p;
    }
}

// The leaf: what is there, seen without opening it, and what each
// operation does with it.
TEST_F(SafePathTest, LeafOfEveryKindIsSeenWithoutOpeningIt) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mknod(at("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    link(at("victim/secret"), "link");
    struct Case {
        const char* name;
        EntryType type;
        ErrorCode read;
    } cases[] = {
        {"real/dir/file", EntryType::Regular, err::Success},
        {"real/dir", EntryType::Directory, err::BadFileType},
        {"link", EntryType::Link, err::StoppedOnLink},
        {"fifo", EntryType::Fifo, err::BadFileType},
        {"device", EntryType::Device, err::BadFileType},
        {"nothing", EntryType::Missing, err::FileNotFound},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        SafePath path;
        ASSERT_EQ(path.open(at(c.name).c_str()), err::Success) << c.name;
        EntryStatus status;
        EXPECT_EQ(path.status(&status), err::Success) << c.name;
        EXPECT_EQ(status.type, c.type) << c.name;
        std::string read;
        EXPECT_EQ(path.readAll(&read, 1 << 20), c.read) << c.name;
        if (c.read == err::Success) {
            EXPECT_EQ(read, "root's");
        }
    }
    // Nothing waited on the FIFO.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(SafePathTest, ReadAllStopsAtTheCap) {
    SafePath path;
    ASSERT_EQ(path.open(at("real/dir/file").c_str()), err::Success);
    std::string read;
    EXPECT_EQ(path.readAll(&read, 3), err::FileTooLarge);
    EXPECT_TRUE(read.empty());
}

// The one reader of a whole file someone else may have put there: bounded
// by the file's size before it reads (a 3 GiB sparse file costs nothing),
// never waiting on a FIFO, following a link only under the rule.
TEST_F(SafePathTest, AWholeFileIsReadOnlyWithinItsBound) {
    ASSERT_EQ(::mkfifo(at("users/fifo").c_str(), 0644), 0);
    link(at("victim/secret"), "users/planted", kUser);
    link(at("real/dir/file"), "real/trusted");
    {
        const int fd = ::open(at("users/vast.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
        ::close(fd);
    }
    struct Case {
        const char* name;
        std::uint64_t bound;
        ErrorCode code;
        const char* content;
    } cases[] = {
        {"real/dir/file", 6, err::Success, "root's"},
        {"real/dir/file", 5, err::FileTooLarge, ""},
        {"real/trusted", 64, err::Success, "root's"},
        {"users/planted", 64, err::StoppedOnLink, ""},
        {"users/fifo", 64, err::BadFileType, ""},
        {"users/vast.ini", std::uint64_t(64) << 20, err::FileTooLarge, ""},
        {"users/nothing", 64, err::FileNotFound, ""},
    };
    for (const Case& c : cases) {
        std::string read = "stale";
        EXPECT_EQ(readRegularFile(at(c.name).c_str(), c.bound, &read), c.code) << c.name;
        EXPECT_EQ(read, c.content) << c.name;
    }
}

TEST_F(SafePathTest, UnlinkRemovesALinkNotItsTargetAndNeverAFolder) {
    link(at("victim/secret"), "link");
    SafePath path;
    ASSERT_EQ(path.open(at("link").c_str()), err::Success);
    EXPECT_EQ(path.unlink(), err::Success);
    EXPECT_EQ(contents(at("victim/secret")), "secret");
    EXPECT_EQ(path.unlink(), err::FileNotFound);

    SafePath folder;
    ASSERT_EQ(folder.open(at("real/dir").c_str()), err::Success);
    EXPECT_EQ(folder.unlink(), err::AccessDenied);
    EXPECT_EQ(folder.removeDirectory(), err::DirNotEmpty);
}

TEST_F(SafePathTest, CreateExclusiveRefusesEveryTakenName) {
    link(at("victim/secret"), "link");
    link(at("victim/new"), "dangling");
    for (const char* taken : {"real/dir/file", "link", "dangling", "real/dir"}) {
        SafePath path;
        ASSERT_EQ(path.open(at(taken).c_str()), err::Success) << taken;
        FileHandle fd = kInvalidFile;
        EXPECT_NE(path.createExclusive(0600, &fd), err::Success) << taken;
        EXPECT_EQ(fd, kInvalidFile);
    }
    EXPECT_FALSE(std::filesystem::exists(at("victim/new")));
    SafePath fresh;
    ASSERT_EQ(fresh.open(at("real/new").c_str()), err::Success);
    FileHandle fd = kInvalidFile;
    ASSERT_EQ(fresh.createExclusive(0640, &fd), err::Success);
    // Only read through here.
    (void)closeFile(fd);
    struct stat st{};
    ASSERT_EQ(::lstat(at("real/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SafePathTest, LeafLinksAreFollowedOnlyWhenTrusted) {
    link(at("real/dir/file"), "rootlink");             // root's link to root's file
    link(at("victim/secret"), "users/tosecret", kUser);  // kUser's link to root's file
    link(at("users/own"), "users/toown", kUser);        // kUser's link to kUser's file
    link(at("victim/created"), "rootdangling");
    link(at("victim/created"), "users/dangling", kUser);
    struct Case {
        const char* name;
        ErrorCode expected;
        const char* reached;  // the leaf's real path, relative to the tree
    } cases[] = {
        {"rootlink", err::Success, "real/dir/file"},
        {"users/toown", err::Success, "users/own"},
        {"rootdangling", err::Success, "victim/created"},
        {"users/tosecret", err::StoppedOnLink, nullptr},
        {"users/dangling", err::StoppedOnLink, nullptr},
    };
    for (const Case& c : cases) {
        SafePath path;
        EXPECT_EQ(path.open(at(c.name).c_str(), LeafLinks::FollowTrusted), c.expected) << c.name;
        if (!c.reached) continue;
        FileIdentity folder;
        ASSERT_EQ(path.folder().identity(&folder), err::Success);
        const std::string reached = at(c.reached);
        EXPECT_EQ(folder, identityOf(reached.substr(0, reached.rfind('/')))) << c.name;
        EXPECT_EQ(path.leaf(), reached.substr(reached.rfind('/') + 1)) << c.name;
    }
}

// The folder is the one vetted at open: swapping it for a link between the
// open and the write, delete or rename reaches the moved folder, never the
// link's target.
TEST_F(SafePathTest, FolderSwappedForALinkBetweenCallsIsNotFollowed) {
    SafePath write, remove, from, to;
    ASSERT_EQ(write.open(at("work/sub/file").c_str()), err::Success);
    ASSERT_EQ(remove.open(at("work/sub/secret").c_str()), err::Success);
    ASSERT_EQ(from.open(at("work/sub/file").c_str()), err::Success);
    ASSERT_EQ(to.open(at("work/sub/secret").c_str()), err::Success);
    ASSERT_EQ(::rename(at("work/sub").c_str(), at("work/moved").c_str()), 0);
    link(at("victim"), "work/sub", kUser);
    ::chown(at("work").c_str(), kUser, kUser);

    ReplaceOptions options;
    EXPECT_EQ(write.replace("new", options), err::Success);
    EXPECT_EQ(contents(at("work/moved/file")), "new");
    EXPECT_EQ(remove.unlink(), err::FileNotFound);
    EXPECT_EQ(from.renameTo(to, true), err::Success);
    EXPECT_EQ(contents(at("work/moved/secret")), "new");
    EXPECT_EQ(contents(at("victim/secret")), "secret");

    // Opened again now, the planted link is refused.
    SafePath again;
    EXPECT_EQ(again.open(at("work/sub/secret").c_str()), err::StoppedOnLink);
}

TEST_F(SafePathTest, RenameWithoutReplaceKeepsTheTakenName) {
    SafePath from, to;
    ASSERT_EQ(from.open(at("work/sub/file").c_str()), err::Success);
    ASSERT_EQ(to.open(at("real/dir/file").c_str()), err::Success);
    EXPECT_EQ(from.renameTo(to, false), err::FileExists);
    EXPECT_EQ(contents(at("real/dir/file")), "root's");
}

TEST_F(SafePathTest, OpenFolderSafelyAppliesTheRuleToTheLastComponent) {
    link(at("real"), "abs");
    link(at("victim"), "foreign", kUser);
    struct Case {
        const char* path;
        ErrorCode expected;
    } cases[] = {
        {"real/dir", err::Success},   {"abs/dir", err::Success},        {"abs", err::Success},
        {"foreign", err::StoppedOnLink}, {"real/dir/file", err::Directory}, {"nothing", err::FileNotFound},
    };
    for (const Case& c : cases) {
        DirectoryHandle folder;
        EXPECT_EQ(openFolderSafely(at(c.path).c_str(), &folder), c.expected) << c.path;
        EXPECT_EQ(folder.isOpen(), c.expected == err::Success) << c.path;
    }
}

// A walk through one name after another holds the folders above the held
// one: a folder on the way swapped for a link after it was walked is not
// followed by the next name below it, until the walk lets go of them.
TEST_F(SafePathTest, AHeldWalkKeepsTheFoldersAboveTheHeldOneAsVetted) {
    ASSERT_EQ(::mkdir(at("work/sub2").c_str(), 0755), 0);
    HeldFolderWalk walk;
    SafePath* target = nullptr;
    ASSERT_EQ(walk.open(at("work/sub/file").c_str(), &target), err::Success);
    ASSERT_EQ(::rename(at("work").c_str(), at("moved").c_str()), 0);
    link(at("victim"), "work", kUser);
    ASSERT_EQ(::mkdir(at("victim/sub2").c_str(), 0755), 0);

    bool reused = false;
    ASSERT_EQ(walk.open(at("work/sub2/new").c_str(), &target, &reused), err::Success);
    EXPECT_TRUE(reused);
    FileIdentity reached;
    ASSERT_EQ(target->folder().identity(&reached), err::Success);
    EXPECT_EQ(reached, identityOf(at("moved/sub2")));

    walk.forget();
    EXPECT_EQ(walk.open(at("work/sub2/new").c_str(), &target), err::StoppedOnLink);
}

// A folder the walk expects by its identity (one a run made) is entered
// only while it is that folder: the user's own folder exchanged in at its
// name (in the user's folder) is never entered, nor is anything in it
// removed; in a folder only root can change, another identity at the name
// is root's own doing (a folder made again) and is entered.
TEST_F(SafePathTest, AWalkNeverEntersAFolderReplacedAtANameItExpects) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    ASSERT_EQ(::mkdir(at("users/made").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("users/made/in").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("users/other").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("users/other/in").c_str(), 0755), 0);
    ASSERT_EQ(::chown(at("users/other").c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chown(at("users/other/in").c_str(), kUser, kUser), 0);
    HeldFolderWalk walk;
    walk.expectFolder(at("users/made"), identityOf(at("users/made")));
    ASSERT_EQ(::mkdir(at("work/made").c_str(), 0755), 0);
    walk.expectFolder(at("work/made"), identityOf(at("work/made")));
    SafePath* target = nullptr;
    ASSERT_EQ(walk.open(at("users/made/in/f").c_str(), &target), err::Success);
    ASSERT_EQ(walk.removeMadeFolder(at("users/made/in").c_str()), err::Success);
    ASSERT_EQ(::mkdir(at("users/made/in").c_str(), 0755), 0);

    {
        const char* swapped = "users/other";
        ASSERT_EQ(::renameat2(AT_FDCWD, at("users/made").c_str(), AT_FDCWD, at(swapped).c_str(), RENAME_EXCHANGE), 0);
        walk.forget();
        EXPECT_EQ(walk.open(at("users/made/in/f").c_str(), &target), err::FolderReplaced);
        EXPECT_EQ(walk.replacedFolder(), at("users/made"));
        EXPECT_EQ(walk.removeMadeFolder(at("users/made/in").c_str()), err::FolderReplaced);
        EXPECT_EQ(walk.removeMadeFolder(at("users/made").c_str()), err::FolderReplaced);
        EXPECT_TRUE(std::filesystem::exists(at("users/made/in")));
        ASSERT_EQ(::renameat2(AT_FDCWD, at("users/made").c_str(), AT_FDCWD, at(swapped).c_str(), RENAME_EXCHANGE), 0);
    }
    // The folder back at its name: entered and removed.
    walk.forget();
    EXPECT_EQ(walk.open(at("users/made/in/f").c_str(), &target), err::Success);
    EXPECT_EQ(walk.removeMadeFolder(at("users/made/in").c_str()), err::Success);
    EXPECT_EQ(walk.removeMadeFolder(at("users/made").c_str()), err::Success);

    // Made again by root in root's own folder: entered.
    ASSERT_EQ(::rmdir(at("work/made").c_str()), 0);
    ASSERT_EQ(::mkdir(at("work/made").c_str(), 0755), 0);
    EXPECT_EQ(walk.open(at("work/made/f").c_str(), &target), err::Success);
}

// The removal of a folder a run made, in a folder another user can change,
// where that user exchanges it with another empty folder of root's (another
// product's) before the removal looks, or after it looked and before the
// folder goes (the seam's action runs at the removal itself): the run's
// folder never counts as removed, and the other one is never removed
// unseen. (Between the look and the removal nothing can keep the name from
// changing: the removal then says that its folder stays.)
TEST_F(SafePathTest, AMadeFolderExchangedAtItsRemovalIsNeverTakenAsRemoved) {
    struct Exchange {
        std::string a, b;
        int done = -1;
    };
    auto exchange = [](void* context) {
        auto* e = static_cast<Exchange*>(context);
        e->done = ::renameat2(AT_FDCWD, e->a.c_str(), AT_FDCWD, e->b.c_str(), RENAME_EXCHANGE);
    };
    for (const bool atTheRemoval : {false, true}) {
        SCOPED_TRACE(atTheRemoval ? "exchanged at the removal" : "exchanged before it");
        std::filesystem::remove_all(at("users/made"));
        std::filesystem::remove_all(at("users/other"));
        ASSERT_EQ(::mkdir(at("users/made").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(at("users/other").c_str(), 0755), 0);
        const FileIdentity made = identityOf(at("users/made"));
        HeldFolderWalk walk;
        walk.expectFolder(at("users/made"), made);
        Exchange swap{at("users/made"), at("users/other")};
        if (atTheRemoval) {
            faults::armAction(faults::FileDelete, 1, exchange, &swap, 0);
        } else {
            exchange(&swap);
        }
        const ErrorCode removed = walk.removeMadeFolder(at("users/made").c_str());
        faults::disarm();
        ASSERT_EQ(swap.done, 0);
        EXPECT_EQ(removed, err::FolderReplaced);
        EXPECT_EQ(walk.replacedFolder(), at("users/made"));
        // The run's folder is still there, at the other name.
        EXPECT_EQ(identityOf(at("users/other")), made);
        if (!atTheRemoval) {
            EXPECT_TRUE(std::filesystem::is_directory(at("users/made")));
        }
    }
}

// Where a walk stops at a name that is not there, the folders below the
// last one it reached are all missing; anything else there (a file, a
// link) is not told as missing.
TEST_F(SafePathTest, AHeldWalkTellsBelowWhichFolderTheMissingLevelsBegin) {
    link(at("missing"), "dangling");
    struct Case {
        const char* path;
        ErrorCode expected;
        const char* below;  // relative to the tree; nullptr: nothing told
    } cases[] = {
        {"work/a/b/c/file", err::PathNotFound, "work"},
        {"work/sub/file", err::Success, nullptr},
        {"work/sub/gone/file", err::PathNotFound, "work/sub"},
        {"real/nothing/file", err::PathNotFound, "real"},
        {"work/sub/file/x", err::PathNotFound, nullptr},  // a file where a folder is expected
        {"dangling/x", err::PathNotFound, nullptr},
        {"nothing/x", err::PathNotFound, ""},
    };
    // One walk for all, so that each starts from the folders the one
    // before left held.
    HeldFolderWalk walk;
    for (const Case& c : cases) {
        SafePath* target = nullptr;
        EXPECT_EQ(walk.open(at(c.path).c_str(), &target), c.expected) << c.path;
        const std::string expected = !c.below ? "" : *c.below ? normalizePath(at(c.below)) : normalizePath(root);
        EXPECT_EQ(walk.missingBelow(), expected) << c.path;
    }
}

// The missing folders of a name are made on the way, with their fixed mode
// whatever the umask; nothing is made through a link the rule refuses, and
// a folder whose making fails is told from a walk that fails.
TEST_F(SafePathTest, AHeldWalkMakesTheMissingFoldersOfANameAndNothingElse) {
    link(at("victim"), "work/planted", kUser);
    const mode_t before = ::umask(077);
    struct Case {
        const char* path;
        std::int64_t failingMake;  // the making that fails (0: none)
        ErrorCode expected;
        int made;
        bool makingFailed;
    } cases[] = {
        {"work/n1/n2/file", 0, err::Success, 2, false},
        {"work/n1/n3/file", 0, err::Success, 1, false},
        {"work/sub/file", 0, err::Success, 0, false},
        {"work/sub/file/x/y", 0, err::PathNotFound, 0, false},
        {"work/planted/new/file", 0, err::StoppedOnLink, 0, false},
        {"work/m1/m2/file", 2, err::DiskFull, 1, true},
    };
    HeldFolderWalk walk;
    for (const Case& c : cases) {
        SafePath* target = nullptr;
        int made = -1;
        bool makingFailed = !c.makingFailed;
        ErrorCode code;
        {
            faults::ScopedFault fault(faults::DirectoryCreate, c.failingMake);
            code = walk.openMaking(at(c.path).c_str(), &target, &made, &makingFailed);
        }
        EXPECT_EQ(code, c.expected) << c.path;
        EXPECT_EQ(made, c.made) << c.path;
        EXPECT_EQ(makingFailed, c.makingFailed) << c.path;
        EXPECT_EQ(target != nullptr, c.expected == err::Success) << c.path;
        if (!target) continue;
        const std::string path = at(c.path);
        FileIdentity reached;
        ASSERT_EQ(target->folder().identity(&reached), err::Success);
        EXPECT_EQ(reached, identityOf(path.substr(0, path.rfind('/')))) << c.path;
        EXPECT_EQ(target->leaf(), "file");
    }
    ::umask(before);
    for (const char* folder : {"work/n1", "work/n1/n2", "work/n1/n3", "work/m1"}) {
        struct stat st{};
        ASSERT_EQ(::lstat(at(folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
    }
    EXPECT_FALSE(std::ifstream(at("work/m1/m2")).good());
    EXPECT_FALSE(std::ifstream(at("victim/new")).good());
}

// A held folder removed with its parent and made again meanwhile: the
// deletion of a name below it is looked for again by a fresh walk.
TEST_F(SafePathTest, AHeldWalkDeletesInAFolderMadeAgainAfterItsParentWentAway) {
    HeldFolderWalk walk;
    ASSERT_EQ(walk.deleteFile(at("work/sub/file").c_str()), err::Success);
    ASSERT_EQ(::rmdir(at("work/sub").c_str()), 0);
    ASSERT_EQ(::rmdir(at("work").c_str()), 0);
    ASSERT_EQ(::mkdir(at("work").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("work/other").c_str(), 0755), 0);
    write("work/other/file", "again");
    EXPECT_EQ(walk.deleteFile(at("work/other/file").c_str()), err::Success);
    EXPECT_FALSE(std::ifstream(at("work/other/file")).good());
}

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
