#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
};

TEST(NormalizePath, ResolvesDotsLexically) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/../c", "/a/c"},        {"/a/./b//c/", "/a/b/c"},   {"/..", "/"},
        {"/a/../..", "/"},            {"victim/sub/..", "victim"}, {"a\\b\\..\\c", "a/c"},
        {"../x", "../x"},             {"a/../..", ".."},          {"/", "/"},
        {"", ""},                     {".", "."},                 {"/opt/app/../../etc", "/etc"},
        // Absolute paths already in the normal form come back as they are;
        // names that only begin with dots are names.
        {"/a/.b/..c/c.", "/a/.b/..c/c."}, {"/a/b/.", "/a/b"},     {"/a/b/..", "/a"},
        {"/a/b\\c", "/a/b/c"},        {"/a//b", "/a/b"},          {"/a/b/", "/a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizePath(c.in), c.out) << c.in;
        // The shortcut for paths already normal agrees with the full work.
        const std::string in = c.in;
        EXPECT_EQ(isNormalAbsolutePath(in), in.size() > 1 && in[0] == '/' && in == c.out) << c.in;
    }
}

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
    closeFile(fd);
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

}  // namespace
