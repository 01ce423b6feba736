// The uninstallation run: what the log names is checked, the log is marked,
// the backup restored, the uninstaller's own files found; then the logged
// records are undone (installer_uninstall_records.cpp) and the wildcards,
// the folders the installation created and the registration removed, with
// the note of what is left (installer_uninstall_removal.cpp). The stages
// share one record, uninstall_run.h. Its start (the saved description, the
// PreUninstall step) and the end of the action log's use are in
// installer_uninstall_init.cpp.
//
// The uninstaller runs as root and does what the log says, so the log is
// read only when the original can be trusted (openTrustedLog), every line is
// read whole before its fields are cut to their limits, and deletions stay
// inside what was recorded: a path that is not absolute (or is the root) is
// never deleted, folder removal removes only the levels recorded for the
// folder, and a wildcard entry whose destination is empty, relative, the
// root or still holds an unexpanded reference is skipped.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/failure_reason.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/file_modification.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/store_failure.h"
#include "installer/core/uninstall_run.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "platform/trusted_file.h"

namespace uninstall_run {

int percent(double done, double total) {
    if (total <= 0) return 100;
    int p = int(std::ceil(float(100.0 * done / total)));
    return p < 0 ? 0 : (p > 100 ? 100 : p);
}

bool flushAt(int index) { return (index & 31) == 31; }

std::string cleanedPath(std::string_view text) {
    std::string path;
    cleanPathInto(text, path);
    return path;
}

void cleanPathInto(std::string_view text, std::string& path) {
    path.assign(text);
    // Most logged paths are clean already (absolute, normal, without white
    // space or NUL), and the clean-up would give each back as it is.
    const auto untidy = [](char c) { return c == 0 || c == ' ' || (c >= '\t' && c <= '\r'); };
    if (platform::isNormalAbsolutePath(text) && std::none_of(text.begin(), text.end(), untidy)) return;
    normalizeTypedPath(path.data());
    path.resize(std::strlen(path.c_str()));
}

bool folderAtLoggedFile(const std::string& path) {
    std::uint32_t attributes = platform::attr::Invalid;
    if (platform::fileAttributes(path.c_str(), &attributes) != platform::err::Success) return false;
    return (attributes & platform::attr::Directory) && !(attributes & platform::attr::ReparsePoint);
}

}  // namespace uninstall_run

using uninstall_run::cleanedPath;

namespace {

// The status line at the end of an uninstallation. Inside an installation
// run (its rollback, or the removal of an earlier installation it goes
// over) it says what was undone or removed: the product the run installs
// is not the one uninstalled.
std::string uninstallEndText(bool failed, bool reverting, const std::string& earlier) {
    if (reverting)
        // Said so that it never reads as undone: what stays follows.
        return failed ? "The changes of this installation could not all be undone."
                      : "The changes of this installation are undone.";
    if (!earlier.empty())
        return failed ? "There were errors during the removal of " + earlier + "."
                      : char(std::toupper(static_cast<unsigned char>(earlier[0]))) + earlier.substr(1) + " is removed.";
    return failed ? "There were errors during the uninstall." : "The uninstall was successful.";
}

// True when the unfinished backup a killed install run's mark names is
// gone and what the undo read instead may not be it. The run puts its
// backup in place as the product's protected copy, which it removed
// before its first change: that copy is the run's (or, while nothing was
// changed yet, the earlier installation's, which is all there is to give
// back). Any other file read in its place (the backup at the log's path,
// an earlier installation's until the run ended) cannot be told from the
// run's own: the files written over that it does not name are kept.
bool unfinishedBackupLost(const std::string& registration, const std::string& marked, const char* read) {
    if (marked.empty() || marked == "-" || marked == read || platform::pathExists(marked.c_str())) return false;
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Backup);
    return !(protected_copy::isUnfinishedBackupPath(registration, marked) && !kept.empty() && kept == read);
}

}  // namespace

int Installer::uninstall(InstallerUI* ui, const char* backupPath) {
    uninstallCounts = UninstallCounts{};
    UninstallCounts& counts = uninstallCounts;
    // What the stages below share (uninstall_run.h).
    UninstallRun run;
    // The protected copy as marked from the run's log is known only while
    // that log is held (it ends with the run).
    struct ForgetMarkedCopy {
        Installer& in;
        ~ForgetMarkedCopy() { in.protectedLogMarked.reset(); }
    } forgetMarkedCopy{*this};
    bool& failed = run.failed;
    // Never opened: its lines would reach no file, so none is formatted.
    PFileConsole& detail = run.detail;
    detail.enabled = false;
    auto report = [&](const std::string& text, bool flush) {
        if (errorList) errorList->add(text.c_str());
        if (ui) ui->addDetail(text.c_str(), flush);
    };
    run.report = report;
    // The log is gone over several times (its checks, its mark, the two
    // passes of the undo): read once, not a stream read per line each time.
    LogText& logText = run.logText;
    // What could not be read reads as its end.
    const bool wholeLogHeld = actionLogFile && readLogText(actionLogFile, &logText);

    // A backup file that is there but cannot be trusted stops the
    // uninstallation before anything changes: what it would restore, and
    // what is deleted on the strength of it, is someone else's choice.
    {
        std::string candidate;
        if (backupPath) {
            candidate = backupPath;
        } else if (uninstallInitialised) {
            candidate = backupFilePath;
        } else if (actionLogFile) {
            logText.at = 0;
            std::string first;
            bool overlong = false;
            if (readLogLine(logText, first) && readLogLine(logText, candidate, &overlong) && !overlong)
                trimLineEnd(candidate);
            else
                candidate.clear();
        }
        candidate = protectedOr(protected_copy::Kind::Backup, candidate);
        std::string refusal;
        if (!candidate.empty()) BackupFile::checkTrusted(candidate.c_str(), &refusal);
        // So does a modification source that is there but cannot be
        // trusted: it would choose which lines root takes out of a file.
        if (refusal.empty() && actionLogFile) {
            logText.at = 0;
            std::string record;
            while (refusal.empty() && readLogLineStartingWith(logText, "MODIFYFILE", record)) {
                trimLineEnd(record);
                const std::string source = modificationSourceOf(recordFields(record));
                platform::FileHandle handle = platform::kInvalidFile;
                std::string why;
                const platform::ErrorCode code = platform::openTrustedFile(
                    source.c_str(), kMaxModificationSourceBytes, &handle, nullptr, &why);
                // Only read through here: a failed close loses nothing.
                if (code == platform::err::Success) (void)platform::closeFile(handle);
                else if (!source.empty() && code != platform::err::FileNotFound && code != platform::err::PathNotFound)
                    refusal = "ERROR: The modification source " + source + " is refused: " + why;
            }
        }
        // So does a damaged or unreadable store: found at its first change,
        // the files would be gone and the records in it could not be undone.
        if (refusal.empty()) refusal = storeFailureBeforeChange();
        if (!refusal.empty()) {
            log("%s", refusal.c_str());
            report(refusal, true);
            // Nothing is removed, so no later step removes the registration:
            // its command is what another try runs.
            removalKeptForAnotherTry = true;
            if (ui) ui->setStatus("There were errors during the uninstall.");
            const char* name = controlVariableNames[UninstallErrorRole];
            if (name[0]) variables.setValue(name, "1");
            return -1;
        }
    }

    prepareUninstall(ui, backupPath, wholeLogHeld ? &logText : nullptr);
    if (stopRequests && !revertingInstallation && platform::stopRequestSignal() != 0) {
        // An uninstallation run (holding its product, not a revert's
        // undoing) stopped in its pre-uninstall step: nothing is removed,
        // and the registration stays for another try.
        log("A stop request came before the removal: nothing is removed");
        removalKeptForAnotherTry = true;
        return -1;
    }

    // Nothing is removed, and the registration stays: its command is
    // what another try runs. Said as `text`.
    auto keepForAnotherTry = [&](const std::string& text) {
        report(text, true);
        removalKeptForAnotherTry = true;
        const char* kept = "The registration, the uninstaller and its log are kept for another try";
        log("%s", kept);
        if (ui) {
            ui->addDetail(kept, true);
            ui->setStatus("There were errors during the uninstall.");
        }
        const char* name = controlVariableNames[UninstallErrorRole];
        if (name[0]) variables.setValue(name, "1");
        return -1;
    };
    // The log at its own path is marked before anything is changed: a run
    // killed from here on leaves a log that the registered uninstaller, or
    // the next run of the product, finishes.
    char* ownLog = run.ownLog;
    bool interrupted = false;
    // The log's first mark, looked for once: the backup it names is wanted
    // again after the restore, and a log without one was read to its end.
    bool markSought = false;
    std::string markBackup;
    if (getInstallLogFile(ownLog, kPathSize) == 0 && ownLog[0]) {
        normalizeTypedPath(ownLog);
        // Whether a run was interrupted is what the log gone by says (the
        // protected copy's copy, or the checked installed log).
        std::string kind;
        if (actionLogFile) {
            logText.at = 0;
            std::string mark;
            bool overlong = false;
            while (!interrupted && readLogLineStartingWith(logText, ActionLogFormat::kJournalKey, mark, &overlong)) {
                if (overlong) continue;
                trimLineEnd(mark);
                std::vector<std::string> parts = splitFields(recordFields(mark));
                kind = parts.empty() ? std::string() : parts[0];
                if (parts.size() == 2) markBackup = parts[1];
                interrupted = true;
            }
            markSought = true;
        }
        // The product's own removal (not a revert's undo, an earlier
        // installation's removal or a killed run's undo) first takes away
        // what a revert that ended left: once the product is no longer
        // registered, the next run would take that saving for a revert
        // interrupted and put back what is removed here.
        std::string stays;
        if (!revertingInstallation && removalAsEarlier.empty() && !undoingInterruptedRun &&
            dropSavingOfEndedRevert(registrationName().c_str(), interrupted, &stays) && !stays.empty())
            return keepForAnotherTry("FAILED to uninstall " + registrationName() + ": " + stays +
                                     " (with the product removed, its next installation would put it back)");
        if (interrupted && kind == "INSTALL") {
            // The revert of this run's own installation finds the mark this
            // run set: that installation failed or was cancelled, nothing
            // interrupted it.
            const char* text = revertingInstallation ? "Undoing the changes of this installation"
                                                     : "Removing an installation that was interrupted";
            log("%s", text);
            if (ui) ui->addDetail(text, true);
        }
        // The protected copy, when there is one and its mark reached the
        // disk, is what a recovery goes by: the installed log's own mark
        // adds nothing to it. (Marking the log finds the copy marked.)
        // Both are written from the text this run holds when they are the
        // same on the disk, not read whole again.
        std::string why;
        const bool protectedMarked = markProtectedLogUninstalling(&why, logText.text);
        const bool keptMarked = protectedMarked && protected_copy::hasLog(registrationName());
        if (!protectedMarked || !markJournalUninstalling(ownLog, &why, true, logText.text)) {
            if (interrupted && kind == "INSTALL") {
                // The installation's own mark stays: a run killed from
                // here on is still rolled back by the next one.
                log("WARNING: Could not mark the action log %s as being uninstalled: %s", ownLog, why.c_str());
            } else if (keptMarked) {
                const std::string text = std::string("WARNING: The action log ") + ownLog +
                                         " could not be marked as being uninstalled; the uninstallation goes by its "
                                         "protected copy: " + why;
                log("%s", text.c_str());
                if (ui) ui->addDetail(text.c_str(), true);
            } else {
                // Unmarked, a removal killed halfway would leave the
                // product half there with nothing that says so: nothing
                // is removed, and the registered command tries again.
                return keepForAnotherTry(withReasonText(
                    std::string("FAILED to mark the action log ") + ownLog + " as being uninstalled", why));
            }
        }
    }

    // Paths with a record in the backup: their content is the backup's
    // business, whatever the restore made of them.
    std::unordered_set<std::string>& backedUp = run.backedUp;
    {
        BackupFile backup;
        const bool backupRead = backupFilePath[0] && backup.openForReading(backupFilePath, logConsole) == 0;
        // A killed run whose mark names no backup ("-") could not make one,
        // and replaced nothing that needed it.
        if (!backupRead && backupFilePath[0] && !(interrupted && markBackup == "-")) {
            run.backupUnread = std::string("the backup file ") + backupFilePath +
                               (platform::pathExists(backupFilePath) ? " cannot be read" : " is missing");
            log("ERROR: Uninstall: %s: the files written over that it would give back are kept",
                run.backupUnread.c_str());
        }
        if (backupRead) {
            // -1 is also how an interrupted run's unfinished backup ends,
            // after every whole record of it was given back; a record that
            // could not be given back counts in restoreFailures (below).
            (void)backup.restore(&detail, ui);
            for (const std::string& path : backup.recordedPaths) backedUp.insert(cleanedPath(path));
            // (A killed undo's mark names it too: its own is carried over.)
            if (interrupted && unfinishedBackupLost(registrationName(), markBackup, backupFilePath)) {
                run.backupUnread = "the backup file " + markBackup + " is missing";
                log("ERROR: Uninstall: %s; %s holds only what it names: the files written over that it does not "
                    "name are kept",
                    run.backupUnread.c_str(), backupFilePath);
            }
            // Only the unfinished backup of a killed run may end inside a
            // record: what it did not reach was never made durable, and
            // its writer replaced nothing before that. Any other break
            // loses records whose files the log names as written over.
            const bool unfinished = interrupted && !markBackup.empty() && markBackup == backupFilePath;
            if (backup.recordsEnd == BackupFile::RecordsEnd::Damaged ||
                (backup.recordsEnd == BackupFile::RecordsEnd::InsideRecord && !unfinished)) {
                run.backupUnread = std::string("the backup file ") + backupFilePath + " is damaged";
                log("ERROR: Uninstall: %s: the files written over that it no longer names are kept",
                    run.backupUnread.c_str());
                // A record whose data could not be read has said so.
                if (backup.restoreFailures == 0) {
                    ++counts.restores;
                    failed = true;
                    report("FAILED to restore files from the backup: " + run.backupUnread, true);
                }
            }
            if (backup.restoreFailures > 0) {
                counts.restores += backup.restoreFailures;
                failed = true;
                if (errorList)
                    errorList->add(
                        withReasonText("FAILED to restore files from the backup", backup.firstFailure).c_str());
            }
        }
        backup.close();
        // The unfinished backup of an interrupted run has served once its
        // files are back; left, it would keep its folder.
        if (backup.restoreFailures == 0 && run.backupUnread.empty() && backupFilePath[0] && actionLogFile) {
            std::string kept = markBackup;
            logText.at = 0;
            std::string mark;
            bool overlong = false;
            while (!markSought && readLogLineStartingWith(logText, ActionLogFormat::kJournalKey, mark, &overlong)) {
                if (overlong) continue;
                trimLineEnd(mark);
                std::vector<std::string> parts = splitFields(recordFields(mark));
                if (parts.size() == 2) kept = parts[1];
                break;
            }
            // A backup left beside its final path is only disk space: no log names it any more.
            if (!kept.empty() && kept == backupFilePath) BackupFile::removeUnfinished(backupFilePath);
        }
    }

    if (ui) ui->setStatus("Uninstalling");
    if (!actionLogFile) {
        log("ERROR: Uninstall: no action log is open");
        if (ui) ui->setStatus("There were errors during the uninstall.");
        removalKeptForAnotherTry = true;
        return -1;
    }

    // What the registered uninstaller needs (its saved description, its
    // program) is deleted only after the registration is gone.
    std::unordered_set<std::string>& keptForLast = run.keptForLast;
    std::string line;
    {
        logText.at = 0;
        bool overlong = false;
        if (readLogLine(logText, line, &overlong) && !overlong) {
            trimLineEnd(line);
            if (!line.empty()) keptForLast.insert(cleanedPath(line));
        }
        char command[kPathSize] = {};
        if (getUninstallCmd(command, kPathSize) == 0 && command[0]) keptForLast.insert(cleanedPath(command));
    }
    // A run that was interrupted may have left unfinished copies beside
    // what its records name; they go first, so that the folders can.
    if (interrupted) {
        std::vector<std::string> written;
        logText.at = 0;
        while (readLogLine(logText, line)) {
            trimLineEnd(line);
            if (!recordIs(line, "FILE") && !recordIs(line, "INI") && !recordIs(line, "SHORTCUT")) continue;
            std::vector<std::string> parts = splitFields(recordFields(line));
            if (parts.size() >= 2) written.push_back(cleanedPath(parts[1]));
        }
        platform::removeStaleSiblings(written);
    }

    // Past the header and the variable section.
    logText.at = 0;
    bool& sectionFound = run.sectionFound;
    while (readLogLine(logText, line)) {
        int count = 0;
        if (line.compare(0, 8, "NUMVARS\t") == 0) {
            const char* p = line.c_str() + 8;
            char* end = nullptr;
            long n = std::strtol(p, &end, 10);
            if (end != p && n >= 0) {
                count = int(n > 0x7FFFFFFFL ? 0x7FFFFFFFL : n);
                sectionFound = true;
                for (int i = 0; i < count && sectionFound; ++i)
                    if (!readLogLine(logText, line)) sectionFound = false;
                break;
            }
        }
    }
    if (!sectionFound) logText.at = 0;
    run.recordsStart = logText.at;

    undoLogRecords(run, ui);
    removeFoldersAndRegistration(run, ui);
    if (ui) {
        // The lines after the last full batch of 32 go out too.
        ui->addDetail(nullptr, true);
        ui->setProgress(100);
        ui->endProgress();
    }
    if (run.environmentChanged) {
        if (ui) ui->setStatus("Updating environment");
        broadcastEnvironmentChange();
    }
    if (ui) {
        std::string ending = uninstallEndText(failed, revertingInstallation, removalAsEarlier);
        if (std::string stays = whatStays(); failed && !stays.empty()) {
            stays[0] = char(std::toupper(static_cast<unsigned char>(stays[0])));
            ending += " " + stays + ".";
        }
        ui->setStatus(ending.c_str());
    }
    if (failed) {
        const char* name = controlVariableNames[UninstallErrorRole];
        if (name[0]) variables.setValue(name, "1");
    }
    ErrorChain ignored;
    detail.Close(ignored);
    return failed ? -1 : 0;
}
