// The disk-space account: files counted in and out as variables change,
// and the rows per file system.
#include "installer/core/disk_space_evaluator.h"

#include <cstring>

#include "common/file_utils.h"
#include "common/paths.h"
#include "installer/core/installer.h"
#include "platform/normal_path.h"

namespace {

constexpr const char* kEvaluateOrigin = "DiskSpaceEvaluator::evaluateDiskSpace";
// The longest variable name a condition scan takes between brackets.
constexpr size_t kLongestConditionName = 511;

// A text into a char[N] field keeps at most N - 1 characters.
template <size_t N>
void copyField(char (&field)[N], const char* text) {
    copyBounded(field, text, int(N));
}

// Null and empty are different here: null equals only null, so a variable with no value yet
// differs from one whose first reported value is "".
bool sameText(const RefString& a, const char* b) {
    if (a.isNull() || !b) return a.isNull() && !b;
    return std::strcmp(a.c_str(), b) == 0;
}

// One requested destination before grouping. `grouped` marks a row already taken into a result
// row, so that its bytes are added once.
struct WorkingRow {
    RefString directory;
    int64_t requiredBytes = 0;
    bool grouped = false;
};

}  // namespace

// Has to run before the files below the variable are added, since addFile turns away a file whose
// variable is not yet in `tracked`.
void DiskSpaceEvaluator::addTrackedVariable(const char* name) {
    if (!name || !*name) return;
    tracked.getOrInsert(name, TrackedVariable{});
}

// The condition's index is simply its place in the order of calls. A file set has to be added
// before its files, because addFile reads the condition by that index at once.
ErrorChain& DiskSpaceEvaluator::addFileSet(ErrorChain& err, const FileSetDescriptor& fileSet) {
    ErrorChain::release(err);
    FileSetCondition condition;
    copyField(condition.text, fileSet.condition);
    // Nothing the evaluation needs is lost when this fails: a missing
    // condition only means the file set's files are counted on their own.
    fileSetConditions.append(condition);
    return err;
}

// Takes the text between the first '[' and the next ']' as the variable: "[DATA]/lib/a.so" goes to
// DATA. A destination without such a pair gives -1, as does a record or text that could not be
// stored.
int DiskSpaceEvaluator::addFile(const FileDescriptor& file, int fileSetIndex) {
    if (!file.dest[0]) return -1;
    const char* open = std::strchr(file.dest, '[');
    if (!open) return -1;
    const char* close = std::strchr(open + 1, ']');
    if (!close) return -1;
    const size_t length = size_t(close - open - 1);
    // A name too long is refused, not cut, because a cut name could match another variable. With
    // the limit of 200, 199 characters still fit beside the closing zero.
    if (length >= TrackedFile::kVariableLimit) return -1;
    char variable[TrackedFile::kVariableLimit];
    std::memcpy(variable, open + 1, length);
    variable[length] = 0;
    if (!tracked.contains(variable)) return -1;

    TrackedFile entry;
    entry.fileSetIndex = fileSetIndex;
    entry.size = file.size;
    // Cut as the fixed fields once were (their size less one).
    entry.condition = texts.keep(file.condition, TrackedFile::kConditionLimit + 1);
    entry.variable = texts.keep(variable, TrackedFile::kVariableLimit + 1);
    entry.dest = texts.keep(file.dest, TrackedFile::kDestLimit + 1);
    if (!entry.condition || !entry.variable || !entry.dest || !files.append(entry)) return -1;
    const int index = files.count - 1;
    // A file whose conditions name no variable is never reported again: its
    // conditions cannot change, so it is counted now when they hold (else
    // its destination would never show the space it needs).
    if (registerConditionVariables(index) == 0) setCounted(files[index], conditionsHold(files[index]));
    // A file whose conditions do name a variable is still uncounted here. Its size enters the
    // account when variableChanged reports one of those variables.
    return 0;
}

// Counts occurrences, not distinct names. A name used twice enters the file's index twice, which
// does no harm: the second setCounted finds the state unchanged and adds nothing.
int DiskSpaceEvaluator::registerConditionVariables(int index) {
    int found = 0;
    const TrackedFile& file = files[index];
    const char* texts[2] = {file.condition, nullptr};
    if (file.fileSetIndex >= 0 && file.fileSetIndex < fileSetConditions.count)
        texts[1] = fileSetConditions[file.fileSetIndex].text;
    for (const char* text : texts) {
        if (!text) continue;
        for (const char* p = std::strchr(text, '['); p; p = std::strchr(p, '[')) {
            const char* close = p + 1;
            while (*close && *close != ']' && size_t(close - p - 1) <= kLongestConditionName) ++close;
            // An unclosed bracket or a name over 511 characters ends the scan of this text; names
            // found before it stay registered.
            if (*close != ']' || size_t(close - p - 1) > kLongestConditionName) break;
            const size_t length = size_t(close - p - 1);
            // Moved on before the test for an empty name, so that "[]" is stepped over and not
            // found again without end.
            p = close + 1;
            if (length == 0) continue;
            char name[kLongestConditionName + 1];
            // p already stands past the bracket, so the name is reached back from close: in "[A]
            // == 1" close is at 2 and length is 1, so the copy starts at 1.
            std::memcpy(name, close - length, length);
            name[length] = 0;
            auto position = conditionVariables.getOrInsert(name, ConditionVariable{});
            if (!position.valid()) continue;
            position.value().fileIndexes.append(index);
            ++found;
        }
    }
    return found;
}

// Both the file's own condition and its file set's must hold. Without a variable manager nothing
// can be evaluated and every file counts.
bool DiskSpaceEvaluator::conditionsHold(const TrackedFile& file) {
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;
    auto holds = [&](const char* text) {
        if (!text || !*text || !variables) return true;
        return variables->evaluateCondition(text) != 0;
    };
    if (!holds(file.condition)) return false;
    if (file.fileSetIndex >= 0 && file.fileSetIndex < fileSetConditions.count)
        return holds(fileSetConditions[file.fileSetIndex].text);
    return true;
}

// Only a change of state moves the total, so repeated calls are harmless: a file of 4096 bytes
// adds 4096 when first counted, nothing when counted again, and takes the same 4096 off when its
// condition fails. This relies on the size staying fixed while the file is counted.
void DiskSpaceEvaluator::setCounted(TrackedFile& file, bool counted) {
    const bool was = file.counted != 0;
    file.counted = counted ? 1 : 0;
    if (was == counted) return;
    TrackedVariable* variable = tracked.lookup(file.variable);
    if (!variable) return;
    variable->requiredBytes += counted ? file.size : -file.size;
}

bool DiskSpaceEvaluator::isTracked(const char* name) const {
    return name && (tracked.contains(name) || conditionVariables.contains(name));
}

ErrorChain& DiskSpaceEvaluator::variableChanged(ErrorChain& err, const char* name, const char* value) {
    ErrorChain::release(err);
    if (!name) return err;
    // A new folder moves no bytes: the required bytes are kept by variable, not by folder, so only
    // the directory is replaced.
    if (TrackedVariable* variable = tracked.lookup(name)) {
        RefString directory;
        directory.assign(platform::normalizePath(value ? value : "").c_str());
        if (!sameText(variable->directory, directory.c_str())) variable->directory = directory;
        return err;
    }
    ConditionVariable* variable = conditionVariables.lookup(name);
    if (!variable || sameText(variable->lastValue, value)) return err;
    variable->lastValue.assign(value);
    // The conditions are evaluated with the variable manager's values, not with `value`. The
    // manager must therefore hold the new value before this call; a later report of the same value
    // returns early and counts nothing again.
    for (int index : variable->fileIndexes) {
        if (index < 0 || index >= files.count) continue;
        setCounted(files[index], conditionsHold(files[index]));
    }
    return err;
}

// Works in two passes: the first checks every name and collects its folder and bytes, the second
// merges folders and reads the free space. An error in either leaves `rows` empty.
ErrorChain& DiskSpaceEvaluator::evaluateDiskSpace(ErrorChain& err, const Table<RefString>& names,
                                                  Table<DiskSpaceRequirement>& rows) {
    ErrorChain::release(err);
    rows.clear();
    VariableManager* variables = installer ? installer->getVariableManager() : nullptr;

    Table<WorkingRow> working;
    for (const RefString& name : names) {
        const char* text = name.c_str() ? name.c_str() : "";
        const TrackedVariable* variable = tracked.lookup(text);
        if (!variable) {
            return newError(err, kEvaluateOrigin, -1,
                            "The destination variable \"%s\" is not from the tracked variables", text);
        }
        WorkingRow row;
        row.directory = variable->directory;
        // No change has been reported for this variable yet, so its present value is expanded from
        // "[name]". The result serves this row only and is not stored in the tracked variable.
        if (row.directory.empty() && variables) {
            RefString reference = RefString::concat("[", text, "]");
            RefString expanded;
            variables->expandToString(reference.c_str(), expanded, true);
            row.directory.assign(platform::normalizePath(expanded.c_str() ? expanded.c_str() : "").c_str());
        }
        if (row.directory.empty()) {
            return newError(err, kEvaluateOrigin, -1,
                            "Could not get free disk space from an empty directory with variable name \"%s\"", text);
        }
        // The destination itself need not exist yet; some existing folder above it is enough.
        if (InstallerFileUtils::nearestExistingParent(row.directory.c_str()).empty()) {
            return newError(err, kEvaluateOrigin, -1,
                            "Could not get free disk space from invalid directory name \"%s\"", row.directory.c_str());
        }
        row.requiredBytes = variable->requiredBytes;
        if (!working.append(row)) return newError(err, kEvaluateOrigin, -1, "Out of memory evaluating the disk space");
    }

    // Destinations on one file system draw on one free space: they become
    // one row under their common folder.
    for (int32_t i = 0; i < working.count; ++i) {
        if (working[i].grouped) continue;
        working[i].grouped = true;
        DiskSpaceRequirement group;
        group.directory = working[i].directory;
        group.requiredBytes = working[i].requiredBytes;
        // With A needing 100, B 50 and C 30, and only A and C sharing a root, A's pass makes one
        // row of 130, B gets its own, and C is skipped when its turn comes.
        for (int32_t j = i + 1; j < working.count; ++j) {
            if (working[j].grouped) continue;
            RefString root = InstallerFileUtils::commonRoot(group.directory, working[j].directory);
            if (root.empty()) continue;
            working[j].grouped = true;
            // Later rows are compared with this common folder, no longer with the first row's own.
            group.directory = root;
            group.requiredBytes += working[j].requiredBytes;
        }
        // Tested after the merge and before the free space is read, so a group that needs nothing
        // cannot make the evaluation fail.
        if (group.requiredBytes <= 0) continue;
        ErrorChain cause;
        if (InstallerFileUtils::getDiskFreeSpace(cause, group.directory.c_str(), &group.freeBytes)) {
            // Earlier groups may already have added rows; they are dropped so that the caller
            // never sees a partial result beside an error.
            rows.clear();
            return wrapError(err, cause, kEvaluateOrigin, -1, "Could not get the free disk space of \"%s\" directory",
                             group.directory.c_str());
        }
        if (!rows.append(group)) {
            rows.clear();
            return newError(err, kEvaluateOrigin, -1, "Out of memory evaluating the disk space");
        }
    }
    return err;
}
