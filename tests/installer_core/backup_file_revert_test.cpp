// The restore a revert makes of a backup file: many files given back with
// one durable batch, and the files a stopped run left that hold the saved
// bytes kept instead of written again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "log_test_support.h"

using namespace installer_test;

namespace {

class BackupFileRevertTest : public LogSandbox {
protected:
    // `count` files "d<i/100>/f<i>" holding "content <i>", of mode 0640
    // (odd i) or 0751 and modified at `seconds`.`nanoseconds`, saved in
    // the new backup file `bin` by `backup` (closed); their paths.
    std::vector<std::string> saveNumberedFiles(const std::string& bin, int count, std::int64_t seconds,
                                               long nanoseconds, BackupFile& backup) {
        std::vector<std::string> files;
        EXPECT_EQ(backup.create(bin.c_str()), 0);
        const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        for (int i = 0; i < count; ++i) {
            const std::string folder = at("d" + std::to_string(i / 100));
            std::filesystem::create_directories(folder);
            files.push_back(folder + "/f" + std::to_string(i));
            writeBytes(files.back(), "content " + std::to_string(i));
            EXPECT_EQ(::chmod(files.back().c_str(), i % 2 ? 0640 : 0751), 0);
            EXPECT_EQ(::utimensat(AT_FDCWD, files.back().c_str(), times, 0), 0);
            ErrorChain err;
            backup.addFile(err, files.back().c_str(), int(files.back().size()) + 1, 0, false);
            EXPECT_FALSE(err) << ErrorChain::toString(err).c_str();
        }
        EXPECT_EQ(backup.close(), 0);
        return files;
    }

    // `bin` restored as a revert restores it (a file at a name replaced
    // where it changed, one durable batch, the attributes `backup` saved):
    // no failure, and each of `records` records given back.
    void restoreAsARevert(const std::string& bin, const BackupFile& backup, size_t records) {
        BackupFile reader;
        ASSERT_EQ(reader.openForReading(bin.c_str()), 0);
        DurableBatch batch;
        reader.replaceChanged = true;
        reader.knownAttributes = &backup.savedAttributes;
        reader.durableBatch = &batch;
        EXPECT_EQ(reader.restore(nullptr, nullptr), 0);
        EXPECT_EQ(reader.restoreFailures, 0) << reader.firstFailure;
        EXPECT_EQ(batch.makeDurable(), platform::err::Success);
        EXPECT_EQ(reader.recordedPaths.size(), records);
        reader.close();
    }
};

// A revert gives back thousands of files with one durable batch, each
// through the folder it holds, a file whose name is free written in place.
// Every file comes back whole with its mode and time, one that a killed
// revert left part written at its name is replaced, no temporary file
// stays, and the batch's one sync succeeds.
TEST_F(BackupFileRevertTest, ARevertsRestoreOfThousandsOfFilesGivesEachBackWholeWithOneDurableBatch) {
    constexpr int kFiles = 2600;
    const std::string bin = at("revert.bin");
    BackupFile backup;
    const std::vector<std::string> files = saveNumberedFiles(bin, kFiles, 1000000000, 5, backup);
    ASSERT_FALSE(HasFailure());
    for (const std::string& file : files) ASSERT_EQ(::unlink(file.c_str()), 0);
    // What a revert killed while it wrote this file in place left of it.
    writeBytes(files[1234], "cont");

    restoreAsARevert(bin, backup, size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(files[size_t(i)]);
        EXPECT_EQ(readBytes(files[size_t(i)]), "content " + std::to_string(i));
        struct stat st {};
        ASSERT_EQ(::stat(files[size_t(i)].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, i % 2 ? 0640u : 0751u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 5);
    }
    // Nothing beside them: no temporary file stays.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(at("d12"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 100u);
}

// A revert's restore of many files keeps, from threads ahead of its loop,
// the files that hold the saved bytes (the stopped run's copies), and
// leaves everything else to the loop: other bytes, another size, a file
// others can write, one with a second name, a missing one are written
// again; a link and a FIFO are left. Each kept file stays the same file
// and gets its saved mode and times; nothing is written through a link.
TEST_F(BackupFileRevertTest, ARestoreOfManyFilesKeepsAheadOnlyWhatHoldsTheSavedBytes) {
    constexpr int kFiles = 600;
    const std::string bin = at("kept.bin");
    BackupFile backup;
    const std::vector<std::string> files = saveNumberedFiles(bin, kFiles, 1000000000, 7, backup);
    ASSERT_FALSE(HasFailure());
    // What a stopped reinstall left: every file written again with the
    // same bytes, its mode and time the run's; then the exceptions.
    for (const std::string& file : files) {
        const std::string bytes = readBytes(file);
        ASSERT_EQ(::unlink(file.c_str()), 0);
        writeBytes(file, bytes);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
    const auto name = [&](int i) { return files[size_t(i)]; };
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    writeBytes(name(10), "CONTENT 10");                        // other bytes, the same size
    ASSERT_EQ(::chmod(name(20).c_str(), 0666), 0);             // others can write it
    ASSERT_EQ(::link(name(30).c_str(), at("second").c_str()), 0);  // a second name
    writeBytes(at("target"), "not the product's");
    ASSERT_EQ(::unlink(name(40).c_str()), 0);
    ASSERT_EQ(::symlink(at("target").c_str(), name(40).c_str()), 0);  // a link
    ASSERT_EQ(::unlink(name(50).c_str()), 0);                  // missing
    ASSERT_EQ(::unlink(name(60).c_str()), 0);
    ASSERT_EQ(::mkfifo(name(60).c_str(), 0600), 0);            // a FIFO
    writeBytes(name(70), "content 70 and more");               // another size
    const std::set<int> replaced = {10, 20, 30, 50, 70}, left = {40, 60};
    std::map<int, ino_t> before;
    for (int i = 0; i < kFiles; ++i) before[i] = inode(name(i));

    restoreAsARevert(bin, backup, size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(name(i));
        struct stat st {};
        ASSERT_EQ(::lstat(name(i).c_str(), &st), 0);
        if (left.count(i)) {
            EXPECT_EQ(st.st_ino, before[i]) << "what is no plain file is left";
            continue;
        }
        EXPECT_EQ(readBytes(name(i)), "content " + std::to_string(i));
        EXPECT_EQ(st.st_mode & 07777, i % 2 ? 0640u : 0751u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 7);
        EXPECT_EQ(st.st_nlink, 1u);
        if (replaced.count(i))
            EXPECT_NE(st.st_ino, before[i]) << "a file that did not hold the saved bytes was kept";
        else
            EXPECT_EQ(st.st_ino, before[i]) << "a file that held the saved bytes was written again";
    }
    EXPECT_EQ(readBytes(at("second")), "content 30") << "the second name is the run's file, left as it was";
    EXPECT_EQ(readBytes(at("target")), "not the product's") << "the restore wrote through a link";
}

}  // namespace
