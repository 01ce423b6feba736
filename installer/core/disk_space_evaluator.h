// The account of disk space per destination directory: which packaged
// files go below which watched destination variable, and how many bytes
// each directory needs now that the variables have their values.
//
// Declared here with its tables so that the installer object owns one from
// construction; the evaluation itself (adding files, reacting to changed
// variables, the rows shown by the disk-space field) is built with the file
// sets.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"

class Installer;

struct TrackedFile {
    int32_t counted;       // 1 while its size counts for its variable
    int32_t fileSetIndex;
    int64_t size;
    char condition[512];
    char variable[200];    // the first bracketed name of the file's Dest
    char dest[1560];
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

class DiskSpaceEvaluator {
public:
    // Stores the owner, which gives the variable manager.
    explicit DiskSpaceEvaluator(Installer* owner) noexcept : installer(owner) {}
    DiskSpaceEvaluator(const DiskSpaceEvaluator&) = delete;
    DiskSpaceEvaluator& operator=(const DiskSpaceEvaluator&) = delete;

    Installer* installer;
    Table<TrackedFile> files{100};
    Table<FileSetCondition> fileSetConditions{100};
    StringMap<TrackedVariable> tracked{10, 0.8f};
    StringMap<ConditionVariable> conditionVariables{10, 0.8f};
};
