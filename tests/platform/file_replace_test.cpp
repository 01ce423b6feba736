/*
 * Checks that replacing a file's content is all or nothing, and which links and owners such a
 * replacement respects. The tests set up files, links and modes with POSIX calls, run
 * editFileAtomic, writeFileAtomic or RewriteLock, then read back content, owner, mode and the
 * number of names in the folder. That count is how a left-over temporary file shows up. Editing
 * keeps an existing file's owner and mode, while writing puts a new file of the caller's in its
 * place. Tests that give files or links to another user are skipped unless run as root.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "full_fs.h"
#include "platform/file_replace.h"
#include "platform/state_dir.h"
#include "temp_state.h"

using namespace platform;

namespace {

// Arbitrary ids other than root's; chown by number needs no matching account.
constexpr uid_t kUser = 4321;
constexpr gid_t kGroup = 5432;

class FileReplace : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so state must stay above root, whose
    // initialiser calls state.root().
    TempState state;
    std::string root = state.root() + "/files";

    // mkdir makes a single level, so state.root() has to exist already. A fatal failure in SetUp
    // keeps the test body from running.
    void SetUp() override { ASSERT_EQ(::mkdir(root.c_str(), 0755), 0); }
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    void makeFile(const std::string& relative, const std::string& content) const {
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file before the next call looks at it.
        std::ofstream(at(relative), std::ios::binary) << content;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static struct stat lstatOf(const std::string& path) {
        // Zeroed first, so a path that lstat cannot find yields mode 0, which passes none of the
        // S_ISLNK or S_ISFIFO checks.
        struct stat st{};
        ::lstat(path.c_str(), &st);
        return st;
    }
    // Names in the folder other than the ones given: left-over temporary
    // files.
    int entryCount(const std::string& folder) const {
        // Counts every entry, folders and links included, so the expected number must include what
        // the test itself put there.
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            (void)entry;
            ++n;
        }
        return n;
    }
};

bool runningAsRoot() { return ::geteuid() == 0; }

TEST_F(FileReplace, RewriteKeepsOwnerGroupAndMode) {
    if (!runningAsRoot()) GTEST_SKIP() << "giving files away needs root";
    makeFile("user.ini", "old");
    ASSERT_EQ(::chown(at("user.ini").c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod(at("user.ini").c_str(), 0600), 0);
    // The 0644 passed here loses to the 0600 the file already has, and the file stays with kUser
    // although root does the writing.
    ASSERT_EQ(editFileAtomic(at("user.ini"), "new", 0644), err::Success);
    const struct stat st = lstatOf(at("user.ini"));
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(contents(at("user.ini")), "new");

    // A new file gets the mode asked for, exactly.
    ASSERT_EQ(writeFileAtomic(at("fresh"), "x", 0640), err::Success);
    EXPECT_EQ(lstatOf(at("fresh")).st_mode & 07777, 0640u);
    // The two names are user.ini and fresh; a temporary file left by either call would make it
    // three.
    EXPECT_EQ(entryCount(root), 2);
}

// A file written (not edited) over another user's file, or over a second
// name of root's private file, is the writer's new file with the mode
// asked for; neither old file changes.
TEST_F(FileReplace, AWriteOverAnotherFileIsTheWritersNewFile) {
    if (!runningAsRoot()) GTEST_SKIP() << "giving files away needs root";
    makeFile("user.desktop", "the user's");
    ASSERT_EQ(::chown(at("user.desktop").c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod(at("user.desktop").c_str(), 0666), 0);
    makeFile("private", "root's");
    ASSERT_EQ(::chmod(at("private").c_str(), 0600), 0);
    // A hard link gives one inode two names, so writing into linked.desktop in place would change
    // private as well.
    ASSERT_EQ(::link(at("private").c_str(), at("linked.desktop").c_str()), 0);
    for (const char* name : {"user.desktop", "linked.desktop"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(writeFileAtomic(at(name), "new", 0755), err::Success);
        const struct stat st = lstatOf(at(name));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        // linked.desktop began with a link count of 2, shared with private. A count of 1 shows
        // that its name now leads to a separate inode.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(contents(at(name)), "new");
    }
    EXPECT_EQ(contents(at("private")), "root's");
    EXPECT_EQ(lstatOf(at("private")).st_mode & 07777, 0600u);
}

// A link at the path is rewritten at its target only when nobody but root or
// the target's owner can have made it.
TEST_F(FileReplace, LinkIsFollowedOnlyWhenTrusted) {
    if (!runningAsRoot()) GTEST_SKIP() << "links of other owners need root";
    // Both conditions must hold for a link to be followed: its owner is root or the target's
    // owner, and its folder is writable by neither group nor others. The sticky bit does not help,
    // because it limits removing and renaming names but still lets anyone create one.
    struct Case {
        const char* what;
        uid_t linkOwner;
        uid_t targetOwner;
        mode_t folderMode;
        bool followed;
    } cases[] = {
        {"root's link in a private folder", 0, 0, 0755, true},
        {"the target owner's link", kUser, kUser, 0755, true},
        {"root's link to a user's file", 0, kUser, 0755, true},
        {"a user's link to root's file", kUser, 0, 0755, false},
        {"root's link in a folder others can write", 0, 0, 0777, false},
        {"root's link in a sticky shared folder", 0, 0, 01777, false},
        {"root's link in a group-writable folder", 0, 0, 0775, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case works in a folder of its own (case0, case1 and so on), so the entry counts at
        // the end see nothing from earlier cases.
        const std::string dir = at("case" + std::to_string(n++));
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir + "/links").c_str(), 0755), 0);
        const std::string target = dir + "/target.ini";
        const std::string link = dir + "/links/app.ini";
        std::ofstream(target) << "old";
        ASSERT_EQ(::chown(target.c_str(), c.targetOwner, 0), 0);
        // A relative link is resolved from the folder that holds it, so "../target.ini" leads from
        // links up to the target in dir. Only the link's folder gets the mode under test; the
        // target's folder keeps the mode mkdir gave it.
        ASSERT_EQ(::symlink("../target.ini", link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        ASSERT_EQ(::chmod((dir + "/links").c_str(), c.folderMode), 0);

        const ErrorCode code = editFileAtomic(link, "new", 0644);
        EXPECT_EQ(code, c.followed ? err::Success : err::StoppedOnLink) << c.what;
        EXPECT_EQ(contents(target), c.followed ? "new" : "old") << c.what;
        EXPECT_TRUE(S_ISLNK(lstatOf(link).st_mode)) << c.what << ": the link stays";
        EXPECT_EQ(lstatOf(target).st_uid, c.targetOwner) << c.what;
        EXPECT_EQ(entryCount(dir + "/links"), 1) << c.what;
        // The two entries are target.ini and links. A temporary file for the new content could be
        // left beside the target as well as beside the link, so both folders are counted.
        EXPECT_EQ(entryCount(dir), 2) << c.what;
    }
}

TEST_F(FileReplace, LinkChainsDanglingLinksAndOtherEntries) {
    if (!runningAsRoot()) GTEST_SKIP() << "links of other owners need root";
    makeFile("real", "old");
    ASSERT_EQ(::symlink(at("real").c_str(), at("first").c_str()), 0);
    // The chain is second, first, real. Its first step is relative and its next absolute, so both
    // forms must resolve before the content lands in real.
    ASSERT_EQ(::symlink("first", at("second").c_str()), 0);
    EXPECT_EQ(editFileAtomic(at("second"), "chained", 0644), err::Success);
    EXPECT_EQ(contents(at("real")), "chained");
    EXPECT_TRUE(S_ISLNK(lstatOf(at("first")).st_mode));

    // A dangling link made by root leads to a new file; one made by a user
    // does not.
    ASSERT_EQ(::symlink("made-by-root", at("rootlink").c_str()), 0);
    EXPECT_EQ(writeFileAtomic(at("rootlink"), "created", 0644), err::Success);
    EXPECT_EQ(contents(at("made-by-root")), "created");
    ASSERT_EQ(::symlink("made-by-user", at("userlink").c_str()), 0);
    ASSERT_EQ(::lchown(at("userlink").c_str(), kUser, kGroup), 0);
    EXPECT_EQ(writeFileAtomic(at("userlink"), "x", 0644), err::StoppedOnLink);
    EXPECT_FALSE(std::filesystem::exists(at("made-by-user")));

    // A loop ends.
    ASSERT_EQ(::symlink("loop-b", at("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", at("loop-b").c_str()), 0);
    // Both links belong to root, so ownership is no reason to refuse them; the error comes from
    // the chain never reaching a file.
    EXPECT_EQ(writeFileAtomic(at("loop-a"), "x", 0644), err::StoppedOnLink);

    // A FIFO is refused at once, never opened (which would block), and a
    // folder is left alone.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    EXPECT_EQ(writeFileAtomic(at("fifo"), "x", 0644), err::BadFileType);
    EXPECT_TRUE(S_ISFIFO(lstatOf(at("fifo")).st_mode));
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);
    EXPECT_EQ(writeFileAtomic(at("folder"), "x", 0644), err::BadFileType);
    // A missing parent folder is reported as PathNotFound rather than created.
    EXPECT_EQ(writeFileAtomic(at("missing/x"), "x", 0644), err::PathNotFound);
}

TEST_F(FileReplace, FailedWriteLeavesTheOldFile) {
    const std::string small = at("small");
    // The preferred way to make the write fail is a small file system that fills up. Where it
    // cannot be mounted, a limit on file size stands in, and the expected error changes from
    // DiskFull to FileTooLarge.
    SmallFileSystem fs(small, 64);
    const std::string big(256 * 1024, 'b');
    if (fs.mounted()) {
        std::ofstream(small + "/state") << "old";
        EXPECT_EQ(writeFileAtomic(small + "/state", big, 0644), err::DiskFull);
        EXPECT_EQ(contents(small + "/state"), "old");
        EXPECT_EQ(entryCount(small), 1);
        return;
    }
    makeFile("state", "old");
    // The content is 256 KiB against a limit of 64 KiB, so the write has to fail part of the way.
    // The callback turns the expected error into 0 and anything else into 1, which is checked
    // outside.
    const int result = runWithFileSizeLimit(64 * 1024, [&] {
        return writeFileAtomic(at("state"), big, 0644) == err::FileTooLarge ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents(at("state")), "old");
    EXPECT_EQ(entryCount(root), 2);  // the file and the folder "small"
}

// Content given as pieces is their concatenation; a piece that cannot be
// written (the last one, here) fails the whole write and leaves the old file.
TEST_F(FileReplace, PiecesAreWrittenInOrderAndAFailedPieceLeavesTheOldFile) {
    // The empty second piece adds nothing and does not end the list: 6 + 0 + 6 + 4 bytes make the
    // 16 that are read back.
    ASSERT_EQ(writeFileAtomic(at("log"), {"head\r\n", "", "MARK\r\n", "tail"}, 0600), err::Success);
    EXPECT_EQ(contents(at("log")), "head\r\nMARK\r\ntail");
    EXPECT_EQ(lstatOf(at("log")).st_mode & 07777, 0600u);

    const std::string small = at("small");
    SmallFileSystem fs(small, 64);
    const std::string big(256 * 1024, 'b');
    if (fs.mounted()) {
        std::ofstream(small + "/state") << "old";
        // The first two pieces are just 8 bytes, so the failure falls on the large last one, after
        // earlier pieces could already have been written. The old content must survive that too.
        EXPECT_EQ(writeFileAtomic(small + "/state", {"head", "MARK", big}, 0600), err::DiskFull);
        EXPECT_EQ(contents(small + "/state"), "old");
        EXPECT_EQ(entryCount(small), 1);
        return;
    }
    makeFile("state", "old");
    const int result = runWithFileSizeLimit(64 * 1024, [&] {
        return writeFileAtomic(at("state"), {"head", "MARK", big}, 0600) == err::FileTooLarge ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents(at("state")), "old");
}

TEST_F(FileReplace, LockFileIsNeverFollowedAndGoesAway) {
    makeFile("victim", "keep");
    ASSERT_EQ(::symlink(at("victim").c_str(), at("app.ini.lock").c_str()), 0);
    {
        // The lock file's name is the path plus ".lock". The braces matter: the lock's destructor
        // runs at the closing one, before the checks that follow.
        RewriteLock lock(at("app.ini"));
        EXPECT_FALSE(lock.locked());
        EXPECT_EQ(lock.error(), err::StoppedOnLink);
    }
    EXPECT_EQ(contents(at("victim")), "keep");
    // That unlink succeeds also shows that the failed lock left the link it found in place.
    ASSERT_EQ(::unlink(at("app.ini.lock").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("app.ini.lock").c_str(), 0644), 0);
    {
        // Opening a FIFO can wait for a process at its other end, so a lock that opened it blindly
        // could hang here instead of returning an error.
        RewriteLock lock(at("app.ini"));
        EXPECT_EQ(lock.error(), err::BadFileType);
    }
    ASSERT_EQ(::unlink(at("app.ini.lock").c_str()), 0);
    {
        RewriteLock lock(at("app.ini"));
        EXPECT_TRUE(lock.locked());
        EXPECT_TRUE(std::filesystem::exists(at("app.ini.lock")));
    }
    EXPECT_FALSE(std::filesystem::exists(at("app.ini.lock"))) << "the lock it made goes with it";
    // A lock file that was there before is the owner's and stays.
    makeFile("other.lock", "");
    { RewriteLock lock(at("other")); EXPECT_TRUE(lock.locked()); }
    EXPECT_TRUE(std::filesystem::exists(at("other.lock")));
}

}  // namespace
