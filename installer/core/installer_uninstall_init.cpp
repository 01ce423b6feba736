// The uninstallation's start and the end of its action log: reading the
// saved description that the log names (initUninstall), the backup file
// the log names and the one-time PreUninstall step (prepareUninstall), and
// closing the log with the temporary files the run made (closeActionLog).
//
// The log and everything it names are checked before they are used: the
// log only when the original can be trusted (checkActionLogTrust), the
// description as strictly as the log, a backup file that is refused stops
// the run before any step of it runs, and a line that is overlong is never
// taken for a path.
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/filesystem.h"

void Installer::initUninstall(InstallerUI* ui, PConsole* console) {
    auto say = [console](const char* text) {
        if (console) console->WriteLine(text);
    };
    if (!actionLogFile) throw InstallerError("ERROR: Uninstallation action file is NOT opened!");
    ErrorChain trust;
    if (checkActionLogTrust(trust, actionLogFile, "install.log")) throw InstallerError("%s", trust.newest()->text);
    noteRegisteredLogDifference(ui);
    say("Uninstall: Reading installation file name from action log");
    std::string line;
    bool overlong = false;
    if (!readLogLine(actionLogFile, line, &overlong) || overlong || line.size() > 511) {
        say("Could not obtain installation file from action log");
        throw InstallerError("ERROR: Unable to obtain installation file from action log");
    }
    trimLineEnd(line);
    line = protectedOr(protected_copy::Kind::Description, line);
    // The backup file the log names (line 2) is checked now as well, so a
    // refused one stops the uninstallation before any step of it runs.
    std::string backupLine;
    if (readLogLine(actionLogFile, backupLine, &overlong) && !overlong) {
        trimLineEnd(backupLine);
        backupLine = protectedOr(protected_copy::Kind::Backup, backupLine);
        std::string refusal;
        if (!backupLine.empty() && BackupFile::checkTrusted(backupLine.c_str(), &refusal) < 0)
            throw InstallerError("%s", refusal.c_str());
    }

    say("Uninstall: Reading installation file");
    // The saved description says what runs before the uninstallation: it
    // must be as trustworthy as the log that names it.
    std::string content;
    if (readTrustedLog(trust, line.c_str(), content, "installation file", ActionLogFormat::kMaxDescriptionBytes))
        throw InstallerError("ERROR: Unable to read installation file %s (error: %s)!", line.c_str(),
                             trust.newest()->text);
    if (content.empty())
        throw InstallerError("ERROR: Unable to read installation file %s (error: %s)!", line.c_str(),
                             "Empty output buffer");

    say("Uninstall: Parsing installation file");
    ErrorChain err;
    // Read as the initialisation reads a saved description: it was checked
    // when it was installed.
    document.ParseText(err, content.data(), content.size(), -1, 0);
    if (err) throw InstallerError("ERROR: Error parsing installation file: %s", ErrorChain::toString(err).c_str());

    say("Uninstall: Getting product description");
    if (readProductDesc() < 0) throw InstallerError("ERROR: Unable to get product description");
    say("Uninstall: Getting file sets");
    if (readFileSets() < 0) throw InstallerError("ERROR: Unable to get file sets");

    say("Uninstall: Initializing values from previous log");
    try {
        readLogVariables(actionLogFile);
    } catch (const GenericError& e) {
        say(e.message());
        say("Uninstall: Initializing default values");
        if (loadConfigurationFile() != 0) throw InstallerError("ERROR: Unable to initialize default values");
    }
}

int Installer::prepareUninstall(InstallerUI* ui, const char* backupPath, LogText* held) {
    if (uninstallInitialised) return 0;
    uninstallInitialised = 1;
    // The log's lines from its start: from the text held, or read again.
    const size_t heldAt = held ? held->at : 0;
    auto fromStart = [&] {
        if (held) held->at = 0;
        else std::fseek(actionLogFile, 0, SEEK_SET);
    };
    auto nextLine = [&](std::string& line, bool* overlong) {
        return held ? readLogLine(*held, line, overlong) : readLogLine(actionLogFile, line, overlong);
    };
    if (backupPath) {
        copyBounded(backupFilePath, protectedOr(protected_copy::Kind::Backup, backupPath).c_str(), kPathSize);
    } else if (actionLogFile) {
        fromStart();
        std::string line;
        nextLine(line, nullptr);
        bool overlong = false;
        if (nextLine(line, &overlong) && !overlong) {
            trimLineEnd(line);
            line = protectedOr(protected_copy::Kind::Backup, line);
            if (line.size() < size_t(kPathSize)) copyBounded(backupFilePath, line.c_str(), kPathSize);
        }
    } else {
        log("WARNING: PrepareUninstall called without open action log and no specified backup file!");
    }
    // A run killed before its backup was put in place left it beside the
    // final path, under the name its log's in-progress mark gives. While
    // that file is there it is the run's backup, whatever is at the final
    // path: an installation over an installed product leaves the earlier
    // backup there until its own takes its place.
    if (backupFilePath[0] && actionLogFile) {
        const long position = held ? 0 : std::ftell(actionLogFile);
        fromStart();
        std::string line;
        bool overlong = false;
        // Only the mark's lines are wanted: in the text held, the others
        // are passed over without being copied.
        auto nextMark = [&] {
            return held ? readLogLineStartingWith(*held, ActionLogFormat::kJournalKey, line, &overlong)
                        : nextLine(line, &overlong);
        };
        while (nextMark()) {
            if (overlong || !recordIs(line, ActionLogFormat::kJournalKey)) continue;
            trimLineEnd(line);
            std::vector<std::string> parts = splitFields(recordFields(line));
            const std::string final = backupFilePath;
            const size_t slash = final.rfind('/');
            const std::string beside = final.substr(0, slash + 1) + "." + final.substr(slash + 1) + ".";
            // Beside the backup's final path, or (an install run's) beside
            // its protected copy.
            const bool besideFinal = parts.size() == 2 && parts[1].size() == beside.size() + 8 &&
                                     parts[1].compare(0, beside.size(), beside) == 0 &&
                                     parts[1].find('/', beside.size()) == std::string::npos;
            if (parts.size() == 2 &&
                (besideFinal || protected_copy::isUnfinishedBackupPath(registrationName(), parts[1])) &&
                pathExists(parts[1].c_str())) {
                log(revertingInstallation ? "Using the backup file of this run: %s"
                                          : "Using the backup file of an interrupted run: %s",
                    parts[1].c_str());
                copyBounded(backupFilePath, parts[1].c_str(), kPathSize);
            } else if (parts.size() == 2 && protected_copy::isUnfinishedBackupPath(registrationName(), parts[1])) {
                // Gone from beside the protected copies, it was put in
                // place as the protected copy, which the run removed
                // before its first change: that is the run's backup (the
                // one at the log's path may still be an earlier one's).
                const std::string kept = protected_copy::pathOf(registrationName(), protected_copy::Kind::Backup);
                if (!kept.empty() && pathExists(kept.c_str())) copyBounded(backupFilePath, kept.c_str(), kPathSize);
            }
            break;
        }
        if (!held) std::fseek(actionLogFile, position, SEEK_SET);
    }
    if (held) held->at = heldAt;
    if (!preUninstallDone) {
        preUninstallDone = 1;
        runFiles(ui, "PreUninstall");
    }
    return 0;
}

int Installer::closeActionLog() {
    clearFileSets();
    if (actionLogFile) {
        std::fclose(actionLogFile);
        actionLogFile = nullptr;
    }
    for (UninstallTempFiles& entry : uninstallTempFiles) {
        // Files in the run's folder, which goes with the run.
        if (!entry.backupFile.empty()) (void)platform::deleteFile(entry.backupFile.c_str());
        if (!entry.directoryListFile.empty()) (void)platform::deleteFile(entry.directoryListFile.c_str());
    }
    uninstallTempFiles.clear();
    for (BackupTempFile& entry : backupTempFiles) {
        // Files in the run's folder, which goes with the run.
        if (!entry.temporaryPath.empty()) (void)platform::deleteFile(entry.temporaryPath.c_str());
    }
    backupTempFiles.clear();
    deleteSavedInstallations();
    return 0;
}
