#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "installer/core/backup_file.h"
#include "log_test_support.h"
#include "recording_ui.h"

using namespace installer_test;

namespace {

class BackupFileTest : public LogSandbox {};

// A folder to run in for the length of a test: the golden records hold
// relative paths so that their bytes do not depend on the sandbox.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer)) previous_ = buffer;
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~InFolder() {
        if (!previous_.empty()) {
            EXPECT_EQ(::chdir(previous_.c_str()), 0);
        }
    }

private:
    std::string previous_;
};

TEST_F(BackupFileTest, EmptyFileIsTheHeaderAndTheTerminator) {
    const std::string path = at("empty.bin");
    BackupFile backup;
    ASSERT_EQ(backup.create(path.c_str()), 0);
    EXPECT_EQ(backup.create(path.c_str()), -1) << "an open file is not created again";
    backup.close();
    EXPECT_EQ(readBytes(path), golden("backup_empty.bin"));
    EXPECT_EQ(readBytes(path).size(), 42u);

    BackupFile reader;
    ASSERT_EQ(reader.openForReading(path.c_str()), 0);
    EXPECT_EQ(reader.restore(nullptr, nullptr), 0);
    EXPECT_TRUE(reader.recordedPaths.empty());
}

TEST_F(BackupFileTest, TwoRecordsMatchTheGoldenBytes) {
    writeBytes(at("one.txt"), "old content\n");
    writeBytes(at("two.bin"), std::string("\x01\x02\x03\x04\x05", 5));
    {
        InFolder here(sandbox);
        BackupFile backup;
        ASSERT_EQ(backup.create("backup.bin"), 0);
        ErrorChain err;
        backup.addFile(err, "one.txt", 8, 0, false);
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
        backup.addFile(err, "two.bin", 8, 0, false);
        ASSERT_FALSE(err);
        backup.close();
    }
    EXPECT_EQ(readBytes(at("backup.bin")), golden("backup_two_records.bin"));
}

TEST_F(BackupFileTest, ChecksumOfFiveBytes) {
    writeBytes(at("five"), std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(BackupFile::fileChecksum(at("five").c_str()), 0x04030201u);
    EXPECT_EQ(BackupFile::dataChecksum("\x01\x02\x03\x04\x05", 5), 0x04030201u);
    writeBytes(at("empty"), "");
    EXPECT_EQ(BackupFile::fileChecksum(at("empty").c_str()), 0u);
    EXPECT_EQ(BackupFile::fileChecksum(at("missing").c_str()), 0u);
}

TEST_F(BackupFileTest, CreateRefusesAnExistingNameAndALink) {
    writeBytes(at("taken"), "x");
    BackupFile backup;
    EXPECT_EQ(backup.create(at("taken").c_str()), -1);
    EXPECT_EQ(readBytes(at("taken")), "x");
    backup.close();
    ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
    BackupFile other;
    EXPECT_EQ(other.create(at("link").c_str()), -1);
    EXPECT_FALSE(exists(at("target")));
}

TEST_F(BackupFileTest, NewFileIsPrivateWhileWritten) {
    BackupFile backup;
    ASSERT_EQ(backup.create(at("new.bin").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::stat(at("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Restore cases, each from its own backup made of the original content.
TEST_F(BackupFileTest, RestoreRules) {
    struct Case {
        const char* name;
        const char* saved;      // content saved in the backup
        const char* installed;  // content the installation wrote (its checksum is stored); null: saved
        const char* now;        // content at the path at restore time; null: missing
        const char* expected;   // content after restore; null: missing
        const char* detail;     // detail prefix; empty: none
    } cases[] = {
        {"unchanged", "old", "new", "new", "old", "Restore "},
        {"changed by the user", "old", "new", "mine", "mine", "Left "},
        {"deleted since", "old", "new", nullptr, "old", "Restore "},
        {"empty saved, existing", "", nullptr, "kept", "kept", ""},
        {"empty saved, missing", "", nullptr, nullptr, "", "Restore "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = at(std::string("f-") + c.name);
        const std::string bin = at(std::string("b-") + c.name);
        writeBytes(file, c.saved);
        {
            BackupFile backup;
            ASSERT_EQ(backup.create(bin.c_str()), 0);
            ErrorChain err;
            const char* installed = c.installed ? c.installed : c.saved;
            backup.addFile(err, file.c_str(), int(file.size()) + 1,
                           BackupFile::dataChecksum(installed, std::strlen(installed)), true);
            ASSERT_FALSE(err);
            backup.close();
        }
        if (c.now) {
            writeBytes(file, c.now);
        } else {
            ::unlink(file.c_str());
        }
        RecordingUI ui;
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
        EXPECT_EQ(reader.restore(nullptr, &ui), 0);
        EXPECT_EQ(reader.restoreFailures, 0);
        EXPECT_EQ(reader.recordedPaths.count(file), 1u);
        if (c.expected) {
            EXPECT_EQ(readBytes(file), c.expected);
        } else {
            EXPECT_FALSE(exists(file));
        }
        if (*c.detail) {
            ASSERT_EQ(ui.journal->details.size(), 1u);
            EXPECT_EQ(ui.journal->details[0], c.detail + file);
        } else {
            EXPECT_TRUE(ui.journal->details.empty());
        }
    }
}

TEST_F(BackupFileTest, AddingABackupFileAddsNothing) {
    BackupFile inner;
    ASSERT_EQ(inner.create(at("inner.bin").c_str()), 0);
    inner.close();
    BackupFile backup;
    ASSERT_EQ(backup.create(at("outer.bin").c_str()), 0);
    ErrorChain err;
    backup.addFile(err, at("inner.bin").c_str(), 1560, 0, false);
    EXPECT_FALSE(err);
    backup.close();
    EXPECT_EQ(readBytes(at("outer.bin")), golden("backup_empty.bin"));
}

TEST_F(BackupFileTest, OnlyTheWholeHeaderWithItsNulMakesABackupFile) {
    const std::string header(BackupFile::kHeader, BackupFile::kHeaderSize);  // with its NUL
    struct Case {
        std::string content;
        bool backupFile;
    } cases[] = {
        {header, true},
        {header + "records", true},
        {header.substr(0, 37), false},                 // the words without their line end
        {header.substr(0, 37) + " and more\n", false},  // a user's text that begins with them
        {header.substr(0, 38), false},                 // the line without the NUL
        {header.substr(0, 38) + "my notes\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        writeBytes(at("file"), c.content);
        EXPECT_EQ(BackupFile::isBackupFile(at("file").c_str()), c.backupFile) << c.content.size();
    }
    // Such a user's file is saved like any other.
    writeBytes(at("file"), header.substr(0, 38) + "my notes\n");
    BackupFile backup;
    ASSERT_EQ(backup.create(at("bk.bin").c_str()), 0);
    ErrorChain err;
    backup.addFile(err, at("file").c_str(), 1560, 0, false);
    EXPECT_FALSE(err);
    backup.close();
    EXPECT_NE(readBytes(at("bk.bin")), golden("backup_empty.bin"));
}

TEST_F(BackupFileTest, FailedAddKeepsTheFileWhole) {
    writeBytes(at("a"), "aaa");
    BackupFile backup;
    ASSERT_EQ(backup.create(at("bk.bin").c_str()), 0);
    ErrorChain err;
    backup.addFile(err, at("a").c_str(), 1560, 0, false);
    ASSERT_FALSE(err);
    backup.addFile(err, at("missing").c_str(), 1560, 0, false);
    ASSERT_TRUE(err);
    EXPECT_STREQ(err.newest()->origin, "BackupFile::addFile");
    backup.addFile(err, at("a").c_str(), 1560, 0, false);
    ASSERT_TRUE(err);
    EXPECT_STREQ(err.newest()->text, "There is a previous error");
    backup.close();
    BackupFile reader;
    ASSERT_EQ(reader.openForReading(at("bk.bin").c_str()), 0);
    EXPECT_EQ(reader.restore(nullptr, nullptr), 0);
    EXPECT_EQ(reader.recordedPaths.size(), 1u);
}

TEST_F(BackupFileTest, DamagedFilesAreRefusedOrStopped) {
    const std::string good = golden("backup_two_records.bin");
    struct Case {
        const char* name;
        std::string bytes;
        int open;     // openForReading result
        int restore;  // restore result when opened
    } cases[] = {
        {"wrong header", "Norda Software installer backup filX.\n" + std::string(1, '\0') + "\x01\x00\x00", -1, 0},
        {"cut in the header", good.substr(0, 20), -1, 0},
        {"cut in a record", good.substr(0, good.size() - 10), 0, -1},
        {"no terminator", good.substr(0, good.size() - 3), 0, -1},
        {"size past the end",
         good.substr(0, 39 + 2 + 8) + std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8) + good.substr(39 + 2 + 8 + 8),
         0, -1},
        {"path without its NUL",
         good.substr(0, 39) + std::string("\x03\x00"
                                          "abc",
                                          5),
         0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = at("damaged.bin");
        writeBytes(path, c.bytes);
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(path.c_str()), c.open);
        if (c.open == 0) {
            EXPECT_EQ(reader.restore(nullptr, nullptr), c.restore);
        }
    }
}

TEST_F(BackupFileTest, UntrustedBackupIsRefused) {
    BackupFile backup;
    ASSERT_EQ(backup.create(at("bk.bin").c_str()), 0);
    backup.close();
    ASSERT_EQ(::chmod(at("bk.bin").c_str(), 0666), 0);
    BackupFile reader;
    EXPECT_EQ(reader.openForReading(at("bk.bin").c_str()), -1);
}

TEST_F(BackupFileTest, RestoreThatCannotWriteIsAFailure) {
    writeBytes(at("dir/file"), "old");
    BackupFile backup;
    ASSERT_EQ(backup.create(at("bk.bin").c_str()), 0);
    ErrorChain err;
    backup.addFile(err, at("dir/file").c_str(), 1560, 0, false);
    ASSERT_FALSE(err);
    backup.close();
    // The folder is gone: nothing can be written there.
    std::filesystem::remove_all(at("dir"));
    RecordingUI ui;
    BackupFile reader;
    ASSERT_EQ(reader.openForReading(at("bk.bin").c_str()), 0);
    EXPECT_EQ(reader.restore(nullptr, &ui), 0);
    EXPECT_EQ(reader.restoreFailures, 1);
    ASSERT_EQ(ui.journal->details.size(), 1u);
    EXPECT_EQ(ui.journal->details[0], "FAILED to restore " + at("dir/file"));
}

}  // namespace

namespace {

TEST_F(BackupFileTest, RestoreLeavesFifosAndLinksAlone) {
    writeBytes(at("fifo"), "old");
    writeBytes(at("link"), "old");
    BackupFile backup;
    ASSERT_EQ(backup.create(at("bk.bin").c_str()), 0);
    ErrorChain err;
    backup.addFile(err, at("fifo").c_str(), 1560, BackupFile::dataChecksum("new", 3), true);
    backup.addFile(err, at("link").c_str(), 1560, BackupFile::dataChecksum("new", 3), true);
    ASSERT_FALSE(err);
    backup.close();
    ::unlink(at("fifo").c_str());
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    ::unlink(at("link").c_str());
    writeBytes(at("elsewhere"), "new");
    ASSERT_EQ(::symlink(at("elsewhere").c_str(), at("link").c_str()), 0);
    RecordingUI ui;
    BackupFile reader;
    ASSERT_EQ(reader.openForReading(at("bk.bin").c_str()), 0);
    EXPECT_EQ(reader.restore(nullptr, &ui), 0) << "returns without blocking on the FIFO";
    const std::vector<std::string> expected = {"Left " + at("fifo"), "Left " + at("link")};
    EXPECT_EQ(ui.journal->details, expected);
    EXPECT_EQ(readBytes(at("elsewhere")), "new");
}

}  // namespace
