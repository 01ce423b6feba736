#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "platform/fault_injection.h"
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
    // As the backup finds them (its reading may change the access times).
    struct stat one {}, two {};
    ASSERT_EQ(::stat(at("one.txt").c_str(), &one), 0);
    ASSERT_EQ(::stat(at("two.bin").c_str(), &two), 0);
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
    // The records as older readers read them, up to the terminator; after
    // it, where they stop, the saved files' owners, groups and modes, and
    // after that list, where its readers stop, the same with the times.
    const std::string bytes = readBytes(at("backup.bin"));
    const std::string records = golden("backup_two_records.bin");
    EXPECT_EQ(bytes.substr(0, records.size()), records);
    auto number = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    auto entry = [&](const std::string& path, const struct stat& st) {
        return std::string{char(path.size() + 1), 0} + path + std::string(1, '\0') + number(st.st_uid) +
               number(st.st_gid) + number(st.st_mode & 07777);
    };
    auto wide = [](int64_t v) {
        std::string out;
        for (int i = 0; i < 8; ++i) out += char(uint64_t(v) >> (8 * i) & 0xFF);
        return out;
    };
    auto timed = [&](const std::string& path, const struct stat& st) {
        return entry(path, st) + number(1) + wide(st.st_atim.tv_sec) + wide(st.st_atim.tv_nsec) +
               wide(st.st_mtim.tv_sec) + wide(st.st_mtim.tv_nsec);
    };
    EXPECT_EQ(bytes.substr(records.size()),
              std::string(BackupFile::kAttributesHeader, BackupFile::kAttributesHeaderSize) + entry("one.txt", one) +
                  entry("two.bin", two) + std::string("\x01\x00\x00", 3) +
                  std::string(BackupFile::kTimesHeader, BackupFile::kTimesHeaderSize) + timed("one.txt", one) +
                  timed("two.bin", two) + std::string("\x01\x00\x00", 3));
    // The file that held them while the backup was written is gone.
    EXPECT_FALSE(std::filesystem::exists(BackupFile::attributesPathOf(at("backup.bin"))));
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

// A backup whose end is not on disk is not whole: the run that replaced
// the files must hear of it, or it reports a success whose uninstallation
// could not give the files back as they were.
TEST_F(BackupFileTest, AnEndThatCannotBeWrittenOrSyncedIsAFailure) {
    writeBytes(at("a"), "aaa");
    for (unsigned kind : {unsigned(platform::faults::FileWrite), unsigned(platform::faults::FileSync)}) {
        SCOPED_TRACE(kind == platform::faults::FileSync ? "sync" : "write");
        ::unlink(at("bk.bin").c_str());
        BackupFile backup;
        ASSERT_EQ(backup.create(at("bk.bin").c_str()), 0);
        ErrorChain err;
        backup.addFile(err, at("a").c_str(), 1560, 0, false);
        ASSERT_FALSE(err);
        platform::faults::ScopedFault fault(kind, 1);
        EXPECT_EQ(backup.close(), -1);
        EXPECT_TRUE(platform::faults::fired());
        EXPECT_FALSE(backup.failure.empty());
    }
}

// The saving of an earlier installation (its files added one after another,
// the file ended with nothing replaced in between) writes the records of
// many small files in one piece: a few writes for all of them, not one
// each. A write of those held records that fails is a failed saving, at the
// add that made it or at the end, never a success; and the file ends after
// a whole record, the held ones lost with the write, never inside one.
TEST_F(BackupFileTest, ASavingWritesTheRecordsOfManySmallFilesTogetherAndAFailedWriteFailsIt) {
    constexpr int kFiles = 200;
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(at("saved/f" + std::to_string(i)));
        if (i == 0) std::filesystem::create_directories(at("saved"));
        writeBytes(files.back(), std::string(2048 + i, char('a' + i % 26)));
    }
    const std::string bin = at("saving.bin");
    // 0: every write counted, none failed; else the write that fails.
    for (int failing : {0, 1, 2}) {
        SCOPED_TRACE(failing == 0 ? "counted" : "write " + std::to_string(failing) + " fails");
        ::unlink(bin.c_str());
        BackupFile backup;
        ASSERT_EQ(backup.create(bin.c_str()), 0);
        platform::faults::arm(platform::faults::FileWrite, failing);
        bool addFailed = false;
        for (const std::string& file : files) {
            ErrorChain err;
            backup.addHeldFile(err, file);
            if (err) {
                addFailed = true;
                break;
            }
            ASSERT_TRUE(backup.passedOver.empty()) << backup.passedOver;
        }
        const bool saved = !backup.failed && backup.close() == 0;
        const std::int64_t writes = platform::faults::counted();
        const bool fired = platform::faults::fired();
        platform::faults::disarm();
        if (failing == 0) {
            ASSERT_TRUE(saved) << backup.failure;
            EXPECT_FALSE(addFailed);
            // Over 400 KiB of records: held twice at most, the end and its
            // lists in a write or two.
            EXPECT_LE(writes, 6) << "writes for " << kFiles << " files";
        } else {
            ASSERT_TRUE(fired);
            EXPECT_FALSE(saved) << "a saving whose write failed succeeded";
            backup.close();
        }
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
        (void)reader.restore(nullptr, nullptr);
        EXPECT_TRUE(reader.recordsEnd == BackupFile::RecordsEnd::Terminator ||
                    reader.recordsEnd == BackupFile::RecordsEnd::BetweenRecords)
            << "the file ends inside a record or is damaged";
        if (failing == 0) EXPECT_EQ(reader.recordedPaths.size(), size_t(kFiles));
        reader.close();
    }
}

// A saving of many MB asks the system to begin writing its file every
// 2 MiB, from a large file's pieces and from the records of small files
// written together, so that the one sync before the first saved file goes
// has only the last part left to write. The requests are no syncs: the
// saving still syncs once, and every file comes back whole.
TEST_F(BackupFileTest, ALargeSavingIsWrittenToTheDiskAheadOfItsOneSync) {
    std::filesystem::create_directories(at("saved"));
    std::vector<std::string> files = {at("saved/large")};
    writeBytes(files[0], std::string(size_t(3) << 20, 'L'));
    for (int i = 0; i < 2000; ++i) {
        files.push_back(at("saved/f" + std::to_string(i)));
        writeBytes(files.back(), std::string(2500, char('a' + i % 26)));
    }
    const std::string bin = at("saving.bin");
    BackupFile backup;
    ASSERT_EQ(backup.create(bin.c_str()), 0);
    const std::int64_t startsBefore = platform::faults::writeBackStartsCounted();
    platform::faults::arm(platform::faults::FileSync, 0);
    for (const std::string& file : files) {
        ErrorChain err;
        backup.addHeldFile(err, file);
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
    }
    const std::int64_t starts = platform::faults::writeBackStartsCounted() - startsBefore;
    ErrorChain flushed;
    backup.Flush(flushed);
    EXPECT_FALSE(flushed) << ErrorChain::toString(flushed).c_str();
    const std::int64_t syncs = platform::faults::counted();
    platform::faults::disarm();
    ASSERT_EQ(backup.close(), 0) << backup.failure;
    // About 8 MB: 3 or 4 requests, each for the 2 MiB or more since the last.
    EXPECT_GE(starts, 3) << "the saving left all of its bytes to its sync";
    EXPECT_LE(starts, 4);
    EXPECT_LE(syncs, 3) << "a request for the write-back became a sync";
    for (const std::string& file : files) ASSERT_EQ(::unlink(file.c_str()), 0);
    BackupFile reader;
    ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
    EXPECT_EQ(reader.restore(nullptr, nullptr), 0);
    EXPECT_EQ(reader.recordedPaths.size(), files.size());
    EXPECT_EQ(readBytes(files[0]), std::string(size_t(3) << 20, 'L'));
    EXPECT_EQ(readBytes(files[1999]), std::string(2500, char('a' + 1998 % 26)));
    reader.close();
}

// How the records end tells a writer that stopped from damage: only a file
// that ends (after its last whole record, inside a record, or in zero bytes
// where the next record would start) is one a writer may have left.
TEST_F(BackupFileTest, DamagedFilesAreRefusedOrStopped) {
    using End = BackupFile::RecordsEnd;
    const std::string good = golden("backup_two_records.bin");
    // The second record starts at 73, the terminator at 100.
    struct Case {
        const char* name;
        std::string bytes;
        int open;     // openForReading result
        int restore;  // restore result when opened
        End end;      // how its records end, when opened
    } cases[] = {
        {"whole", good, 0, 0, End::Terminator},
        {"wrong header", "Norda Software installer backup filX.\n" + std::string(1, '\0') + "\x01\x00\x00", -1, 0,
         End::Damaged},
        {"cut in the header", good.substr(0, 20), -1, 0, End::Damaged},
        {"cut in a record", good.substr(0, good.size() - 10), 0, -1, End::InsideRecord},
        {"no terminator", good.substr(0, good.size() - 3), 0, -1, End::BetweenRecords},
        {"the terminator without its NUL", good.substr(0, good.size() - 1), 0, -1, End::BetweenRecords},
        {"zero bytes after a record", good.substr(0, 73) + std::string(30, '\0'), 0, -1, End::InsideRecord},
        {"size past the end",
         good.substr(0, 39 + 2 + 8) + std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8) + good.substr(39 + 2 + 8 + 8),
         0, -1, End::InsideRecord},
        {"path without its NUL",
         good.substr(0, 39) + std::string("\x03\x00"
                                          "abc",
                                          5),
         0, -1, End::Damaged},
        {"a length no record has", good.substr(0, 73) + "\xff\xff" + good.substr(75), 0, -1, End::Damaged},
        {"bytes after a zero length", good.substr(0, 73) + std::string(2, '\0') + good.substr(75), 0, -1,
         End::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = at("damaged.bin");
        writeBytes(path, c.bytes);
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(path.c_str()), c.open);
        if (c.open == 0) {
            EXPECT_EQ(reader.restore(nullptr, nullptr), c.restore);
            EXPECT_EQ(int(reader.recordsEnd), int(c.end));
        }
    }
}

// An unfinished file beside its list of saved files' attributes: cut after
// a whole record that the list names, it ends where a writer may have
// stopped; cut before one that the list names, it lost that record.
TEST_F(BackupFileTest, AnUnfinishedFileWhoseListNamesARecordItLacksIsDamaged) {
    writeBytes(at("one.txt"), "old content\n");
    writeBytes(at("two.txt"), "other old content\n");
    const std::string written = at("written.bin");
    BackupFile writer;
    ASSERT_EQ(writer.create(written.c_str()), 0);
    ErrorChain err;
    ASSERT_FALSE(writer.addFile(err, at("one.txt").c_str(), 4096, 0, false));
    const std::int64_t second = writer.Tell();
    ASSERT_FALSE(writer.addFile(err, at("two.txt").c_str(), 4096, 0, false));
    ASSERT_FALSE(writer.Flush(err));
    const std::string bytes = readBytes(written), list = readBytes(BackupFile::attributesPathOf(written));
    ASSERT_FALSE(list.empty());
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "cut before the second record" : "cut after it");
        const std::string path = at("unfinished.bin");
        writeBytes(path, lost ? bytes.substr(0, size_t(second)) : bytes);
        writeBytes(BackupFile::attributesPathOf(path), list);
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(path.c_str()), 0);
        EXPECT_EQ(reader.restore(nullptr, nullptr), -1);
        EXPECT_EQ(int(reader.recordsEnd),
                  int(lost ? BackupFile::RecordsEnd::Damaged : BackupFile::RecordsEnd::BetweenRecords));
    }
    writer.close();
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
    EXPECT_EQ(ui.journal->details[0],
              "FAILED to restore " + at("dir/file") + ": " + systemReason(platform::err::PathNotFound));
    EXPECT_EQ(reader.firstFailure, systemReason(platform::err::PathNotFound));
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

// What a restore gives back besides the bytes: a revert knows each saved
// file's owner, group, mode and times from its own run; an uninstallation's
// restore takes them from the backup file, and the recovery of a run killed
// before it ended its backup from the file beside it; never from the file
// it replaces. A backup file of an older version without them gives 0600.
TEST_F(BackupFileTest, RestoresGiveBackOwnerGroupModeAndTimes) {
    const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t otherGroup = ::geteuid() == 0 ? 65534 : ::getegid();
    struct Case {
        const char* name;
        bool known;          // the attributes saved in the run are given
        bool replaces;       // a file (0640 of `other`) is at the path at restore time
        unsigned mode;       // expected
        bool ownedByOther;   // expected owner and group: `other`'s
        bool savedTime;      // expected modification time: the saved file's
        bool olderFile = false;  // the backup file ends at its terminator (an older version's)
        bool unfinished = false;  // the writer was killed before it ended the file
    } cases[] = {
        {"a revert, the file removed", true, false, 0751, true, true},
        {"a revert over a later file", true, true, 0751, true, true},
        // What the backup file holds after its terminator, never what is
        // at the name (another user's file with the expected bytes).
        {"an uninstallation over the installed file", false, true, 0751, true, true},
        {"an uninstallation, the file removed", false, false, 0751, true, true},
        {"an older backup file over the installed file", false, true, 0600, false, false, true},
        {"a killed run's backup over the installed file", false, true, 0751, true, true, false, true},
        {"a killed run's backup, the file removed", false, false, 0751, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = at(std::string("f-") + c.name);
        const std::string bin = at(std::string("b-") + c.name);
        writeBytes(file, "old");
        ASSERT_EQ(::chown(file.c_str(), other, otherGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
        BackupFile backup;
        ASSERT_EQ(backup.create(bin.c_str()), 0);
        ErrorChain err;
        backup.addFile(err, file.c_str(), int(file.size()) + 1, BackupFile::dataChecksum("new", 3), true);
        ASSERT_FALSE(err);
        if (c.unfinished) {
            // As a run leaves it: each record synced, the file never ended.
            ASSERT_FALSE(backup.Flush(err));
        } else {
            backup.close();
        }
        if (c.olderFile) {
            const std::string bytes = readBytes(bin);
            const size_t end = bytes.find(std::string(BackupFile::kAttributesHeader, BackupFile::kAttributesHeaderSize));
            ASSERT_NE(end, std::string::npos);
            ASSERT_EQ(::truncate(bin.c_str(), off_t(end)), 0);
        }
        ::unlink(file.c_str());
        if (c.replaces) {
            writeBytes(file, "new");
            ASSERT_EQ(::chown(file.c_str(), other, otherGroup), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        }
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
        if (c.known) reader.knownAttributes = &backup.savedAttributes;
        // An unfinished file gives back every whole record, and says it ended early.
        EXPECT_EQ(reader.restore(nullptr, nullptr), c.unfinished ? -1 : 0);
        EXPECT_EQ(reader.restoreFailures, 0);
        EXPECT_EQ(readBytes(file), "old");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.ownedByOther ? other : ::geteuid());
        EXPECT_EQ(st.st_gid, c.ownedByOther ? otherGroup : ::getegid());
        if (c.savedTime) {
            EXPECT_EQ(st.st_mtime, 1000000000);
        } else {
            EXPECT_NE(st.st_mtime, 1000000000);
        }
        reader.close();
        backup.close();
    }
}

}  // namespace

namespace {

// Files added one after another wait on the disk not at all; the Flush
// that a caller makes before it replaces the first of them puts every
// record and every file's owner, mode and times on the disk with one sync
// of the backup and one of the list beside it, whatever their number. A
// run killed after that Flush leaves what its recovery gives back whole; a
// Flush that cannot make them durable fails the backup, so no file it
// would describe is replaced.
TEST_F(BackupFileTest, OneFlushMakesEveryRecordAndItsAttributesDurable) {
    constexpr int kFiles = 40;
    const std::string bin = at("many.bin");
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(at("many-" + std::to_string(i)));
        writeBytes(files.back(), "old " + std::to_string(i));
        ASSERT_EQ(::chmod(files.back().c_str(), 0751), 0);
    }
    struct Case {
        const char* name;
        int failingSync;  // which sync of the first Flush fails (1 = the list's), 0 for none
    } cases[] = {{"every sync made", 0}, {"the list's sync fails", 1}, {"the folder's sync fails", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(bin.c_str());
        ::unlink(BackupFile::attributesPathOf(bin).c_str());
        BackupFile backup;
        ASSERT_EQ(backup.create(bin.c_str()), 0);
        const std::int64_t before = platform::faults::syncsCounted();
        ErrorChain err;
        for (const std::string& file : files) {
            backup.addFile(err, file.c_str(), int(file.size()) + 1, BackupFile::dataChecksum("new", 3), true);
            ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
        }
        EXPECT_EQ(platform::faults::syncsCounted() - before, 0) << "a sync per file added";
        if (c.failingSync) {
            platform::faults::ScopedFault fault(platform::faults::FileSync, c.failingSync);
            EXPECT_TRUE(backup.Flush(err));
            EXPECT_TRUE(platform::faults::fired());
            EXPECT_TRUE(backup.failed);
            EXPECT_FALSE(backup.failure.empty());
            backup.addFile(err, files[0].c_str(), int(files[0].size()) + 1, 0, false);
            EXPECT_TRUE(err) << "a backup whose list is not durable takes no more records";
            backup.close();
            continue;
        }
        ASSERT_FALSE(backup.Flush(err)) << ErrorChain::toString(err).c_str();
        // A power loss must not lose the names of the files made: their
        // folder is synced once too.
        EXPECT_EQ(platform::faults::syncsCounted() - before, 3)
            << "the backup, the list beside it and their folder, once each";
        // Their names are on the disk now: a later Flush syncs the two files.
        const std::string extra = at("many-extra");
        writeBytes(extra, "extra");
        backup.addFile(err, extra.c_str(), int(extra.size()) + 1, BackupFile::dataChecksum("new", 3), true);
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
        const std::int64_t named = platform::faults::syncsCounted();
        ASSERT_FALSE(backup.Flush(err)) << ErrorChain::toString(err).c_str();
        EXPECT_EQ(platform::faults::syncsCounted() - named, 2) << "the backup and the list beside it";
        // What a run killed here leaves: every file replaced, the backup
        // never ended. Its restore gives each one back with its mode.
        for (const std::string& file : files) writeBytes(file, "new");
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
        EXPECT_EQ(reader.restore(nullptr, nullptr), -1) << "an unfinished file says it ended early";
        EXPECT_EQ(reader.restoreFailures, 0);
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(readBytes(files[size_t(i)]), "old " + std::to_string(i));
            struct stat st {};
            ASSERT_EQ(::stat(files[size_t(i)].c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0751u) << files[size_t(i)];
        }
        reader.close();
        backup.close();
        for (int i = 0; i < kFiles; ++i) ASSERT_EQ(::chmod(files[size_t(i)].c_str(), 0751), 0);
    }
}

}  // namespace

namespace {

// Once many attributes are held they are written ahead of the Flush,
// without a sync. A write of a batch that fails there (or the write of a
// record) fails the backup at once, so the Flush that a caller makes before
// it replaces the batch's files fails too, and nothing whose owner and
// mode might be lost is replaced. A run killed after that leaves files
// that its recovery gives back whole, each with its mode.
TEST_F(BackupFileTest, AFailedWriteAheadOfTheListFailsTheNextFlushAndNothingIsReplaced) {
    struct WriteAhead {
        WriteAhead() { BackupFile::setWriteAheadBytesForTesting(1); }
        ~WriteAhead() { BackupFile::setWriteAheadBytesForTesting(0); }
    } everyEntryWrittenAhead;
    const std::string bin = at("ahead.bin");
    const std::string first = at("ahead-first");
    const std::string second = at("ahead-second");
    struct Case {
        const char* name;
        int failingWrite;  // which write of the second file's addFile fails
    } cases[] = {{"the record's write fails", 1}, {"the list's write ahead fails", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(bin.c_str());
        ::unlink(BackupFile::attributesPathOf(bin).c_str());
        for (const std::string& file : {first, second}) {
            writeBytes(file, "old " + file);
            ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
        }
        BackupFile backup;
        ASSERT_EQ(backup.create(bin.c_str()), 0);
        ErrorChain err;
        // A first batch, made durable and replaced as a caller does.
        backup.addFile(err, first.c_str(), int(first.size()) + 1, BackupFile::dataChecksum("new", 3), true);
        ASSERT_FALSE(err) << ErrorChain::toString(err).c_str();
        ASSERT_FALSE(backup.Flush(err)) << ErrorChain::toString(err).c_str();
        writeBytes(first, "new");
        // The second batch: its one file's write fails.
        {
            platform::faults::ScopedFault fault(platform::faults::FileWrite, c.failingWrite);
            backup.addFile(err, second.c_str(), int(second.size()) + 1, BackupFile::dataChecksum("new", 3), true);
            EXPECT_TRUE(platform::faults::fired());
        }
        EXPECT_TRUE(backup.failed);
        EXPECT_TRUE(backup.Flush(err)) << "a Flush over a failed write";
        EXPECT_FALSE(backup.failure.empty());
        EXPECT_TRUE(backup.Flush(err)) << "and every later one";
        if (!err) writeBytes(second, "new");
        // A run killed here: its recovery gives back what it replaced, and
        // the file it did not replace stays, both with their modes.
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
        EXPECT_EQ(reader.restore(nullptr, nullptr), -1) << "an unfinished file says it ended early";
        EXPECT_EQ(reader.restoreFailures, 0);
        for (const std::string& file : {first, second}) {
            EXPECT_EQ(readBytes(file), "old " + file);
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0751u) << file;
        }
        reader.close();
        backup.close();
    }
}

}  // namespace

namespace {

}  // namespace
