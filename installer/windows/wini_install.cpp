// The install run: every packaged file whose conditions hold goes to its
// destination (what it replaces saved in the backup file first), then the
// action steps run; every change is written to a fresh action log that
// replaces the one at the description's path only at the very end, so an
// interrupted run leaves the previous log in place. A program of the
// additional installations that cannot be started, or a registry value of
// theirs that cannot be written, fails the run (unless the action is marked
// IgnoreErrors): reported as a success, the product would silently lack it.
// Also the deletion of a file whose program may still run.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/file_utils.h"
#include "common/md5.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/backup_file.h"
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
bool sameAsPackaged(const platform::SafePath& path, const uint8_t* digest) {
    std::string content;
    if (path.readAll(&content, uint64_t(kCompareLimit - 1)) != platform::err::Success) return false;
    uint8_t actual[16];
    Md5(content.data(), int(content.size()), actual);
    return std::memcmp(actual, digest, 16) == 0;
}

// A path whose content an installation may replace or delete: absolute, not
// the root, and free of a variable reference left unexpanded.
bool isChangeablePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.find('[') != std::string::npos) return false;
    return path.find_first_not_of('/') != std::string::npos;
}

// Puts the run's action log or backup at `finalPath`: the replacing rename
// of the temporary file when it was written whole, else (or when the
// rename fails, as across file systems) the content written to a fresh file
// beside the final path and renamed over it, a second time when the first
// attempt fails. The temporary file goes only once the final one is in
// place. `content` null: read it from the temporary file.
bool putInPlace(const char* temporary, const char* finalPath, bool temporaryWhole, const std::string* content) {
    if (!finalPath || !*finalPath) return false;
    InstallerFileUtils::createParentDirectoriesQuiet(finalPath);
    if (temporaryWhole && temporary && *temporary &&
        platform::replaceFileByRename(temporary, finalPath) == platform::err::Success) {
        return true;
    }
    std::string read;
    if (!content) {
        if (!temporaryWhole || !temporary || platform::readRegularFile(temporary, &read) != platform::err::Success)
            return false;
        content = &read;
    }
    platform::ReplaceOptions options;
    options.newMode = 0600;
    options.exactMode = true;
    options.flushToDisk = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (platform::replaceFileAtPath(finalPath, *content, options) == platform::err::Success) {
            if (temporary && *temporary) platform::deleteFile(temporary);
            return true;
        }
    }
    return false;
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
    runPreviousUninstallation(ui);
    // A previous version that could not be backed up was left in place:
    // installing over it would change what nothing can give back.
    if (stopWhenPreviousNotSaved(ui)) return -1;
    iniCreations = IniCreations{};
    checkedDestinations.clear();
    changeableDestinations.clear();

    char tempLog[kPathSize] = {};
    if (getTempFileName(tempLog, kPathSize) != 0) {
        log("ERROR: Obtaining temp filename for install temp log!");
        return -1;
    }
    // The whole log is kept in memory as well: a line the temporary file
    // failed to take is still saved at the end.
    std::string logText;
    {
        // The reserved name is made again exclusively, never through a
        // link, readable by root alone: nothing planted under it is used.
        platform::deleteFile(tempLog);
        ErrorChain ignored;
        actionLogWriter.Open(ignored, tempLog, PFileStream::CreateNew | PFileStream::NoFollow, 0600);
    }
    actionLogWriter.flags = 0;
    actionLogWriter.mirror = &logText;
    char tempBackup[kPathSize] = {};
    if (getTempFileName(tempBackup, kPathSize) != 0) {
        log("ERROR: Obtaining temp filename for install temp backup!");
        ErrorChain ignored;
        actionLogWriter.Close(ignored);
        actionLogWriter.mirror = nullptr;
        platform::deleteFile(tempLog);
        return -1;
    }
    // The name was made to reserve it in the private run folder; the
    // backup file is created exclusively under it.
    platform::deleteFile(tempBackup);
    BackupFile backup;
    if (backup.create(tempBackup) != 0) {
        // Shows as failed backups: no file that needs one is replaced.
        log("ERROR: Could not create the temporary backup file %s", tempBackup);
        backup.failed = true;
    }

    char savedDescription[kPathSize] = {};
    char backupPath[kPathSize] = {};
    getUninstallXmlFile(savedDescription, kPathSize);
    getInstallBackupFile(backupPath, kPathSize);
    actionLogWriter.WriteLine(savedDescription);
    actionLogWriter.WriteLine(backupPath);
    writeLogVariables(&actionLogWriter);
    if (ui) ui->beginProgress();

    int fileError = 0;
    const int entryCount = files.count;
    for (int index = 0; index < entryCount; ++index) {
        if (installFileEntry(ui, index, entryCount, backup)) fileError = 1;
    }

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
    actionLogWriter.Close(closing);
    actionLogWriter.mirror = nullptr;
    backup.close();
    const bool logWritten = !actionLogWriter.writeFailed;
    if (!logWritten) log("WARNING: The temporary action log could not be written whole (%s); saving it from memory", tempLog);

    // Put the results in place before the outcome is shown: a failure to
    // save the action log fails the run (without it nothing can be
    // uninstalled).
    char logPath[kPathSize] = {};
    bool saved = false;
    if (getInstallLogFile(logPath, kPathSize) != 0 || !logPath[0]) {
        log("ERROR: The description names no action log; the installation cannot be uninstalled");
    } else if (!isChangeablePath(logPath)) {
        log("ERROR: Refusing to write the action log at \"%s\"", logPath);
    } else if (!putInPlace(tempLog, logPath, logWritten, &logText)) {
        log("ERROR: Could not save the action log at %s", logPath);
    } else {
        saved = true;
    }
    if (!saved) {
        result = -1;
        if (errorList) errorList->add("FAILED to save the action log");
    }
    if (backup.failed) {
        if (errorList) errorList->add("FAILED to keep the backups of replaced files");
        result = -1;
    }
    if (backupPath[0]) {
        if (!isChangeablePath(backupPath) || !putInPlace(tempBackup, backupPath, true, nullptr)) {
            log("ERROR: Could not save the backup file at %s", backupPath);
            if (errorList) errorList->add("FAILED to save the backup file");
            result = -1;
        }
    }
    platform::deleteFile(tempLog);
    platform::deleteFile(tempBackup);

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

    int made = 0;
    // Why the folder could not be made is what a failed write reports: the
    // write itself would only find no folder.
    std::string folderReason;
    if (InstallerFileUtils::createParentDirectories(folder.c_str(), &made) != 0) {
        failed = true;
        ErrorChain why;
        createPath(why, folder.c_str());
        folderReason = why ? failureReason(why) : std::string();
    }
    if (made > 0) actionLogWriter.Printf("DIR\t%d\t%s", made, folder.c_str());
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
    const uint8_t* digest = packaged.record.digest;
    const char* data = whole.text.c_str();
    int64_t size = wholeInMemory ? int64_t(whole.text.size()) : packaged.record.contentSize;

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
        platform::SafePath target;
        platform::EntryStatus there;
        if (target.open(path.c_str()) == platform::err::Success &&
            target.status(&there) == platform::err::Success && there.type == platform::EntryType::Regular) {
            existed = true;
            differs = !sameAsPackaged(target, digest);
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
        } else {
            backup.addFile(backupError, path.c_str(), kPathSize, checksum, true);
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

    if (entry.logFlags & 1) actionLogWriter.Printf("FILE\t%s\t%s", entry.backupExisting ? "OVER" : "CREATE", path.c_str());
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
            const auto write = [&](ErrorChain& writeError) -> ErrorChain& {
                if (wholeInMemory) {
                    const bool executable = entry.executable || looksExecutable(data, size_t(size));
                    return writeInstalledFile(writeError, folderPath, leaf.c_str(), data, size_t(size), executable);
                }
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
    return failed;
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
