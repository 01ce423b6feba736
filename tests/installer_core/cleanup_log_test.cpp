/*
 * Tests a list of files, folders and environment variables kept as tagged text lines (FILE, DIR,
 * ENV), from reading and writing it to acting on it. An installation merges its entries into the
 * list with updateCleanupLog; processCleanupLog later removes what is listed and writes back the
 * entries that could not go. The tests place the log in a sandbox with setPath and mostly check
 * the log's bytes, the installer's errorList and the detail lines collected by the recording UI.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/failure_reason.h"
#include "installer/core/cleanup_log.h"
#include "platform/fault_injection.h"
#include "log_test_support.h"
#include "recording_installer.h"
#include "recording_ui.h"

using namespace installer_test;

namespace {

class CleanupLogTest : public LogSandbox {
protected:
    std::string logPath() { return at("NordaGroup/norda_installs_cleanup.log"); }
};

TEST_F(CleanupLogTest, WritesTheGoldenBytes) {
    InstallsCleanupLog log;
    log.setPath(logPath().c_str());
    log.addFile("/opt/Norda/b.log");
    log.addFile("/opt/Norda/a.log");
    log.addFile("/opt/Norda/b.log");
    log.addDirectory("/opt/Norda/cache");
    log.addDirectory("/opt/Norda");
    log.addEnvironmentVariable("NORDA_LICENSE");
    log.addUnknown("kept by hand");
    ASSERT_EQ(log.write(), 0);
    EXPECT_EQ(readBytes(logPath()), golden("cleanup_log.log"));
    EXPECT_FALSE(exists(logPath() + ".lock")) << "the lock file goes with its holder";
    struct stat st {};
    ASSERT_EQ(::stat(logPath().c_str(), &st), 0);
    // read() refuses a log that others can write, so looser bits here would make the next cleanup
    // fail.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(CleanupLogTest, ReadingDropsEmptyEntriesAndKeepsUnknownLines) {
    // The two DIR lines have no path and vanish. Blanks around a line, a doubled tab and a
    // carriage return are stripped, so the last /f1 duplicates the earlier one and the list comes
    // back sorted as /f1, /f2. A line without a known tag goes to unknown.
    writeBytes(logPath(), "DIR\t\nDIR\nFILE\t/f2\r\n  FILE\t\t/f1  \nfree text\n\nENV\tX\nFILE\t/f1\n");
    InstallsCleanupLog log;
    log.setPath(logPath().c_str());
    ASSERT_EQ(log.read(), 0);
    ASSERT_EQ(log.files.count, 2);
    EXPECT_STREQ(log.files[0].c_str(), "/f1");
    EXPECT_STREQ(log.files[1].c_str(), "/f2");
    EXPECT_EQ(log.directories.count, 0);
    ASSERT_EQ(log.unknown.count, 1);
    EXPECT_STREQ(log.unknown[0].c_str(), "free text");
    EXPECT_EQ(log.environment.count, 1);

    ::chmod(logPath().c_str(), 0666);
    InstallsCleanupLog untrusted;
    untrusted.setPath(logPath().c_str());
    EXPECT_EQ(untrusted.read(), -1) << "a list others could write is not acted on";
}

TEST(CleanupLogOrder, SignedBytesAndPrefixes) {
    InstallsCleanupLog log;
    // Six texts go in and five remain, as "a" is given twice. Bytes compare as signed, so 0xC3
    // counts as -61 and sorts before "B" (66). A prefix sorts before the longer text, so "a"
    // precedes "ab".
    for (const char* text : {"b", "a", "\xc3\xa9", "ab", "a", "B"}) log.addFile(text);
    log.sortAndUnique();
    ASSERT_EQ(log.files.count, 5);
    const char* expected[] = {"\xc3\xa9", "B", "a", "ab", "b"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(log.files[i].c_str(), expected[i]);
    // Removing an absent or null name does nothing, so only "ab" goes and four are left. The merge
    // then adds "c" but no second "a", which gives five.
    log.removeFile("ab");
    log.removeFile("absent");
    log.removeFile(nullptr);
    EXPECT_EQ(log.files.count, 4);
    InstallsCleanupLog other;
    other.addFile("c");
    other.addFile("a");
    log.merge(other);
    EXPECT_EQ(log.files.count, 5);
    EXPECT_STREQ(log.files[4].c_str(), "c");
}

// Refuses to change the variable STUBBORN and accepts the others, so a test can have one
// environment entry fail. The base class sees each call first, but its result is dropped and the
// name alone decides. variable must not be null, as it is turned into a std::string.
class CleanupInstaller : public RecordingInstaller {
public:
    bool applyEnvironmentChange(const char* variable, const char* value, int type, RefString* entry, InstallerUI* ui,
                                int flags) override {
        RecordingInstaller::applyEnvironmentChange(variable, value, type, entry, ui, flags);
        if (std::string(variable) != "STUBBORN") return true;
        // What the platform's installer says of a removal the store refused.
        systemFailure = systemReason(platform::err::AccessDenied);
        // systemFailure has to be set before this return, because its text becomes the end of the
        // error line for the variable.
        return false;
    }
};

// Each failure of the cleanup says why, in the system's words: a file or
// folder that could not go (the Nth deletion failed, or the folder holds a
// file), the cleanup log itself, a variable the store kept.
TEST_F(CleanupLogTest, EachFailureLineSaysWhy) {
    const std::string denied = ": " + systemReason(platform::err::AccessDenied);
    struct Case {
        const char* name;
        std::string entries;
        // Counts deletions while the fault is active. The log's own deletion comes first and the
        // entry's second, so 1 makes removing the log fail and 2 hits the listed file or folder.
        // In the case with 1 the listed file does not exist, which leaves the log as the one
        // failure.
        std::int64_t failDeletion;  // 0: none
        std::string line;
    } cases[] = {
        {"a file", "FILE\t" + at("f1") + "\n", 2, "FAILED to delete " + at("f1") + denied},
        {"the cleanup log", "FILE\t" + at("gone") + "\n", 1, "FAILED to remove cleanup log " + logPath() + denied},
        {"a folder holding a file", "DIR\t" + at("full") + "\n", 0,
         "FAILED to remove " + at("full") + ": " + systemReason(platform::err::DirNotEmpty)},
        {"a folder", "DIR\t" + at("d") + "\n", 2, "FAILED to remove " + at("d") + denied},
        {"a variable", "ENV\tSTUBBORN\n", 0, "FAILED to remove STUBBORN" + denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, because an earlier one may have deleted them. The file inside
        // "full" makes that folder's removal fail without an injected fault.
        writeBytes(at("f1"), "1");
        std::filesystem::create_directories(at("d"));
        std::filesystem::create_directories(at("full"));
        writeBytes(at("full/user"), "u");
        CleanupInstaller installer;
        installer.cleanupLog.setPath(logPath().c_str());
        writeBytes(logPath(), c.entries);
        RecordingUI ui;
        {
            platform::faults::ScopedFault fault(platform::faults::FileDelete, c.failDeletion,
                                                platform::err::AccessDenied);
            EXPECT_NE(installer.processCleanupLog(&ui), 0);
        }
        ASSERT_EQ(installer.errorList->count(), 1);
        EXPECT_EQ(std::string(installer.errorList->at(0)), c.line);
        const auto& d = ui.journal->details;
        EXPECT_NE(std::find(d.begin(), d.end(), c.line), d.end()) << "the detail line is the same";
    }
}

TEST_F(CleanupLogTest, CleanupRemovesWhatItCanAndKeepsTheRest) {
    writeBytes(at("f1"), "1");
    std::filesystem::create_directories(at("d/sub"));
    std::filesystem::create_directories(at("full"));
    writeBytes(at("full/user"), "u");
    std::filesystem::create_directories(at("dir-as-file"));
    CleanupInstaller installer;
    installer.cleanupLog.setPath(logPath().c_str());
    // "d" is listed before "d/sub", yet "d/sub" has to go first or "d" would not be empty. "gone"
    // is missing, which counts as done, while "dir-as-file" is a folder under a FILE tag and is
    // kept.
    writeBytes(logPath(), "FILE\t" + at("f1") + "\nFILE\t" + at("gone") + "\nFILE\t" + at("dir-as-file") + "\nDIR\t" +
                              at("d") + "\nDIR\t" + at("d/sub") + "\nDIR\t" + at("full") +
                              "\nENV\tGONE\nENV\tSTUBBORN\n");
    RecordingUI ui;
    EXPECT_NE(installer.processCleanupLog(&ui), 0) << "something failed";
    EXPECT_FALSE(exists(at("f1")));
    EXPECT_FALSE(exists(at("d")));
    EXPECT_TRUE(exists(at("full/user")));
    EXPECT_EQ(readBytes(logPath()), "FILE\t" + at("dir-as-file") + "\nDIR\t" + at("full") + "\nENV\tSTUBBORN\n");
    EXPECT_FALSE(exists(logPath() + ".lock"));
    const auto& d = ui.journal->details;
    EXPECT_NE(std::find(d.begin(), d.end(), "Missing " + at("gone")), d.end());
    EXPECT_NE(std::find(d.begin(), d.end(), "Removed directory " + at("d/sub")), d.end());
    EXPECT_LT(std::find(d.begin(), d.end(), "Removed directory " + at("d/sub")),
              std::find(d.begin(), d.end(), "Removed directory " + at("d")))
        << "a folder goes before its parent";
    // One error each for "dir-as-file", "full" and STUBBORN, the same three entries that stay in
    // the log. The missing file adds none.
    EXPECT_EQ(installer.errorList->count(), 3);

    // A cleanup where everything goes leaves no file.
    writeBytes(logPath(), "FILE\t" + at("gone") + "\n");
    // The result tells of this run alone: it is 0 although the first run failed with the same
    // installer.
    EXPECT_EQ(installer.processCleanupLog(&ui), 0);
    EXPECT_FALSE(exists(logPath()));
    EXPECT_EQ(installer.processCleanupLog(&ui), 0) << "no log: nothing to do";
}

// An entry below a folder another user can change is never acted on: that
// user could have made the folder again (a removed test's folder below /tmp)
// with a link inside that leads root's deletion anywhere.
TEST_F(CleanupLogTest, EntriesBelowAFolderOthersCanChangeAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    // Two ways in which others can change a folder are set up: "user" belongs to uid 65534, and
    // "open" is writable by everyone. The file at("safe") lies directly in the sandbox and is
    // deleted, so a refusal stops one entry and not the whole run.
    std::filesystem::create_directories(at("user/sub"));
    ASSERT_EQ(::chown(at("user").c_str(), 65534, 65534), 0);
    std::filesystem::create_directories(at("open/dir"));
    ASSERT_EQ(::chmod(at("open").c_str(), 0777), 0);
    writeBytes(at("user/f"), "1");
    writeBytes(at("open/f"), "1");
    writeBytes(at("safe"), "1");
    CleanupInstaller installer;
    installer.cleanupLog.setPath(logPath().c_str());
    writeBytes(logPath(), "FILE\t" + at("user/f") + "\nFILE\t" + at("open/f") + "\nFILE\t" + at("safe") + "\nDIR\t" +
                              at("user/sub") + "\nDIR\t" + at("open/dir") + "\n");
    RecordingUI ui;
    EXPECT_NE(installer.processCleanupLog(&ui), 0);
    EXPECT_TRUE(exists(at("user/f")));
    EXPECT_TRUE(exists(at("open/f")));
    EXPECT_TRUE(exists(at("user/sub")));
    EXPECT_TRUE(exists(at("open/dir")));
    EXPECT_FALSE(exists(at("safe")));
    const auto& d = ui.journal->details;
    EXPECT_NE(std::find(d.begin(), d.end(),
                        "REFUSED to delete " + at("user/f") + ": other users can change " + at("user")),
              d.end());
    EXPECT_NE(std::find(d.begin(), d.end(),
                        "REFUSED to remove " + at("open/dir") + ": other users can change " + at("open")),
              d.end());
    // The refused entries stay listed for a cleanup by hand.
    EXPECT_EQ(readBytes(logPath()), "FILE\t" + at("open/f") + "\nFILE\t" + at("user/f") + "\nDIR\t" + at("open/dir") +
                                        "\nDIR\t" + at("user/sub") + "\n");
}

TEST_F(CleanupLogTest, InstallationAddsAndRemovesItsEntries) {
    writeBytes(logPath(), "FILE\t/old/kept\nFILE\t/old/removed\n");
    RecordingInstaller installer;
    installer.cleanupLog.setPath(logPath().c_str());
    installer.variables.set("DIR", "/opt/n", nullptr, 0, nullptr);
    // [DIR] is replaced by the variable set above, so the first file becomes /opt/n/a.log.
    // Condition 0 drops /never, and the Remove block takes out an entry that is already in the log
    // on disk.
    installer.load(
        "<NordaGroupInstallation><Installation><Cleanup>"
        "<Add><File>[DIR]/a.log</File><Dir>[DIR]/cache</Dir><EnvironmentVar>N_HOME</EnvironmentVar>"
        "<Other>x</Other><File Condition=\"0\">/never</File></Add>"
        "<Remove><File>/old/removed</File></Remove>"
        "</Cleanup></Installation></NordaGroupInstallation>");
    installer.cleanupLog.addFile("/from/the/run");
    EXPECT_EQ(installer.updateCleanupLog(), 0);
    // The entries of a kind are sorted: the sandbox's folder (in TMPDIR,
    // wherever that is) may come before or after /opt/n/cache.
    std::string folders[] = {"DIR\t/opt/n/cache\n", "DIR\t" + sandbox + "/NordaGroup\n"};
    if (folders[1] < folders[0]) std::swap(folders[0], folders[1]);
    // The log's own folder, NordaGroup, is listed although nothing in this test adds it: the
    // update does that itself. /old/kept precedes /opt/n/a.log because "l" sorts before "p".
    EXPECT_EQ(readBytes(logPath()),
              "FILE\t/from/the/run\nFILE\t/old/kept\nFILE\t/opt/n/a.log\n" + folders[0] + folders[1] + "ENV\tN_HOME\n");
    EXPECT_TRUE(installer.console.contains("WARNING: Unknown Cleanup add tag: Other"));
}

// An existing log that cannot be read holds other products' entries: the
// update fails with the reason and leaves the file as it was, rather than
// writing this run's entries over it.
TEST_F(CleanupLogTest, AnExistingLogThatCannotBeReadIsNeitherWrittenOverNorLost) {
    const std::string entries = "FILE\t/other/product/a.log\nDIR\t/other/product/cache\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a log over the size a log may have",
         [&] {
             writeBytes(logPath(), entries);
             // One byte over 64 MiB (67108864 + 1). Growing the file appends zeros and keeps the
             // entries at its start, where the prefix check below looks for them.
             std::filesystem::resize_file(logPath(), (std::uint64_t(64) << 20) + 1);
         },
         "larger"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0); }, "FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(logPath());
        std::filesystem::create_directories(at("NordaGroup"));
        c.make();
        // lstat examines the file without opening it, and the inode number gives away a
        // replacement even when the size is the same.
        struct stat before {};
        ASSERT_EQ(::lstat(logPath().c_str(), &before), 0);
        RecordingInstaller installer;
        installer.cleanupLog.setPath(logPath().c_str());
        installer.load("<NordaGroupInstallation><Installation><Cleanup><Add><File>/mine/x</File></Add>"
                       "</Cleanup></Installation></NordaGroupInstallation>");
        EXPECT_EQ(installer.updateCleanupLog(), -1);
        struct stat after {};
        ASSERT_EQ(::lstat(logPath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_size, before.st_size);
        // The FIFO is not read back, because opening one for reading blocks until a writer
        // appears.
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(readBytes(logPath()).substr(0, entries.size()), entries);
        }
        ASSERT_EQ(installer.errorList->count(), 1);
        const std::string line = installer.errorList->at(0);
        EXPECT_EQ(line.rfind("FAILED to update the installation cleanup log " + logPath() + ": it could not be read (", 0),
                  0u)
            << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST_F(CleanupLogTest, DetailsShowWhatIsStillThere) {
    writeBytes(at("there"), "x");
    RecordingInstaller installer;
    installer.cleanupLog.setPath(logPath().c_str());
    writeBytes(logPath(), "FILE\t" + at("there") + "\nFILE\t" + at("gone") + "\nENV\tNORDA_SURELY_UNDEFINED\nodd\n");
    RecordingUI ui;
    installer.showCleanupDetails(&ui);
    // The missing file and the undefined variable are left out, and a section with nothing to show
    // loses its heading too, so the environment does not appear. Each section shown ends with an
    // empty line.
    const std::vector<std::string> expected = {
        "Files:", at("there"), "", "Unknown items (manual cleanup required):", "odd", ""};
    EXPECT_EQ(ui.journal->details, expected);
    RecordingUI empty;
    writeBytes(logPath(), "");
    installer.showCleanupDetails(&empty);
    EXPECT_TRUE(empty.journal->details.empty());
}

}  // namespace
