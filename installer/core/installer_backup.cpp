// Saving an older installation's files before an integrated uninstallation
// removes them: its logged files go into a new backup file and its folder
// records into a folder list, so that a revert can put both back.
#include <cmath>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/placed_file.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/trusted_file.h"

bool Installer::backupOldFiles(InstallerUI* ui, const char* backupPath, const char* dirListPath,
                               const char* actionLogPath, std::map<std::string, platform::FileAttributes>* attributes,
                               std::string* failure) {
    // The first failure is the one the caller's line ends with.
    auto noteFailure = [failure](const std::string& why) {
        if (failure && failure->empty()) *failure = why;
    };
    if (failure) failure->clear();
    if (!backupPath || !dirListPath || !actionLogPath) {
        noteFailure("no path for the backup was given");
        return false;
    }
    // The private copy of the old installation's log, checked as it was
    // taken and again as it is opened here.
    std::string refusal;
    std::FILE* logFile = platform::openTrustedStream(actionLogPath, ActionLogFormat::kMaxLogBytes, &refusal);
    if (!logFile) {
        log("ERROR: The action log %s cannot be read for the backup: %s", actionLogPath, refusal.c_str());
        noteFailure(std::string("the action log ") + actionLogPath + " cannot be read for the backup: " + refusal);
        return false;
    }
    // The backup is made under a name nobody has made yet (the caller's
    // path may be a reserved temporary name, which exists already) and
    // renamed over the caller's path once it is whole.
    BackupFile backup;
    std::string fresh;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fresh = nameBeside(backupPath);
        if (!fresh.empty() && backup.create(fresh.c_str()) == 0) break;
        backup.close();
        fresh.clear();
    }
    if (fresh.empty()) {
        const std::string why = backup.failure.empty() ? "no free name beside it" : backup.failure;
        noteFailure(withReasonText(std::string("the backup file ") + backupPath + " could not be created", why));
        const std::string text = withReasonText(std::string("FAILED to create the backup file ") + backupPath, why);
        log("ERROR: %s", text.c_str());
        if (errorList) errorList->add(text.c_str());
        if (ui) ui->addDetail(text.c_str(), true);
        std::fclose(logFile);
        return false;
    }
    if (ui) ui->setStatus("Creating backup of old files, in case the installation fails");

    bool ok = true;
    std::string line;
    // The files to save: "FILE" and "SHORTCUT" records with a path.
    auto savedPath = [](std::string text, std::string& path) {
        trimLineEnd(text);
        if (!recordIs(text, "FILE") && !recordIs(text, "SHORTCUT")) return false;
        std::vector<std::string> parts = splitFields(recordFields(text));
        if (parts.size() < 2 || parts[1].size() > 1559) return false;
        path = parts[1];
        return true;
    };
    {
        PlacedFile list;
        // The folder list lies in the saving's folder of the state
        // directory, as the backup does: a full or read-only one is said.
        auto listFailed = [&](platform::ErrorCode code) {
            const std::string why =
                withReason(std::string("the list of the folders ") + dirListPath + " could not be written", code);
            log("ERROR: %s", why.c_str());
            noteFailure(why);
            ok = false;
        };
        if (const platform::ErrorCode made = list.create(dirListPath); made.failed()) {
            listFailed(made);
        } else {
            int files = 0;
            while (readLogLine(logFile, line)) {
                std::string path;
                if (savedPath(line, path)) ++files;
                std::string trimmed = line;
                trimLineEnd(trimmed);
                if (recordIs(trimmed, "DIR")) {
                    std::vector<std::string> parts = splitFields(recordFields(trimmed));
                    // A failed write is kept by the file and reported by commit().
                    if (parts.size() >= 2) (void)list.write(parts[1] + "\n");
                }
            }
            if (const platform::ErrorCode committed = list.commit(0600); committed.failed()) listFailed(committed);
            std::fseek(logFile, 0, SEEK_SET);
            if (ui) ui->beginProgress();
            int k = 0;
            while (ok && readLogLine(logFile, line)) {
                std::string path;
                if (savedPath(line, path)) {
                    ++k;
                    std::string text;
                    bool stop = false;
                    // A file of the old installation, in a folder another user
                    // may change: never waited on, and only a plain file is
                    // saved (a FIFO, device or socket there is passed over).
                    // The files of one folder follow each other in the log:
                    // each is opened once, in the folder held for the one
                    // before, and read once through that descriptor; a
                    // backup file met there is not stored inside this one
                    // but copied aside.
                    ErrorChain err;
                    backup.addHeldFile(err, path);
                    if (!err && backup.wasBackupFile) {
                        char temporary[kPathSize] = {};
                        std::string fresh = nameBeside(backupPath);
                        copyBounded(temporary, fresh.c_str(), kPathSize);
                        // A backup file the removal takes with it that is
                        // not copied aside could not be given back.
                        platform::ErrorCode unwritten = platform::err::Success;
                        if (fresh.empty()) {
                            newError(err, "Installer::backupOldFiles", -1, "no free name beside %s for its copy",
                                     backupPath);
                        } else if (copyFile(path.c_str(), temporary, &unwritten)) {
                            BackupTempFile entry;
                            entry.sourcePath.assign(path.c_str());
                            entry.temporaryPath.assign(temporary);
                            backupTempFiles.append(entry);
                        } else {
                            newError(err, "Installer::backupOldFiles", int(unwritten.value()),
                                     "its copy %s could not be written", temporary);
                        }
                    }
                    if (err) {
                        noteFailure(withReasonText(path + " could not be backed up", failureReason(err)));
                        text = "FAILED to back up " + path + ": " + ErrorChain::toString(err).c_str();
                        if (errorList) errorList->add(text.c_str());
                        stop = true;
                    } else if (backup.missing) {
                        text = "FAILED to back up " + path + ": File does not exist";
                        if (errorList) errorList->add(text.c_str());
                    } else if (!backup.passedOver.empty()) {
                        text = "Nothing to back up at " + path + ": " + backup.passedOver;
                        log("%s", text.c_str());
                    } else {
                        text = "Back up " + path;
                    }
                    if (ui) {
                        ui->addDetail(text.c_str(), (k & 31) == 31);
                        // Shortcuts count too, and an empty log divides by nothing.
                        ui->setProgress(files > 0 ? int(std::ceil(100.0 * k / files)) : 100);
                    }
                    if (stop) {
                        ok = false;
                        if (errorList) errorList->add("Error in backup: stopping proccess");
                        if (ui) ui->addDetail("Error in backup: stopping proccess", true);
                    }
                }
                if (ui) ui->processEvents();
            }
            if (ui) ui->addDetail(nullptr, true);
        }
    }
    // Nothing of the old installation is removed before this: its removal
    // comes once the backup is in place and the saving's list written. So
    // no record was synced on its own; ending the file puts the records
    // and every saved file's owner, mode and times on the disk with one
    // sync.
    const bool whole = !backup.failed && backup.close() == 0;
    std::string why = backup.failure;
    backup.close();
    std::fclose(logFile);
    const platform::ErrorCode renamed =
        ok && whole ? platform::replaceFileByRename(fresh.c_str(), backupPath) : platform::err::Success;
    if (renamed != platform::err::Success) why = systemReason(renamed);
    if (ok && (!whole || renamed != platform::err::Success)) {
        noteFailure(withReasonText(std::string("the backup file ") + backupPath + " could not be saved", why));
        const std::string text = withReasonText(std::string("FAILED to save the backup file ") + backupPath, why);
        log("ERROR: %s", text.c_str());
        if (errorList) errorList->add(text.c_str());
        ok = false;
    }
    // A backup never put in place: one left under its temporary name (or
    // the attributes written ahead beside it) is named by nothing.
    if (!ok) BackupFile::removeUnfinished(fresh);
    if (ok && attributes) *attributes = std::move(backup.savedAttributes);
    return ok;
}
