/*
 * Exercises the installer's file helpers on real files: removing trees, creating folders, reading
 * files, measuring free space, comparing paths and running programs through pipes. The fixture
 * gives each test its own work folder inside a temporary state, and tests build small trees there,
 * call one helper and then check both its result and what is left on disk. Tests that lower the
 * open-file limit do so in a forked child and pass the verdict back as an exit code. The remaining
 * tests cover text, hex and path helpers that mostly need no files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/file_utils.h"
#include "common/memory.h"
#include "common/paths.h"
#include "common/streams.h"
#include "tests/platform/temp_state.h"

using namespace InstallerFileUtils;

namespace {

class FileUtils : public ::testing::Test {
protected:
    // Must stay declared before root, because members are initialised in order of declaration and
    // root is built from state.
    TempState state;
    std::string root = state.root() + "/work";

    void SetUp() override { ASSERT_EQ(::mkdir(root.c_str(), 0755), 0); }
    std::string at(const std::string& relative) const { return root + "/" + relative; }
    void makeDir(const std::string& relative) const { ASSERT_EQ(::mkdir(at(relative).c_str(), 0755), 0); }
    void makeFile(const std::string& relative, const std::string& content = "x") const {
        std::ofstream(at(relative), std::ios::binary) << content;
    }
    // lstat looks at the link itself, so a symbolic link counts as present whatever has become of
    // its target.
    bool exists(const std::string& relative) const {
        struct stat st{};
        return ::lstat(at(relative).c_str(), &st) == 0;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(FileUtils, RemoveDirectoryTreeClimbsWhileParentsHoldNothingElse) {
    makeDir("a");
    makeDir("a/b");
    makeDir("a/b/c");
    makeFile("a/keep");
    // Two folders go, c and then b. The climb stops at a, which still holds the file keep.
    EXPECT_EQ(removeDirectoryTree(at("a/b/c").c_str()), 2);
    EXPECT_FALSE(exists("a/b"));
    EXPECT_TRUE(exists("a/keep"));

    // A parent holding another (empty) folder stays.
    makeDir("a/x");
    makeDir("a/y");
    // The trailing separators must not be taken for an empty last component.
    EXPECT_EQ(removeDirectoryTree((at("a/x") + "//").c_str()), 1);
    EXPECT_TRUE(exists("a/y"));
}

TEST_F(FileUtils, RemoveDirectoryTreeLeavesWhatIsNotAnEmptyPlainFolder) {
    makeDir("full");
    makeFile("full/f");
    makeDir(".hidden");
    makeDir("readonly");
    // The system needs write permission on the parent, not on the folder, to remove it. The mode
    // of the folder itself must therefore be what makes the helper refuse.
    ASSERT_EQ(::chmod(at("readonly").c_str(), 0555), 0);
    makeDir("target");
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    makeFile("file");
    for (const char* name : {"full", ".hidden", "readonly", "link", "file", "missing"})
        EXPECT_EQ(removeDirectoryTree(at(name).c_str()), 0) << name;
    for (const char* name : {"full/f", ".hidden", "readonly", "target", "link", "file"})
        EXPECT_TRUE(exists(name)) << name;
    EXPECT_EQ(removeDirectoryTree(nullptr), 0);
}

TEST_F(FileUtils, RemoveMatchingFilesWalksTheTreeAndRemovesEmptiedFolders) {
    makeDir("x");
    makeFile("x/a.tmp");
    makeFile("x/b.txt");
    makeDir("x/s");
    makeFile("x/s/c.TMP");
    makeDir("x/s/deeper");
    makeFile("x/s/deeper/d.tmp");
    makeDir("x/dir.tmp");  // a folder matching the mask is counted, never deleted by it
    makeFile("x/dir.tmp/keep.txt");
    // The four are a.tmp, c.TMP, d.tmp and the folder dir.tmp, so the mask ignores case and the
    // count is not simply the number of deleted files.
    EXPECT_EQ(removeMatchingFiles(at("x").c_str(), "*.tmp", true), 4);
    EXPECT_FALSE(exists("x/a.tmp"));
    EXPECT_TRUE(exists("x/b.txt"));
    EXPECT_FALSE(exists("x/s"));  // emptied, so removed with its sub-folder
    EXPECT_TRUE(exists("x/dir.tmp/keep.txt"));
    EXPECT_TRUE(exists("x"));

    makeDir("y");
    makeFile("y/only.tmp");
    makeDir("y/empty");
    // With false as the last argument emptied folders stay. The call after it finds no match and
    // returns 0, yet with true it still removes the empty folders.
    EXPECT_EQ(removeMatchingFiles(at("y").c_str(), "*.tmp", false), 1);
    EXPECT_TRUE(exists("y/empty"));
    EXPECT_EQ(removeMatchingFiles(at("y").c_str(), "*.tmp", true), 0);
    EXPECT_FALSE(exists("y"));  // the folder itself, once empty
}

TEST_F(FileUtils, RemoveMatchingFilesNeverFollowsLinks) {
    makeDir("outside");
    makeFile("outside/victim.tmp");
    makeDir("tree");
    ASSERT_EQ(::symlink(at("outside").c_str(), at("tree/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside/victim.tmp").c_str(), at("tree/link.tmp").c_str()), 0);
    // Only link.tmp matches. linkdir is neither entered nor removed, so the file behind it is not
    // counted.
    EXPECT_EQ(removeMatchingFiles(at("tree").c_str(), "*.tmp", true), 1);
    EXPECT_FALSE(exists("tree/link.tmp"));  // the link itself goes
    EXPECT_TRUE(exists("tree/linkdir"));
    EXPECT_TRUE(exists("outside/victim.tmp"));

    // The folder given may not be a link either.
    EXPECT_EQ(removeMatchingFiles(at("tree/linkdir").c_str(), "*", true), -1);
    EXPECT_TRUE(exists("outside/victim.tmp"));
}

TEST_F(FileUtils, RemoveMatchingFilesRefusesMasksThatLeaveTheFolder) {
    makeDir("x");
    makeFile("x/a.tmp");
    // Both kinds of separator are refused, and so is a mask that starts with two dots even when it
    // holds no separator, as in "..*".
    for (const char* mask : {"../*.tmp", "sub/*.tmp", "sub\\*", "..", "..*"})
        EXPECT_EQ(removeMatchingFiles(at("x").c_str(), mask, true), -1) << mask;
    EXPECT_EQ(removeMatchingFiles(nullptr, "*", true), -1);
    EXPECT_EQ(removeMatchingFiles(at("x").c_str(), nullptr, true), -1);
    // A folder that is missing, or is really a file, gives -1, which keeps it apart from a walk
    // that found nothing (0).
    EXPECT_EQ(removeMatchingFiles(at("missing").c_str(), "*", true), -1);
    EXPECT_EQ(removeMatchingFiles(at("x/a.tmp").c_str(), "*", true), -1);
    EXPECT_TRUE(exists("x/a.tmp"));
}

// Removal of a tree far deeper than the open-file limit: no sub-tree may be
// skipped, and the count must be the whole tree's.
TEST_F(FileUtils, RemoveMatchingFilesWalksTreesDeeperThanTheOpenFileLimit) {
    constexpr int kDepth = 120;
    std::string relative = "deep";
    makeDir(relative);
    makeFile(relative + "/f.tmp");
    for (int i = 1; i < kDepth; ++i) {
        relative += "/d";
        makeDir(relative);
        makeFile(relative + "/f.tmp");
    }
    const std::string top = at("deep");
    // The limit is lowered in a child process so that the test program keeps its own. The child
    // leaves through _exit, which runs no exit handlers and does not flush output buffered by the
    // parent a second time.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 48 descriptors are too few to keep one open for each of the 120 levels.
        struct rlimit limit{48, 48};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(100);
        const int removed = removeMatchingFiles(top.c_str(), "*.tmp", true);
        ::_exit(removed == kDepth ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a partial count or a skipped sub-tree";
    EXPECT_FALSE(exists("deep")) << "every folder was emptied, so all of them go";
}

// A sub-folder that cannot be opened makes the removal partial: that is
// reported, never a count.
TEST_F(FileUtils, RemoveMatchingFilesReportsAPartialWalk) {
    makeDir("t");
    makeDir("t/sub");
    makeFile("t/sub/f.tmp");
    makeFile("t/g.tmp");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Two descriptors left: the top folder and its listing, or the top
        // folder and the sub-folder, but not the sub-folder's listing.
        struct rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // open returns the lowest free number, and the limit is one above the highest number
        // allowed. If 3 is free, a limit of 5 leaves 3 and 4.
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        limit.rlim_cur = rlim_t(lowestFree) + 2;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(100);
        ::_exit(removeMatchingFiles(at("t").c_str(), "*.tmp", false) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Only the file in the unread sub-folder is checked. g.tmp may have been deleted before the
    // walk failed.
    EXPECT_TRUE(exists("t/sub/f.tmp"));
}

// Creates the folders of a path of exactly `length` bytes below `base`.
std::string folderOfLength(const std::string& base, size_t length) {
    std::string path = base;
    while (path.size() < length) {
        size_t room = length - path.size() - 1;  // after the separator
        // Names stay at 200 bytes or fewer, below the usual limit of 255. With room for 201,
        // taking 200 would leave one byte, enough for a separator but not for a name. So 150 is
        // taken, and the next round adds a separator and 50 characters.
        size_t n = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
        path += '/';
        path.append(n, 'd');
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path.size();
    }
    EXPECT_EQ(path.size(), length);
    return path;
}

// Path buffers hold 1559 bytes and a NUL: a longer path is refused, never
// cut to a shorter one that names its parent.
TEST_F(FileUtils, PathsThatDoNotFitAreRefusedNeverCut) {
    // One byte below the limit, exactly at it, and one above.
    for (size_t length : {size_t(1558), size_t(1559), size_t(1560)}) {
        SCOPED_TRACE(length);
        const bool fits = length <= 1559;
        const std::string base = at("L" + std::to_string(length));
        makeDir("L" + std::to_string(length));
        // parent/x is `length` bytes long; the cut would name parent/.
        const std::string parent = folderOfLength(base, length - 2);
        const std::string x = parent + "/x";
        ASSERT_EQ(x.size(), length);
        ASSERT_EQ(::mkdir(x.c_str(), 0755), 0);
        std::ofstream(parent + "/a.tmp") << "a";
        std::ofstream(x + "/b.tmp") << "b";

        // False keeps the emptied x in place, because the checks below still need it.
        EXPECT_EQ(removeMatchingFiles(x.c_str(), "*.tmp", false), fits ? 1 : -1);
        // exists expects a path relative to root, so the root and its separator are taken off.
        EXPECT_TRUE(exists(parent.substr(root.size() + 1) + "/a.tmp")) << "the parent's files are not the folder's";
        EXPECT_EQ(exists(x.substr(root.size() + 1) + "/b.tmp"), !fits);

        EXPECT_EQ(std::string(nearestExistingParent(x.c_str()).c_str()), fits ? x : "");
        int64_t freeBytes = 0;
        ErrorChain err;
        EXPECT_EQ(getDiskFreeSpace(err, x.c_str(), &freeBytes).isNull(), fits);
        int made = -1;  // the folders of the path exist
        // The last name gets length - (length - 2) - 1 = 1 character, so the file path has the
        // same length as x.
        EXPECT_EQ(createParentDirectories((parent + "/" + std::string(length - parent.size() - 1, 'f')).c_str(), &made),
                  fits ? 0 : -1);
        EXPECT_EQ(made, 0);

        // The empty x goes together with parent, which holds nothing else
        // once a.tmp is gone; their parent keeps a file.
        std::ofstream(parent + "/../keep") << "k";
        // The parent must be empty but for x, or the climb would stop after one folder. b.tmp is
        // still there only when the path was refused, so the result of its unlink is not checked.
        ASSERT_EQ(::unlink((parent + "/a.tmp").c_str()), 0);
        ::unlink((x + "/b.tmp").c_str());
        EXPECT_EQ(removeDirectoryTree(x.c_str()), fits ? 2 : 0);
        EXPECT_EQ(isDirectory(x.c_str()), !fits);
    }
}

TEST_F(FileUtils, CreateParentDirectoriesMakesOnlyTheFolders) {
    int made = -1;
    EXPECT_EQ(createParentDirectories(at("a\\b/file.txt").c_str(), &made), 0);
    // Only folders that had to be made are counted: a and b here, none in the second call. The
    // backslash separates like a slash, and the last component is taken as a file name.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(exists("a/b"));
    EXPECT_FALSE(exists("a/b/file.txt"));
    EXPECT_EQ(createParentDirectories(at("a/b/file.txt").c_str(), &made), 0);
    EXPECT_EQ(made, 0);

    // A file stands where a folder is needed, so nothing can be created below it.
    makeFile("plain");
    EXPECT_EQ(createParentDirectories(at("plain/sub/file").c_str(), &made), -1);
    EXPECT_EQ(createParentDirectories(nullptr, &made), -1);
    EXPECT_EQ(createParentDirectoriesQuiet(at("q/file").c_str()), 0);
    EXPECT_TRUE(exists("q"));
}

TEST_F(FileUtils, ReadFileBufGivesATerminatedCopy) {
    // The length is given because the content holds a NUL, at which a plain C string would end.
    const std::string content("abc\0def", 7);
    makeFile("data", content);
    int64_t size = -1;
    char* buffer = static_cast<char*>(memAlloc(16));  // the old block is given up
    ErrorChain err;
    ASSERT_TRUE(readFileBuf(err, at("data").c_str(), &size, &buffer).isNull()) << err.toString().c_str();
    ASSERT_EQ(size, 7);
    EXPECT_EQ(std::string(buffer, 7), content);
    // The terminator lies behind the content and is not part of size. The block belongs to the
    // caller, who frees it with memFree.
    EXPECT_EQ(buffer[7], 0);
    memFree(buffer);
}

TEST_F(FileUtils, ReadFileBufErrors) {
    makeFile("empty", "");
    char* buffer = nullptr;
    int64_t size = 0;
    ErrorChain err;
    // An empty file is an error rather than a buffer of size 0, so a caller that gets no error has
    // at least one byte.
    readFileBuf(err, at("empty").c_str(), &size, &buffer);
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text, "Empty output buffer");
    EXPECT_EQ(buffer, nullptr);

    readFileBuf(err, "", &size, &buffer);
    EXPECT_STREQ(err.newest()->text, "Invalid input arguments - empty file name!");
    EXPECT_STREQ(err.newest()->origin, "InstallerFileUtils::readFileBuf");

    // A file that cannot be opened gives the stream's own error unchanged.
    readFileBuf(err, at("missing").c_str(), &size, &buffer);
    ASSERT_FALSE(err.isNull());
    EXPECT_EQ(err.code(), 2);
    EXPECT_STREQ(err.newest()->origin, "PFileStream::Open");
    EXPECT_STREQ(err.newest()->text, win32ErrorText(2u).c_str());
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(FileUtils, ReadStreamNeverPassesUnreadBytesAsContent) {
    char source[4] = {'a', 'b', 'c', 'd'};
    PBufStream stream;
    stream.SetBuffer(source, 4);
    char data[8];
    ErrorChain err;
    // The stream has its buffer but has not been opened, which is an error of its own and not a
    // short read.
    readStream(err, &stream, 4, data);
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text, "Data stream is not opened (0)!");

    stream.Open(err);
    // The array has room for 8 bytes but the stream holds 4, so the request is valid and only the
    // stream falls short.
    readStream(err, &stream, 8, data);
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text, "Expected 8 bytes, got 4");

    // The short read has used up the stream, so it has to go back to the start before the same
    // bytes can be read again.
    stream.Seek(err, 0);
    EXPECT_TRUE(readStream(err, &stream, 4, data).isNull());
    EXPECT_EQ(std::string(data, 4), "abcd");
    readStream(err, &stream, 0, data);
    EXPECT_STREQ(err.newest()->text, "Empty output buffer");
}

TEST_F(FileUtils, FreeSpaceOfADestinationThatDoesNotExistYet) {
    int64_t free = -1;
    ErrorChain err;
    ASSERT_TRUE(getDiskFreeSpace(err, at("not/yet/there").c_str(), &free).isNull()) << err.toString().c_str();
    struct statvfs vfs{};
    ASSERT_EQ(::statvfs(root.c_str(), &vfs), 0);
    // The folder does not exist, so the figure is that of the nearest parent that does, here root.
    // It counts all free blocks, including those reserved for the superuser.
    const double expected = double(vfs.f_bfree) * double(vfs.f_frsize);
    EXPECT_NEAR(double(free), expected, 512.0 * 1024 * 1024);  // other writers may be busy

    // No part of this relative path exists. The helper reports that and does not fall back to the
    // current folder.
    getDiskFreeSpace(err, "no-such-relative-folder/x", &free);
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text,
                 "There is no parent directory of the chosen \"no-such-relative-folder/x\" directory that exists");
}

TEST_F(FileUtils, NearestExistingParent) {
    makeDir("a");
    struct Case {
        std::string path;
        std::string expected;
    };
    // The search goes up one component at a time. An absolute path ends at "/" at the latest,
    // while a relative one can run out and gives an empty string.
    const Case cases[] = {
        {at("a"), at("a")},
        {at("a/b/c"), at("a")},
        {at("a\\b\\c"), at("a")},
        {"/norda-no-such-root-folder/x", "/"},
        {"no-such-relative-folder/x", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(nearestExistingParent(c.path.c_str()).c_str(), c.expected.c_str()) << c.path;
}

TEST(CommonRoot, ComparesWholeComponents) {
    struct Case {
        const char* a;
        const char* b;
        const char* expected;  // null: no common root
    };
    // A comparison by characters would give "/a" for "/ab" and "/a", where the answer is "/". Dot
    // components are resolved first, so "/a/./b/../c" counts as "/a/c". A relative and an absolute
    // path share nothing.
    const Case cases[] = {
        {"/a/b", "/a/c", "/a"},
        {"/a", "/b", "/"},
        {"/a", "/a/b", "/a"},
        {"/ab", "/a", "/"},
        {"/ab/x", "/a/x", "/"},
        {"/a/b/", "\\a\\b\\c", "/a/b"},
        {"/a/./b/../c", "/a/c/d", "/a/c"},
        {"a/b", "a/c", "a"},
        {"a", "b", nullptr},
        {"a", "/a", nullptr},
        {"", "/a", nullptr},
    };
    for (const Case& c : cases) {
        RefString result = commonRoot(RefString::fromCString(c.a), RefString::fromCString(c.b));
        if (c.expected) EXPECT_STREQ(result.c_str(), c.expected) << c.a << " | " << c.b;
        else EXPECT_TRUE(result.isNull()) << c.a << " | " << c.b << " -> " << result.c_str();
    }
    EXPECT_TRUE(commonRoot(RefString(), RefString::fromCString("/a")).isNull());
}

TEST(CommonRoot, PathsOnDifferentFileSystemsShareNothing) {
    TempState state;
    struct stat proc{}, temp{};
    ASSERT_EQ(::stat("/proc", &proc), 0);
    ASSERT_EQ(::stat(state.root().c_str(), &temp), 0);
    if (proc.st_dev == temp.st_dev) GTEST_SKIP() << "/proc shares the temporary folder's file system";
    std::string inTemp = state.root() + "/not/yet";
    // By their text the two paths would share "/", so the null result has to come from comparing
    // file systems. The second path does not exist, which must not prevent that.
    EXPECT_TRUE(commonRoot(RefString::fromCString("/proc/self"), RefString::fromCString(inTemp.c_str())).isNull());
    std::string a = state.root() + "/x/a", b = state.root() + "/x/b";
    EXPECT_STREQ(commonRoot(RefString::fromCString(a.c_str()), RefString::fromCString(b.c_str())).c_str(),
                 (state.root() + "/x").c_str());
}

TEST(FormatSize, PicksTheLargestUnitReached) {
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // 1572864 is 1.5 times 1048576. GB is the largest unit, so 2 to the power of 40 reads 1024.0
    // GB. Amounts below 1024, negative ones included, are whole bytes without a decimal.
    const Case cases[] = {{0, "0 B"},          {1023, "1023 B"},           {1024, "1.0 KB"},
                          {1572864, "1.5 MB"}, {2147483648LL, "2.0 GB"}, {-5, "-5 B"},
                          {(int64_t(1) << 40), "1024.0 GB"}};
    for (const Case& c : cases) EXPECT_STREQ(formatSize(c.bytes).c_str(), c.text) << c.bytes;
}

TEST(TempPath, StripsTrailingSeparatorsAndRefusesASmallBuffer) {
    TempState state;
    std::string temp = state.root() + "/tmp";
    ::setenv("TMPDIR", (temp + "//").c_str(), 1);
    char buffer[256];
    // Success is 0 and failure is 1 here, not the -1 used by most helpers.
    ASSERT_EQ(getTempPath(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), temp);
    EXPECT_EQ(getTempPath(buffer, 4), 1);
    EXPECT_EQ(getTempPath(nullptr, 10), 1);
}

TEST(Hex, EncodeAndDecode) {
    const unsigned char bytes[] = {0x01, 0xAB};
    char text[8];
    // Each byte takes two digits and the text a terminator, so 2 bytes need 5. One byte less is
    // refused, and zero bytes still need 1.
    EXPECT_EQ(hexEncode(text, 5, bytes, 2), 0);
    EXPECT_STREQ(text, "01ab");
    EXPECT_EQ(hexEncode(text, 4, bytes, 2), -1);
    EXPECT_EQ(hexEncode(text, 1, bytes, 0), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(hexEncode(nullptr, 5, bytes, 2), -1);
    EXPECT_EQ(hexEncode(text, 5, bytes, -1), -1);

    char out[4] = {0, 0, 0, 0};
    // Digits may be upper or lower case. No terminator is written, which is why out[2] is checked
    // to be unchanged.
    EXPECT_EQ(hexDecode(out, 2, "01AbFF"), 0);  // only `length` bytes
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xAB);
    EXPECT_EQ(out[2], 0);
    out[0] = 0x55;
    // One byte is decoded although 3 were allowed, and the result is still 0, so the caller cannot
    // learn the number of bytes from it.
    EXPECT_EQ(hexDecode(out + 1, 3, "7f"), 0);  // stops at the end of the text
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x7F);
    EXPECT_EQ(hexDecode(out, 2, "0a1"), -1);  // a pair cut short
    EXPECT_EQ(hexDecode(nullptr, 2, "00"), -1);
    EXPECT_EQ(hexDecode(out, 2, nullptr), -1);
}

TEST_F(FileUtils, PipesRunTheProgramWithoutAShell) {
    std::string marker = at("marker");
    // A shell would run touch as a second command and expand $HOME. Here both reach echo as plain
    // arguments, and the quotes only keep "a b" together.
    std::string command = "/bin/echo \"a b\"; touch " + marker + " $HOME";
    FILE* pipe = openPipe(command.c_str(), "rt");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(closePipe(pipe), 0);
    EXPECT_EQ(std::string(line), "a b; touch " + marker + " $HOME\n");
    EXPECT_FALSE(exists("marker"));
}

TEST_F(FileUtils, PipesPassExitCodesAndInput) {
    FILE* pipe = openPipe("/bin/sh -c \"exit 3\"", "r");
    ASSERT_NE(pipe, nullptr);
    // The result is the exit code itself, not the encoded status that waitpid delivers.
    EXPECT_EQ(closePipe(pipe), 3);

    std::string out = at("teed");
    pipe = openPipe(("/bin/dd status=none of=" + out).c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    std::fputs("through the pipe\n", pipe);
    // Closing ends the program's input and waits for it to finish, so the file is complete when it
    // is read.
    EXPECT_EQ(closePipe(pipe), 0);
    EXPECT_EQ(contents(out), "through the pipe\n");

    // A program that cannot be started is reported when opening, as null, not later as an exit
    // code.
    EXPECT_EQ(openPipe("/norda/no/such/program", "r"), nullptr);
    EXPECT_EQ(openPipe("/bin/echo", "a"), nullptr);
    EXPECT_EQ(openPipe("   ", "r"), nullptr);
    FILE* plain = openFile(at("plain").c_str(), "w");
    ASSERT_NE(plain, nullptr);
    // This stream did not come from openPipe. It is refused and left open, so the test closes it
    // itself.
    EXPECT_EQ(closePipe(plain), -1);
    std::fclose(plain);
}

TEST_F(FileUtils, RuntimeWrappers) {
    FILE* f = openFile((root + "\\made.txt").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
    EXPECT_EQ(contents(at("made.txt")), "line\n");
    EXPECT_EQ(openFile(at("missing/x").c_str(), "r"), nullptr);

    makeFile("other", "other");
    // The plain rename call of POSIX would replace the target without a word, so the refusal has
    // to be made by the wrapper.
    EXPECT_EQ(renameFile(at("made.txt").c_str(), at("other").c_str()), -1);  // never replaces
    EXPECT_EQ(contents(at("other")), "other");
    EXPECT_EQ(renameFile(at("made.txt").c_str(), at("moved.txt").c_str()), 0);
    EXPECT_FALSE(exists("made.txt"));
    EXPECT_EQ(contents(at("moved.txt")), "line\n");

    makeDir("folder");
    EXPECT_EQ(deleteFile(at("folder").c_str()), -1);
    EXPECT_TRUE(exists("folder"));
    EXPECT_EQ(deleteFile(at("moved.txt").c_str()), 0);
    EXPECT_EQ(deleteFile(at("moved.txt").c_str()), -1);

    makeFile("folder/inside");
    EXPECT_EQ(removeDirectory(at("folder").c_str()), -1);
    ASSERT_EQ(deleteFile(at("folder/inside").c_str()), 0);
    EXPECT_EQ(removeDirectory(at("folder").c_str()), 0);
    EXPECT_FALSE(exists("folder"));
}

// Bytes above 0x7F stay as they are, so text in UTF-8 or another encoding is not damaged.
TEST(TextHelpers, ToLowerIsAsciiOnly) {
    char text[] = "AbC-\xC4\xD6z";
    toLower(text);
    EXPECT_STREQ(text, "abc-\xC4\xD6z");
    toLower(nullptr);
}

TEST(TextHelpers, StripExtension) {
    struct Case {
        const char* input;
        bool cut;
        const char* expected;
    };
    // The last dot of the file name decides. It does not count when it starts the name, follows
    // another dot, or belongs to a folder, with either separator.
    const Case cases[] = {
        {"dir\\name.txt", true, "dir\\name"}, {"/d/archive.tar.gz", true, "/d/archive.tar"},
        {".profile", false, ".profile"},      {"dir/.profile", false, "dir/.profile"},
        {"a..b", false, "a..b"},              {"dir.d\\name", false, "dir.d\\name"},
        {"dir.d/name", false, "dir.d/name"},  {"noext", false, "noext"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.input);
        EXPECT_EQ(stripExtension(buffer), c.cut) << c.input;
        EXPECT_STREQ(buffer, c.expected) << c.input;
    }
    EXPECT_FALSE(stripExtension(nullptr));
}

TEST(TextHelpers, AppendBounded) {
    char buffer[8] = "ab";
    // The result counts the terminator: "cd" gives 3. In the next call three characters fit
    // besides the four present, which gives 4.
    EXPECT_EQ(appendBounded(buffer, "cd", sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(appendBounded(buffer, "efghij", sizeof buffer), 4);
    EXPECT_STREQ(buffer, "abcdefg");
    char full[3] = {'x', 'y', 'z'};
    // There is no terminator within the 3 bytes, so there is no end to append at and the buffer is
    // left alone.
    EXPECT_EQ(appendBounded(full, "q", 3), 0);
    EXPECT_EQ(std::string(full, 3), "xyz");
}

TEST(InstallerPath, StoredWhenItFitsNeverCut) {
    EXPECT_TRUE(setInstallerPath("/opt/app/installer"));
    EXPECT_STREQ(getInstallerPath(), "/opt/app/installer");
    // The longest path that fits the 1560 bytes with its terminator.
    const std::string fits(1559, 'p');
    EXPECT_TRUE(setInstallerPath(fits.c_str()));
    EXPECT_EQ(std::string(getInstallerPath()), fits);
    // A cut path would name another program.
    const std::string longPath(1560, 'p');
    EXPECT_FALSE(setInstallerPath(longPath.c_str()));
    // A refused path also clears the earlier one, so a caller cannot go on with an outdated path
    // by mistake.
    EXPECT_STREQ(getInstallerPath(), "");
    EXPECT_FALSE(setInstallerPath(nullptr));
    EXPECT_STREQ(getBuildId(), "5dd3c3f4");
}

}  // namespace
