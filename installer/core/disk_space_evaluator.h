// The account of disk space per destination directory: which packaged
// files go below which watched destination variable, and how many bytes
// each directory needs now that the variables have their values.
//
// The description names the destination variables to watch; the file-set
// reader hands over every packaged file, and those whose destination's
// first variable is watched are kept; the dialogs' triggers report every change of a watched variable
// or of a variable a file's condition names; the disk-space field asks for
// rows of directory, required and free bytes. The account is kept up to
// date change by change, so that building a row costs no walk over the
// files. Destinations on one file system are shown as one row under their
// common folder, since they draw on the same free space.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/error.h"
#include "common/strings.h"
#include "installer/core/installer_records.h"

class Installer;
struct FileDescriptor;
struct FileSetDescriptor;

// The texts point into the evaluator's record texts: a record takes what
// its texts need (a description may list tens of thousands of files).
struct TrackedFile {
    static constexpr size_t kConditionLimit = 512;
    static constexpr size_t kVariableLimit = 200;
    static constexpr size_t kDestLimit = 1560;

    int32_t counted = 0;   // 1 while its size counts for its variable
    int32_t fileSetIndex = 0;
    int64_t size = 0;
    const char* condition = "";
    const char* variable = "";  // the first bracketed name of the file's Dest
    const char* dest = "";
};

struct TrackedVariable {
    RefString directory;   // the last value seen, normalised
    int64_t requiredBytes = 0;
};

// The Condition of one file set, at the file set's index.
struct FileSetCondition {
    char text[512];
};

struct ConditionVariable {
    RefString lastValue;
    Table<int> fileIndexes{100};
};

// One row of the evaluation.
struct DiskSpaceRequirement {
    RefString directory;
    int64_t requiredBytes = 0;
    int64_t freeBytes = 0;
};

class DiskSpaceEvaluator {
public:
    // Stores the owner, which gives the variable manager.
    explicit DiskSpaceEvaluator(Installer* owner) noexcept : installer(owner) {}
    DiskSpaceEvaluator(const DiskSpaceEvaluator&) = delete;
    DiskSpaceEvaluator& operator=(const DiskSpaceEvaluator&) = delete;

    // Watches a destination variable (an existing one stays as it is).
    void addTrackedVariable(const char* name);
    // Keeps the file set's condition at the file set's index; always
    // succeeds.
    ErrorChain& addFileSet(ErrorChain& err, const FileSetDescriptor& fileSet);
    // 0 when the file goes below a watched variable and is now accounted
    // for, -1 when it is not watched.
    int addFile(const FileDescriptor& file, int fileSetIndex);
    // True for a watched variable and for a variable a watched file's
    // condition names: a change of either may change the account.
    bool isTracked(const char* name) const;
    // A watched variable's new directory, or a condition variable's new
    // value (the files whose conditions name it are counted again).
    // Never fails.
    ErrorChain& variableChanged(ErrorChain& err, const char* name, const char* value);
    // One row per file system that the named destination variables need
    // space on (rows without required bytes are left out). Errors (no rows)
    // for an untracked name, an empty or impossible directory, and a free
    // space that cannot be read.
    ErrorChain& evaluateDiskSpace(ErrorChain& err, const Table<RefString>& names,
                                  Table<DiskSpaceRequirement>& rows);

    Installer* installer;
    Table<TrackedFile> files{-1};
    RecordTexts texts;  // what the records of `files` point at
    Table<FileSetCondition> fileSetConditions{100};
    StringMap<TrackedVariable> tracked{10, 0.8f};
    StringMap<ConditionVariable> conditionVariables{10, 0.8f};

private:
    // Enters the variables that the file's conditions (its own, then its
    // file set's) name; the number of names found.
    int registerConditionVariables(int index);
    // The file's conditions hold with the variables' current values (an
    // empty condition holds; an error counts as holding).
    bool conditionsHold(const TrackedFile& file);
    // Counts the file or takes it out of its variable's required bytes.
    void setCounted(TrackedFile& file, bool counted);
};
