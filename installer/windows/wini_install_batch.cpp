// The install run's batches: a record is on the disk before the change it
// describes, and a run of many small files in many new folders must not
// wait on the disk once per folder or file. So the file table is taken a
// batch at a time: the batch's entries are planned first (destination,
// conditions, whether the folder and the file are new), the records of
// its new folders ("DIR") and new files ("FILE") are appended to the
// protected copy of the journal and to the installed one together, one
// sync puts them on the disk, and only then are the folders made and the
// files written, each new file at its name. Both are made first and looked
// at only when the name is taken: a folder level the batch recorded is
// made (mkdirat) before it is opened, and a new file is created
// exclusively (O_CREAT|O_EXCL); a name taken meanwhile is then looked at
// and takes the path of what is there (platform/safe_path.h,
// wini_install_file.cpp). The plan itself looks at a new file's name only
// in a folder that is there: a FILE record's undo deletes what it names, so
// it must not go to the disk ahead of a file that was there before the
// backup saved it.
//
// A run killed after the sync and before (or amid) the changes leaves
// records of folders never made and of files never written: the rollback
// passes over what is not there (the undo of a DIR record removes only
// folders that exist, that of a FILE record finds the file missing), so
// they count as undone.
//
// A file that is there already at a name the plan looked at is replaced
// only once its old content is in the backup and the backup on the disk:
// a record that says it was replaced ("FILE OVER") with nothing saved
// would have the undo delete it. So before the records are written the
// batch looks at each such name, compares what is there with the packaged
// content and saves what it will replace (saveTakenNames), one sync for
// the backup and its attributes; then all the batch's records, in the
// order of the entries, go to the journal with one sync. A run killed
// between the two leaves saved files without records: a restore gives a
// file back only over the content that replaced it, so the old content
// still there stays. A name that changes after the look is met again by
// the write, which goes through the folder it holds as ever.
//
// What the plan cannot cover keeps its own record, synced on its own just
// before its change: a name taken after the plan (saved in the backup
// first), a folder removed after the plan, a destination the plan could
// not walk or expand. A batch ends at batchOperations operations or
// kBatchBytes of content and of the content it saves, whichever comes
// first, before a second file for the same path (the second finds the
// first there), and after a file that keeps its own record (the journal's
// records stay in the order of the entries).

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer_ui.h"
#include "common/paths.h"
#include "installer/windows/wini.h"
#include "platform/file_owner.h"
#include "platform/safe_path.h"

namespace {

// A destination's folder, ending with '/', in the one normal form the walks
// to it use (platform::normalizePath): the batch sees "a/./x", "a//x" and
// "a/x" as one folder, so a second file for the same path is never
// planned as new beside the first.
std::string normalFolder(const std::string& path) {
    std::string folder = platform::normalizePath(path);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The levels of `folder` (ending with '/') that neither exist nor are made
// by the batch already (`planned`), shallowest first.
std::vector<std::string> newLevels(const std::string& folder, const std::unordered_set<std::string>& planned) {
    std::vector<std::string> levels;
    size_t i = 0;
    while (i < folder.size() && folder[i] == '/') ++i;  // the root
    for (; i < folder.size(); ++i) {
        if (folder[i] != '/') continue;
        std::string prefix = folder.substr(0, i + 1);
        if (planned.count(prefix) || pathExists(prefix.c_str())) continue;
        levels.push_back(std::move(prefix));
    }
    return levels;
}

// The same when the walk to `folder` (ending with '/') stopped at a name
// that is not there below the folder `reached`: every level below it is
// missing, with no look at each from the root. Empty when `reached` is not
// a folder above `folder` in the same spelling (the caller then looks).
std::vector<std::string> levelsBelow(const std::string& folder, const std::string& reached,
                                     const std::unordered_set<std::string>& planned) {
    std::vector<std::string> levels;
    const std::string above = reached == "/" ? reached : reached + '/';
    if (folder.size() <= above.size() || folder.compare(0, above.size(), above) != 0 ||
        !platform::isNormalAbsolutePath(std::string_view(folder).substr(0, folder.size() - 1)))
        return levels;
    for (size_t i = above.size(); i < folder.size(); ++i) {
        if (folder[i] != '/') continue;
        std::string prefix = folder.substr(0, i + 1);
        if (!planned.count(prefix)) levels.push_back(std::move(prefix));
    }
    return levels;
}

}  // namespace

Wini::PlannedFile Wini::planFileEntry(int index, PlannedDestination* last) {
    PlannedFile plan;
    const FileDescriptor& entry = files[index];
    if (!entry.dest[0]) return plan;
    if (entry.condition[0] && evaluateCondition(entry.condition) == 0) return plan;
    if (entry.fileSetIndex >= 0 && entry.fileSetIndex < fileSets.count) {
        const char* setCondition = fileSets[entry.fileSetIndex].condition;
        if (setCondition[0] && evaluateCondition(setCondition) == 0) return plan;
    }
    plan.install = true;
    if (last && last->valid && last->given == entry.dest) {
        plan.expandFailed = last->expandFailed;
        plan.folder = last->folder;
    } else {
        const RefString expanded = expandToString(entry.dest);
        plan.expandFailed = expanded.empty();
        plan.folder = normalFolder(plan.expandFailed ? std::string(entry.dest) : std::string(expanded.c_str()));
        if (last) *last = PlannedDestination{entry.dest, plan.folder, plan.expandFailed, true};
    }
    // A file is installed under its packaged name (StripExeExt of a file
    // entry is read but changes no name).
    const std::string_view name = entry.name;
    const bool plainName = !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." &&
                           name != "..";
    // A normal folder and a plain name make a normal path as they are.
    plan.path.reserve(plan.folder.size() + name.size());
    plan.path.append(plan.folder).append(name);
    if (!plainName || !platform::isNormalAbsolutePath(std::string_view(plan.folder).substr(0, plan.folder.size() - 1)))
        plan.path = platform::normalizePath(plan.path);
    plan.refused = int(plan.path.size()) >= kPathSize || !isChangeablePath(plan.folder) || !plainName;
    // A path the logs that record it cannot carry: its record would split
    // or be cut.
    if (!plan.refused && entry.logFlags) plan.logFault = logFieldFault(plan.path);
    if (plan.logFault) plan.refused = true;
    return plan;
}

int Wini::planBatch(int first, int entryCount) {
    batch.clear();
    // The folders held on the way to the destinations are walked afresh
    // once per batch: what changed meanwhile is seen.
    fileTargets.forget();
    batchFirst = first;
    batchUnsynced = platform::err::Success;
    std::unordered_set<std::string> plannedFolders;
    std::unordered_set<std::string> plannedPaths;
    plannedPaths.reserve(size_t(std::max(0, std::min(entryCount - first, batchOperations))));
    PlannedDestination destination;
    // Whether the folder the run made last is still the one it made: looked
    // at once a batch, when a file of the batch lies in it.
    enum class Made { Unseen, Same, Other } lastMade = Made::Unseen;
    int operations = 0;
    int64_t bytes = 0;
    int index = first;
    for (bool last = false; index < entryCount && !last; ++index) {
        PlannedFile plan = planFileEntry(index, &destination);
        if (plan.install && !plan.refused) {
            const FileDescriptor& entry = files[index];
            if (index > first && plannedPaths.count(plan.path)) break;
            // Is the folder there, and the name free? A folder the batch
            // makes holds nothing yet.
            bool fileIsNew = false;
            bool taken = false;
            int64_t saved = 0;  // the bytes the backup may take for it
            std::vector<std::string> levels;
            if (plannedFolders.count(plan.folder)) {
                plan.folderRecorded = true;
                fileIsNew = true;
            } else {
                platform::SafePath* target = nullptr;
                if (fileTargets.open(plan.path.c_str(), &target) == platform::err::Success) {
                    if (lastMade == Made::Unseen && !lastMadeFolder.empty() && plan.folder == lastMadeFolder) {
                        platform::EntryStatus folderThere;
                        lastMade = target->folderStatus(&folderThere) == platform::err::Success &&
                                           folderThere.type == platform::EntryType::Directory &&
                                           folderThere.identity == lastMadeIdentity &&
                                           folderThere.owner == platform::effectiveUserId() &&
                                           (folderThere.mode & 022) == 0
                                       ? Made::Same
                                       : Made::Other;
                    }
                    platform::EntryStatus there;
                    // In the folder the run made last, a name is free but
                    // for a file of the run's own (a second entry for one
                    // path): the create then finds it and takes the path
                    // of a file that is there, whose record the run's first
                    // one for it already covers.
                    fileIsNew = (lastMade == Made::Same && plan.folder == lastMadeFolder) ||
                                (target->status(&there) == platform::err::Success &&
                                 there.type == platform::EntryType::Missing);
                    taken = !fileIsNew && !plan.expandFailed;
                    if (taken && entry.backupExisting && there.type == platform::EntryType::Regular)
                        saved = int64_t(std::min<uint64_t>(there.size, uint64_t(kBatchBytes)));
                } else {
                    const std::string& reached = fileTargets.missingBelow();
                    if (!reached.empty()) levels = levelsBelow(plan.folder, reached, plannedFolders);
                    if (levels.empty()) levels = newLevels(plan.folder, plannedFolders);
                    plan.folderRecorded = fileIsNew = !levels.empty();
                }
            }
            const int64_t size = (entry.size > 0 ? entry.size : 0) + saved;
            const int cost = int(levels.size()) + 1;
            if (index > first && (operations + cost > batchOperations || bytes + size > kBatchBytes)) break;
            operations += cost;
            bytes += size;
            plannedPaths.insert(plan.path);
            plan.newLevels = int(levels.size());
            plan.taken = taken;
            if (!levels.empty()) {
                plan.records += "DIR\t" + std::to_string(levels.size()) + "\t" + plan.folder + "\r\n";
                for (std::string& level : levels) plannedFolders.insert(std::move(level));
            }
            // An entry the package may lack is recorded only when the package
            // has its file: nothing is written for it otherwise, and a file
            // someone puts at that name later is not the installation's.
            const bool packaged = !entry.okIfMissing || decompressManager.hasAlias(entry.alias);
            plan.recorded = fileIsNew && (entry.logFlags & 1) != 0 && packaged;
            if (plan.recorded)
                plan.records += std::string("FILE\t") + (entry.backupExisting ? "OVER" : "CREATE") + "\t" + plan.path + "\r\n";
            // A taken name gets its record with the batch's once it is
            // saved. A file that gets its record when it is written ends
            // the batch: the records stay in the order of the entries.
            plan.there.recorded = taken && (entry.logFlags & 1) != 0 && packaged;
            last = !plan.recorded && !taken && (entry.logFlags & 1) != 0 && packaged;
        }
        batch.push_back(std::move(plan));
    }
    return index;
}

void Wini::saveTakenName(InstallerUI* ui, int index, int entryCount, BackupFile& backup) {
    struct Saving {
        bool& on;
        ~Saving() { on = false; }
    } saving{savingTakenNames};
    savingTakenNames = true;
    (void)installFileEntry(ui, index, entryCount, backup);
}

void Wini::commitBatch(InstallerUI* ui, BackupFile& backup) {
    // What the batch replaces, saved and made durable once.
    bool savedAny = false;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!batch[i].taken) continue;
        saveTakenName(ui, batchFirst + int(i), files.count, backup);
        savedAny = savedAny || batch[i].there.backedUp;
    }
    if (savedAny) {
        ErrorChain synced;
        if (backup.Flush(synced)) {
            const std::string why = "the backup could not be synced: " + failureReason(synced);
            backup.failed = true;
            if (backup.failure.empty()) backup.failure = why;
            // Nothing whose old content may not be on the disk is replaced.
            for (PlannedFile& plan : batch) {
                if (!plan.there.backedUp || plan.there.refused) continue;
                plan.there.refused = true;
                const std::string line = "FAILED to overwrite " + plan.path + ": " + why;
                log("ERROR: %s", line.c_str());
                if (errorList) errorList->add(line.c_str());
                if (ui) ui->addDetail(line.c_str(), true);
            }
        }
    }
    // Then the records, in the order of the entries: a taken name's only
    // when it was looked at and may be changed (what could not be read
    // or saved stays, and its record would undo what is not the run's).
    std::string records;
    for (size_t i = 0; i < batch.size(); ++i) {
        PlannedFile& plan = batch[i];
        records += plan.records;
        if (!plan.there.recorded) continue;
        plan.there.recorded = plan.there.looked && !plan.there.refused;
        if (plan.there.recorded)
            records += std::string("FILE\t") + (files[batchFirst + int(i)].backupExisting ? "OVER" : "CREATE") + "\t" +
                       plan.path + "\r\n";
    }
    if (!records.empty()) batchUnsynced = syncJournal(records);
    if (batchUnsynced.failed())
        log("ERROR: Could not sync the action log's records of %d files (%s); they are not installed",
            int(batch.size()), systemReason(batchUnsynced).c_str());
}

platform::ErrorCode Wini::syncJournal(const std::string& records) {
    return actionLogWriter.AppendDurably(records);
}
