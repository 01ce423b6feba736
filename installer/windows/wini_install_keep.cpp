// The install run's end-of-run saving: the journal closed (saved again
// whole from memory when the file did not take it), its protected copy
// kept, the backup of replaced files put at its final path and at its
// protected copy with the list of its files' owners, modes and times
// beside each, and the saved description's protected copy. A failure of
// any of them fails the run: what it names could not be given back.
//
// The copies that go into the registration's protected folder (the log,
// the description, the backup's rename) each have their content synced
// before they take their name, and the folder is synced once after the
// last, not once for each. A power loss before that sync finds at each name
// either this run's copy or the one there before: the log copy followed
// record by record during the run (every record on the disk already), the
// run's own description kept before its first change, the backup at the
// unfinished name the journal's head marks. Each is one the recovery goes
// by as it does when the run is killed at the end; nothing after this
// saving (the registration, a revert) comes before the folder's sync.
#include <string>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/wini.h"
#include "installer/windows/wini_install_run.h"
#include "platform/file_replace.h"
#include "platform/files.h"

void Wini::closeInstallJournal(InstallRun& run) {
    // A failed sync of the installed journal sets writeFailed: it is then
    // saved again whole from memory below.
    ErrorChain closing;
    platform::ErrorCode flushed = platform::err::Success;
    if (actionLogWriter.IsOpen() && actionLogWriter.Flush(closing))
        flushed = platform::ErrorCode(closing.code() > 0 ? closing.code() : 0);
    actionLogWriter.Close(closing);
    actionLogWriter.mirror = nullptr;
    stopFollowingProtectedLog();
    // A backup whose end could not be written or synced is as much a
    // failure as one that could not take a file.
    run.backupFailed = run.backup.failed;
    run.backupEnded = run.backup.close() == 0;
    run.backupFailure = run.backup.failure;
    // The fallback: a log the file did not take whole is written again from
    // memory (still marked in progress); a failure to save it fails the run.
    if (!actionLogWriter.writeFailed) return;
    log("WARNING: The action log could not be written whole (%s); saving it from memory", run.logPath);
    PlacedFile again;
    platform::FileHandle placed = platform::kInvalidFile;
    platform::ErrorCode saved = again.create(run.logPath);
    if (saved == platform::err::Success) saved = again.write(run.logText);
    if (saved == platform::err::Success) saved = again.commit(0600, &placed);
    if (saved != platform::err::Success) {
        log("ERROR: Could not save the action log at %s", run.logPath);
        if (errorList)
            errorList->add(withReason(std::string("FAILED to save the action log ") + run.logPath, saved).c_str());
        run.result = -1;
        return;
    }
    installedLog.hold(run.logPath, placed);
    // A disk that refused the journal is news for the person running the
    // installer, even when the fallback made it durable.
    const std::string text =
        flushed.failed() ? withReason(std::string("WARNING: The action log ") + run.logPath +
                                          " could not be put on the disk; it was saved again whole",
                                      flushed)
                         : std::string("WARNING: The action log ") + run.logPath +
                               " could not be written whole; it was saved again whole";
    if (run.ui) run.ui->addDetail(text.c_str(), true);
}

void Wini::keepInstallJournal(InstallRun& run) {
    // The protected copy follows the journal: the whole log as this run
    // wrote it. Without it, an installation in a folder others can write
    // could not be undone by what root wrote: the run fails, and no older
    // copy is left to stand for this run's log.
    std::string why;
    if (keepProtectedLog(run.logText, &why, false)) {
        run.protectedNamesUnsynced = true;
    } else {
        // The run fails here: its error is what is reported.
        (void)protected_copy::forget(registrationName(), protected_copy::Kind::Log);
        run.result = -1;
        if (errorList)
            errorList->add(withReasonText("FAILED to keep the protected copy of the action log", why).c_str());
    }
}

void Wini::keepInstallBackup(InstallRun& run) {
    if (run.backupFailed || !run.backupEnded) {
        if (errorList)
            errorList->add(
                withReasonText("FAILED to keep the backups of replaced files", run.backupFailure).c_str());
        run.result = -1;
    }
    const char* backupPath = run.backupPath;
    const std::string& temporary = run.backupTemporary;
    // A backup not ended whole holds its saved files' owners, modes and
    // times only in the file beside it: wherever the backup goes, a copy
    // of that file goes beside it, or a restore would give the files back
    // as root's 0600 with new times.
    const std::string attributes = temporary.empty() ? std::string() : BackupFile::attributesPathOf(temporary);
    const bool attributesBeside = !run.backupEnded && !attributes.empty() && platform::pathExists(attributes.c_str());
    auto attributesAlong = [&](const std::string& to) {
        if (to.empty()) return;
        const std::string there = BackupFile::attributesPathOf(to);
        if (!attributesBeside) {
            // One an earlier run left there is no record of this backup.
            if (platform::pathExists(there.c_str())) (void)platform::deleteFile(there.c_str());
            return;
        }
        const platform::ErrorCode code = copyIntoPlace(attributes.c_str(), there.c_str(), 0600);
        if (code == platform::err::Success) return;
        log("ERROR: Could not keep the owners, modes and times of the saved files at %s", there.c_str());
        if (errorList)
            errorList->add(
                withReason("FAILED to keep the owners, modes and times of the saved files at " + there, code).c_str());
        run.result = -1;
    };
    keepProtectedFiles(run.backupProtected ? nullptr : temporary.c_str(), backupPath, run.savedDescription,
                       run.result);
    if (!registrationName().empty()) run.protectedNamesUnsynced = true;
    if (!run.backupProtected && backupPath[0] && !temporary.empty() && !registrationName().empty()) {
        const std::string kept = protected_copy::pathOf(registrationName(), protected_copy::Kind::Backup);
        if (!kept.empty() && platform::pathExists(kept.c_str())) attributesAlong(kept);
    }
    if (run.backupProtected && backupPath[0] && !temporary.empty()) {
        // The protected copy is the finished file itself; the installed one
        // is copied from it (the log's mark names the unfinished name until
        // the rename, and a recovery reads the protected copy after it).
        const std::string kept = protected_copy::pathOf(run.registration, protected_copy::Kind::Backup);
        attributesAlong(kept);
        attributesAlong(backupPath);
        platform::ErrorCode code = platform::replaceFileByRename(temporary.c_str(), kept.c_str());
        const bool renamed = code == platform::err::Success;
        // With the names of the log's and the description's copies.
        if (renamed) code = platform::syncFolderOf(kept.c_str());
        if (code == platform::err::Success) run.protectedNamesUnsynced = false;
        if (code != platform::err::Success) {
            log("ERROR: Could not keep the protected copy of the backup file at %s", kept.c_str());
            if (errorList)
                errorList->add(withReason("FAILED to keep the protected copy of the backup file", code).c_str());
            run.result = -1;
            // The run stays registered (without a revert) and its mark goes
            // with the registration: the saved files must then be where its
            // log's head says, or the uninstallation could not give them back.
            // They are copied from where they are now: the protected copy
            // when the rename was made and only the folder's sync failed.
            const std::string from = renamed ? kept : temporary;
            const platform::ErrorCode placed = copyIntoPlace(from.c_str(), backupPath, 0600);
            if (placed == platform::err::Success) {
                // A private copy in the run's folder, which goes with the run.
                if (!renamed) (void)platform::deleteFile(temporary.c_str());
            } else {
                log("ERROR: Could not save the backup file at %s; it stays at %s", backupPath, from.c_str());
                if (errorList)
                    errorList->add(
                        withReason(std::string("FAILED to save the backup file ") + backupPath, placed).c_str());
            }
        } else if ((code = copyIntoPlace(kept.c_str(), backupPath, 0600)) != platform::err::Success) {
            log("ERROR: Could not save the backup file at %s", backupPath);
            if (errorList)
                errorList->add(withReason(std::string("FAILED to save the backup file ") + backupPath, code).c_str());
            run.result = -1;
        }
    } else if (backupPath[0] && !temporary.empty()) {
        attributesAlong(backupPath);
        platform::ErrorCode code = platform::replaceFileByRename(temporary.c_str(), backupPath);
        if (code == platform::err::Success) code = platform::syncFolderOf(backupPath);
        if (code != platform::err::Success) {
            // The log's mark still names the unfinished name: a rollback or
            // an uninstallation reads the backup there.
            log("ERROR: Could not save the backup file at %s", backupPath);
            if (errorList)
                errorList->add(withReason(std::string("FAILED to save the backup file ") + backupPath, code).c_str());
            run.result = -1;
        }
    } else if (!temporary.empty()) {
        // It served only this run's revert; one left is in the run's folder, which goes with the run.
        (void)platform::deleteFile(temporary.c_str());
    }
    // Copied beside each place the backup went; one left beside a backup
    // that stayed at its unfinished name is what a rollback reads there.
    if (attributesBeside && !platform::pathExists(temporary.c_str())) (void)platform::deleteFile(attributes.c_str());
    keepProtectedNames(run);
}

void Wini::keepProtectedNames(InstallRun& run) {
    if (!run.protectedNamesUnsynced) return;
    run.protectedNamesUnsynced = false;
    const platform::ErrorCode code = protected_copy::syncFolder(registrationName());
    if (code == platform::err::Success) return;
    // Each copy is whole at its name; a power loss could still bring back
    // the one before it, so the run fails as it does when a copy's own
    // sync fails.
    log("ERROR: Could not put the protected copies of \"%s\" on the disk", registrationName().c_str());
    if (errorList) errorList->add(withReason("FAILED to keep the protected copies of the installation", code).c_str());
    run.result = -1;
}

void Wini::keepProtectedFiles(const char* tempBackup, const char* backupPath, const char* savedDescription,
                              int& result) {
    const std::string registration = registrationName();
    if (registration.empty()) return;
    // A copy that could not be kept is removed: no older one stands for it.
    auto fail = [&](const char* what, platform::ErrorCode code, protected_copy::Kind kind) {
        // The keeping failed and is reported below; a copy left is older than this run's log.
        (void)protected_copy::forget(registration, kind);
        RefString reason = win32ErrorText(uint32_t(code));
        log("ERROR: Could not keep the protected copy of the %s of \"%s\": %s", what, registration.c_str(),
            reason.c_str() ? reason.c_str() : "unknown error");
        if (errorList)
            errorList->add(withReason(std::string("FAILED to keep the protected copy of the ") + what, code).c_str());
        result = -1;
    };
    // The backup as this run wrote it beside its final path (a file of
    // root's that nobody else can write); none when it was written beside
    // its protected copy (put in place by the caller).
    platform::ErrorCode code = platform::err::Success;
    // Their names are synced by the caller, with the log's (keepProtectedNames).
    if (backupPath[0] && tempBackup && tempBackup[0])
        code = protected_copy::keepFile(registration, protected_copy::Kind::Backup, tempBackup, false);
    if (code != platform::err::Success) fail("backup file", code, protected_copy::Kind::Backup);
    // The saved description as the run left it, when it is still a file
    // of root's that nobody else can write; one another user put in its
    // place is not kept (the uninstallation then reads the installed one
    // under the trust rules).
    // Where there is none, or another user's stands in its place, the copy
    // of the run's own description kept before its first change stays.
    code = savedDescription[0] && pathExists(savedDescription)
               ? protected_copy::keepFile(registration, protected_copy::Kind::Description, savedDescription, false)
               : platform::err::Success;
    if (code == platform::err::AccessDenied) {
        log("WARNING: The saved description %s is not root's alone; the protected copy of the run's own is kept",
            savedDescription);
    } else if (code != platform::err::Success) {
        fail("saved description", code, protected_copy::Kind::Description);
    }
}
