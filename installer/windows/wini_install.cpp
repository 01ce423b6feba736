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
//
// This file holds the run and its steps up to the first change, the file
// batches and the action steps, and the result reported; the journal's head
// and the backup opened before the first change are in
// wini_install_journal_head.cpp, the end-of-run saving in
// wini_install_keep.cpp, and what the steps share in wini_install_run.h.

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
#include "installer/core/store_failure.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/wini.h"
#include "installer/windows/wini_install_run.h"
#include "platform/files.h"
#include "platform/normal_path.h"
#include "platform/program_wait.h"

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
