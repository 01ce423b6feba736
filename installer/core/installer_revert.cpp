// Integrated uninstallation and revert.
//
// An installer removes earlier installations in its own process: a
// temporary installer reads the earlier installation's action log (through
// a copy) and undoes it. With the backup option, the product's own previous
// installation is saved first: its logged files go into a backup file and
// its folders into a list, and beside them the files that let it be
// uninstalled later (its action log, its saved description, its backup
// file) and its uninstall registration. A revert puts all of that back:
// "RevertInstallation" first uninstalls what the current installation did,
// "RevertUninstallation" only restores.
//
// A revert reports failure when it cannot give back what was there: when a
// saved installation cannot be put back, and when previous installations
// were found but none was saved. A previous installation whose backup
// cannot be made is not removed at all: the installation stops there, and
// a revert then has nothing to undo.
#include <cstring>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer.h"
#include "installer/core/placed_file.h"
#include "installer/core/protected_copy.h"
#include "installer/core/uninstall_run.h"
#include "installer/core/installer_ui.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/safe_path.h"
#include "platform/trusted_file.h"

namespace reg = platform::registry;

namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool fileExists(const std::string& path) { return !path.empty() && pathExists(path.c_str()); }

// The owner, group, mode and times of a regular file that root or the
// running user owns, read through a descriptor opened without following a
// link at its name; false for anything else.
bool ownAttributes(const std::string& path, platform::FileAttributes* out) {
    platform::SafePath at;
    platform::FileHandle handle = platform::kInvalidFile;
    if (at.open(path.c_str()) != platform::err::Success || at.openForRead(&handle) != platform::err::Success)
        return false;
    const bool read = platform::handleAttributes(handle, out) == platform::err::Success;
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(handle);
    return read && out->ownership.regular &&
           (out->ownership.owner == 0 || out->ownership.owner == platform::effectiveUserId());
}

// The first two lines of an action log: its saved description and its
// backup file.
void logHeader(const char* logPath, std::string& description, std::string& backup) {
    description.clear();
    backup.clear();
    std::string reason;
    std::FILE* file = platform::openPlainStream(logPath, ActionLogFormat::kMaxLogBytes, &reason);
    if (!file) return;
    bool overlong = false;
    if (readLogLine(file, description, &overlong) && !overlong) trimLineEnd(description);
    else description.clear();
    if (readLogLine(file, backup, &overlong) && !overlong) trimLineEnd(backup);
    else backup.clear();
    std::fclose(file);
}

// Whether the folder above `path` is one another user could change (or
// cannot be looked at): there another identity at the name is not taken
// for root's own doing, so the log put back has to say what it is now.
bool othersCanChangeAbove(const std::string& path) {
    platform::SafePath at;
    platform::EntryStatus above;
    return at.open(path.c_str()).failed() || at.folderStatus(&above).failed() ||
           (above.owner != 0 && above.owner != platform::effectiveUserId()) || (above.mode & 022) != 0;
}

// The saved log at `copy` put back at `original` with the identity of each
// folder of `identities` in that folder's record; the rest as it was.
platform::ErrorCode placeLogWithIdentities(const std::string& copy, const std::string& original,
                                           const platform::FileAttributes* attributes, DurableBatch* batch,
                                           const Installer::FolderIdentities& identities) {
    std::string text;
    if (const platform::ErrorCode read = platform::readRegularFile(copy.c_str(), ActionLogFormat::kMaxLogBytes, &text);
        read.failed())
        return read;
    std::string rewritten;
    rewritten.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        FolderIdentityRecord record;
        std::string_view bare = line;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.remove_suffix(1);
        const auto found =
            parseFolderIdentityRecord(bare, &record) ? identities.find(record.path) : identities.end();
        if (found != identities.end())
            rewritten += folderIdentityRecord(record.path, found->second);
        else
            rewritten += line;
        at = end;
    }
    return placeText(rewritten, original.c_str(), 0600, attributes, batch);
}

}  // namespace

// ---------------------------------------------------------------------------
// Saved state beyond the files

bool Installer::saveInstallationState(SavedInstallation& saved, const char* applicationName, const char* logPath,
                                      const char* logCopy, const platform::FileAttributes* logAttributes,
                                      std::string* failure, DurableBatch* batch) {
    // The saved description and backup file are copied only when their
    // originals pass the trusted-file checks, from the descriptor checked;
    // each keeps its owner, group, mode and times for the restore.
    // `from`: the file copied instead of the original (the log's checked
    // copy, a protected copy); empty for the original itself.
    // With `batch` each copy is written unsynced and noted there, for the
    // caller's one sync before the list that names them.
    auto keep = [this, &saved, logAttributes, logCopy, failure, batch](const std::string& original,
                                                                       const std::string& from, const char* what,
                                                                       uint64_t cap) {
        if (original.empty()) return true;
        SavedInstallation::File file;
        file.original = original;
        file.existed = fileExists(from.empty() ? original : from);
        if (file.existed) {
            char temporary[kPathSize] = {};
            if (savedFileName(temporary, kPathSize, failure) != 0 || !temporary[0]) return false;
            // The checked copy of the log is the run's own; anything else is
            // copied from the descriptor on which it passed the checks.
            const std::string copiedFrom = from.empty() ? original : from;
            const bool ofLog = logCopy && from == logCopy;
            std::string refusal;
            platform::ErrorCode unwritten = platform::err::Success;
            bool copied =
                ofLog ? copyFile(from.c_str(), temporary, &unwritten, !batch)
                      : (unwritten = platform::copyTrustedFile(copiedFrom.c_str(), cap, temporary, &refusal,
                                                               &file.attributes, !batch)) == platform::err::Success;
            if (copied && batch) copied = !(unwritten = batch->notePath(temporary)).failed();
            // A copy's own attributes are not the original's: the original's
            // are taken when it is still a file of root's (or the running
            // user's), else the checked log's; else the restored file keeps
            // those of the file it replaces.
            file.haveAttributes = copied && from.empty();
            if (copied && !from.empty()) {
                file.haveAttributes = ownAttributes(original, &file.attributes);
                if (!file.haveAttributes && ofLog && logAttributes) {
                    file.attributes = *logAttributes;
                    file.haveAttributes = true;
                }
            }
            if (!copied) {
                // What was refused or could not be written, and the system's reason.
                const std::string why =
                    withReason(std::string("the ") + what + " " + original + " could not be saved" +
                                   (refusal.empty() ? std::string(" in ") + temporary : " (" + refusal + ")"),
                               unwritten);
                log("ERROR: The previous installation cannot be saved: %s", why.c_str());
                if (failure) *failure = why;
                // A copy in the saving's folder, which has no list yet: one
                // that stays is an unfinished saving the next run removes.
                (void)platform::deleteFile(temporary);
                return false;
            }
            file.copy = temporary;
        }
        saved.files.push_back(file);
        return true;
    };
    saved.logPath = logPath ? logPath : "";
    std::string description, backup;
    logHeader(logCopy, description, backup);
    // The log itself is read from its copy (taken from the checked
    // original): the original may change. The description and backup file
    // come from their protected copies when the installation kept them.
    const std::string registration = applicationName ? applicationName : "";
    auto source = [&](protected_copy::Kind kind, const std::string& named) {
        if (named.empty() || !protected_copy::hasLog(registration)) return std::string();
        const std::string kept = protected_copy::pathOf(registration, kind);
        return fileExists(kept) ? kept : std::string();
    };
    const std::string keptDescription = source(protected_copy::Kind::Description, description);
    const std::string keptBackup = source(protected_copy::Kind::Backup, backup);
    if (!keep(logPath, logCopy ? logCopy : "", "action log", ActionLogFormat::kMaxLogBytes) ||
        !keep(description, keptDescription, "installation file", ActionLogFormat::kMaxDescriptionBytes) ||
        !keep(backup, keptBackup, "backup file", BackupFile::kMaxBackupBytes))
        return false;
    // The protected copies are put back with the rest (or removed where the
    // saved installation had none).
    if (!registration.empty()) {
        saved.protectedRegistration = registration;
        for (protected_copy::Kind kind : {protected_copy::Kind::Log, protected_copy::Kind::Backup,
                                          protected_copy::Kind::Description, protected_copy::Kind::Uninstaller}) {
            const std::string kept = protected_copy::pathOf(registration, kind);
            if (!kept.empty() && !keep(kept, std::string(), "protected copy", BackupFile::kMaxBackupBytes))
                return false;
        }
    }
    if (!saveSystemState(saved, logCopy, failure, batch)) return false;

    saved.registryKey = std::string(kUninstallKey) + applicationName;
    saved.root = isElevated() ? reg::Root::LocalMachine : reg::Root::CurrentUser;
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(saved.root), saved.registryKey, reg::access::Read, &key) == platform::err::Success) {
        saved.registered = true;
        for (uint32_t i = 0;; ++i) {
            SavedInstallation::Value value;
            reg::ValueType type;
            if (reg::enumValue(key, i, &value.name, &type, &value.data) != platform::err::Success) break;
            value.type = uint32_t(type);
            saved.values.push_back(std::move(value));
        }
        reg::closeKey(key);
    }
    return true;
}

bool Installer::restoreInstallationState(const SavedInstallation& saved, InstallerUI* ui, DurableBatch* batch,
                                         const FolderIdentities& madeAgain) {
    bool ok = true;
    // The uninstallation that the revert undoes took the protected copies'
    // folder with it.
    // A folder that cannot be made fails the copies kept in it, which report it.
    if (!saved.protectedRegistration.empty()) (void)protected_copy::makeFolder(saved.protectedRegistration);
    // Its log knows the folders it made by what they were; the ones made
    // again are other folders, which its uninstall would take for folders
    // another user put in their place: their records say what they are now.
    const std::string protectedLog = saved.protectedRegistration.empty()
                                         ? std::string()
                                         : protected_copy::pathOf(saved.protectedRegistration, protected_copy::Kind::Log);
    for (const SavedInstallation::File& file : saved.files) {
        platform::removeStaleSiblings(file.original);
        if (file.existed) {
            const bool ofLog = !file.original.empty() && (file.original == saved.logPath || file.original == protectedLog);
            // Written beside the saved path and renamed over it: a link
            // planted there since is replaced, never written through.
            const platform::FileAttributes* attributes = file.haveAttributes ? &file.attributes : nullptr;
            if ((ofLog && !madeAgain.empty() ? placeLogWithIdentities(file.copy, file.original, attributes, batch,
                                                                      madeAgain)
                                             : copyIntoPlace(file.copy.c_str(), file.original.c_str(), 0600,
                                                             attributes, batch)) != platform::err::Success) {
                log("ERROR: Could not restore %s", file.original.c_str());
                ok = false;
                // What its registered uninstall reads is not back: it is
                // not registered, and the saving stays for the next run.
                savingNeededAgain = true;
            }
        } else if (fileExists(file.original)) {
            // The later installation's file in a place the saved one did not
            // have: the saved installation had none there.
            if (platform::deleteFile(file.original.c_str()).failed()) ok = false;
        }
    }
    // After the files: a shortcut's entry names its file, an INI value may
    // lie in a file of the installation.
    return restoreSystemState(saved, ui) && ok;
}

bool Installer::restoreRegistration(const SavedInstallation& saved) {
    if (!saved.registered) return true;
    // Written whole in one transaction, the values the later installation
    // added gone with it: a kill leaves the key as the failed run left it
    // or as the saved installation had it, never a key without its
    // uninstall command.
    std::vector<reg::TreeValue> values;
    for (const SavedInstallation::Value& value : saved.values)
        values.push_back({value.name, reg::ValueType(value.type), value.data});
    const platform::ErrorCode code = reg::writeKeyValues(reg::rootKey(saved.root), saved.registryKey, values, true);
    if (code != platform::err::Success) {
        log("ERROR: Could not restore the registration %s (error %d)", saved.registryKey.c_str(), int(code));
        return false;
    }
    return true;
}

void Installer::deleteSavedInstallations() {
    // The list and the revert's mark before what they name: a kill in
    // between leaves a folder without a list, which the next run removes,
    // never a list naming copies that are gone. Where the list or the mark
    // stays, so does everything it names: the saving stays whole as the
    // revert left it, and the next run takes it up by the same rule (a
    // recovery of a run whose journal is marked, or, with the product
    // registered, the removal of a saving whose revert had ended).
    if (!savedPreviousFolder.empty()) {
        if (const platform::ErrorCode dropped = dropSavedPreviousList(savedPreviousFolder); dropped.failed()) {
            const std::string text = withReason("The saved previous installation in " + savedPreviousFolder +
                                                    " could not be removed; it stays whole for the next run",
                                                dropped);
            log("WARNING: %s", text.c_str());
            keepSavedPreviousForNextRun();
            return;
        }
    }
    for (SavedInstallation& saved : savedInstallations) {
        for (SavedInstallation::File& file : saved.files)
            // Copies in the saving's folder, its list gone: what cannot go
            // is an unfinished saving the next run removes.
            if (!file.copy.empty()) (void)platform::deleteFile(file.copy.c_str());
        if (!saved.stateFile.empty()) (void)platform::deleteFile(saved.stateFile.c_str());
    }
    savedInstallations.clear();
    if (savedPreviousFolder.empty()) return;
    // Then whatever else of the saving is left, and the folder: without
    // its list, what cannot go is an unfinished saving in the root-only
    // folder, which the next run removes.
    for (int i = 0; i < uninstallTempFiles.count; ++i) {
        if (!uninstallTempFiles[i].backupFile.empty())
            (void)platform::deleteFile(uninstallTempFiles[i].backupFile.c_str());
        if (!uninstallTempFiles[i].directoryListFile.empty())
            (void)platform::deleteFile(uninstallTempFiles[i].directoryListFile.c_str());
    }
    uninstallTempFiles.clear();
    // The same for the copies of backup files taken aside.
    for (BackupTempFile& entry : backupTempFiles)
        if (!entry.temporaryPath.empty()) (void)platform::deleteFile(entry.temporaryPath.c_str());
    backupTempFiles.clear();
    // Its list went first, above.
    (void)removeSavedPreviousFolder(savedPreviousFolder);
    savedPreviousFolder.clear();
}

// ---------------------------------------------------------------------------
// Integrated uninstallation

int Installer::integratedUninstall(Installer* uninstaller, InstallerUI* ui, const char* applicationName,
                                   const char* actionLogPath, bool ownProduct) {
    if (!applicationName || !uninstaller) return -1;
    uninstaller->setLogging(logConsole, debugLevel);
    if (uninstaller->appXmlCache.get() != appXmlCache.get()) uninstaller->appXmlCache.release();
    if (!appXmlCache.get()) appXmlCache = SharedPtr<XMLDocumentCache>(new XMLDocumentCache);
    uninstaller->appXmlCache = appXmlCache;
    uninstaller->graphical = graphical;
    log("Uninstalling \"%s\"", applicationName);

    char logPath[kPathSize] = {};
    if (actionLogPath) {
        copyBounded(logPath, actionLogPath, kPathSize);
        log("WARNING: Running integrated uninstallation with custom install log file: \"%s\"", logPath);
    } else if (!getApplicationActionLog(applicationName, logPath, kPathSize) || !logPath[0]) {
        throw InstallerError("ERROR: Obtaining actionlog filename for \"%s\"", applicationName);
    }
    char logCopy[kPathSize] = {};
    if (getTempFileName(logCopy, kPathSize) != 0 || !logCopy[0])
        throw InstallerError("ERROR: Unable to obtain temporary file for uninstall log of %s", applicationName);

    try {
        // The copy comes from the descriptor on which the original passed
        // the trusted-file checks: a log others could have written is
        // refused before anything of it is done.
        ErrorChain refused;
        platform::FileAttributes logAttributes;
        // With a custom log the caller chose the file; otherwise the
        // protected copy the installation kept is gone by, when it has one.
        bool usedProtected = false;
        if (actionLogPath ? !!copyTrustedLog(refused, logPath, logCopy, "action log", ActionLogFormat::kMaxLogBytes,
                                             &logAttributes)
                          : !!copyLogToUse(refused, applicationName, logPath, logCopy, ui, &usedProtected,
                                           &logAttributes)) {
            const std::string why = refused.newest()->text;
            if (errorList) errorList->add(why.c_str());
            if (ui) ui->addDetail(why.c_str(), true);
            throw InstallerError("ERROR: Unable to copy temporary log file for uninstallation of %s (%s)",
                                 applicationName, why.c_str());
        }
        ErrorChain err;
        if (uninstaller->init(err, logCopy, 0, InstallerMode::Uninstall)) {
            ErrorChain::release(err);
            throw InstallerError("ERROR: Unable to initialize uninstaller object");
        }
        uninstaller->setErrorList(errorList);
        // The recovery of a killed run hands over a copy of the protected
        // log: the uninstaller goes by that registration's copies too.
        if (usedProtected || (actionLogPath && customLogIsProtected)) {
            uninstaller->protectedRegistration = applicationName;
            uninstaller->protectedNoted = true;
        }
        // Undoing a killed run, it keeps a folder found at a logged file's
        // path as the revert does.
        uninstaller->undoingInterruptedRun = actionLogPath && undoingInterruptedRun;
        uninstaller->initUninstall(ui, logConsole);
        applyUninstallOverrides(uninstaller, applicationName);
        // An installed product this installation removes first: its end is
        // said as that removal, in the middle of the installation, never as
        // an uninstallation of the product the run installs.
        if (!actionLogPath)
            uninstaller->removalAsEarlier = "the earlier installation of " +
                                            (ownProduct ? replacedInstallationText() : std::string(applicationName));

        if ((modeFlags & InstallerMode::BackupPrevious) && ownProduct) {
            char filesBackup[kPathSize] = {};
            char dirsBackup[kPathSize] = {};
            char fullName[512] = {};
            uninstaller->getFullname(fullName, sizeof fullName);
            // What this uninstallation would remove could not be given back:
            // it is not removed, and the installation stops. The line says
            // what could not be saved and why (a full or read-only state
            // directory), for the person has nothing else to go by.
            std::string failure;
            auto notSaved = [&]() {
                uninstallBackupFailed = true;
                const std::string text = withReasonText(std::string("ERROR: The previous installation of \"") +
                                                            (fullName[0] ? fullName : applicationName) +
                                                            "\" could not be backed up; it was left as it was",
                                                        failure);
                return InstallerError("%s", text.c_str());
            };
            // Kept in the state directory until this run ends or its revert
            // has put it back: a killed revert is finished from it.
            if (!beginSavedPrevious(fullName[0] ? fullName : applicationName, &failure)) throw notSaved();
            if (savedFileName(filesBackup, kPathSize, &failure) != 0 || !filesBackup[0] ||
                savedFileName(dirsBackup, kPathSize, &failure) != 0 || !dirsBackup[0]) {
                // The saving's folder has no list yet: what cannot go is an
                // unfinished saving the run's end (or the next run) removes.
                if (filesBackup[0]) (void)platform::deleteFile(filesBackup);
                throw notSaved();
            }
            // The names were made to reserve them in the private run folder;
            // the backup files are created exclusively under them.
            (void)platform::deleteFile(filesBackup);
            (void)platform::deleteFile(dirsBackup);
            SavedInstallation saved;
            // Its copies and state file reach the disk in one sync before
            // the list names them: a kill or power loss before it finds no
            // list (an unfinished saving the next run removes) and the
            // previous installation untouched, as its removal comes after.
            DurableBatch savingBatch;
            const bool backedUp =
                uninstaller->backupOldFiles(ui, filesBackup, dirsBackup, logCopy, &saved.fileAttributes, &failure) &&
                saveInstallationState(saved, fullName[0] ? fullName : applicationName, logPath, logCopy, &logAttributes,
                                      &failure, &savingBatch);
            // Read before anything of it is removed: a revert gives them back last.
            if (backedUp) saveFolderAttributes(saved, logCopy);
            if (backedUp) {
                UninstallTempFiles entry;
                entry.applicationName.assign(fullName[0] ? fullName : applicationName);
                entry.backupFile.assign(filesBackup);
                entry.directoryListFile.assign(dirsBackup);
                uninstallTempFiles.append(entry);
                savedInstallations.push_back(std::move(saved));
                for (BackupTempFile& moved : uninstaller->backupTempFiles) backupTempFiles.append(moved);
                uninstaller->backupTempFiles.clear();
            }
            // The list is the saving's commit point: without it nothing of
            // the previous installation is removed.
            if (backedUp && (!makeSavingDurable(savingBatch, &failure) || !writeSavedPreviousList(&failure))) {
                deleteSavedInstallations();
                throw notSaved();
            }
            // Saved whole: a rollback of this run gives it back.
            if (backedUp) replaced.saved = true;
            if (!backedUp) {
                log("ERROR: Failed to create uninstall backup of files");
                // Copies in the saving's folder, which has no list yet: what
                // cannot go is an unfinished saving the next run removes.
                (void)platform::deleteFile(filesBackup);
                (void)platform::deleteFile(dirsBackup);
                for (SavedInstallation::File& file : saved.files)
                    if (!file.copy.empty()) (void)platform::deleteFile(file.copy.c_str());
                if (!saved.stateFile.empty()) (void)platform::deleteFile(saved.stateFile.c_str());
                throw notSaved();
            }
        } else {
            log("Skipping creation of uninstall backup file for \"%s\"", applicationName);
        }

        const int result = uninstaller->uninstall(ui, nullptr);
        uninstaller->closeActionLog();
        // A private copy in the run's folder, which goes with the run.
        (void)platform::deleteFile(logCopy);
        return result;
    } catch (const GenericError&) {
        uninstaller->closeActionLog();
        // A private copy in the run's folder, which goes with the run.
        (void)platform::deleteFile(logCopy);
        throw;
    }
}

// ---------------------------------------------------------------------------
// Revert

bool Installer::makeSavedFolder(platform::HeldFolderWalk& folders, const std::string& inside,
                                FolderIdentities* madeAgain) {
    platform::SafePath* in = nullptr;
    int made = 0;
    bool makingFailed = false;
    const platform::ErrorCode walked = folders.openMaking(inside.c_str(), &in, &made, &makingFailed);
    // Another identity in a folder only root can change is taken as root's
    // own doing: only one made again in a folder others can change needs
    // its record to say what it is now (the log stays as it was elsewhere).
    if (madeAgain)
        for (const platform::HeldFolderWalk::MadeFolder& folder : folders.madeFolders())
            if (othersCanChangeAbove(folder.path)) (*madeAgain)[folder.path] = folder.identity;
    if (walked == platform::err::Success) return true;
    // One deeper than the walk holds is made by its path, without a record.
    return walked == platform::err::PathNotFound && made == 0 && !makingFailed &&
           InstallerFileUtils::createParentDirectoriesQuiet(inside.c_str()) == 0;
}

bool Installer::unpackApplicationBackup(InstallerUI* ui, const UninstallTempFiles& entry,
                                        const std::map<std::string, platform::FileAttributes>* attributes,
                                        DurableBatch* batch, FolderIdentities* madeAgain) {
    if (entry.applicationName.empty() || entry.backupFile.empty() || entry.directoryListFile.empty()) return false;
    log("Unpacking backup for application: \"%s\"", entry.applicationName.c_str());
    // The run's own list in its private folder, read only as such.
    std::string reason;
    std::FILE* list =
        platform::openTrustedStream(entry.directoryListFile.c_str(), ActionLogFormat::kMaxLogBytes, &reason);
    if (!list) {
        log("ERROR: Could not open backup dirs file (%s)! %s", entry.directoryListFile.c_str(), reason.c_str());
        return false;
    }
    std::string line;
    bool overlong = false;
    bool foldersMade = true;
    platform::HeldFolderWalk folders;
    while (readLogLine(list, line, &overlong)) {
        trimLineEnd(line);
        if (overlong || line.empty() || line.size() > 1559) continue;
        // The list names folders (with their trailing separator): the
        // folder itself is made, with every missing one along it, each in
        // the one above it, and what each is noted for the log.
        std::string marker = line;
        if (marker.back() != '/' && marker.back() != '\\') marker += '/';
        if (!makeSavedFolder(folders, marker + "x", madeAgain)) {
            log("ERROR: Could not make the folder %s of the saved installation", line.c_str());
            foldersMade = false;
        }
    }
    std::fclose(list);

    PFileConsole detail;  // never opened
    BackupFile backup;
    int restored = -1;
    backup.replaceChanged = true;
    backup.knownAttributes = attributes;
    backup.durableBatch = batch;
    if (backup.openForReading(entry.backupFile.c_str(), logConsole) == 0) restored = backup.restore(&detail, ui);
    if (restored == 0 && (backup.restoreFailures > 0 || !foldersMade)) restored = -1;
    // A revert killed while it wrote them left its temporaries beside
    // them: the next run, putting them back again, removes those.
    platform::removeStaleSiblings(std::vector<std::string>(backup.recordedPaths.begin(), backup.recordedPaths.end()));
    if (restored != 0) log("ERROR: Unpacking backup file (%s)!", entry.backupFile.c_str());
    backup.close();
    return restored == 0;
}

int Installer::restoreSavedInstallations(InstallerUI* ui) {
    log("Unpacking backup of previous installation and legacy applications");
    savingNeededAgain = false;
    // Every file goes back unsynced, and all are made durable by one sync
    // of each file system before the registrations: the saving, which a
    // power loss before that sync would need again, goes only after it.
    DurableBatch restored;
    int result = restoreSavedFiles(ui, &restored);
    // The folders' times last, once nothing more is made or removed in them.
    for (const SavedInstallation& saved : savedInstallations)
        if (!restoreFolderTimes(saved)) result = 1;
    if (const platform::ErrorCode code = restored.makeDurable(); code.failed()) {
        const std::string text = withReason("FAILED to make the restored files durable", code);
        log("ERROR: %s", text.c_str());
        if (ui) ui->addDetail(text.c_str(), true);
        result = 1;
    }
    // The registrations last, each whole: a product registered again is
    // one whose files and log are back. One whose log or protected copies
    // are not back is not registered (its registered uninstall could not
    // go by them): the saving stays for the next run, as a kill here
    // leaves it.
    for (const SavedInstallation& saved : savedInstallations) {
        if (savingNeededAgain) break;
        if (!restoreRegistration(saved)) {
            result = 1;
            savingNeededAgain = true;
        }
    }
    return result;
}

int Installer::restoreSavedFiles(InstallerUI* ui, DurableBatch* batch) {
    int result = 0;
    for (int i = 0; i < uninstallTempFiles.count; ++i) {
        const SavedInstallation* saved =
            size_t(i) < savedInstallations.size() ? &savedInstallations[size_t(i)] : nullptr;
        FolderIdentities madeAgain;
        if (!unpackApplicationBackup(ui, uninstallTempFiles[i], saved ? &saved->fileAttributes : nullptr, batch,
                                     &madeAgain))
            result = 1;
        // The run's folders its undo kept for these files stand where the
        // earlier ones stood: the log put back knows them as what they are.
        for (const auto& [path, identity] : foldersKeptForRestore)
            if (!madeAgain.count(path) && othersCanChangeAbove(path)) madeAgain[path] = identity;
        // Its log, description and what it set outside its files come back
        // even when some of its files could not: what is back is then what
        // its registered uninstall removes.
        if (saved && !restoreInstallationState(*saved, ui, batch, madeAgain)) result = 1;
    }
    for (BackupTempFile& entry : backupTempFiles)
        if (copyIntoPlace(entry.temporaryPath.c_str(), entry.sourcePath.c_str(), 0600, nullptr, batch).failed()) {
            log("ERROR: Could not restore %s", entry.sourcePath.c_str());
            result = 1;
        }
    return result;
}

bool Installer::nothingToRestore() const {
    return previousInstallationType == 0 && legacyApplicationCount <= 0 && legacyLogCount <= 0;
}

bool Installer::previousLeftInPlace() {
    if (!uninstallBackupFailed) return false;
    log("The previous installation could not be backed up and was left in place: nothing to revert");
    return true;
}

bool Installer::stopWhenPreviousNotSaved(InstallerUI* ui) {
    if (!uninstallBackupFailed) return false;
    const char* text = "The previous installation could not be backed up: nothing was changed.";
    log("ERROR: %s", text);
    setControlVariable(InstallErrorRole, "1");
    if (ui) {
        ui->addDetail(text, true);
        ui->setStatus("There were errors during the installation.");
    }
    if (errorList) {
        errorList->add(text);
        if (!ui || !ui->ignoreErrors()) errorList->show(ui, "Encountered errors during installation:");
    }
    return true;
}

int Installer::revertUninstallation(InstallerUI* ui) {
    log("Reverting uninstallation");
    if (previousLeftInPlace()) return 0;
    if (nothingToRestore()) return 0;
    if (uninstallTempFiles.count == 0) {
        // Something was found before the installation, but nothing of it was
        // saved: the revert gives nothing back.
        log("ERROR: No saved previous installation to restore");
        return 1;
    }
    // Marked before its first change: a kill from here on leaves the
    // saving to the next run, which finishes putting it back.
    if (!markRevertStarted()) return 1;
    const int restored = restoreSavedInstallations(ui);
    // Not back whole and unregistered: the saving stays for the next run.
    if (savingNeededAgain)
        keepSavedPreviousForNextRun();
    else
        deleteSavedInstallations();
    return restored;
}

Installer::NamesForRestore Installer::namesTheRestoreGivesBack() const {
    NamesForRestore names;
    // Only where the saving is put back after the undo.
    if (nothingToRestore() || uninstallTempFiles.count == 0) return names;
    for (const SavedInstallation& saved : savedInstallations)
        for (const auto& [path, attributes] : saved.fileAttributes) {
            std::string cleaned = uninstall_run::cleanedPath(path);
            for (size_t slash = cleaned.rfind('/'); slash != std::string::npos && slash > 0;
                 slash = cleaned.rfind('/', slash - 1))
                if (!names.folders.insert(cleaned.substr(0, slash)).second) break;
            names.files.insert(std::move(cleaned));
        }
    return names;
}

int Installer::revertInstallation(InstallerUI* ui) {
    log("Reverting installation!");
    revertRemainder.clear();
    // The log at the installation's path is still the previous version's:
    // uninstalling it would remove what the stopped run left alone.
    if (previousLeftInPlace()) return 0;
    // The revert's mark, before its first change: a kill from here on
    // leaves the saved previous installation to the next run, which undoes
    // this run's journal and then puts it back. Without the mark nothing is
    // undone, and the installation stays registered for its uninstall.
    if (!markRevertStarted()) {
        abandonRevert();
        keepRemovable(ui);
        return 1;
    }
    bool undoFailed = false;
    char backupPath[kPathSize] = {};
    char logPath[kPathSize] = {};
    getInstallBackupFile(backupPath, kPathSize);
    getInstallLogFile(logPath, kPathSize);
    // The run's own protected copy, when it kept one, is what is undone.
    const std::string registration = registrationName();
    const bool kept = protected_copy::hasLog(registration);
    // A run that refused before it wrote its journal changed nothing:
    // nothing to undo is success. A log that is there and cannot be read
    // or undone is not.
    int result = !actionLogFile && !(logPath[0] && (kept || pathExists(logPath))) ? 0 : 1;
    if (!actionLogFile && logPath[0] && (kept || pathExists(logPath))) {
        char copy[kPathSize] = {};
        ErrorChain refused;
        bool usedProtected = false;
        std::string reason;
        // The copy lies in the run's private folder and only this process
        // reads it, for the undo below: it is not synced. A power loss
        // takes it with the run; the next run goes by the revert's mark,
        // the run's journal and its protected copy, never by this file.
        if (getTempFileName(copy, kPathSize) != 0 || !copy[0] ||
            copyLogToUse(refused, registration, logPath, copy, ui, &usedProtected, nullptr, false)) {
            log("ERROR: Unable to copy the installation log file for temporary use (%s)!", logPath);
            if (refused) {
                log("%s", refused.newest()->text);
                if (errorList) errorList->add(refused.newest()->text);
                if (ui) ui->addDetail(refused.newest()->text, true);
            }
        } else if (actionLogFile = platform::openTrustedStream(copy, ActionLogFormat::kMaxLogBytes, &reason);
                   !actionLogFile) {
            log("ERROR: The copy %s of the action log cannot be read: %s", copy, reason.c_str());
        }
        if (!actionLogFile) {
            // Nothing is undone, so nothing may be put back over it: the
            // run's journal, marked in progress, and the revert's mark are
            // what the next run goes by, with the saving kept for it. A
            // private copy in the run's folder goes with the run.
            if (copy[0]) (void)platform::deleteFile(copy);
            sayLeftToNextRun(ui, logPath);
            keepSavedPreviousForNextRun();
            return 1;
        }
        log("Uninstalling current installation (Revert)");
        if (usedProtected) protectedRegistration = registration;
        revertingInstallation = true;
        const NamesForRestore names = namesTheRestoreGivesBack();
        namesForRestore = &names;
        result = uninstall(ui, backupPath[0] ? backupPath : nullptr);
        namesForRestore = nullptr;
        revertingInstallation = false;
        undoFailed = result != 0;
        protectedRegistration.clear();
        // What they described is undone: the saved installation's
        // copies, if any, are put back below.
        if (usedProtected && result == 0)
            for (protected_copy::Kind kind :
                 {protected_copy::Kind::Log, protected_copy::Kind::Backup, protected_copy::Kind::Description,
                  protected_copy::Kind::Uninstaller})
                if (protected_copy::forget(registration, kind).failed()) result = 1;
        std::fclose(actionLogFile);
        actionLogFile = nullptr;
        // The next revert runs the uninstallation afresh.
        uninstallInitialised = 0;
        // A private copy in the run's folder, which goes with the run.
        if (copy[0]) (void)platform::deleteFile(copy);
    }
    if (undoFailed) {
        // What is left of this run stays registered: its registered
        // uninstall finishes it. The previous installation is not put back
        // over it (what it held of the user's files is back already: its
        // removal gave them back before this run replaced them, and this
        // run's backup holds them).
        abandonRevert();
        keepRemovable(ui);
        deleteSavedInstallations();
        return 1;
    }
    if (nothingToRestore()) {
        if (!registration.empty() && !protected_copy::hasLog(registration)) protected_copy::removeAll(registration);
        return result;
    }
    if (uninstallTempFiles.count == 0) {
        log("ERROR: No saved previous installation to restore");
        return 1;
    }
    const int restored = restoreSavedInstallations(ui);
    if (savingNeededAgain) {
        sayRestoreLeftToNextRun(ui);
        keepSavedPreviousForNextRun();
        return 1;
    }
    // The revert has ended: the saving goes.
    deleteSavedInstallations();
    if (restored != 0) sayRestoredInPart(ui);
    // A product the revert removed for good leaves no folder of copies.
    if (!registration.empty() && !protected_copy::hasLog(registration)) protected_copy::removeAll(registration);
    return (result != 0 || restored != 0) ? 1 : 0;
}
