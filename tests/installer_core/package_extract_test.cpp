/*
 * Extracts files from a small package into a temporary folder and checks what is on the disk
 * afterwards, after success as well as after a refusal or a failed write. The fixture writes the
 * package, opens it with the DecompressManager that the tests pass to extractPackagedFile, and
 * makes two sibling folders: the target, and one outside it that has to stay untouched. Results
 * are compared by the head of the error chain, "ok" when there is no error. Entries are looked at
 * with lstat and counted, so a link left in place or a forgotten temporary file shows up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/core/package_extract.h"
#include "package_test_support.h"
#include "tests/platform/full_fs.h"

namespace {

using namespace package_test;

class PackageExtraction : public ::testing::Test {
protected:
    // Has to stay the first member: target and outside are initialised from it, and members are
    // destroyed in reverse order, so the folder outlives the manager that opened the package in
    // it.
    TempDir dir;
    DecompressManager manager;
    std::string target = dir.file("target");
    std::string outside = dir.file("outside");

    void SetUp() override {
        pkgwriter::PackageLayout pkg;
        // "big" has 262144 bytes, so that it cannot be written whole under the limit of 65536
        // bytes in the last test.
        pkg.blob2.files = {file("payload", text("fresh content")),
                           file("big", makeContent(256 * 1024, 7, false))};
        const std::string path = writePackage(dir, "p.bin", pkg);
        ASSERT_TRUE(std::filesystem::create_directory(target));
        ASSERT_TRUE(std::filesystem::create_directory(outside));
        ErrorChain err;
        ASSERT_FALSE(manager.init(err, path.c_str(), 0, 1)) << err.toString().c_str();
    }
    // An unreadable file gives a text of its own, so that it cannot pass for an empty one in a
    // comparison.
    static std::string read(const std::string& path) {
        Bytes bytes;
        if (!pkgwriter::readFile(path, &bytes)) return "(unreadable)";
        return std::string(bytes.begin(), bytes.end());
    }
    // Does not follow links, so a link is reported as a link. If there is no entry, the mode stays
    // 0 and every S_IS check on it is false.
    static struct stat lstatOf(const std::string& path) {
        struct stat st{};
        ::lstat(path.c_str(), &st);
        return st;
    }
    static int entries(const std::string& folder) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            (void)e;
            ++n;
        }
        return n;
    }
};

// What others may have planted in the target folder before the extraction.
TEST_F(PackageExtraction, PlantedEntriesNeverSteerTheWrite) {
    ASSERT_TRUE(pkgwriter::writeFile(outside + "/victim", text("victim")));
    // The cases share one target folder and what they plant stays there, so each one needs a name
    // of its own. The expected head also tells the refusals apart: 267 for an entry on the way,
    // 222 for one at the name itself.
    struct Case {
        const char* what;
        const char* name;
        void (*plant)(const std::string& target, const std::string& outside);
        std::string expectedHead;
        bool written;
    } cases[] = {
        {"a link at the name is replaced, not followed", "victim",
         [](const std::string& t, const std::string& o) { ::symlink((o + "/victim").c_str(), (t + "/victim").c_str()); },
         "ok", true},
        {"a dangling link at the name", "newfile",
         [](const std::string& t, const std::string& o) { ::symlink((o + "/newfile").c_str(), (t + "/newfile").c_str()); },
         "ok", true},
        {"a link at a folder on the way is refused", "sub/victim",
         [](const std::string& t, const std::string& o) { ::symlink(o.c_str(), (t + "/sub").c_str()); },
         "[extractPackagedFile] 267", false},
        {"a file at a folder on the way is refused", "plain/x",
         [](const std::string& t, const std::string&) { pkgwriter::writeFile(t + "/plain", text("p")); },
         "[extractPackagedFile] 267", false},
        {"a FIFO at the name is refused at once", "fifo",
         [](const std::string& t, const std::string&) { ::mkfifo((t + "/fifo").c_str(), 0644); },
         "[extractPackagedFile] 222", false},
        {"a folder at the name is refused", "folder",
         [](const std::string& t, const std::string&) { ::mkdir((t + "/folder").c_str(), 0755); },
         "[extractPackagedFile] 222", false},
        {"missing folders below the target are made", "a/b/./c//file", [](const std::string&, const std::string&) {},
         "ok", true},
    };
    for (const Case& c : cases) {
        c.plant(target, outside);
        ErrorChain err;
        EXPECT_EQ(head(extractPackagedFile(err, manager, "payload", target.c_str(), c.name)), c.expectedHead) << c.what;
        const std::string written = target + "/" + c.name;
        if (c.written) {
            EXPECT_TRUE(S_ISREG(lstatOf(written).st_mode)) << c.what;
            EXPECT_EQ(read(written), "fresh content") << c.what;
        }
        EXPECT_EQ(read(outside + "/victim"), "victim") << c.what;
        // Only victim may be there: a write through the dangling link would have made newfile, a
        // second entry.
        EXPECT_EQ(entries(outside), 1) << c.what;
    }
    EXPECT_TRUE(S_ISFIFO(lstatOf(target + "/fifo").st_mode));
}

// What is extracted is the writer's new file, whatever it replaces: the
// old file's owner and mode are not taken over (only an edit keeps them).
TEST_F(PackageExtraction, AReplacedFileIsTheWritersNewFile) {
    const std::string path = target + "/tool";
    ASSERT_TRUE(pkgwriter::writeFile(path, text("old")));
    ASSERT_EQ(::chmod(path.c_str(), 0757), 0);
    // Only root may give a file to another owner; for other users the owner checks below run on a
    // file that was theirs already.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 5432), 0);
    }
    // The mask can only be read by setting one, so it is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ErrorChain err;
    ASSERT_FALSE(extractPackagedFile(err, manager, "payload", target.c_str(), "tool")) << err.toString().c_str();
    EXPECT_EQ(read(path), "fresh content");
    const struct stat st = lstatOf(path);
    // With a mask of 022 this is 0644, with 077 it is 0600; the old file's 0757 matches neither.
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~unsigned(mask));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_gid, ::getegid());
    EXPECT_EQ(entries(target), 1);
}

// A write that fails midway (a full disk) leaves the old file and no
// temporary file.
TEST_F(PackageExtraction, FailedWriteLeavesTheOldFile) {
    const std::string small = dir.file("small");
    SmallFileSystem fs(small, 64);
    // Where the small file system could not be mounted, the test goes on below with a limit on the
    // file size, which ends in a different error, 223 instead of 112.
    if (fs.mounted()) {
        ASSERT_TRUE(pkgwriter::writeFile(small + "/big", text("old")));
        ErrorChain err;
        EXPECT_EQ(head(extractPackagedFile(err, manager, "big", small.c_str(), nullptr)), "[extractPackagedFile] 112");
        EXPECT_EQ(read(small + "/big"), "old");
        EXPECT_EQ(entries(small), 1);
        return;
    }
    ASSERT_TRUE(pkgwriter::writeFile(target + "/big", text("old")));
    // The lambda tells its outcome by its return value, 0 for the expected error, and the folder
    // is checked after the limited run.
    const int result = runWithFileSizeLimit(64 * 1024, [&] {
        ErrorChain err;
        return head(extractPackagedFile(err, manager, "big", target.c_str(), nullptr)) == "[extractPackagedFile] 223"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read(target + "/big"), "old");
    EXPECT_EQ(entries(target), 1);
}

}  // namespace
