// The disk-space account: which files count for which watched destination,
// how it follows changed variables, and the rows per file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/paths.h"
#include "package_test_support.h"
#include "recording_installer.h"

namespace {

using installer_test::RecordingInstaller;
using package_test::TempDir;

// With an empty condition the file depends only on the condition of its set.
FileDescriptor fileOf(const char* dest, int32_t size, const char* condition = "") {
    FileDescriptor file;
    file.dest = dest;
    file.condition = condition;
    file.size = size;
    return file;
}

FileSetDescriptor setOf(const char* condition) {
    FileSetDescriptor set;
    // Clears the fields that are not filled below, so that the set carries no leftover stack
    // contents into the evaluator.
    std::memset(&set, 0, sizeof set);
    copyBounded(set.name, "Set", sizeof set.name);
    copyBounded(set.condition, condition, sizeof set.condition);
    return set;
}

int64_t required(Installer& installer, const char* variable) {
    const TrackedVariable* tracked = installer.diskSpaceEvaluator.tracked.lookup(variable);
    // Tells an unwatched variable (-1) from a watched one for which no file counts at present (0).
    return tracked ? tracked->requiredBytes : -1;
}

// Sets a variable and reports the change as the dialogs' triggers do.
void change(Installer& installer, const char* name, const char* value) {
    // Storing the value does not move the account by itself; the report below does. The store
    // comes first so that conditions evaluated during the report can find the new value.
    installer.variables.setValue(name, value);
    ErrorChain err;
    installer.diskSpaceEvaluator.variableChanged(err, name, value);
    EXPECT_FALSE(err);
}

struct Rows {
    ErrorChain err;
    std::vector<std::pair<std::string, int64_t>> rows;  // directory, required
    // Runs parallel to rows: free[i] belongs to rows[i]. It is kept apart because free space
    // depends on the machine, while rows can be compared with fixed numbers.
    std::vector<int64_t> free;
};

Rows evaluate(Installer& installer, std::vector<const char*> names) {
    Table<RefString> list;
    for (const char* name : names) list.append(RefString::fromCString(name));
    Table<DiskSpaceRequirement> rows;
    Rows out;
    installer.diskSpaceEvaluator.evaluateDiskSpace(out.err, list, rows);
    // Copies the directories into strings of their own, as the table of rows is gone when this
    // function returns.
    for (const DiskSpaceRequirement& row : rows) {
        out.rows.emplace_back(row.directory.c_str(), row.requiredBytes);
        out.free.push_back(row.freeBytes);
    }
    return out;
}

class DiskSpace : public ::testing::Test {
protected:
    // The destinations must be watched before a test adds files, since addFile turns away a file
    // whose destination variable is not.
    void SetUp() override {
        evaluator().addTrackedVariable("INSTALL_DIR");
        evaluator().addTrackedVariable("DATA_DIR");
    }
    DiskSpaceEvaluator& evaluator() { return installer.diskSpaceEvaluator; }
    int addSet(const char* condition) {
        ErrorChain err;
        evaluator().addFileSet(err, setOf(condition));
        EXPECT_FALSE(err);
        // The new set is the last one, so its index is the count minus one: 0 for the first call,
        // 1 for the second. addFile takes this index to tie a file to its set.
        return evaluator().fileSetConditions.count - 1;
    }
    RecordingInstaller installer;
    TempDir dir;
};

TEST_F(DiskSpace, OnlyFilesBelowAWatchedFirstVariableAreTracked) {
    const int set = addSet("");
    // The first complete variable decides. [OTHER] comes first in the fifth case, so the watched
    // one behind it does not help; the sixth lacks its closing bracket. Plain text in front does
    // no harm, as the last case shows.
    const std::pair<const char*, int> cases[] = {
        {"[INSTALL_DIR]\\bin", 0},      {"[INSTALL_DIR]", 0}, {"/opt/fixed", -1},  {"", -1},
        {"[OTHER]\\[INSTALL_DIR]", -1}, {"[INSTALL_DIR", -1}, {"x[DATA_DIR]y", 0},
    };
    for (const auto& [dest, result] : cases) EXPECT_EQ(evaluator().addFile(fileOf(dest, 1), set), result) << dest;
    // The accepted cases are the first, second and seventh, which makes index 2 the file below
    // DATA_DIR.
    EXPECT_EQ(evaluator().files.count, 3);
    EXPECT_STREQ(evaluator().files[2].variable, "DATA_DIR");
}

TEST_F(DiskSpace, FilesWhoseConditionsNameNoVariableCountAtOnce) {
    const int plain = addSet("");
    const int never = addSet("1 == 2");
    evaluator().addFile(fileOf("[INSTALL_DIR]", 100), plain);
    evaluator().addFile(fileOf("[INSTALL_DIR]", 20, "2 == 2"), plain);
    evaluator().addFile(fileOf("[INSTALL_DIR]", 3, "0"), plain);
    evaluator().addFile(fileOf("[INSTALL_DIR]", 4000), never);
    // 100 + 20 = 120. The sizes use different digits, so a wrongly counted file can be recognised
    // from the sum: 123 would mean the "0" condition was ignored, 4120 the false set. No change
    // was reported, so the bytes were added along with the files.
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 120);
}

TEST_F(DiskSpace, ConditionVariablesCountFilesInAndOut) {
    const int set = addSet("[COMP_A] == 1");
    evaluator().addFile(fileOf("[INSTALL_DIR]\\bin", 700), set);
    evaluator().addFile(fileOf("[INSTALL_DIR]\\bin", 5, "'[LANG]' == 'de'"), set);
    // Variables named in a condition are watched as well, whether they come from the set (COMP_A)
    // or from a file (LANG), although neither is a destination.
    EXPECT_TRUE(evaluator().isTracked("COMP_A"));
    EXPECT_TRUE(evaluator().isTracked("LANG"));
    EXPECT_TRUE(evaluator().isTracked("INSTALL_DIR"));
    EXPECT_FALSE(evaluator().isTracked("OTHER"));
    EXPECT_FALSE(evaluator().isTracked(nullptr));
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 0) << "nothing counts before a change is reported";
    installer.variables.setValue("LANG", "en");

    change(installer, "COMP_A", "1");
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 700) << "the second file's own condition does not hold";
    // Both conditions of the second file now hold, its set's and its own: 700 + 5 = 705.
    change(installer, "LANG", "de");
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 705);
    // The set's condition fails, which takes out both files, even though LANG still matches.
    change(installer, "COMP_A", "0");
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 0);

    // The same value reported twice is not evaluated again.
    installer.variables.setValue("COMP_A", "1");
    ErrorChain err;
    // The store already says "1", but the last reported value was "0". A fresh evaluation here
    // would give 705, so staying at 0 proves that the repeated report was skipped.
    evaluator().variableChanged(err, "COMP_A", "0");
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 0);
    evaluator().variableChanged(err, "COMP_A", "1");
    EXPECT_EQ(required(installer, "INSTALL_DIR"), 705);
}

TEST_F(DiskSpace, RowsPerFileSystemUnderTheCommonFolder) {
    const int set = addSet("[EXTRAS] == 1");
    const int always = addSet("");
    evaluator().addFile(fileOf("[INSTALL_DIR]\\bin", 1000), always);
    evaluator().addFile(fileOf("[DATA_DIR]", 30), always);
    evaluator().addFile(fileOf("[DATA_DIR]\\extra", 500), set);
    // Neither folder is created by the test, so free space has to be found for destinations that
    // do not exist yet.
    const std::string a = dir.path() + "/apps/a";
    const std::string b = dir.path() + "/data/b";
    change(installer, "INSTALL_DIR", a.c_str());
    // The trailing slash is deliberate: the last check expects the row's directory without it.
    change(installer, "DATA_DIR", (b + "/").c_str());

    Rows result = evaluate(installer, {"INSTALL_DIR", "DATA_DIR"});
    ASSERT_FALSE(result.err) << result.err.toString().c_str();
    // Both destinations lie on one file system, so they share a row under their deepest common
    // folder, the temporary one. 1000 + 30 = 1030; the 500 bytes wait for EXTRAS.
    const std::vector<std::pair<std::string, int64_t>> oneRow = {{dir.path(), 1030}};
    EXPECT_EQ(result.rows, oneRow);
    EXPECT_GT(result.free[0], 0);

    change(installer, "EXTRAS", "1");
    result = evaluate(installer, {"INSTALL_DIR", "DATA_DIR"});
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].second, 1530);

    // The order of the names gives the order of the rows; a name alone
    // shows its own folder.
    result = evaluate(installer, {"DATA_DIR"});
    // INSTALL_DIR is not asked for, so its 1000 bytes are left out: 30 + 500 = 530.
    const std::vector<std::pair<std::string, int64_t>> dataOnly = {{b, 530}};
    EXPECT_EQ(result.rows, dataOnly);
}

// A folder on another file system than the temporary folder, or empty.
std::string otherFileSystem(const std::string& than) {
    struct stat own {};
    if (stat(than.c_str(), &own) != 0) return "";
    for (const char* candidate : {"/dev/shm", "/run", "/dev", "/proc"}) {
        struct stat other {};
        // Two paths are on different file systems when their device numbers differ. A candidate
        // that does not exist fails stat and is passed over.
        if (stat(candidate, &other) == 0 && other.st_dev != own.st_dev) return candidate;
    }
    return "";
}

TEST_F(DiskSpace, DestinationsOnTwoFileSystemsGiveTwoRows) {
    const std::string other = otherFileSystem(dir.path());
    // Some machines offer none of the candidates on another device, and the test has nothing to
    // compare there.
    if (other.empty()) GTEST_SKIP() << "no second file system";
    const int set = addSet("");
    evaluator().addFile(fileOf("[INSTALL_DIR]", 10), set);
    evaluator().addFile(fileOf("[DATA_DIR]", 20), set);
    const std::string a = dir.path() + "/a";
    const std::string b = other + "/norda-not-created/b";
    change(installer, "INSTALL_DIR", a.c_str());
    change(installer, "DATA_DIR", b.c_str());
    Rows result = evaluate(installer, {"INSTALL_DIR", "DATA_DIR"});
    ASSERT_FALSE(result.err) << result.err.toString().c_str();
    // Folders on different file systems are not merged, so each row keeps its own directory and
    // byte count, in the order of the names.
    const std::vector<std::pair<std::string, int64_t>> twoRows = {{a, 10}, {b, 20}};
    EXPECT_EQ(result.rows, twoRows);
}

TEST_F(DiskSpace, DestinationsWithoutCountedFilesGiveNoRow) {
    const int set = addSet("[OFF] == 1");
    evaluator().addFile(fileOf("[INSTALL_DIR]", 10), set);
    // INSTALL_DIR is watched and has a file, but that file's set is off. A sum of zero leaves the
    // row out instead of listing it with 0 bytes, and this is not an error.
    change(installer, "OFF", "0");
    change(installer, "INSTALL_DIR", (dir.path() + "/x").c_str());
    Rows result = evaluate(installer, {"INSTALL_DIR"});
    ASSERT_FALSE(result.err);
    EXPECT_TRUE(result.rows.empty());
}

TEST_F(DiskSpace, TheDirectoryFallsBackToTheVariablesValue) {
    const int set = addSet("");
    evaluator().addFile(fileOf("[INSTALL_DIR]", 10), set);
    // Set without a reported change: the evaluation expands the variable.
    installer.variables.setValue("INSTALL_DIR", (dir.path() + "//sub/./x/").c_str());
    Rows result = evaluate(installer, {"INSTALL_DIR"});
    ASSERT_FALSE(result.err) << result.err.toString().c_str();
    // The directory comes back normalised: the double slash, the "." part and the trailing slash
    // are gone.
    const std::vector<std::pair<std::string, int64_t>> row = {{dir.path() + "/sub/x", 10}};
    EXPECT_EQ(result.rows, row);
}

TEST_F(DiskSpace, BadNamesAndDirectoriesAreErrorsWithoutRows) {
    const int set = addSet("");
    evaluator().addFile(fileOf("[INSTALL_DIR]", 10), set);
    change(installer, "INSTALL_DIR", dir.path().c_str());
    struct Case {
        std::vector<const char*> names;
        const char* text;
    };
    // Both cases begin with a good name that has 10 bytes to report, so the empty result shows
    // that one bad name discards the whole answer. DATA_DIR is watched but has no value at this
    // point, which gives the empty directory.
    const Case cases[] = {
        {{"INSTALL_DIR", "UNTRACKED"}, "The destination variable \"UNTRACKED\" is not from the tracked variables"},
        {{"INSTALL_DIR", "DATA_DIR"},
         "Could not get free disk space from an empty directory with variable name \"DATA_DIR\""},
    };
    for (const Case& c : cases) {
        Rows result = evaluate(installer, c.names);
        ASSERT_TRUE(result.err);
        EXPECT_EQ(result.err.code(), -1);
        EXPECT_STREQ(result.err.newest()->origin, "DiskSpaceEvaluator::evaluateDiskSpace");
        // Searches for the message instead of comparing the whole text, since the chain's string
        // may hold more than this message.
        EXPECT_NE(std::string(result.err.toString().c_str()).find(c.text), std::string::npos)
            << result.err.toString().c_str();
        EXPECT_TRUE(result.rows.empty());
    }
    // Has to come after the loop, because the second case there needs DATA_DIR to be without a
    // value.
    change(installer, "DATA_DIR", "no-such-relative/folder");
    Rows result = evaluate(installer, {"DATA_DIR"});
    ASSERT_TRUE(result.err);
    EXPECT_NE(std::string(result.err.toString().c_str())
                  .find("Could not get free disk space from invalid directory name \"no-such-relative/folder\""),
              std::string::npos)
        << result.err.toString().c_str();
}

// The whole path: a package's description names the watched variables and
// its file sets, the initialisation fills the account with the packaged
// sizes, and changed variables move the rows.
TEST(DiskSpaceFromAPackage, FollowsTheVariables) {
    TempDir dir;
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(R"(<NordaGroupInstallation>
      <ProductDesc><Fullname>Demo</Fullname></ProductDesc>
      <DiskSpaceInfo><Track>INSTALL_DIR</Track><Track>DATA_DIR</Track></DiskSpaceInfo>
      <FileSet Name="Core">
        <FN Dest="[INSTALL_DIR]\bin" Alias="app">bin\app</FN>
        <FN Dest="[INSTALL_DIR]\bin" Alias="lib">bin\lib</FN>
      </FileSet>
      <FileSet Name="Samples" Condition="[SAMPLES] == 1">
        <FN Dest="[DATA_DIR]\samples" Alias="sample">sample</FN>
      </FileSet>
      <Dialogs/>
    <DefValues/></NordaGroupInstallation>)")));
    // The packaged names match the Alias attributes, not the paths inside the FN elements. The
    // sizes given here are the ones the account has to arrive at: 3000 and 700 for Core, 20000 for
    // Samples.
    layout.blob2.files.push_back(package_test::file("app", package_test::makeContent(3000, 1, false)));
    layout.blob2.files.push_back(package_test::file("lib", package_test::makeContent(700, 2, true)));
    layout.blob2.files.push_back(package_test::file("sample", package_test::makeContent(20000, 3, true)));
    const std::string path = package_test::writePackage(dir, "setup.bin", layout);

    RecordingInstaller installer;
    ErrorChain err;
    ASSERT_FALSE(installer.init(err, path.c_str(), 0, 0)) << err.toString().c_str();
    ASSERT_FALSE(installer.loadRemainingPackageData(err)) << err.toString().c_str();
    ASSERT_EQ(installer.initialize(nullptr), 0);
    // Two files from Core and one from Samples: a file is recorded even while its set's condition
    // does not hold.
    ASSERT_EQ(installer.diskSpaceEvaluator.files.count, 3);

    const std::string apps = dir.path() + "/apps/demo";
    const std::string data = dir.path() + "/data/demo";
    change(installer, "INSTALL_DIR", apps.c_str());
    change(installer, "DATA_DIR", data.c_str());
    Rows result = evaluate(installer, {"INSTALL_DIR", "DATA_DIR"});
    ASSERT_FALSE(result.err) << result.err.toString().c_str();
    // 3000 + 700 = 3700. No file below DATA_DIR counts yet, but its folder still takes part in
    // finding the common one, so the row names the temporary folder rather than apps/demo.
    std::vector<std::pair<std::string, int64_t>> expected = {{dir.path(), 3700}};
    EXPECT_EQ(result.rows, expected);

    // Turning the set on adds its file to the same row: 3700 + 20000 = 23700.
    change(installer, "SAMPLES", "1");
    result = evaluate(installer, {"INSTALL_DIR", "DATA_DIR"});
    expected = {{dir.path(), 23700}};
    EXPECT_EQ(result.rows, expected);

    const std::string other = otherFileSystem(dir.path());
    // Returns instead of skipping, so that the checks already made still count as a passed test.
    if (other.empty()) return;
    const std::string moved = other + "/norda-not-created/data";
    change(installer, "DATA_DIR", moved.c_str());
    result = evaluate(installer, {"INSTALL_DIR", "DATA_DIR"});
    ASSERT_FALSE(result.err) << result.err.toString().c_str();
    // Moving DATA_DIR takes its 20000 bytes along to the other file system. INSTALL_DIR no longer
    // shares a row, so it is shown under its own folder.
    expected = {{apps, 3700}, {moved, 20000}};
    EXPECT_EQ(result.rows, expected);
}

}  // namespace
