#include <gtest/gtest.h>

#include "tests/platform/safe_path_fixture.h"

using namespace platform;
using namespace safe_path_test;

namespace {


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

}  // namespace
