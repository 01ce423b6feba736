/*
 * Exercises reading, listing, editing and tidying of INI files on a real file system. The tests
 * share a fixture that names one settings.ini under a temporary root: they put exact bytes there,
 * call the function under test, then compare its return value with the buffer or the whole file.
 * Reads return a count of characters, with 0 when no text is delivered, while edits return 1 for
 * success and 0 for refusal or failure. Later tests turn to what surrounds the text: mode, owner,
 * leftover files, competing processes and paths that are not regular files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/ini_files.h"
#include "tests/platform/temp_state.h"

namespace {

// GoogleTest builds a new fixture object for each test, so no test relies on members changed by
// another.
class IniFiles : public ::testing::Test {
protected:
    TempState state;
    // Must stay declared after state: members are initialised in declaration order, and this one
    // calls state.root().
    std::string path = state.root() + "/settings.ini";

    // Replaces the whole file. The temporary stream is destroyed at the end of the statement, so
    // the bytes are flushed and closed before the caller goes on. Binary mode and std::string let
    // CR and NUL through unchanged.
    void write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    // Gives an empty string for a missing file as well as for an empty one, so a test that cares
    // about the difference has to check for existence separately.
    std::string contents() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The buffer of a read as text, NULs shown as '|'.
    static std::string shown(const char* buffer, int n) {
        // Built from pointer and length, because a plain C string would end at the first NUL and
        // hide the rest of a list.
        std::string s(buffer, size_t(n));
        for (char& c : s) {
            if (c == 0) c = '|';
        }
        return s;
    }
    // Names that start with a dot, "." and ".." among them, are not counted. Tests compare two
    // counts rather than expect a fixed number.
    int entriesInFolder() {
        int n = 0;
        DIR* d = ::opendir(state.root().c_str());
        while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
        return n;
    }
};

TEST_F(IniFiles, ReadingAMissingFileLeavesTheBufferAlone) {
    char buffer[8] = "keep";
    // A missing file is not treated like a missing key: the default "d" is not copied and the
    // result is 0.
    EXPECT_EQ(readIniValue(path.c_str(), "S", "k", "d", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(readIniValue(nullptr, "S", "k", "d", buffer, sizeof buffer), 0);
}

TEST_F(IniFiles, ValueLookup) {
    // The first "k" line has the key "k " with its blank, so looking up "k" passes over it and
    // finds "first". The lowercase [s] holds "other" to show that a value lookup under S does not
    // reach it.
    write("top=0\n[S]\n;k=comment\nk = spaced\nk=first\nk=second\n[B\nb=2\n[s]\nother=1\n[T] tail\nt=3\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // null: the default "d"
    };
    const Case cases[] = {
        {"S", "k", "first"},        // the first match wins; a comment is no entry
        {"S", "k ", " spaced"},     // nothing around '=' is trimmed
        {"S", "other", nullptr},    // sections compare exactly when reading a value
        {"S", "b", "2"},            // "[B" is no header: b stays in S's lines
        {"T", "t", "3"},            // text after ']' is ignored; CR LF read as a line end
        {"", "top", "0"},           // before the first header
        {"S", "K", nullptr},        // keys compare exactly
    };
    for (const Case& c : cases) {
        char buffer[32];
        int n = readIniValue(path.c_str(), c.section, c.key, "d", buffer, sizeof buffer);
        std::string expected = c.expected ? c.expected : "d";
        // The count includes the terminating NUL, for the default too: "first" gives 6 and "d"
        // gives 2.
        EXPECT_EQ(n, int(expected.size()) + 1) << c.section << "/" << c.key;
        EXPECT_EQ(std::string(buffer), expected) << c.section << "/" << c.key;
    }
}

TEST_F(IniFiles, DefaultAndCutting) {
    write("[S]\nlong=abcdef\n");
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(readIniValue(path.c_str(), "S", "missing", "d", buffer, sizeof buffer), 2);
    EXPECT_EQ(shown(buffer, 2), "d|");
    // With size 4, two characters of "abcdef" fit; with their NUL the result is 3.
    EXPECT_EQ(readIniValue(path.c_str(), "S", "long", nullptr, buffer, 4), 3);  // cut to size - 2
    EXPECT_STREQ(buffer, "ab");
    std::memcpy(buffer, "xxxxxxx", 8);
    // With neither a value nor a default there is nothing to copy, so the refilled buffer must
    // keep all its x's.
    EXPECT_EQ(readIniValue(path.c_str(), "S", "missing", nullptr, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "xxxxxxx");
}

TEST_F(IniFiles, ListsOfSectionsAndKeys) {
    write("[A]\na1=1\n[B without end\n[S] trailing\nk1=1\n;c=2\n[s]\nk2=2\n[T]\nk3=3\n");
    char buffer[64];
    int n = readIniValue(path.c_str(), nullptr, nullptr, nullptr, buffer, sizeof buffer);
    // The list result counts each name with its NUL but not the closing NUL, hence n + 1 here:
    // four one-letter names give 8, and the ninth byte ends the list.
    EXPECT_EQ(shown(buffer, n + 1), "A|S|s|T||");
    n = readIniValue(path.c_str(), "S", nullptr, nullptr, buffer, sizeof buffer);  // any case
    // Unlike a value lookup, the key list gathers S and s together.
    EXPECT_EQ(shown(buffer, n + 1), "k1|k2||");
    n = readIniValue(path.c_str(), "none", nullptr, nullptr, buffer, sizeof buffer);
    EXPECT_EQ(shown(buffer, n + 1), "|");

    // A small buffer cuts the last name and keeps the final NUL.
    n = readIniValue(path.c_str(), nullptr, nullptr, nullptr, buffer, 5);
    // "A" and "S" with their NULs take four of the five bytes and the closing NUL the last, so "s"
    // is left out altogether rather than listed as an empty name.
    EXPECT_EQ(shown(buffer, n + 1), "A|S||");
    write("[Alpha]\n[Beta]\n");
    n = readIniValue(path.c_str(), nullptr, nullptr, nullptr, buffer, 9);
    // "Alpha" and its NUL take 6 of 9 bytes and the closing NUL one more, which leaves room for
    // "B" and its NUL.
    EXPECT_EQ(shown(buffer, n + 1), "Alpha|B||");
}

// One edit and the exact file it must leave. A null before means no file exists, a null value
// deletes the key, a null key deletes the section, and a null beforeKey asks for no particular
// place.
struct EditCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* beforeKey;
    const char* after;
};

TEST_F(IniFiles, Edits) {
    // Placement depends on what follows: a new key goes directly behind a=1 when another section
    // comes next, but at the end of the file, after blank lines, in the last section. Given an
    // existing beforeKey, the old line is taken out and the new one put before that key. The line
    // ending in CR needs both CRs back: with one, the next read would take it for part of the line
    // end and lose it.
    const EditCase cases[] = {
        {"new file", nullptr, "S", "k", "v", nullptr, "[S]\nk=v\n"},
        {"empty file", "", "S", "k", "v", nullptr, "[S]\nk=v\n"},
        {"replace in place", "[S]\na=1\nk=old\nb=2\n", "S", "k", "new", nullptr, "[S]\na=1\nk=new\nb=2\n"},
        {"section matched ignoring case", "[s]\nk=1\n", "S", "k", "2", nullptr, "[s]\nk=2\n"},
        {"insert behind the last entry", "[S]\na=1\n\n;c\n[T]\nx=1\n", "S", "k", "v", nullptr,
         "[S]\na=1\nk=v\n\n;c\n[T]\nx=1\n"},
        {"insert behind a bare header", "[S]\n[T]\nx=1\n", "S", "k", "v", nullptr, "[S]\nk=v\n[T]\nx=1\n"},
        {"append in the last section", "[T]\nx=1\n[S]\na=1\n\n", "S", "k", "v", nullptr, "[T]\nx=1\n[S]\na=1\n\nk=v\n"},
        {"append a new section", "[T]\nx=1\n", "S", "k", "v", nullptr, "[T]\nx=1\n[S]\nk=v\n"},
        {"only the first section of a name", "[S]\na=1\n[T]\n[S]\nb=2\n", "S", "k", "v", nullptr,
         "[S]\na=1\nk=v\n[T]\n[S]\nb=2\n"},
        {"move before a key", "[S]\nk=1\na=2\nb=3\n[T]\n", "S", "k", "9", "b", "[S]\na=2\nk=9\nb=3\n[T]\n"},
        {"move before a key in the last section", "[S]\nk=1\na=2\nb=3\n", "S", "k", "9", "b", "[S]\na=2\nk=9\nb=3\n"},
        {"before a missing key", "[S]\na=1\n[T]\n", "S", "k", "v", "zz", "[S]\na=1\nk=v\n[T]\n"},
        {"delete a key", "[S]\nk=1\nk2=2\n", "S", "k", nullptr, nullptr, "[S]\nk2=2\n"},
        {"delete a missing key", "[S]\na=1\n", "S", "k", nullptr, nullptr, "[S]\na=1\n"},
        {"delete a section, keeping comments", "[S]\na=1\n;c\n[T]\nx=1\n[s]\nb=2\n", "S", nullptr, nullptr, nullptr,
         ";c\n[T]\nx=1\n"},
        {"before the first header", "a=1\n[S]\n", "", "k", "v", nullptr, "a=1\nk=v\n[S]\n"},
        {"CR LF becomes LF", "[S]\r\na=1\r\n", "S", "b", "2", nullptr, "[S]\na=1\nb=2\n"},
        {"a last line without end", "[S]\na=1", "S", "a", "2", nullptr, "[S]\na=2\n"},
        {"a line that ends in CR keeps it", "[S]\nodd\r\r\n", "S", "a", "1", nullptr, "[S]\nodd\r\r\na=1\n"},
    };
    for (const EditCase& c : cases) {
        ::unlink(path.c_str());
        // The file of the previous case has just been unlinked, so a null before really starts
        // without one.
        if (c.before) write(c.before);
        // Deleting something that is not there also counts as success.
        EXPECT_EQ(writeIniValue(path.c_str(), c.section, c.key, c.value, c.beforeKey), 1) << c.name;
        EXPECT_EQ(contents(), c.after) << c.name;
    }
}

// The tidying after an uninstallation: a section goes only when nothing
// but blank lines is under its header (every section of the name, ignoring
// case); a file only when nothing but blank lines is left in it.
TEST_F(IniFiles, EmptySectionsAndFilesAreRemovedAndNothingElse) {
    // Taken before settings.ini exists, so the same count after its removal shows that neither it
    // nor a helper file remains.
    const int others = entriesInFolder();
    struct Case {
        const char* label;
        const char* before;
        const char* section;
        const char* after;
    } sections[] = {
        {"empty at the end", "a=1\n[S]\n", "S", "a=1\n"},
        {"blank lines go with it, the next section stays", "[s]\n \t\n\n[T]\nx=1\n", "S", "[T]\nx=1\n"},
        {"two of the name", "[S]\n[T]\nx=1\n[S]\n", "s", "[T]\nx=1\n"},
        {"an entry keeps it", "[S]\nk=v\n", "S", "[S]\nk=v\n"},
        {"a comment keeps it", "[S]\n; note\n", "S", "[S]\n; note\n"},
        {"the unnamed section is never touched", "\n[S]\nk=v\n", "", "\n[S]\nk=v\n"},
    };
    for (const Case& c : sections) {
        // Adds the label to failures of both checks below, which carry no message of their own.
        SCOPED_TRACE(c.label);
        write(c.before);
        EXPECT_EQ(removeEmptyIniSection(path.c_str(), c.section), 1);
        EXPECT_EQ(contents(), c.after);
    }
    // The explicit length keeps the bytes from the NUL onward.
    write(std::string("\n\0\n", 3));
    EXPECT_EQ(removeEmptyIniFile(path.c_str()), 1);
    EXPECT_EQ(contents(), std::string("\n\0\n", 3)) << "a NUL byte is content";
    write("; note\n");
    EXPECT_EQ(removeEmptyIniFile(path.c_str()), 1);
    EXPECT_EQ(contents(), "; note\n");
    write(" \n\t\n");
    EXPECT_EQ(removeEmptyIniFile(path.c_str()), 1);
    // Tests by opening, since contents() would return an empty string for an emptied file as well.
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_EQ(entriesInFolder(), others) << "no lock file is left";
    EXPECT_EQ(removeEmptyIniFile(path.c_str()), 1) << "a missing file is nothing to do";
    EXPECT_EQ(removeEmptyIniSection(path.c_str(), "S"), 1);
    EXPECT_EQ(entriesInFolder(), others);
}

TEST_F(IniFiles, LongLinesComeBackUnchanged) {
    // Long enough to show up a reader that splits lines at a fixed buffer size.
    std::string longLine = "data=" + std::string(10000, 'x');
    write("[S]\n" + longLine + "\n");
    ASSERT_EQ(writeIniValue(path.c_str(), "S", "k", "v", nullptr), 1);
    EXPECT_EQ(contents(), "[S]\n" + longLine + "\nk=v\n");
}

TEST_F(IniFiles, RefusesTextsThatWouldWriteOtherLines) {
    const std::string original = "[S]\na=1\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each text would change the line structure if written as it is. The value with CR LF would
    // add a header [X], and "S]x" would read back as section S because text after the first ']' is
    // ignored.
    const Case cases[] = {
        {"S", "k\nb", "v"}, {"S", "k", "v\r\n[X]"}, {"S]x", "k", "v"}, {"S\n", "k", "v"}, {nullptr, "k", "v"},
    };
    for (const Case& c : cases) {
        write(original);
        EXPECT_EQ(writeIniValue(path.c_str(), c.section, c.key, c.value, nullptr), 0);
        EXPECT_EQ(contents(), original);
    }
    EXPECT_EQ(writeIniValue(nullptr, "S", "k", "v", nullptr), 0);
}

TEST_F(IniFiles, RewriteKeepsTheModeAndLeavesNoTemporaryFile) {
    write("[S]\na=1\n");
    // chmod is not subject to the umask. Under the common umask 022 a newly created file would get
    // 0644, so a rewrite that dropped the old mode would show.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    int before = entriesInFolder();
    ASSERT_EQ(writeIniValue(path.c_str(), "S", "a", "2", nullptr), 1);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entriesInFolder(), before);
}

TEST_F(IniFiles, AFailedWriteReportsFailure) {
    // A folder in place of the file cannot be read or replaced.
    std::string folder = state.root() + "/folder.ini";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(writeIniValue(folder.c_str(), "S", "k", "v", nullptr), 0);
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A missing folder: nothing can be created.
    EXPECT_EQ(writeIniValue((state.root() + "/missing/x.ini").c_str(), "S", "k", "v", nullptr), 0);
}

TEST_F(IniFiles, LinesTheEditDoesNotTouchKeepTheirNulBytes) {
    using namespace std::string_literals;
    // The s suffix keeps the text beyond each NUL. A digit straight after \0 would be read as part
    // of the octal escape, so the NULs are followed by letters.
    const std::string before = "[S]\nbinary=a\0b\nk=1\n;note\0tail\n"s;
    write(before);
    ASSERT_EQ(writeIniValue(path.c_str(), "S", "k", "2", nullptr), 1);
    EXPECT_EQ(contents(), "[S]\nbinary=a\0b\nk=2\n;note\0tail\n"s);
    ASSERT_EQ(writeIniValue(path.c_str(), "T", "x", "y", nullptr), 1);
    EXPECT_EQ(contents(), "[S]\nbinary=a\0b\nk=2\n;note\0tail\n[T]\nx=y\n"s);
    // The line itself reads as far as its NUL.
    char buffer[16];
    EXPECT_EQ(readIniValue(path.c_str(), "S", "binary", nullptr, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "a");
}

TEST_F(IniFiles, RootEditingAUsersFileLeavesItTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    write("[S]\na=1\n");
    // The ids need no matching accounts. A file created anew by root would normally belong to
    // root, so losing the owner in a rewrite would be seen below.
    ASSERT_EQ(::chown(path.c_str(), 4321, 5432), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(writeIniValue(path.c_str(), "S", "a", "2", nullptr), 1);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(contents(), "[S]\na=2\n");
}

// Two processes writing different keys of one file: every write that
// reported success is in the file.
TEST_F(IniFiles, ConcurrentWritersInTwoProcessesLoseNothing) {
    constexpr int kWriters = 2, kKeys = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
                // A failed EXPECT in the child would be recorded only in the child's memory, so
                // the outcome travels as exit status. _exit also skips destructors and the
                // flushing of stdio buffers inherited from the parent.
                if (writeIniValue(path.c_str(), "S", key.c_str(), "v", nullptr) != 1) ::_exit(1);
            }
            ::_exit(0);
        }
        // Waiting starts only after all writers are forked; waiting here would run them one after
        // another and test no overlap.
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // All 2 * 40 keys, w0k0 to w1k39, must be present; a writer that replaced the file from a
    // stale copy would drop some of the other's.
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
            char buffer[4] = "";
            EXPECT_EQ(readIniValue(path.c_str(), "S", key.c_str(), nullptr, buffer, sizeof buffer), 2) << key;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

// A FIFO planted at the path would block the installer for ever.
TEST_F(IniFiles, AFifoAtThePathIsNeitherReadNorReplaced) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    char buffer[8] = "keep";
    // Opening a FIFO for plain reading waits for a writer, so a regression here would hang the
    // test instead of failing it.
    EXPECT_EQ(readIniValue(path.c_str(), "S", "k", "d", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(writeIniValue(path.c_str(), "S", "k", "v", nullptr), 0);
    struct stat st{};
    // lstat looks at the path itself without following a link, which shows the FIFO is still what
    // stands there.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniFiles, BackslashesInThePathAreSeparators) {
    // A backslash is an ordinary file name character on Linux. Unconverted, this path would name a
    // file beside the root folder, and contents(), which reads through the slash path, would come
    // back empty.
    std::string windowsStyle = state.root() + "\\settings.ini";
    ASSERT_EQ(writeIniValue(windowsStyle.c_str(), "S", "k", "v", nullptr), 1);
    EXPECT_EQ(contents(), "[S]\nk=v\n");
    char buffer[8];
    EXPECT_EQ(readIniValue(windowsStyle.c_str(), "S", "k", nullptr, buffer, sizeof buffer), 2);
}

}  // namespace
