// New files written unnamed and named later, many at a time: none appears
// before the records that name them are durable, a name taken meanwhile is
// replaced as a write at that moment would have, and files never named
// leave nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/deferred_names.h"
#include "platform/fault_injection.h"
#include "platform/file_replace.h"
#include "temp_state.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

// Each test writes through write() into a fresh folder and names the files later through one
// shared queue. The queue is declared last, so it is destroyed first, while the folder handle and
// the fields its callback uses still exist.
class DeferredNamesTest : public ::testing::Test {
protected:
    TempState state;
    std::string root = state.root() + "/files";
    DirectoryHandle folder;
    int syncs = 0;
    // What the next sync answers; a test sets it before the call that is to fail.
    ErrorCode syncResult = err::Success;
    // Which files were there when the records were made durable.
    std::vector<std::string> seenAtSync;
    // Lists the folder at the moment of the sync, so a test can tell afterwards whether a name
    // appeared too early. The list grows with each sync and is not cleared between them.
    DeferredNames names{[this] {
        ++syncs;
        for (const auto& entry : fs::directory_iterator(root)) seenAtSync.push_back(entry.path().filename());
        return syncResult;
    }};

    void SetUp() override {
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(folder.open(root.c_str()), err::Success);
    }
    std::string at(const std::string& name) const { return root + "/" + name; }
    // The file is written by its bare name relative to the open folder, but labelled with its full
    // path, which is what holds() and the failure callback are compared with. The label string
    // ends with this function, while nameAll() reports labels later.
    ErrorCode write(const std::string& name, const std::string& content) {
        ReplaceOptions options;
        options.newMode = 0640;
        options.flushToDisk = false;
        options.newFileInPlace = true;
        options.nameLater = &names;
        const std::string label = at(name);
        options.nameLaterLabel = label.c_str();
        return replaceFileIn(folder, name.c_str(), content, options);
    }
    // A missing file reads as an empty string, so the tests compare with text that is not empty. A
    // link is followed, so this alone can't tell a link from a file.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sorted because directory iteration has no fixed order and the tests compare whole lists.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root)) out.push_back(entry.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DeferredNamesTest, FilesAppearOnlyAfterOneSyncOfTheirRecords) {
    ASSERT_EQ(write("a.txt", "first"), err::Success);
    ASSERT_EQ(write("b.txt", "second"), err::Success);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(names.waiting(), 2u);
    EXPECT_TRUE(names.holds(at("a.txt")));

    std::vector<std::string> failures;
    EXPECT_TRUE(names.nameAll([&](const std::string& label, ErrorCode) { failures.push_back(label); }));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(syncs, 1);
    // The callback listed the folder while it ran, so an empty list means that the single sync
    // came before the first of the two names.
    EXPECT_TRUE(seenAtSync.empty());
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(contents(at("a.txt")), "first");
    EXPECT_EQ(contents(at("b.txt")), "second");
    struct stat st{};
    ASSERT_EQ(::stat(at("b.txt").c_str(), &st), 0);
    // The mode asked for at the write must be on the file once it is named; the mask drops the
    // file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(names.waiting(), 0u);
    EXPECT_FALSE(names.holds(at("a.txt")));
}

TEST_F(DeferredNamesTest, RecordsThatCannotBeSyncedKeepEveryFileFromAppearing) {
    ASSERT_EQ(write("a.txt", "first"), err::Success);
    ASSERT_EQ(write("b.txt", "second"), err::Success);
    // Set after both writes have succeeded, so the failure first shows in nameAll(), which reports
    // every waiting file with the sync's own code, in the order written.
    syncResult = err::DiskFull;
    std::vector<std::string> failures;
    EXPECT_FALSE(names.nameAll([&](const std::string& label, ErrorCode code) {
        EXPECT_EQ(code, err::DiskFull);
        failures.push_back(label);
    }));
    EXPECT_EQ(failures, (std::vector<std::string>{at("a.txt"), at("b.txt")}));
    EXPECT_TRUE(entries().empty());
}

TEST_F(DeferredNamesTest, FilesNeverNamedLeaveNothing) {
    {
        // The inner block destroys this queue with its file still waiting, before the folder is
        // looked at.
        DeferredNames dropped([] { return err::Success; });
        ReplaceOptions options;
        options.newFileInPlace = true;
        options.nameLater = &dropped;
        ASSERT_EQ(replaceFileIn(folder, "a.txt", "first", options), err::Success);
    }
    EXPECT_TRUE(entries().empty());
}

// What took a name after the write (a file, a link) is replaced in one
// step, never written through; a folder there fails that file alone.
TEST_F(DeferredNamesTest, ANameTakenMeanwhileIsReplacedNotFollowed) {
    ASSERT_EQ(write("file.txt", "ours 1"), err::Success);
    ASSERT_EQ(write("link.txt", "ours 2"), err::Success);
    ASSERT_EQ(write("folder", "ours 3"), err::Success);
    // Written after the name that will fail, to show that the naming goes on past a failure.
    ASSERT_EQ(write("last.txt", "ours 4"), err::Success);
    std::ofstream(at("file.txt")) << "theirs";
    // Lies beside the tested folder, not in it, so entries() does not list it.
    std::ofstream(state.root() + "/outside") << "outside";
    ASSERT_EQ(::symlink((state.root() + "/outside").c_str(), at("link.txt").c_str()), 0);
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0755), 0);

    std::vector<std::string> failures;
    EXPECT_FALSE(names.nameAll([&](const std::string& label, ErrorCode) { failures.push_back(label); }));
    EXPECT_EQ(failures, std::vector<std::string>{at("folder")});
    EXPECT_EQ(contents(at("file.txt")), "ours 1");
    struct stat st{};
    // lstat looks at the entry itself; stat would follow a link left in place and report its
    // target as a regular file.
    ASSERT_EQ(::lstat(at("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(contents(at("link.txt")), "ours 2");
    EXPECT_EQ(contents(state.root() + "/outside"), "outside");
    EXPECT_EQ(contents(at("last.txt")), "ours 4");
    // No temporary name is left beside them.
    EXPECT_EQ(entries(), (std::vector<std::string>{"file.txt", "folder", "last.txt", "link.txt"}));
}

// A name already taken when the file is written is replaced at once, after
// its record is made durable; the order record, then name, holds.
TEST_F(DeferredNamesTest, ANameTakenBeforeTheWriteIsReplacedAtOnceAfterASync) {
    std::ofstream(at("there.txt")) << "old";
    ASSERT_EQ(write("there.txt", "new"), err::Success);
    EXPECT_EQ(syncs, 1);
    // The entry seen is the name already taken, with no temporary name beside it during the sync.
    // Only names are recorded, so this does not show which content it had.
    EXPECT_EQ(seenAtSync, std::vector<std::string>{"there.txt"});
    EXPECT_EQ(contents(at("there.txt")), "new");
    EXPECT_EQ(names.waiting(), 0u);
}

TEST_F(DeferredNamesTest, AFailedNamingIsTheFaultSeamsRename) {
    ASSERT_EQ(write("a.txt", "first"), err::Success);
    ASSERT_EQ(write("b.txt", "second"), err::Success);
    // Armed after the writes, so the count starts with the naming: rename 1 is a.txt and fails,
    // rename 2 is b.txt and passes, since the fault strikes once.
    faults::ScopedFault fault(faults::Rename, 1);
    std::vector<std::string> failures;
    EXPECT_FALSE(names.nameAll([&](const std::string& label, ErrorCode) { failures.push_back(label); }));
    EXPECT_EQ(failures, std::vector<std::string>{at("a.txt")});
    EXPECT_EQ(entries(), std::vector<std::string>{"b.txt"});
}

}  // namespace
