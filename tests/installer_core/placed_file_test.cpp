#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "installer/core/placed_file.h"
#include "log_test_support.h"
#include "platform/fault_injection.h"

using namespace installer_test;

namespace {

class PlacedFileTest : public LogSandbox {
protected:
    int filesInSandbox() {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(sandbox)) n += e.is_symlink() || e.is_regular_file();
        return n;
    }
};

TEST_F(PlacedFileTest, CommitReplacesInOneStep) {
    writeBytes(at("log"), "old");
    PlacedFile file;
    ASSERT_EQ(file.create(at("log").c_str()), platform::err::Success);
    struct stat st {};
    ASSERT_EQ(::stat(file.temporaryPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "private while incomplete";
    EXPECT_EQ(std::filesystem::path(file.temporaryPath()).parent_path(), std::filesystem::path(sandbox));
    // Test set-up: a failure shows in what the test checks next.
    (void)file.write("new");
    EXPECT_EQ(readBytes(at("log")), "old");
    ASSERT_EQ(file.commit(0644), platform::err::Success);
    EXPECT_EQ(readBytes(at("log")), "new");
    ASSERT_EQ(::stat(at("log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(filesInSandbox(), 1);
}

TEST_F(PlacedFileTest, AbandonedFileLeavesTheOldOne) {
    writeBytes(at("log"), "old");
    {
        PlacedFile file;
        ASSERT_EQ(file.create(at("log").c_str()), platform::err::Success);
        // Test set-up: a failure shows in what the test checks next.
        (void)file.write("partial");
    }
    EXPECT_EQ(readBytes(at("log")), "old");
    EXPECT_EQ(filesInSandbox(), 1);
}

TEST_F(PlacedFileTest, ALinkAtTheNameIsReplacedNotFollowed) {
    writeBytes(at("target"), "victim");
    ASSERT_EQ(::symlink(at("target").c_str(), at("log").c_str()), 0);
    PlacedFile file;
    ASSERT_EQ(file.create(at("log").c_str()), platform::err::Success);
    // Test set-up: a failure shows in what the test checks next.
    (void)file.write("mine");
    ASSERT_EQ(file.commit(0644), platform::err::Success);
    EXPECT_EQ(readBytes(at("target")), "victim");
    EXPECT_FALSE(std::filesystem::is_symlink(at("log")));
    EXPECT_EQ(readBytes(at("log")), "mine");
}

TEST_F(PlacedFileTest, MissingFolderFails) {
    PlacedFile file;
    EXPECT_NE(file.create(at("none/log").c_str()), platform::err::Success);
    EXPECT_NE(file.commit(0644), platform::err::Success);
}

// A batch's sync of a file system begins when the batch first notes it, on
// a thread, and is counted (and failed) by the fault seam right there, in
// the caller's thread; makeDurable waits for it and syncs once more. A
// failure of either sync is the batch's: a restore whose early sync failed
// is not durable, however the later one went.
TEST_F(PlacedFileTest, ADurableBatchBeginsItsSyncWhenItFirstNotesAFileSystemAndAFailureOfEitherSyncIsItsOwn) {
    writeBytes(at("first"), "1");
    writeBytes(at("second"), "2");
    // 0: both counted, none failed; else the sync that fails.
    for (int failing : {0, 1, 2}) {
        SCOPED_TRACE(failing == 0 ? "counted" : "sync " + std::to_string(failing) + " fails");
        DurableBatch batch;
        platform::faults::arm(platform::faults::FileSync, failing);
        for (const char* name : {"first", "second"}) {
            platform::FileHandle file = platform::kInvalidFile;
            ASSERT_EQ(platform::openFile(at(name).c_str(), platform::file::GenericRead, platform::file::ShareRead,
                                         platform::file::OpenExisting, platform::file::FlagNoFollow, &file),
                      platform::err::Success);
            EXPECT_EQ(batch.note(file), platform::err::Success);
            (void)platform::closeFile(file);
            EXPECT_EQ(platform::faults::counted(), 1) << "the sync of the file system noted begins at its first note";
        }
        const platform::ErrorCode durable = batch.makeDurable();
        const std::int64_t syncs = platform::faults::counted();
        platform::faults::disarm();
        EXPECT_EQ(syncs, 2);
        if (failing == 0) {
            EXPECT_EQ(durable, platform::err::Success);
        } else {
            EXPECT_TRUE(durable.failed()) << "a batch whose sync " << failing << " failed was made durable";
        }
        EXPECT_EQ(batch.pending(), 0u);
    }
}

}  // namespace
