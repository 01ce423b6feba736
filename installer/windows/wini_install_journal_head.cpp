// The install run's preparation before its first change: the folders the
// action log and the backup need, noted in the state directory and made;
// the backup opened (beside its protected copy) and the earlier
// installation's saved files carried into it; and the journal's head placed
// at its final path after its protected copy, or everything made so far
// taken back when it cannot be. Until the head stands, a failure refuses
// the run with nothing changed.
#include <algorithm>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "installer/windows/journal_folders.h"
#include "installer/windows/wini.h"
#include "installer/windows/wini_install_run.h"
#include "platform/files.h"
#include "platform/state_dir.h"

bool Wini::makeJournalFolders(InstallRun& run) {
    // The folders the log and the backup need are noted in the state
    // directory before they are made, until the journal records them.
    std::vector<std::string> folders;
    for (const char* path : {static_cast<const char*>(run.logPath), static_cast<const char*>(run.backupPath)}) {
        if (!path[0]) continue;
        std::string folder = path;
        folder.resize(folder.rfind('/') + 1);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        const int levels = InstallerFileUtils::countMissingDirectories(folder.c_str());
        if (levels > 0) run.missing.emplace_back(levels, folder);
    }
    for (const auto& [levels, folder] : run.missing)
        run.pendingNote += std::to_string(levels) + "\t" + folder + "\n";
    const std::string pending = pendingFoldersPath();
    // Without the note a kill before the journal names them would leave
    // folders no run knows of: the run stops before making any.
    if (!run.pendingNote.empty() && !pending.empty())
        if (platform::ErrorCode noted = platform::writeFileAtomic(pending, run.pendingNote, 0600); noted.failed()) {
            log("ERROR: Could not note the folders made for the action log (%s)", pending.c_str());
            refuseInstall(run.ui,
                          withReason("FAILED to note the folders made for the action log in " + pending, noted) +
                              "; nothing was changed");
            return false;
        }
    for (const auto& [levels, folder] : run.missing) {
        // One that cannot be made fails each file placed in it, with its
        // reason; its record names a folder the uninstall finds gone.
        run.madeFolders.make(folder, levels);
        run.folderRecords += "DIR\t" + std::to_string(levels) + "\t" + folder + "\r\n";
    }
    // What they are, with the head, before anything is put in them: the
    // copy and the undo enter none that has another identity by then.
    for (const JournalFolders::MadeFolder& made : run.madeFolders.madeFolders()) {
        run.folderRecords += folderIdentityRecord(made.path, made.identity);
        fileTargets.expectFolder(made.path, made.identity);
    }
    journalFoldersMade();
    return true;
}

void Wini::openInstallBackup(InstallRun& run) {
    // The protected copies of an earlier installation of the product are
    // not this run's: this run's log replaces the log's, its backup file
    // and description are kept at its end. Once this run's log stands in
    // the protected copy's place (placeJournalHead) a recovery must not
    // take the earlier ones for them; until then they stay with the
    // earlier log.
    //
    // The backup of replaced files is written beside its protected copy
    // (where only root can write; beside its final path when the product
    // keeps no protected copies), each record synced before the file it
    // saves is replaced.
    if (run.backupPath[0]) {
        run.backupTemporary = protected_copy::unfinishedBackupPath(run.registration);
        run.backupProtected = !run.backupTemporary.empty();
        if (!run.backupProtected) run.backupTemporary = nameBeside(run.backupPath);
    } else {
        // No backup file to keep: the copies only serve this run's revert.
        char temporary[kPathSize] = {};
        if (getTempFileName(temporary, kPathSize) == 0) {
            // The name only reserves a fresh one; the backup is made exclusively under it.
            (void)platform::deleteFile(temporary);
            run.backupTemporary = temporary;
        }
    }
    if (run.backupTemporary.empty() || run.backup.create(run.backupTemporary.c_str()) != 0) {
        // Shows as failed backups: no file that needs one is replaced.
        log("ERROR: Could not create the backup file %s", run.backupTemporary.c_str());
        run.backup.failed = true;
        run.backupTemporary.clear();
    }
}

void Wini::carryEarlierBackup(InstallRun& run) {
    // The earlier installation's saved files, synced before the log that
    // names this backup takes the earlier log's place.
    if (earlier.found && !earlier.backupPath.empty()) {
        ErrorChain carried;
        if (run.backupTemporary.empty()) {
            if (BackupFile::checkTrusted(earlier.backupPath.c_str(), nullptr) != 1)
                run.carryFailure =
                    run.backup.failure.empty() ? "the backup file could not be made" : run.backup.failure;
        } else if (run.backup.carryFrom(carried, earlier.backupPath.c_str(), logConsole)) {
            run.carryFailure = failureReason(carried);
        }
        if (run.carryFailure.empty())
            log("Carried over %zu saved files of the earlier installation from %s", run.backup.carriedPaths.size(),
                earlier.backupPath.c_str());
    }
    // Its files that it saved nothing of (it made them, or replaced them
    // without saving them): this run saves nothing of them either.
    carriedUnsaved.clear();
    for (const std::string& path : earlier.filePaths)
        if (!run.backup.carriedPaths.count(path)) carriedUnsaved.insert(path);
}

std::string Wini::journalHeadText(const InstallRun& run) {
    // Header, variables and the in-progress mark.
    std::string text = std::string(run.savedDescription) + "\r\n" + run.backupPath + "\r\n";
    std::vector<std::pair<std::string, std::string>> kept;
    collectLogVariables(kept);
    text += "NUMVARS\t" + std::to_string(kept.size()) + "\r\n";
    for (const auto& [name, value] : kept) text += "VAR\t" + name + "\t" + value + "\r\n";
    text += std::string(ActionLogFormat::kJournalKey) + "\tINSTALL\t" +
            (run.backupPath[0] && !run.backupTemporary.empty() ? run.backupTemporary : std::string("-")) + "\r\n";
    // The earlier installation's records come first: the uninstallation
    // goes by the first record of each object.
    text += earlier.records;
    text += run.folderRecords;
    return text;
}

bool Wini::placeJournalHead(InstallRun& run) {
    // The journal's head is put at the final path in one step and then
    // appended to, each record synced.
    run.logText = journalHeadText(run);
    // The protected copy first, then the installed journal: a run killed
    // at any point leaves a protected copy that holds at least what the
    // installed one does, and it follows every record.
    std::string why = run.carryFailure;
    const bool replaced = run.carryFailure.empty() && keepProtectedLog(run.logText, &why);
    // The protected log is this run's once replaced: the earlier protected
    // backup and description are not its (the backup's saved files are in
    // this run's backup file, which its mark names). One left behind would
    // be taken for this run's by a recovery, so a copy that cannot be
    // replaced stops the run here, before anything is changed. The
    // description put in its place is this run's own: whatever the run
    // leaves registered, its uninstall reads it there, never from a folder
    // another user may control.
    auto forgetEarlierCopies = [&](std::string* reason) {
        platform::ErrorCode code = protected_copy::forget(run.registration, protected_copy::Kind::Backup);
        if (!code.failed()) code = keepOwnDescription(run.registration);
        if (code.failed()) *reason = systemReason(code);
        return !code.failed();
    };
    const bool keptHead = replaced && forgetEarlierCopies(&why) && followProtectedLog(&why);
    // The records go through the file this run put at the name, never
    // through whatever is at the name by the time it is opened again.
    PlacedFile journal;
    ErrorChain opened;
    platform::FileHandle placed = platform::kInvalidFile;
    platform::ErrorCode head = platform::err::Success;
    if (keptHead && (head = journal.create(run.logPath)) == platform::err::Success &&
        (head = journal.write(run.logText)) == platform::err::Success)
        head = journal.commit(0600, &placed);
    const bool headWritten = keptHead && head == platform::err::Success;
    if (headWritten) installedLog.hold(run.logPath, placed);
    if (!headWritten || openActionLogForAppending(opened, actionLogWriter, run.logPath, &installedLog)) {
        if (keptHead) why = headWritten ? failureReason(opened) : systemReason(head);
        if (keptHead) log("ERROR: Could not save the action log at %s", run.logPath);
        abandonJournalHead(run, journal, replaced);
        if (!run.carryFailure.empty())
            refuseInstall(run.ui, withReasonText("FAILED to carry over the saved files of the earlier installation of " +
                                                     run.registration,
                                                 run.carryFailure) +
                                      "; nothing was changed");
        else
            refuseInstall(run.ui,
                          withReasonText(keptHead ? std::string("FAILED to save the action log ") + run.logPath
                                                  : std::string("FAILED to keep the protected copy of the action log"),
                                         why));
        return false;
    }
    // A note left names only folders, which the next run removes only when empty.
    if (!run.pendingNote.empty()) (void)platform::deleteFile(pendingFoldersPath().c_str());
    // Each record is synced to the protected copy, which a recovery goes by,
    // before the change it describes; the installed log is synced at the
    // end (and after each record again if the protected copy fails).
    actionLogWriter.flushEachWrite = protectedLogWriter.IsOpen() ? 0 : 1;
    // The whole log is kept in memory as well: a line the file failed to
    // take is still saved at the end.
    actionLogWriter.mirror = &run.logText;
    return true;
}

void Wini::abandonJournalHead(InstallRun& run, PlacedFile& journal, bool replaced) {
    stopFollowingProtectedLog();
    // A protected log this run replaced goes; the earlier installation's is
    // put back when it was one (its backup and description are still kept
    // beside it). Whether the copy went decides nothing more: the run is
    // refused.
    if (replaced && (!earlier.fromProtectedCopy || !keepProtectedLog(earlier.text)))
        (void)protected_copy::forget(run.registration, protected_copy::Kind::Log);
    journal.abandon();
    run.backup.close();
    // No journal names it: what stays is a leftover the next start removes.
    if (!run.backupTemporary.empty()) (void)platform::deleteFile(run.backupTemporary.c_str());
    // The folders made for it go again (only when empty), wherever they
    // are now: found by the descriptors held since they were made, never
    // by their paths, which another user may have pointed elsewhere.
    run.madeFolders.removeMade();
    // A note left names only folders, which the next run removes only when empty.
    if (!run.pendingNote.empty()) (void)platform::deleteFile(pendingFoldersPath().c_str());
}
