// The install run: every packaged file whose conditions hold goes to its
// destination (what it replaces saved in the backup file first), then the
// action steps run. The action log is a journal at its final path, marked
// in progress until the registration, each record synced before the change
// it records (installer_journal.cpp; the files' and their folders' records
// a batch at a time, wini_install_batch.cpp): a run killed at any point
// leaves a log that the next run rolls back. A program of the
// additional installations that cannot be started, or a registry value of
// theirs that cannot be written, fails the run (unless the action is marked
// IgnoreErrors): reported as a success, the product would silently lack it.
// One file's step, and the deletion of a file whose program may still run,
// are in wini_install_file.cpp.
//
// install() is a run of named steps, each with its failure branches beside
// it and sharing one InstallRun: the paths read and checked, the earlier
// installation carried, the journal's folders noted and made, the backup
// opened and the earlier backups carried into it, the journal's head placed
// (until here a failure refuses the run with nothing changed), the file
// batches, the action steps, and the end-of-run saving: the journal closed
// (saved again from memory when the file did not take it whole), its
// protected copy, the backup's copies, the result reported.

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "installer/core/store_failure.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/journal_folders.h"
#include "installer/windows/wini.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/normal_path.h"
#include "platform/program_wait.h"
#include "platform/state_dir.h"

namespace {

struct ActionStep {
    int bit;
    const char* logLine;
    const char* statusText;
};

constexpr ActionStep kActionSteps[] = {
    {1, "Updating environment variables", "Updating environment variables"},
    {2, "Updating INI files", "Updating .ini files"},
    {4, "Modifying files", "Modifying files"},
    {8, "Creating shortcuts", "Creating shortcuts"},
    {16, "Updating firewall rules", "Updating Firewall"},
    {32, "Performing additional installations", "Running additional installations"},
};

// Why isChangeablePath refused a path the run would write.
constexpr const char* kRefusedPath = "it is not a full path, holds an unexpanded variable or is the root";

}  // namespace

bool Wini::isChangeablePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.find('[') != std::string::npos) return false;
    return path.find_first_not_of('/') != std::string::npos;
}

int Wini::runInstallStep(int bit, InstallerUI* ui) {
    switch (bit) {
        case 1: return updateEnvironment(&actionLogWriter, ui);
        case 2: return updateIniFiles(&actionLogWriter, ui);
        case 4: return modifyFiles(&actionLogWriter, ui);
        case 8: return createShortcuts(&actionLogWriter, ui);
        case 16: return updateFirewall(&actionLogWriter, ui);
        case 32: {
            countingInstallFailures = true;
            additionalInstallFailures = 0;
            const int result = runFiles(ui, "AdditionalInstall");
            countingInstallFailures = false;
            return result != 0 || additionalInstallFailures != 0 ? 1 : 0;
        }
        default: return 0;
    }
}

bool Wini::noteProgramStart(const ErrorChain& err, const char* file, bool ignoreErrors) {
    if (!err || isExitCodeError(err)) return false;
    // A program root may not run, or one that a signal ended, failed its
    // step in every list: listed with the run's errors, not only a notice.
    // Outside the install step the run still succeeds and no summary of
    // its errors is printed: its line is said as it happens too (false).
    const bool ranNot = isSignalEndError(err) || isRefusedProgramError(err);
    if (!countingInstallFailures) {
        if (ranNot && !ignoreErrors && errorList) errorList->add(programFailure(err, file).substr(0, 1559).c_str());
        return false;
    }
    return noteAdditionalInstallFailure(ranNot ? programFailure(err, file)
                                               : std::string("FAILED to start ") + (file ? file : "") + ": " +
                                                     err.toString().c_str(),
                                        ignoreErrors);
}

bool Wini::noteAdditionalInstallFailure(const std::string& text, bool ignoreErrors) {
    if (!countingInstallFailures) return false;
    if (ignoreErrors) {
        log("WARNING: Ignored (IgnoreErrors): %s", text.c_str());
        return false;
    }
    ++additionalInstallFailures;
    if (errorList) errorList->add(text.substr(0, 1559).c_str());
    return true;
}

// What the steps of one install run share. It lives as long as the run:
// the journal writer mirrors into logText until the end-of-run saving.
struct Wini::InstallRun {
    InstallerUI* ui = nullptr;
    char savedDescription[kPathSize] = {};
    char backupPath[kPathSize] = {};
    char logPath[kPathSize] = {};
    // The protected copies' name (the product's registration).
    std::string registration;
    // The folders made for the log and the backup: their levels, the note
    // that names them in the state directory until the journal does, and
    // the journal's records of them.
    std::vector<std::pair<int, std::string>> missing;
    std::string pendingNote;
    std::string folderRecords;
    // The folders this run made for them, held by their descriptors: a
    // run refused before its journal names them takes them away again
    // wherever another user moved them meanwhile.
    JournalFolders madeFolders;
    // The backup of replaced files, written at backupTemporary (beside
    // its protected copy when backupProtected); empty when none was made.
    BackupFile backup;
    std::string backupTemporary;
    bool backupProtected = false;
    // Why the earlier installation's saved files could not be carried.
    std::string carryFailure;
    // The whole journal as this run wrote it.
    std::string logText;
    // The backup's state when it was closed at the end of the run.
    bool backupFailed = false;
    bool backupEnded = false;
    std::string backupFailure;
    int fileError = 0;
    int stepErrors = 0;
    int result = 0;
};

int Wini::install(InstallerUI* ui) {
    sayInstallerUi(ui);
    // What the journal's writers have to say reaches this run's front end.
    struct JournalUi {
        InstallerUI*& held;
        ~JournalUi() { held = nullptr; }
    } journalUiHeld{journalUi};
    journalUi = ui;
    InstallRun run;
    run.ui = ui;
    if (!readInstallPaths(run)) return -1;
    if (!checkStoresBeforeChange(run)) return -1;
    if (!carryEarlierInstallation(run)) return -1;
    iniCreations = IniCreations{};
    checkedDestinations.clear();
    changeableDestinations.clear();
    lastCheckedDestination.clear();
    planUninstallerCopy();
    if (!makeJournalFolders(run)) return -1;
    run.registration = registrationName();
    openInstallBackup(run);
    carryEarlierBackup(run);
    if (!placeJournalHead(run)) return -1;
    installFileBatches(run);
    runActionSteps(run);
    closeInstallJournal(run);
    keepInstallJournal(run);
    keepInstallBackup(run);
    return reportInstallResult(run);
}

void Wini::sayInstallerUi(InstallerUI* ui) {
    if (!logConsole) return;
    if (!ui) {
        log("No installer UI specified");
    } else {
        const char* name = ui->getName();
        log("Installer UI implementation is %s", name ? name : "<unspecified>");
    }
}

int Wini::refuseInstall(InstallerUI* ui, const std::string& listed) {
    if (errorList) errorList->add(listed.c_str());
    setControlVariable(InstallErrorRole, "1");
    if (ui) ui->setStatus("There were errors during the installation.");
    if (errorList) errorList->show(ui, "Encountered errors during installation:");
    return -1;
}

bool Wini::readInstallPaths(InstallRun& run) {
    getUninstallXmlFile(run.savedDescription, kPathSize);
    savedDescriptionPath = platform::normalizePath(run.savedDescription);
    getInstallBackupFile(run.backupPath, kPathSize);
    // Nothing is changed unless every change can be journalled: without the
    // action log the installation could neither be rolled back after a
    // crash nor uninstalled.
    if (getInstallLogFile(run.logPath, kPathSize) != 0 || !run.logPath[0]) {
        log("ERROR: The description names no action log; the installation cannot be uninstalled");
        refuseInstall(run.ui, "FAILED to save the action log: the description names no action log file");
        return false;
    }
    if (!isChangeablePath(run.logPath)) {
        log("ERROR: Refusing to write the action log at \"%s\"", run.logPath);
        refuseInstall(run.ui, std::string("FAILED to save the action log ") + run.logPath + ": " + kRefusedPath);
        return false;
    }
    if (run.backupPath[0] && !isChangeablePath(run.backupPath)) {
        log("ERROR: Refusing to write the backup file at \"%s\"", run.backupPath);
        refuseInstall(run.ui, std::string("FAILED to save the backup file ") + run.backupPath + ": " + kRefusedPath);
        return false;
    }
    return refuseUnrecordableHead(run);
}

bool Wini::refuseUnrecordableHead(InstallRun& run) {
    // The log's head names the saved description and the backup file, and
    // its DIR records the folders made for the log and the backup: a path
    // one of those lines could not carry (a line break would end it, and
    // the rest would be read as a record of its own) leaves a log that
    // neither the rollback nor an uninstallation can read. Refused, as the
    // files' paths are, before anything is written.
    const std::pair<const char*, const char*> heads[] = {{"the action log", run.logPath},
                                                         {"the backup file", run.backupPath},
                                                         {"the installation description", run.savedDescription}};
    for (const auto& [what, path] : heads) {
        const char* fault = logFieldFault(path);
        if (!fault) continue;
        log("ERROR: Refusing to write %s at \"%s\": its path cannot be recorded in the action log (%s)", what,
            shownText(path).c_str(), fault);
        refuseInstall(run.ui, std::string("FAILED to save ") + what + " " + path +
                                  ": the path cannot be recorded in the action log (" + fault + "); nothing was changed");
        return false;
    }
    return true;
}

// A damaged or unreadable store is found before anything is changed, not
// after every file is copied, when the run could no longer undo what it
// recorded in it.
bool Wini::checkStoresBeforeChange(InstallRun& run) {
    const std::string line = storeFailureBeforeChange();
    if (!line.empty()) {
        refuseInstall(run.ui, line);
        return false;
    }
    // So is a user's registry value of a megabyte that the install step
    // would replace: the record of its old value could not be read back,
    // and a refusal at its write would leave the run half done.
    const std::vector<std::string> unrecordable = unrecordableRegistryValues("AdditionalInstall");
    if (unrecordable.empty()) return true;
    for (size_t i = 0; i < unrecordable.size(); ++i) {
        log("ERROR: Refusing to write the registry %s", unrecordable[i].c_str());
        const std::string line = "FAILED to write registry " + unrecordable[i] + "; nothing was changed";
        if (i + 1 < unrecordable.size() && errorList) errorList->add(line.c_str());
        if (i + 1 == unrecordable.size()) refuseInstall(run.ui, line);
    }
    return false;
}

bool Wini::carryEarlierInstallation(InstallRun& run) {
    // Before the journal is made: the previous installation's removal
    // takes its log (at the same path) with it.
    runPreviousUninstallation(run.ui);
    // A previous version that could not be backed up was left in place:
    // installing over it would change what nothing can give back.
    if (stopWhenPreviousNotSaved(run.ui)) return false;
    // An earlier installation of the product that is still there (this run
    // did not remove it): what it saved is carried into this run's log and
    // backup, so that the uninstallation gives back what was there before
    // the product's first installation. One that cannot be read stops the
    // run before anything changes: going on would lose what it saved.
    std::string why;
    if (!readEarlierInstallation(run.logPath, &earlier, &why)) {
        log("ERROR: The earlier installation of %s cannot be carried over: %s", registrationName().c_str(),
            why.c_str());
        refuseInstall(run.ui,
                      withReasonText("FAILED to carry over the earlier installation of " + registrationName(), why) +
                          "; nothing was changed");
        return false;
    }
    if (earlier.found && !run.backupPath[0] && !earlier.backupPath.empty() &&
        BackupFile::checkTrusted(earlier.backupPath.c_str(), nullptr) != 1) {
        log("ERROR: The description names no backup file to carry the earlier installation's backups into");
        refuseInstall(run.ui, "FAILED to carry over the earlier installation of " + registrationName() +
                                  ": the description names no backup file to keep its saved files in; nothing was "
                                  "changed");
        return false;
    }
    return true;
}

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

void Wini::installFileBatches(InstallRun& run) {
    InstallerUI* ui = run.ui;
    if (ui) ui->beginProgress();
    const int entryCount = files.count;
    fileTargets.forget();
    lastMadeFolder.clear();
    {
        // The packaged files are read and inflated ahead of the loop on a
        // thread of their own, in entry order; the loop writes them.
        try {
            std::vector<const char*> reads(size_t(entryCount > 0 ? entryCount : 0));
            for (int index = 0; index < entryCount; ++index) {
                if (files[index].dest[0]) reads[size_t(index)] = files[index].alias;
            }
            decompressManager.readAhead(reads);
        } catch (const std::bad_alloc&) {
            // Without memory for the plan every file is read in the loop.
        }
        struct StopReadingAhead {
            DecompressManager& manager;
            ~StopReadingAhead() { manager.stopReadAhead(); }
        } stopReadingAhead{decompressManager};
        // A batch at a time: what it replaces saved and its records
        // synced, once each, then its changes.
        for (int index = 0; index < entryCount;) {
            const int end = planBatch(index, entryCount);
            commitBatch(ui, run.backup);
            for (; index < end; ++index) {
                decompressManager.readAheadAt(size_t(index));
                if (installFileEntry(ui, index, entryCount, run.backup)) run.fileError = 1;
            }
        }
    }
    batch.clear();
    batchUnsynced = platform::err::Success;
    fileTargets.forget();
    lastMadeFolder.clear();
    // Before the shortcuts and the registration, which name the copy.
    if (!keepUninstallerCopy(ui)) run.fileError = 1;
}

void Wini::runActionSteps(InstallRun& run) {
    InstallerUI* ui = run.ui;
    if (ui) ui->addDetail(nullptr, true);
    log("Main installation complete, error=%i", run.fileError);
    // What the steps replace (another user's file at a launcher's path)
    // is saved in the run's backup, as the files' old content is.
    struct StepsBackup {
        BackupFile*& held;
        ~StepsBackup() { held = nullptr; }
    } stepsBackup{actionStepsBackup};
    actionStepsBackup = &run.backup;
    for (const ActionStep& step : kActionSteps) {
        log("%s", step.logLine);
        if (ui) ui->setStatus(step.statusText);
        if (runInstallStep(step.bit, ui) != 0) run.stepErrors |= step.bit;
    }
    log("error=%i, additionalErrors=%i", run.fileError, run.stepErrors);
    run.result = (run.fileError || run.stepErrors) ? -1 : 0;
    // A failure is in the error list with its reason.
    if (updateCleanupLog() != 0) run.result = -1;
    if (ui) {
        ui->setProgress(100);
        ui->endProgress();
        ui->addDetail(nullptr, true);
    }
}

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
    if (!keepProtectedLog(run.logText, &why)) {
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
        if (renamed) code = platform::syncFolderOf(kept.c_str());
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
}

int Wini::reportInstallResult(InstallRun& run) {
    InstallerUI* ui = run.ui;
    // A stop request taken meanwhile rolls this installation back once the
    // step is over: it is no success, and its own lines say what happens.
    if (ui && (run.result != 0 || platform::stopRequestSignal() == 0)) {
        ui->setStatus(run.result != 0 ? "There were errors during the installation."
                                      : "The installation was successful.");
    }
    if (run.result == 0) {
        log("No errors occurred.");
    } else if (ui && ui->ignoreErrors()) {
        log("There were errors but UI was set to ignore errors");
    } else {
        log("WARNING: An error ocurred during installation");
        for (const ActionStep& step : kActionSteps) {
            if (run.stepErrors & step.bit) log("ERROR: Encountered an error during %s", step.statusText);
        }
        setControlVariable(InstallErrorRole, "1");
        if (errorList) {
            for (const ActionStep& step : kActionSteps) {
                if (!(run.stepErrors & step.bit)) continue;
                std::string text = std::string("Error during: ") + step.statusText;
                errorList->add(text.c_str());
            }
            errorList->show(ui, "Encountered errors during installation:");
        }
    }
    return run.result;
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
    if (backupPath[0] && tempBackup && tempBackup[0])
        code = protected_copy::keepFile(registration, protected_copy::Kind::Backup, tempBackup);
    if (code != platform::err::Success) fail("backup file", code, protected_copy::Kind::Backup);
    // The saved description as the run left it, when it is still a file
    // of root's that nobody else can write; one another user put in its
    // place is not kept (the uninstallation then reads the installed one
    // under the trust rules).
    // Where there is none, or another user's stands in its place, the copy
    // of the run's own description kept before its first change stays.
    code = savedDescription[0] && pathExists(savedDescription)
               ? protected_copy::keepFile(registration, protected_copy::Kind::Description, savedDescription)
               : platform::err::Success;
    if (code == platform::err::AccessDenied) {
        log("WARNING: The saved description %s is not root's alone; the protected copy of the run's own is kept",
            savedDescription);
    } else if (code != platform::err::Success) {
        fail("saved description", code, protected_copy::Kind::Description);
    }
}

void Wini::runPreviousUninstallation(InstallerUI* ui) {
    // Once per installer object (uninstallPreviousInstallation sets the
    // flag itself); a failure is logged and the run goes on.
    if (previousUninstalled) return;
    try {
        uninstallPreviousInstallation(ui);
    } catch (const GenericError& error) {
        log("%s", error.message());
    }
}
