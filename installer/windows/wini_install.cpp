// The install run: every packaged file whose conditions hold goes to its
// destination (what it replaces saved in the backup file first), then the
// action steps run. The action log is a journal at its final path, marked
// in progress until the registration, each record synced before the change
// it records (installer_journal.cpp): a run killed at any point leaves a
// log that the next run rolls back. A program of the
// additional installations that cannot be started, or a registry value of
// theirs that cannot be written, fails the run (unless the action is marked
// IgnoreErrors): reported as a success, the product would silently lack it.
// Also the deletion of a file whose program may still run.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/file_utils.h"
#include "common/md5.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "installer/core/installer_ui.h"
#include "installer/core/package_extract.h"
#include "installer/windows/wini.h"
#include "platform/file_owner.h"
#include "platform/diagnostics.h"
#include "platform/threads.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "platform/state_dir.h"

namespace {

// Why a step failed, as the person reading the detail list needs it: the
// system's message and code for the first record of the chain that carries
// a system error code ("Access was denied (5)"), else the newest record's
// own text.
std::string failureReason(const ErrorChain& chain) {
    for (const ErrorRecord* record = chain.newest(); record; record = record->cause) {
        if (record->code <= 0) continue;
        std::string message = platform::win32ErrorMessage(uint32_t(record->code));
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                    message.back() == ' '))
            message.pop_back();
        return message + " (" + std::to_string(record->code) + ")";
    }
    std::string text = chain.newest() ? chain.newest()->text : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

constexpr int64_t kCompareLimit = 1073741824;   // existing files this large always differ
constexpr int64_t kLargestWrite = 2147483647;   // 2^31 - 1
constexpr int kExpandLimit = 8192;              // ExpandVarsInFile applies below this size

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

// Backslashes become the native separator and of each run of separators
// one stays.
void normaliseSeparators(std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    path.swap(out);
}

// The content length XOR every little-endian 32-bit word XOR every byte
// that does not fill a word: the checksum a backup record carries.
uint32_t contentChecksum(const unsigned char* data, int64_t size) {
    uint32_t sum = uint32_t(size);
    int64_t i = 0;
    for (; i + 4 <= size; i += 4) {
        sum ^= uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
               uint32_t(data[i + 3]) << 24;
    }
    for (; i < size; ++i) sum ^= data[i];
    return sum;
}

// contentChecksum over content handed over piece by piece.
class ContentChecksum : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        for (size_t i = 0; i < size; ++i) {
            word_ |= uint32_t(data[i]) << (8 * filled_);
            if (++filled_ == 4) {
                sum_ ^= word_;
                word_ = 0;
                filled_ = 0;
            }
        }
        length_ += int64_t(size);
        return err;
    }
    uint32_t value() const {
        uint32_t sum = sum_ ^ uint32_t(length_);
        for (int i = 0; i < filled_; ++i) sum ^= uint32_t(word_ >> (8 * i)) & 0xFFu;
        return sum;
    }

private:
    uint32_t sum_ = 0;
    uint32_t word_ = 0;
    int filled_ = 0;
    int64_t length_ = 0;
};

// Collects a small file's content whole, as the variable expansion needs it.
class TextSink : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        text.append(reinterpret_cast<const char*>(data), size);
        return err;
    }
    std::string text;
};

// True when the existing regular file's content equals the packaged one
// (its MD5 is the package's); a file of 1 GiB or more is never read, nor
// anything but a regular file (a link at the name is not followed).
// The file is hashed in pieces, so that comparing a large file costs no
// more memory than a small one.
bool sameAsPackaged(const platform::SafePath& path, const uint8_t* digest) {
    platform::FileHandle in;
    if (path.openForRead(&in) != platform::err::Success) return false;
    struct Closer {
        platform::FileHandle fd;
        ~Closer() { platform::closeFile(fd); }
    } closer{in};
    int64_t size = 0;
    if (platform::fileSize(in, &size) != platform::err::Success || size < 0 || size >= kCompareLimit) return false;
    Md5Context context;
    context.init();
    static thread_local uint8_t chunk[size_t(1) << 16];
    int64_t total = 0;
    for (;;) {
        size_t got = 0;
        if (platform::readFile(in, chunk, sizeof chunk, &got) != platform::err::Success) return false;
        if (got == 0) break;
        total += int64_t(got);
        // A file that grows while it is read is not taken for the packaged one.
        if (total >= kCompareLimit) return false;
        context.update(chunk, got);
    }
    uint8_t actual[16];
    context.finish(actual);
    return std::memcmp(actual, digest, 16) == 0;
}

// A path whose content an installation may replace or delete: absolute, not
// the root, and free of a variable reference left unexpanded.
bool isChangeablePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.find('[') != std::string::npos) return false;
    return path.find_first_not_of('/') != std::string::npos;
}

}  // namespace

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

void Wini::noteProgramStart(const ErrorChain& err, const char* file, bool ignoreErrors) {
    if (!countingInstallFailures || !err || isExitCodeError(err)) return;
    noteAdditionalInstallFailure(std::string("FAILED to start ") + (file ? file : "") + ": " + err.toString().c_str(),
                                 ignoreErrors);
}

void Wini::noteAdditionalInstallFailure(const std::string& text, bool ignoreErrors) {
    if (!countingInstallFailures) return;
    if (ignoreErrors) {
        log("WARNING: Ignored (IgnoreErrors): %s", text.c_str());
        return;
    }
    ++additionalInstallFailures;
    if (errorList) errorList->add(text.substr(0, 1559).c_str());
}

int Wini::install(InstallerUI* ui) {
    if (logConsole) {
        if (!ui) {
            log("No installer UI specified");
        } else {
            const char* name = ui->getName();
            log("Installer UI implementation is %s", name ? name : "<unspecified>");
        }
    }
    char savedDescription[kPathSize] = {};
    char backupPath[kPathSize] = {};
    char logPath[kPathSize] = {};
    getUninstallXmlFile(savedDescription, kPathSize);
    savedDescriptionPath = platform::normalizePath(savedDescription);
    getInstallBackupFile(backupPath, kPathSize);
    // Nothing is changed unless every change can be journalled: without the
    // action log the installation could neither be rolled back after a
    // crash nor uninstalled.
    auto refuse = [&](const char* listed) {
        if (errorList) errorList->add(listed);
        setControlVariable(InstallErrorRole, "1");
        if (ui) ui->setStatus("There were errors during the installation.");
        if (errorList) errorList->show(ui, "Encountered errors during installation:");
        return -1;
    };
    if (getInstallLogFile(logPath, kPathSize) != 0 || !logPath[0]) {
        log("ERROR: The description names no action log; the installation cannot be uninstalled");
        return refuse("FAILED to save the action log");
    }
    if (!isChangeablePath(logPath)) {
        log("ERROR: Refusing to write the action log at \"%s\"", logPath);
        return refuse("FAILED to save the action log");
    }
    if (backupPath[0] && !isChangeablePath(backupPath)) {
        log("ERROR: Refusing to write the backup file at \"%s\"", backupPath);
        return refuse("FAILED to save the backup file");
    }

    // Before the journal is made: the previous installation's removal
    // takes its log (at the same path) with it.
    runPreviousUninstallation(ui);
    // A previous version that could not be backed up was left in place:
    // installing over it would change what nothing can give back.
    if (stopWhenPreviousNotSaved(ui)) return -1;
    iniCreations = IniCreations{};
    checkedDestinations.clear();
    changeableDestinations.clear();

    // The folders the log and the backup need are noted in the state
    // directory before they are made, until the journal records them.
    std::string folderRecords, pendingNote;
    std::vector<std::pair<int, std::string>> missing;
    {
        std::vector<std::string> folders;
        for (const char* path : {static_cast<const char*>(logPath), static_cast<const char*>(backupPath)}) {
            if (!path[0]) continue;
            std::string folder = path;
            folder.resize(folder.rfind('/') + 1);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        for (const std::string& folder : folders) {
            const int levels = InstallerFileUtils::countMissingDirectories(folder.c_str());
            if (levels > 0) missing.emplace_back(levels, folder);
        }
        for (const auto& [levels, folder] : missing) pendingNote += std::to_string(levels) + "\t" + folder + "\n";
        const std::string pending = pendingFoldersPath();
        if (!pendingNote.empty() && !pending.empty() &&
            platform::writeFileAtomic(pending, pendingNote, 0600) != platform::err::Success)
            log("WARNING: Could not note the folders made for the action log (%s)", pending.c_str());
        for (const auto& [levels, folder] : missing) {
            InstallerFileUtils::createParentDirectoriesQuiet(folder.c_str());
            folderRecords += "DIR\t" + std::to_string(levels) + "\t" + folder + "\r\n";
        }
    }

    // The protected copies of an earlier installation of the product (its
    // removal above went by them) are not this run's: this run's log
    // replaces the log's, its backup file and description are kept at its
    // end. Until then a recovery must not take the earlier ones for them.
    const std::string registration = registrationName();
    for (protected_copy::Kind kind : {protected_copy::Kind::Backup, protected_copy::Kind::Description})
        protected_copy::forget(registration, kind);

    // The backup of replaced files is written beside its protected copy
    // (where only root can write; beside its final path when the product
    // keeps no protected copies), each record synced before the file it
    // saves is replaced.
    std::string backupTemporary;
    bool backupProtected = false;
    BackupFile backup;
    if (backupPath[0]) {
        backupTemporary = protected_copy::unfinishedBackupPath(registration);
        backupProtected = !backupTemporary.empty();
        if (!backupProtected) backupTemporary = nameBeside(backupPath);
    } else {
        // No backup file to keep: the copies only serve this run's revert.
        char temporary[kPathSize] = {};
        if (getTempFileName(temporary, kPathSize) == 0) {
            platform::deleteFile(temporary);
            backupTemporary = temporary;
        }
    }
    if (backupTemporary.empty() || backup.create(backupTemporary.c_str()) != 0) {
        // Shows as failed backups: no file that needs one is replaced.
        log("ERROR: Could not create the backup file %s", backupTemporary.c_str());
        backup.failed = true;
        backupTemporary.clear();
    }

    // The journal: header, variables and the in-progress mark, put at the
    // final path in one step and then appended to, each record synced.
    std::string logText = std::string(savedDescription) + "\r\n" + backupPath + "\r\n";
    {
        std::vector<std::pair<std::string, std::string>> kept;
        collectLogVariables(kept);
        logText += "NUMVARS\t" + std::to_string(kept.size()) + "\r\n";
        for (const auto& [name, value] : kept) logText += "VAR\t" + name + "\t" + value + "\r\n";
    }
    logText += std::string(ActionLogFormat::kJournalKey) + "\tINSTALL\t" +
               (backupPath[0] && !backupTemporary.empty() ? backupTemporary : std::string("-")) + "\r\n";
    logText += folderRecords;
    {
        // The protected copy first, then the installed journal: a run
        // killed at any point leaves a protected copy that holds at least
        // what the installed one does, and it follows every record.
        const bool keptHead = keepProtectedLog(logText) && followProtectedLog();
        PlacedFile journal;
        ErrorChain opened;
        if (!keptHead || journal.create(logPath) != platform::err::Success ||
            journal.write(logText) != platform::err::Success || journal.commit(0600) != platform::err::Success ||
            openActionLogForAppending(opened, actionLogWriter, logPath)) {
            if (keptHead) log("ERROR: Could not save the action log at %s", logPath);
            stopFollowingProtectedLog();
            protected_copy::forget(registration, protected_copy::Kind::Log);
            journal.abandon();
            backup.close();
            if (!backupTemporary.empty()) platform::deleteFile(backupTemporary.c_str());
            // The folders made for it go again (only when empty).
            PFileConsole none;
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
                DirRecord record;
                record.levels = it->first;
                record.path.assign(it->second.c_str());
                removeDirectories(record, &none, nullptr, nullptr);
            }
            if (!pendingNote.empty()) platform::deleteFile(pendingFoldersPath().c_str());
            return refuse(keptHead ? "FAILED to save the action log"
                                   : "FAILED to keep the protected copy of the action log");
        }
    }
    if (!pendingNote.empty()) platform::deleteFile(pendingFoldersPath().c_str());
    // Each record is synced to the protected copy, which a recovery goes by,
    // before the change it describes; the installed log is synced at the
    // end (and after each record again if the protected copy fails).
    actionLogWriter.flushEachWrite = protectedLogWriter.IsOpen() ? 0 : 1;
    // The whole log is kept in memory as well: a line the file failed to
    // take is still saved at the end.
    actionLogWriter.mirror = &logText;
    if (ui) ui->beginProgress();

    int fileError = 0;
    const int entryCount = files.count;
    fileTargets.forget();
    laterNames = std::make_unique<platform::DeferredNames>([this] { return syncJournal(); });
    laterNamesFailed = false;
    for (int index = 0; index < entryCount; ++index) {
        if (installFileEntry(ui, index, entryCount, backup)) fileError = 1;
    }
    if (!nameWaitingFiles(ui)) fileError = 1;
    if (laterNamesFailed) fileError = 1;
    laterNames.reset();
    fileTargets.forget();

    if (ui) ui->addDetail(nullptr, true);
    log("Main installation complete, error=%i", fileError);
    int stepErrors = 0;
    for (const ActionStep& step : kActionSteps) {
        log("%s", step.logLine);
        if (ui) ui->setStatus(step.statusText);
        if (runInstallStep(step.bit, ui) != 0) stepErrors |= step.bit;
    }
    log("error=%i, additionalErrors=%i", fileError, stepErrors);
    int result = (fileError || stepErrors) ? -1 : 0;
    if (updateCleanupLog() != 0) log("ERROR: Could not update the installation cleanup log.");

    if (ui) {
        ui->setProgress(100);
        ui->endProgress();
        ui->addDetail(nullptr, true);
    }

    ErrorChain closing;
    if (actionLogWriter.IsOpen()) actionLogWriter.Flush(closing);
    actionLogWriter.Close(closing);
    actionLogWriter.mirror = nullptr;
    stopFollowingProtectedLog();
    const bool backupFailed = backup.failed;
    backup.close();
    // A log the file did not take whole is written again from memory (still
    // marked in progress): a failure to save it fails the run.
    if (actionLogWriter.writeFailed) {
        log("WARNING: The action log could not be written whole (%s); saving it from memory", logPath);
        PlacedFile again;
        if (again.create(logPath) != platform::err::Success || again.write(logText) != platform::err::Success ||
            again.commit(0600) != platform::err::Success) {
            log("ERROR: Could not save the action log at %s", logPath);
            if (errorList) errorList->add("FAILED to save the action log");
            result = -1;
        }
    }
    // The protected copy follows the journal: the whole log as this run
    // wrote it. Without it, an installation in a folder others can write
    // could not be undone by what root wrote: the run fails, and no older
    // copy is left to stand for this run's log.
    if (!keepProtectedLog(logText)) {
        protected_copy::forget(registrationName(), protected_copy::Kind::Log);
        result = -1;
        if (errorList) errorList->add("FAILED to keep the protected copy of the action log");
    }
    if (backupFailed) {
        if (errorList) errorList->add("FAILED to keep the backups of replaced files");
        result = -1;
    }
    keepProtectedFiles(backupProtected ? nullptr : backupTemporary.c_str(), backupPath, savedDescription, result);
    if (backupProtected && backupPath[0] && !backupTemporary.empty()) {
        // The protected copy is the finished file itself; the installed one
        // is copied from it (the log's mark names the unfinished name until
        // the rename, and a recovery reads the protected copy after it).
        const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Backup);
        if (platform::replaceFileByRename(backupTemporary.c_str(), kept.c_str()) != platform::err::Success) {
            log("ERROR: Could not keep the protected copy of the backup file at %s", kept.c_str());
            if (errorList) errorList->add("FAILED to keep the protected copy of the backup file");
            result = -1;
        } else if (copyIntoPlace(kept.c_str(), backupPath, 0600) != platform::err::Success) {
            log("ERROR: Could not save the backup file at %s", backupPath);
            if (errorList) errorList->add("FAILED to save the backup file");
            result = -1;
        }
    } else if (backupPath[0] && !backupTemporary.empty()) {
        if (platform::replaceFileByRename(backupTemporary.c_str(), backupPath) != platform::err::Success) {
            // The log's mark still names the unfinished name: a rollback or
            // an uninstallation reads the backup there.
            log("ERROR: Could not save the backup file at %s", backupPath);
            if (errorList) errorList->add("FAILED to save the backup file");
            result = -1;
        }
    } else if (!backupTemporary.empty()) {
        platform::deleteFile(backupTemporary.c_str());
    }

    if (ui) {
        ui->setStatus(result != 0 ? "There were errors during the installation."
                                  : "The installation was successful.");
    }
    if (result == 0) {
        log("No errors occurred.");
    } else if (ui && ui->ignoreErrors()) {
        log("There were errors but UI was set to ignore errors");
    } else {
        log("WARNING: An error ocurred during installation");
        for (const ActionStep& step : kActionSteps) {
            if (stepErrors & step.bit) log("ERROR: Encountered an error during %s", step.statusText);
        }
        setControlVariable(InstallErrorRole, "1");
        if (errorList) {
            for (const ActionStep& step : kActionSteps) {
                if (!(stepErrors & step.bit)) continue;
                std::string text = std::string("Error during: ") + step.statusText;
                errorList->add(text.c_str());
            }
            errorList->show(ui, "Encountered errors during installation:");
        }
    }
    return result;
}

void Wini::keepProtectedFiles(const char* tempBackup, const char* backupPath, const char* savedDescription,
                              int& result) {
    const std::string registration = registrationName();
    if (registration.empty()) return;
    // A copy that could not be kept is removed: no older one stands for it.
    auto fail = [&](const char* what, platform::ErrorCode code, protected_copy::Kind kind) {
        protected_copy::forget(registration, kind);
        RefString reason = win32ErrorText(uint32_t(code));
        log("ERROR: Could not keep the protected copy of the %s of \"%s\": %s", what, registration.c_str(),
            reason.c_str() ? reason.c_str() : "unknown error");
        if (errorList) errorList->add((std::string("FAILED to keep the protected copy of the ") + what).c_str());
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
    code = savedDescription[0] && pathExists(savedDescription)
               ? protected_copy::keepFile(registration, protected_copy::Kind::Description, savedDescription)
               : protected_copy::forget(registration, protected_copy::Kind::Description);
    if (code == platform::err::AccessDenied) {
        log("WARNING: The saved description %s is not root's alone; no protected copy of it is kept", savedDescription);
        protected_copy::forget(registration, protected_copy::Kind::Description);
    } else if (code != platform::err::Success) {
        fail("saved description", code, protected_copy::Kind::Description);
    }
}

void Wini::warnAboutChangeableDestination(InstallerUI* ui, const std::string& folder) {
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    if (!checkedDestinations.insert(key).second) return;
    const std::string changeable = platform::folderOthersCanChange(key);
    if (changeable.empty() || !changeableDestinations.insert(changeable).second) return;
    const std::string text = "WARNING: " + changeable +
                             " can be changed by a user other than root, who can replace what is installed in " + key;
    log("%s", text.c_str());
    if (ui) ui->addDetail(text.c_str(), true);
}

bool Wini::installFileEntry(InstallerUI* ui, int index, int entryCount, BackupFile& backup) {
    const FileDescriptor& entry = files[index];
    if (!entry.dest[0]) return false;
    if (entry.condition[0] && evaluateCondition(entry.condition) == 0) return false;
    if (entry.fileSetIndex >= 0 && entry.fileSetIndex < fileSets.count) {
        const char* setCondition = fileSets[entry.fileSetIndex].condition;
        if (setCondition[0] && evaluateCondition(setCondition) == 0) return false;
    }
    bool failed = false;

    RefString expanded = expandToString(entry.dest);
    if (expanded.empty()) {
        log("ERROR: Expanding full destination of a file: %s (alias: %s)", entry.dest, entry.alias);
        failed = true;
    }
    std::string folder = expanded.empty() ? std::string(entry.dest) : std::string(expanded.c_str());
    folder += '/';
    normaliseSeparators(folder);
    // A file is installed under its packaged name (StripExeExt of a file
    // entry is read but changes no name).
    std::string name = entry.name;
    std::string path = folder + name;
    normaliseSeparators(path);
    if (int(path.size()) >= kPathSize || !isChangeablePath(folder) || name.empty() ||
        name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
        log("ERROR: Refusing to install %s at \"%s\"", entry.alias, path.c_str());
        std::string line = "FAILED to create " + path;
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), index % 32 == 31);
        return true;
    }

    // The folder is walked once and held: the look at the name and the
    // write below both act in it. A folder that is there needs no more;
    // one that the walk does not reach is made (its missing levels recorded
    // before they are made: a run killed in between leaves a record of
    // folders that the undo passes over) and walked again.
    // A second file for a path still waiting for its name looks at it once
    // it has the name.
    if (laterNames && laterNames->holds(path)) nameWaitingFiles(ui);

    platform::SafePath* target = nullptr;
    std::string folderReason;
    if (fileTargets.open(path.c_str(), &target) != platform::err::Success) {
        const int missing = InstallerFileUtils::countMissingDirectories(folder.c_str());
        if (missing > 0) actionLogWriter.Printf("DIR\t%d\t%s", missing, folder.c_str());
        // Why the folder could not be made is what a failed write reports:
        // the write itself would only find no folder.
        if (InstallerFileUtils::createParentDirectories(folder.c_str(), nullptr) != 0) {
            failed = true;
            ErrorChain why;
            createPath(why, folder.c_str());
            folderReason = why ? failureReason(why) : std::string();
        }
        fileTargets.open(path.c_str(), &target);
    }
    warnAboutChangeableDestination(ui, folder);
    if (ui) ui->setStatus(path.c_str());

    // A file whose variables are expanded is small and read whole (the
    // expansion works on its text); every other file is streamed from the
    // package into its destination, never held whole.
    const bool wholeInMemory = entry.expandVarsInFile && entry.size < kExpandLimit;
    // Either way the content comes through the run's streamed reader, so
    // that the files of a solid stripe cost one walk whatever their order.
    FileRecordEntry packaged;
    TextSink whole;
    ErrorChain extractError;
    if (wholeInMemory) {
        decompressManager.streamFile(extractError, entry.alias, whole, &packaged);
    } else {
        decompressManager.readableFile(extractError, entry.alias, packaged);
    }
    if (extractError) {
        const RefString text = extractError.toString();
        if (extractError.code() > 0) {
            log("WARNING: Skipping 0-size file (alias: %s, full-error: %s)", entry.alias, text.c_str());
            return failed;
        }
        if (!entry.okIfMissing) {
            log("ERROR: File missing from the compressed cabinet! (alias: %s, error: %s)", entry.alias, text.c_str());
            return true;
        }
        return failed;
    }
    const uint8_t* digest = packaged.digest;
    const char* data = whole.text.c_str();
    int64_t size = wholeInMemory ? int64_t(whole.text.size()) : packaged.contentSize;

    // The content as it will be written: the backup record's checksum is
    // of these bytes, so that the uninstallation recognises the file as
    // the one it wrote and puts the old content back.
    std::string expandedContent;
    if (wholeInMemory && size < kExpandLimit) {
        const std::string raw(data, size_t(size));
        std::unique_ptr<char[]> buffer(new char[kExpandLimit]);
        buffer[0] = 0;
        expandText(raw.c_str(), buffer.get(), kExpandLimit);
        buffer[kExpandLimit - 1] = 0;
        expandedContent = buffer.get();
        data = expandedContent.data();
        size = int64_t(expandedContent.size());
    }

    // What is at the name is looked at without opening it: only a regular
    // file counts as existing (to compare and back up); a link there is
    // replaced by the write, and a FIFO or device is refused by it, never
    // waited on.
    bool existed = false;
    bool differs = true;
    {
        platform::EntryStatus there;
        if (target && target->status(&there) == platform::err::Success &&
            there.type == platform::EntryType::Regular) {
            existed = true;
            differs = !sameAsPackaged(*target, digest);
        }
    }

    const bool flush = index % 32 == 31;
    bool backupFailed = false;
    if (existed && differs && entry.backupExisting) {
        uint32_t checksum = 0;
        if (wholeInMemory) {
            checksum = contentChecksum(reinterpret_cast<const unsigned char*>(data), size);
        } else {
            // One pass over the packaged content before it is written.
            ContentChecksum sum;
            ErrorChain ignored;
            decompressManager.streamFile(ignored, entry.alias, sum, nullptr);
            checksum = sum.value();
        }
        if (ui) ui->keepAlive();
        ErrorChain backupError;
        std::string line;
        if (backup.failed || backup.mode != 2) {
            newError(backupError, "BackupFile::addFile", -1, "There is a previous error");
        } else if (!backup.addFile(backupError, path.c_str(), kPathSize, checksum, true)) {
            // On disk before the file is replaced.
            ErrorChain synced;
            if (backup.Flush(synced)) {
                newError(backupError, "BackupFile::addFile", -1, "The backup could not be synced");
                backup.failed = true;
            }
        }
        if (backupError) {
            const RefString text = backupError.toString();
            char buffer[kPathSize + 600];
            formatBounded(buffer, sizeof buffer, "FAILED to back up %s: %s", path.c_str(), text.c_str());
            line = buffer;
            if (errorList) errorList->add(line.c_str());
            failed = true;
            backupFailed = true;
        } else {
            line = "Back up " + path;
        }
        if (ui) ui->addDetail(line.c_str(), flush);
    }
    // A file whose old content could not be saved is not replaced: an
    // uninstallation or revert could not give it back.
    if (backupFailed) {
        std::string line = "FAILED to overwrite " + path;
        if (line.size() > size_t(kPathSize - 1)) line.resize(kPathSize - 1);
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), flush);
        return true;
    }

    // A new file written in place: when it can be written unnamed, its
    // record is kept with those of the files after it and written and
    // synced with them, before any of them gets its name (a killed run
    // loses the records and the unnamed files together).
    const bool journalled = (entry.logFlags & 1) != 0 && !existed && target && target->path() != savedDescriptionPath;
    const bool nameLater = journalled && laterNames && size <= kLargestWrite;
    if (entry.logFlags & 1) {
        actionLogWriter.holdWrites = protectedLogWriter.holdWrites = nameLater;
        actionLogWriter.Printf("FILE\t%s\t%s", entry.backupExisting ? "OVER" : "CREATE", path.c_str());
        actionLogWriter.holdWrites = protectedLogWriter.holdWrites = false;
    }
    if (entry.logFlags & 2) cleanupLog.addFile(path.c_str());
    if (ui) ui->keepAlive();

    bool entryFailed = false;
    std::string failureText;  // the reason a failed write gives
    if (!existed || differs) {
        if (size > kLargestWrite) {
            log("ERROR: File too big to be installed (size %lld).", static_cast<long long>(size));
            entryFailed = true;
            failureText = "the file is too big";
        } else {
            // An ELF program or a script is made runnable even when the
            // description does not mark it (where a Windows installer knew
            // a program by its ".exe" name).
            const std::string parent = path.substr(0, path.rfind('/'));
            const std::string leaf = path.substr(path.rfind('/') + 1);
            const char* folderPath = parent.empty() ? "/" : parent.c_str();
            bool readFailed = false;
            // In the folder held since the look at the name; through the
            // path only when the walk did not reach it (the write then
            // reports why). A new file whose record the journal holds is
            // written in place: a kill mid-write leaves a name that the
            // undo deletes. Not the saved description: the undo of a
            // killed run reads it when it is there, so it appears whole
            // or not at all.
            platform::DeferredNames* later = nameLater ? laterNames.get() : nullptr;
            const auto write = [&](ErrorChain& writeError) -> ErrorChain& {
                if (wholeInMemory) {
                    const bool executable = entry.executable || looksExecutable(data, size_t(size));
                    if (target)
                        return writeInstalledFileIn(writeError, target->folder(), folderPath, leaf.c_str(), data,
                                                    size_t(size), executable, journalled, later);
                    return writeInstalledFile(writeError, folderPath, leaf.c_str(), data, size_t(size), executable);
                }
                if (target)
                    return writePackagedFileIn(writeError, decompressManager, entry.alias, target->folder(), folderPath,
                                               leaf.c_str(), entry.executable != 0, journalled, &readFailed, later);
                return writePackagedFile(writeError, decompressManager, entry.alias, folderPath, leaf.c_str(),
                                         entry.executable != 0, &readFailed);
            };
            ErrorChain writeError;
            write(writeError);
            if (writeError && !readFailed && existed && forceDeleteFile(ui, path.c_str(), 2000)) write(writeError);
            const RefString text = writeError.toString();
            if (debugLevel >= 3) {
                log("+ Creating file \"%s\" (size = %lld, iores = %s)", path.c_str(), static_cast<long long>(size),
                    text.c_str());
            }
            if (writeError) {
                // The held folder may be what failed (removed meanwhile):
                // the next file walks to its folder afresh.
                fileTargets.forget();
                if (debugLevel >= 3) log("- ERROR: Writing file failed (iores = %s)", text.c_str());
                entryFailed = true;
                failureText = folderReason.empty() ? failureReason(writeError) : folderReason;
                if (debugLevel < 3) log("ERROR: Writing file \"%s\" failed: %s", path.c_str(), failureText.c_str());
            }
        }
    }
    if (entryFailed) failed = true;
    if (!entryFailed) afterFileWritten(path.c_str(), entry);

    if (ui) {
        float percent = float(index) / float(entryCount) * 100.0f;
        ui->setProgress(int(std::ceil(percent)));
    }
    std::string line = entryFailed ? "FAILED to " : "";
    line += (existed && differs) ? (entryFailed ? "overwrite " : "Overwrite ") : (entryFailed ? "create " : "Create ");
    line += path;
    if (entryFailed && !failureText.empty()) line += ": " + failureText;
    if (line.size() > size_t(kPathSize - 1)) line.resize(kPathSize - 1);
    if (entryFailed && errorList) errorList->add(line.c_str());
    if (ui) ui->addDetail(line.c_str(), flush);
    // The files written unnamed get their names many at a time.
    if (laterNames && laterNames->waiting() >= laterNames->capacity()) nameWaitingFiles(ui);
    return failed;
}

platform::ErrorCode Wini::syncJournal() {
    ErrorChain synced;
    if (protectedLogWriter.IsOpen()) {
        if (!protectedLogWriter.Flush(synced)) return platform::err::Success;
        // The copy that lacks a durable record cannot stand for the run's
        // log: the installed journal, synced, does from here on (as when
        // an append to the copy fails).
        log("ERROR: Could not sync the protected copy of the action log: %s", ErrorChain::toString(synced).c_str());
        stopFollowingProtectedLog();
        protected_copy::forget(registrationName(), protected_copy::Kind::Log);
        actionLogWriter.flushEachWrite = 1;
    }
    if (!actionLogWriter.IsOpen() || actionLogWriter.Flush(synced)) return platform::err::WriteProtect;
    return platform::err::Success;
}

bool Wini::nameWaitingFiles(InstallerUI* ui) {
    if (!laterNames) return true;
    const bool named = laterNames->nameAll([&](const std::string& path, platform::ErrorCode code) {
        const RefString reason = win32ErrorText(code);
        const std::string why = reason.isNull() ? "unknown error" : reason.c_str();
        log("ERROR: Writing file \"%s\" failed: %s", path.c_str(), why.c_str());
        std::string line = "FAILED to create " + path + ": " + why;
        if (line.size() > size_t(kPathSize - 1)) line.resize(kPathSize - 1);
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), true);
    });
    if (!named) laterNamesFailed = true;
    return named;
}

bool Wini::forceDeleteFile(InstallerUI* ui, const char* path, int timeoutMs) {
    if (!path || !isChangeablePath(path)) {
        log("WARNING: Refusing to delete \"%s\"", path ? path : "");
        return false;
    }
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    char processName[200];
    copyBounded(processName, name, sizeof processName);
    // A program is known by its ".exe" name on Windows; here by being an
    // executable file.
    const bool executable = std::strstr(path, ".exe") != nullptr || platform::isExecutableFile(path);
    if (!executable) return false;
    if (isAppRunning(processName, nullptr)) {
        bool stopped = stopApplication(processName, false, nullptr) != 0;
        if (!stopped) stopped = stopApplication(processName, true, nullptr) != 0;
        if (stopped) {
            const unsigned timeout = unsigned(timeoutMs < 0 ? 0 : timeoutMs);
            const unsigned interval = timeout >= 1000 ? 50 : timeout / 20;
            unsigned waited = 0;
            while (isAppRunning(processName, nullptr) && waited <= timeout) {
                platform::sleepMs(interval);
                if (ui) ui->processEvents();
                waited += interval;
                if (interval == 0) break;
            }
        }
    }
    return platform::deleteFile(path) == platform::err::Success;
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
