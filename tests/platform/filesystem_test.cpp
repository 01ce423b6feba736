/*
 * Checks that the platform layer gives Windows file semantics on a POSIX system: attributes,
 * wildcard masks, error codes, and renames that never replace a target. Most tests share a fixture
 * with an empty folder, fill it with POSIX calls, run the platform function and check both the
 * returned code and what is on disk. Links get special attention, since several operations must
 * act on the link or refuse it rather than reach what it points to. DirectoryHandle is tested as
 * the way to work inside an opened folder even after its path has come to mean something else. The
 * moves between file systems are skipped when no second one is available.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "full_fs.h"
#include "platform/filesystem.h"
#include "platform/state_dir.h"
#include "temp_state.h"

using namespace platform;

namespace {

class FileSystem : public ::testing::Test {
protected:
    // Must be declared before root, whose initialiser uses it.
    TempState state;
    std::string root = state.root() + "/fs";

    void SetUp() override { ASSERT_EQ(::mkdir(root.c_str(), 0755), 0); }
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    void makeFile(const std::string& relative, const std::string& content = "x") const {
        std::ofstream(at(relative), std::ios::binary) << content;
    }
    void makeDir(const std::string& relative) const { ASSERT_EQ(::mkdir(at(relative).c_str(), 0755), 0); }
    bool exists(const std::string& path) const {
        struct stat st{};
        // lstat does not follow links, so a dangling link counts as existing here, where stat
        // would report it missing.
        return ::lstat(path.c_str(), &st) == 0;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(FileSystem, AttributesKeepTheirWindowsMeaning) {
    makeFile("plain");
    makeFile(".dotfile");
    makeFile("readonly");
    // 0444 clears all write bits. The attribute has to come from the mode, since root could write
    // the file regardless and an access check would call it writable.
    ASSERT_EQ(::chmod(at("readonly").c_str(), 0444), 0);
    makeDir("dir");
    ASSERT_EQ(::symlink(at("dir").c_str(), at("dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(at("gone").c_str(), at("dangling").c_str()), 0);
    // A link is marked ReparsePoint and also takes Directory from its target when that is a
    // folder. The dangling one has no target to ask, so ReparsePoint stands alone.
    struct Case {
        const char* name;
        std::uint32_t attributes;
    };
    const Case cases[] = {
        {"plain", attr::Normal},
        {".dotfile", attr::Hidden},
        {"readonly", attr::ReadOnly},
        {"dir", attr::Directory},
        {"dirlink", attr::Directory | attr::ReparsePoint},
        {"dangling", attr::ReparsePoint},
    };
    for (const Case& c : cases) {
        std::uint32_t a = 0;
        EXPECT_EQ(fileAttributes(at(c.name).c_str(), &a), err::Success) << c.name;
        EXPECT_EQ(a, c.attributes) << c.name;
    }
    std::uint32_t a = 0;
    EXPECT_EQ(fileAttributes(at("missing").c_str(), &a), err::FileNotFound);
    // A failed call overwrites the output with Invalid, so the 0 set above does not survive.
    EXPECT_EQ(a, attr::Invalid);
    // Two codes tell apart what is missing: FileNotFound when only the last name is absent,
    // PathNotFound when a folder on the way is.
    EXPECT_EQ(fileAttributes(at("missing/inner").c_str(), &a), err::PathNotFound);
    EXPECT_TRUE(pathExists(at("dangling").c_str()));
    // A backslash is taken as a separator, and the link is followed to its folder.
    EXPECT_TRUE(isDirectory((root + "\\dirlink").c_str()));
    EXPECT_FALSE(isDirectory(at("plain").c_str()));
}

TEST(WildcardMask, WindowsRules) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    // The mask must cover the whole name, letter case is ignored, and "*.*" also matches names
    // without a dot. "abcbd" against "a*b?" needs a retry: stopping the star at the first b leaves
    // "bd" unmatched after the question mark takes c, so the star has to grow to "bc", then b
    // matches and the question mark takes d.
    const Case cases[] = {
        {"a.txt", "*.txt", true},   {"B.TXT", "*.txt", true},   {"a.txt.bak", "*.txt", false},
        {"abc", "a?c", true},       {"ac", "a?c", false},       {"aXbXc", "a*b*c", true},
        {"abcbd", "a*b?", true},    {"noext", "*.*", true},     {"x", "*", true},
        {"", "*", true},            {"a", "", false},           {"ab", "a", false},
        {"file.tmp", "FILE.TMP", true},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST_F(FileSystem, FindFilesListsMatchesWithoutDots) {
    for (const char* name : {"a.txt", "B.TXT", "c.log", ".hidden"}) makeFile(name);
    makeDir("sub");
    // One vector serves all the calls below and is not cleared between them, so each call has to
    // replace what the last one left.
    std::vector<DirEntry> entries;
    ASSERT_EQ(findFiles(root.c_str(), "*", &entries), err::Success);
    // Directory listings come in no fixed order, so the names are compared as a set.
    std::set<std::string> names;
    for (const DirEntry& e : entries) {
        names.insert(e.name);
        if (e.name == "sub") {
            EXPECT_EQ(e.attributes, attr::Directory);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "B.TXT", "c.log", ".hidden", "sub"}));

    ASSERT_EQ(findFiles((root + "\\").c_str(), "*.txt", &entries), err::Success);
    // These are a.txt and B.TXT. Had the five entries of the first listing been kept, the size
    // would be seven.
    EXPECT_EQ(entries.size(), 2u);
    // No match is an error, FileNotFound, rather than a success with an empty list.
    EXPECT_EQ(findFiles(root.c_str(), "*.none", &entries), err::FileNotFound);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(findFiles(at("missing").c_str(), "*", &entries), err::PathNotFound);
    // A plain file in the folder's place gives the same error as a missing folder.
    EXPECT_EQ(findFiles(at("a.txt").c_str(), "*", &entries), err::PathNotFound);
}

TEST_F(FileSystem, FoldersAreMadeAndRemovedOneAtATime) {
    EXPECT_EQ(createDirectory(at("d").c_str()), err::Success);
    EXPECT_EQ(createDirectory(at("d").c_str()), err::AlreadyExists);
    EXPECT_EQ(createDirectory(at("x/y").c_str()), err::PathNotFound);
    makeFile("d/f");
    EXPECT_EQ(removeDirectory(at("d").c_str()), err::DirNotEmpty);
    EXPECT_EQ(removeDirectory(at("d/f").c_str()), err::Directory);
    ASSERT_EQ(::symlink(at("d").c_str(), at("link").c_str()), 0);
    // The link leads to a folder but is not one itself, so removal is refused instead of reaching
    // through to d.
    EXPECT_EQ(removeDirectory(at("link").c_str()), err::Directory);
    EXPECT_EQ(removeDirectory(at("missing").c_str()), err::FileNotFound);
    ASSERT_EQ(::unlink(at("d/f").c_str()), 0);
    // Works now that f is gone, and a trailing separator on the path is accepted.
    EXPECT_EQ(removeDirectory((at("d") + "/").c_str()), err::Success);
    EXPECT_FALSE(exists(at("d")));
}

// The folders the installer makes get their modes whatever the umask of
// whoever started it: a wide umask must not let others write them, nor a
// narrow one keep others from reading a program's folder.
TEST_F(FileSystem, FoldersGetTheirModeWhateverTheUmask) {
    // The makers take different arguments, so each is wrapped as a function of the full path and
    // one loop can check them all.
    struct Case {
        const char* name;
        std::function<ErrorCode(const std::string&)> make;
        unsigned mode;
    };
    const Case cases[] = {
        {"createDirectory", [](const std::string& path) { return createDirectory(path.c_str()); }, 0755},
        {"createDirectory, root-only", [](const std::string& path) { return createDirectory(path.c_str(), 0700); },
         0700},
        {"openOrCreateChild",
         [this](const std::string& path) {
             DirectoryHandle parent, child;
             if (ErrorCode code = parent.open(root.c_str()); code.failed()) return code;
             // The child is named relative to the open parent, so only the last part of the path
             // is passed: ".../fs/made2" becomes "made2".
             return child.openOrCreateChild(parent, path.substr(path.rfind('/') + 1).c_str());
         },
         0755},
        {"makeDirectories", [](const std::string& path) { return makeDirectories(path + "/below", 0755); }, 0755},
    };
    int made = 0;
    // Three masks and four makers give twelve folders, made0 to made11. Under umask 077 a plain
    // mkdir with 0755 would give 0700.
    for (const mode_t mask : {mode_t(0), mode_t(077), mode_t(022)}) {
        for (const Case& c : cases) {
            // The mask is printed in decimal, so 077 shows as 63 and 022 as 18.
            SCOPED_TRACE(std::string(c.name) + ", umask " + std::to_string(mask));
            const std::string path = at("made" + std::to_string(made++));
            // The umask belongs to the whole process. It is put back before the first ASSERT, so a
            // failure cannot leave it changed for later tests.
            const mode_t before = ::umask(mask);
            const ErrorCode code = c.make(path);
            ::umask(before);
            ASSERT_EQ(code, err::Success);
            struct stat st{};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            // This maker creates two levels in one call, and the upper one must not be left with a
            // mode cut down by the umask.
            if (std::string(c.name) == "makeDirectories") {
                ASSERT_EQ(::lstat((path + "/below").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, c.mode);
            }
        }
    }
}

TEST_F(FileSystem, DeleteFileRemovesFilesAndLinksOnly) {
    makeDir("dir");
    makeFile("target", "kept");
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    // A folder is refused with AccessDenied, the code Windows gives for it, not with a code that
    // says it is a folder.
    EXPECT_EQ(deleteFile(at("dir").c_str()), err::AccessDenied);
    EXPECT_TRUE(exists(at("dir")));
    EXPECT_EQ(deleteFile(at("link").c_str()), err::Success);
    EXPECT_FALSE(exists(at("link")));
    EXPECT_EQ(contents(at("target")), "kept");
    EXPECT_EQ(deleteFile(at("missing").c_str()), err::FileNotFound);
}

TEST_F(FileSystem, RenameNeverReplacesATarget) {
    makeFile("from", "new");
    makeFile("to", "old");
    makeDir("dirfrom");
    makeDir("dirto");
    // POSIX rename would silently replace the file here. The refusal must leave both files as they
    // were.
    EXPECT_EQ(renameNoReplace(at("from").c_str(), at("to").c_str()), err::FileExists);
    EXPECT_EQ(contents(at("from")), "new");
    EXPECT_EQ(contents(at("to")), "old");
    // Plain rename would also accept this, since an empty folder may be replaced by another
    // folder. Folders report AlreadyExists where files report FileExists.
    EXPECT_EQ(renameNoReplace(at("dirfrom").c_str(), at("dirto").c_str()), err::AlreadyExists);
    EXPECT_TRUE(exists(at("dirfrom")));

    EXPECT_EQ(renameNoReplace((root + "\\from").c_str(), at("dirto/moved").c_str()), err::Success);
    EXPECT_EQ(contents(at("dirto/moved")), "new");
    EXPECT_FALSE(exists(at("from")));
    EXPECT_EQ(renameNoReplace(at("missing").c_str(), at("x").c_str()), err::FileNotFound);
}

// The copy that stands in for a moved file keeps what a rename keeps.
TEST_F(FileSystem, MoveAcrossFileSystemsKeepsOwnerGroupAndTimes) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    SmallFileSystem other(at("other"), 256);
    std::string source;
    if (other.mounted()) {
        source = at("other/source");
    } else {
        struct stat shm{}, here{};
        // Equal device numbers mean one file system, where an ordinary rename would succeed and
        // the copy would go untested.
        if (::stat("/dev/shm", &shm) != 0 || ::stat(root.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
            GTEST_SKIP() << "no second file system to move between";
        // The folder is shared with other processes, so the process id keeps parallel runs from
        // using the same name.
        source = "/dev/shm/norda-move-" + std::to_string(::getpid());
    }
    std::ofstream(source) << "payload";
    ASSERT_EQ(::chown(source.c_str(), 4321, 5432), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. The 500 nanoseconds
    // catch a copy that keeps whole seconds only. The times are set last because writing the
    // content would move them.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    EXPECT_EQ(renameNoReplace(source.c_str(), at("moved").c_str()), err::Success);
    struct stat st{};
    // stat comes before contents() because reading the file may update its access time, which is
    // checked below.
    ASSERT_EQ(::stat(at("moved").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(contents(at("moved")), "payload");
    EXPECT_FALSE(exists(source));
    ::unlink(source.c_str());
}

TEST_F(FileSystem, RenameAcrossFileSystemsCopiesAFile) {
    const std::string other = "/dev/shm";
    struct stat shm{}, here{};
    if (::stat(other.c_str(), &shm) != 0 || ::stat(root.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system to move between";
    std::string source = other + "/norda-rename-" + std::to_string(::getpid());
    std::ofstream(source) << "payload";
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    makeFile("taken", "old");
    // The target is protected across file systems too, where a copy could otherwise overwrite it.
    // The source must also survive this refusal, since the next rename uses it.
    EXPECT_EQ(renameNoReplace(source.c_str(), at("taken").c_str()), err::FileExists);
    EXPECT_EQ(contents(at("taken")), "old");
    EXPECT_EQ(renameNoReplace(source.c_str(), at("moved").c_str()), err::Success);
    EXPECT_EQ(contents(at("moved")), "payload");
    struct stat st{};
    ASSERT_EQ(::stat(at("moved").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(exists(source));
    ::unlink(source.c_str());
}

TEST_F(FileSystem, DirectoryHandlesNeverEnterLinks) {
    makeDir("real");
    makeDir("real/sub");
    makeFile("real/f");
    ASSERT_EQ(::symlink(at("real").c_str(), at("link").c_str()), 0);
    ASSERT_EQ(::symlink(at("real/sub").c_str(), at("real/sublink").c_str()), 0);

    DirectoryHandle handle;
    // A link to a folder gets the same error as a plain file: open wants the folder itself at the
    // end of the path.
    EXPECT_EQ(handle.open(at("link").c_str()), err::Directory);
    EXPECT_EQ(handle.open(at("real/f").c_str()), err::Directory);
    EXPECT_EQ(handle.open(at("missing").c_str()), err::FileNotFound);
    ASSERT_EQ(handle.open((root + "\\real\\").c_str()), err::Success);
    DirectoryHandle child;
    EXPECT_EQ(child.openChild(handle, "sublink"), err::Directory);
    EXPECT_EQ(child.openChild(handle, "sub"), err::Success);
    // A child is one plain name; a separator or ".." could lead out of the open folder, so the
    // name is rejected as invalid.
    EXPECT_EQ(child.openChild(handle, "../real"), err::InvalidName);

    std::vector<DirEntry> entries;
    EXPECT_EQ(handle.find("*", &entries), err::Success);
    // The three entries are sub, f and sublink.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(handle.find("*", &entries), err::Success);  // each listing starts afresh
    EXPECT_EQ(entries.size(), 3u);
    // Through a handle the kinds stay apart as they do by path: deleteFile refuses a folder, and
    // removeDirectory refuses a link to one.
    EXPECT_EQ(handle.deleteFile("sub"), err::AccessDenied);
    EXPECT_EQ(handle.removeDirectory("sublink"), err::Directory);
    makeFile("real/sub/inner");
    EXPECT_EQ(handle.removeDirectory("sub"), err::DirNotEmpty);
}

TEST_F(FileSystem, DirectoryHandlesKeepTheirFolderWhenThePathChanges) {
    makeDir("a");
    makeFile("a/f", "inside");
    makeDir("elsewhere");
    makeFile("elsewhere/f", "precious");
    DirectoryHandle handle;
    ASSERT_EQ(handle.open(at("a").c_str()), err::Success);
    // The path is swapped for a link to another folder after the open.
    ASSERT_EQ(::rename(at("a").c_str(), at("b").c_str()), 0);
    ASSERT_EQ(::symlink(at("elsewhere").c_str(), at("a").c_str()), 0);
    // The path a/f now leads to elsewhere/f, but the handle stays with the opened folder, now
    // named b, so b/f is what goes.
    EXPECT_EQ(handle.deleteFile("f"), err::Success);
    EXPECT_FALSE(exists(at("b/f")));
    EXPECT_EQ(contents(at("elsewhere/f")), "precious");
}

TEST_F(FileSystem, CreateNewFileNeverOpensAnExistingName) {
    EXPECT_EQ(createNewFile(at("fresh").c_str(), 0600), err::Success);
    struct stat st{};
    ASSERT_EQ(::stat(at("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(createNewFile(at("fresh").c_str(), 0600), err::FileExists);
    // The link's target does not exist. A create that followed the link would make the file at
    // elsewhere, which the check below rules out.
    ASSERT_EQ(::symlink(at("elsewhere").c_str(), at("trap").c_str()), 0);
    EXPECT_EQ(createNewFile(at("trap").c_str(), 0600), err::FileExists);
    EXPECT_FALSE(exists(at("elsewhere")));
    EXPECT_EQ(createNewFile(at("missing/x").c_str(), 0600), err::PathNotFound);
}

TEST_F(FileSystem, FileSystemOfTheNearestExistingAncestor) {
    std::uint64_t existing = 0, planned = 0, proc = 0;
    ASSERT_EQ(fileSystemId(root.c_str(), &existing), err::Success);
    // None of these parts exist, so the answer comes from the nearest folder above that does,
    // which is root.
    ASSERT_EQ(fileSystemId(at("not/yet/there").c_str(), &planned), err::Success);
    EXPECT_EQ(existing, planned);
    ASSERT_EQ(fileSystemId("/proc/self", &proc), err::Success);
    std::string mount;
    ASSERT_EQ(mountPointOf("/proc/self/status", &mount), err::Success);
    EXPECT_EQ(mount, "/proc");
    ASSERT_EQ(mountPointOf(at("not/yet").c_str(), &mount), err::Success);
    // Calling rfind with position 0 tests for a prefix: the mount point must begin the path of the
    // temporary folder. "/" is turned into an empty string, which begins any path.
    EXPECT_EQ(state.root().rfind(mount == "/" ? "" : mount, 0), 0u) << mount;

    std::uint64_t free = 0;
    EXPECT_EQ(diskFreeSpace(root.c_str(), &free), err::Success);
    EXPECT_GT(free, 0u);
    // Unlike fileSystemId, this call does not climb to an existing ancestor.
    EXPECT_NE(diskFreeSpace(at("missing").c_str(), &free), err::Success);
}

TEST_F(FileSystem, CStreamsReadBackslashesAsSeparators) {
    // If the backslash were kept as part of the name, this would create a file called "fs\text"
    // one level up, and the read below would find nothing. The "t" in the mode is the Windows flag
    // for text.
    std::FILE* f = openCFile((root + "\\text").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    EXPECT_EQ(contents(at("text")), "hello");
    EXPECT_EQ(openCFile(at("missing").c_str(), "r"), nullptr);
    EXPECT_EQ(openCFile(nullptr, "r"), nullptr);
}

}  // namespace
