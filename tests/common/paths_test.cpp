/*
 * Checks the path helpers in two ways: string functions run over tables of input and expected
 * text, and functions that touch the disk work in a folder made anew for each test. Helpers that
 * edit in place get a copy of the input in a local array, since a string literal must not be
 * written to. Calls that can fail report through an ErrorChain passed in by the caller; tests
 * reuse one chain from call to call, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/paths.h"
#include "tests/platform/temp_state.h"

namespace {

// Building a std::string from a null pointer is undefined, so a null result becomes "<null>"; the
// tables can then tell "no text" from an empty text.
std::string text(const RefString& s) { return s.c_str() ? s.c_str() : "<null>"; }

// The temporary stream is destroyed at the end of the statement, so the one-byte file is written
// and closed before the caller goes on.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

struct PathCase {
    const char* input;
    const char* expected;
};

TEST(PathParts, DirectoryAndFileName) {
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
    };
    const Case cases[] = {
        {"/file.txt", "/", "file.txt"},
        {"file.txt", "<null>", "file.txt"},
        {"/a/b.txt", "/a", "b.txt"},
        {"\\a\\\\b\\c.txt", "/a/b", "c.txt"},
        {"/a/b/", "/a", "b"},
        {"/", "<null>", ""},
        {"//srv", "/", "srv"},
        {"/a/./b/../c.txt", "/a", "c.txt"},
        {"./c.txt", ".", "c.txt"},
    };
    for (const Case& c : cases) {
        // An absent folder and an empty file name are different results: "/" yields null for the
        // folder but "" for the name. In "/a/./b/../c.txt" the "." drops out and "b/.." cancels,
        // leaving "/a" and "c.txt".
        EXPECT_EQ(text(pathDirectory(c.path)), c.directory) << c.path;
        EXPECT_EQ(text(pathFileName(c.path)), c.file) << c.path;
    }
}

TEST(PathJoin, InsertsOneSeparatorAndCutsToFit) {
    struct Case {
        const char* buffer;
        const char* part;
        // The size counts the terminator. With 8, "/dir" takes 4 bytes, the separator 1 and the
        // terminator 1, so just "ab" of "abcdef" fits; with 5 there is no room even for the
        // separator and the text stays "/dir".
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"/dir", "/x", 32, "/dir/x"},
        {"/dir/", "x", 32, "/dir/x"},
        {"/dir\\", "\\x", 32, "/dir\\x"},
        {"", "/x", 32, "x"},
        {"/dir", "", 32, "/dir"},
        {"/dir", "abcdef", 8, "/dir/ab"},
        {"/dir", "abc", 5, "/dir"},
    };
    for (const Case& c : cases) {
        char buffer[32] = {};
        std::strcpy(buffer, c.buffer);
        pathJoin(buffer, c.part, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.buffer << " + " << c.part;
    }
    // No terminator lies within the given size, so the join has to stop at that size and leave all
    // four bytes alone. The comparison passes its length for the same reason.
    char full[4] = {'a', 'b', 'c', 'd'};
    pathJoin(full, "x", 4);
    EXPECT_EQ(std::string(full, 4), "abcd");
}

TEST(SeparatorCleanUp, CollapseAndStrip) {
    const PathCase collapse[] = {{"a\\/b", "a/b"}, {"\\\\srv", "\\srv"}, {"a///b//", "a/b/"}, {"plain", "plain"}};
    for (const PathCase& c : collapse) {
        char buffer[32];
        std::strcpy(buffer, c.input);
        collapseSlashes(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.input;
    }
    // Stripping stops at the first character, so a path made of separators alone ends as one
    // separator, not as an empty text.
    const PathCase strip[] = {{"/a//", "/a"}, {"/", "/"}, {"\\", "\\"}, {"//", "/"}, {"a\\/", "a"}};
    for (const PathCase& c : strip) {
        char buffer[32];
        std::strcpy(buffer, c.input);
        stripTrailingSlashes(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected) << c.input;
    }
}

TEST(SeparatorCleanUp, SetSeparatorsKeepsALeadingPair) {
    struct Case {
        const char* input;
        char separator;
        const char* expected;
        // Counts replaced and dropped separators together: three backslashes before "x" give three
        // replacements and one removal, 4 in all, while the leading pair survives. A separator of
        // 0 selects '/'.
        int changes;
    };
    const Case cases[] = {
        {"a\\b//c", 0, "a/b/c", 2},
        {"//srv//x", 0, "//srv/x", 1},
        {"\\\\\\x", 0, "//x", 4},
        {"a/b", '\\', "a\\b", 1},
        {"/a/b", 0, "/a/b", 0},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.input);
        EXPECT_EQ(setSeparators(buffer, c.separator), c.changes) << c.input;
        EXPECT_STREQ(buffer, c.expected) << c.input;
    }
}

TEST(SeparatorCleanUp, TypedPathsAreTrimmedIntoTheNormalForm) {
    // The literal with \x01 is split in two because "b" is a hex digit and would otherwise be read
    // into the escape. Unlike setSeparators, this function shortens a leading pair to one
    // separator, as the "srv" row shows.
    const PathCase cases[] = {
        // Only the text's ends are trimmed: a name keeps what it holds,
        // also a blank or a line break before a separator.
        {"  /opt\\dir \\ sub\\\\file \t\r\n", "/opt/dir / sub/file"},
        {"dir  /  x", "dir  /  x"},
        {" a \\/ b", "a / b"},
        {"x/y\n/z", "x/y\n/z"},
        {"/opt/a\x01" "b ", "/opt/a\x01" "b"},
        {"\\\\srv\\x", "/srv/x"},
        {"/opt/./app//bin/", "/opt/app/bin"},
        {"/opt/app /../lib ", "/opt/lib"},
        {"./setup.sh ", "./setup.sh"},
        {" \t ", ""},
        {"/clean/path", "/clean/path"},
    };
    for (const PathCase& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.input);
        const bool changed = normalizeTypedPath(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.input;
        // The result must be true exactly when the text was altered, so it is derived from the two
        // columns; rows such as "/clean/path" have to return false.
        EXPECT_EQ(changed, std::strcmp(c.input, c.expected) != 0) << c.input;
    }
    char empty[1] = {0};
    EXPECT_FALSE(normalizeTypedPath(empty));
    EXPECT_FALSE(normalizeTypedPath(nullptr));

    // Trimmed only, for a folder the system resolves: its "..", "." and
    // separators stay for the system to read.
    char folder[] = " \tlink \\..//app/. \r\n";
    trimPathBlanks(folder);
    EXPECT_STREQ(folder, "link \\..//app/.");
}

class PathsOnDisk : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so state has to stay above dir,
    // whose initialiser calls it.
    TempState state;
    std::string dir = state.root() + "/work";
    void SetUp() override { ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0); }
};

TEST_F(PathsOnDisk, ListingMatchesWildcardsAndKeepsThePatternFolder) {
    touch(dir + "/a.txt");
    touch(dir + "/B.TXT");
    touch(dir + "/c.log");
    ASSERT_EQ(::mkdir((dir + "/sub.txt").c_str(), 0755), 0);

    DirectoryListing listing((dir + "/*.txt").c_str());
    // A set leaves the order of the listing open. The pattern takes "B.TXT" as well, so case is
    // ignored, and the folder "sub.txt" is listed like a file.
    std::set<std::string> got;
    for (int i = 0; i < listing.count; ++i) got.insert(listing.item(i));
    EXPECT_EQ(got, (std::set<std::string>{dir + "/a.txt", dir + "/B.TXT", dir + "/sub.txt"}));
    EXPECT_EQ(listing.item(-1), nullptr);
    EXPECT_EQ(listing.item(listing.count), nullptr);

    // A failed listing leaves the previous one.
    EXPECT_FALSE(listing.list((dir + "/*.none").c_str()));
    EXPECT_FALSE(listing.list((dir + "/missing/*").c_str()));
    EXPECT_EQ(listing.count, 3);

    // The folder part is kept as written, backslashes included.
    std::string windowsStyle = dir + "\\*.log";
    ASSERT_TRUE(listing.list(windowsStyle.c_str()));
    ASSERT_EQ(listing.count, 1);
    EXPECT_EQ(std::string(listing.item(0)), dir + "\\c.log");
    listing.clear();
    EXPECT_TRUE(listing.isEmpty());
}

TEST_F(PathsOnDisk, ListingWithoutFolderGivesBareNames) {
    touch(dir + "/only.txt");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    DirectoryListing listing("*.txt");
    // The working directory belongs to the whole process, so it is put back right after the
    // listing is built, before a failed check on the listing can leave the test early.
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_EQ(listing.count, 1);
    EXPECT_STREQ(listing.item(0), "only.txt");
}

TEST_F(PathsOnDisk, CreatePathMakesEveryMissingFolder) {
    ErrorChain err;
    std::string deep = dir + "/a\\b/c/";
    EXPECT_TRUE(createPath(err, deep.c_str()).isNull()) << err.toString().c_str();
    EXPECT_TRUE(isDirectory((dir + "/a/b/c").c_str()));
    EXPECT_TRUE(createPath(err, deep.c_str()).isNull());  // all there already
    EXPECT_TRUE(createPath(err, (dir + "/a/b/d").c_str()).isNull());
    EXPECT_TRUE(isDirectory((dir + "/a/b/d").c_str()));
}

TEST_F(PathsOnDisk, CreatePathErrors) {
    ErrorChain err;
    createPath(err, "");
    EXPECT_EQ(err.code(), -1);
    EXPECT_STREQ(err.newest()->text, "Empty string argument");

    // The installer's path size, not another system's 260 bytes: 1,559
    // bytes are made, 1,560 refused.
    std::string longest = dir;
    while (longest.size() + 101 < 1559) longest += "/" + std::string(100, 'x');
    // A single name is limited to 255 bytes on common Linux file systems, so the length is built
    // from folders of 101 bytes, separator included. With a dir of 40 bytes, 15 of them reach
    // 1,555, and this line adds the last 4 as "/yyy".
    longest += "/" + std::string(1559 - longest.size() - 1, 'y');
    ASSERT_EQ(longest.size(), 1559u);
    createPath(err, longest.c_str());
    // The chain still held the empty-string error from above, so this also shows that a successful
    // call clears it.
    EXPECT_FALSE(err) << err.toString().c_str();
    EXPECT_TRUE(isDirectory(longest.c_str()));
    const std::string tooLong = longest + "z";
    createPath(err, tooLong.c_str());
    EXPECT_STREQ(err.newest()->text, "Path length exceeds MAX_PATH");
    EXPECT_FALSE(pathExists(tooLong.c_str()));

    touch(dir + "/a");
    createPath(err, (dir + "/a/b").c_str());
    EXPECT_EQ(err.code(), 183);
    // The message names the path up to the part that is in the way, with its separator, not the
    // whole path asked for.
    EXPECT_EQ(std::string(err.newest()->text), dir + "/a/ already exists, but is not a valid directory");
    EXPECT_STREQ(err.newest()->origin, "createPathImpl");
}

TEST_F(PathsOnDisk, CreatePathReportsTheFirstFolderThatCouldNotBeMade) {
    // Nothing can be created inside /proc; the first failure is reported.
    ErrorChain err;
    createPath(err, "/proc/norda-no-such-folder/inner");
    ASSERT_FALSE(err.isNull());
    EXPECT_GT(err.code(), 0);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test; the system's message after the bracket is left open.
    EXPECT_EQ(std::string(err.newest()->text).rfind("/proc/norda-no-such-folder/ (", 0), 0u) << err.newest()->text;
}

TEST_F(PathsOnDisk, UniqueFileNamesAreFreshPrivateFiles) {
    std::string prefix = dir + "/tmp_";
    RefString first = uniqueFileName(prefix.c_str(), ".dat");
    RefString second = uniqueFileName(prefix.c_str(), ".dat");
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_STRNE(first.c_str(), second.c_str());
    for (const RefString* name : {&first, &second}) {
        std::string n = name->c_str();
        ASSERT_EQ(n.size(), prefix.size() + 7 + 4);
        EXPECT_EQ(n.substr(0, prefix.size()), prefix);
        EXPECT_EQ(n.substr(n.size() - 4), ".dat");
        for (size_t i = prefix.size(); i < prefix.size() + 7; ++i)
            EXPECT_TRUE((n[i] >= 'a' && n[i] <= 'z') || (n[i] >= '0' && n[i] <= '9')) << n;
        struct stat st{};
        ASSERT_EQ(::stat(n.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        // The mask drops the file type bits; 0600 gives read and write to the owner and nothing to
        // others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// Names seeded by the clock repeat within a second: a run that finds its
// name free again (its file was deleted) must still not get the same name,
// or another user could create the names of the next run in advance.
TEST_F(PathsOnDisk, UniqueFileNamesDoNotRepeatAcrossRuns) {
    const std::string prefix = dir + "/run_";
    std::set<std::string> names;
    for (int run = 0; run < 4; ++run) {
        RefString name = uniqueFileName(prefix.c_str(), nullptr);
        ASSERT_FALSE(name.isNull());
        names.insert(name.c_str());
        ASSERT_EQ(::unlink(name.c_str()), 0);
    }
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(PathsOnDisk, UniqueFileNameInAMissingFolderGivesNoName) {
    RefString name = uniqueFileName((dir + "/missing/x").c_str(), nullptr);
    EXPECT_TRUE(name.isNull());
}

TEST(TempDirectory, EndsInASeparatorAndNeverChanges) {
    const char* first = tempDirectory();
    ASSERT_NE(first, nullptr);
    // Copied, not just pointed to, so that the later comparison would notice the text changing
    // behind the same pointer.
    std::string value = first;
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(value.back(), '/');
    TempState other;  // a different TMPDIR does not change the cached value
    EXPECT_EQ(std::string(tempDirectory()), value);
}

}  // namespace
