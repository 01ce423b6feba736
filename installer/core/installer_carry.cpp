// An install run over an installed product that it did not remove first
// (no ShouldUninstall, or the removal could not be done): what the earlier
// runs saved is carried into this run's journal and backup, ahead of
// anything this run records.
//
// What is on the disk when the run starts is partly the product's own work:
// a backup of a file there now would save the earlier run's bytes, and the
// old value of a variable the earlier run's value. So the earlier log's
// records go into the new log (after its head, variables and in-progress
// mark, before its own records) and the earlier backup's records into the
// new backup file before its first own record; the uninstallation then goes
// by the first record of each object (earliest_states.h) and gives a file
// saved more than once back from its latest record to its earliest
// (backup_file.h). The earlier files are never edited: the new backup file
// is written under a name of its own and synced, and the new log takes the
// protected copy's place in one rename, so a run killed at any point leaves
// either the earlier log with its backup or the new log whose mark names
// the new backup, which holds what the earlier one did.
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/uninstall_run.h"
#include "platform/filesystem.h"

namespace {

// The backup field of an in-progress mark; empty for "-" or none.
std::string markBackup(std::string_view line) {
    std::string text(line);
    trimLineEnd(text);
    std::vector<std::string> parts = splitFields(recordFields(text));
    return parts.size() >= 2 && parts[1] != "-" ? parts[1] : std::string();
}

}  // namespace

bool Installer::readEarlierInstallation(const char* logPath, EarlierInstallation* earlier, std::string* why) {
    *earlier = EarlierInstallation{};
    const std::string registration = registrationName();
    // Removed by this run first (with ShouldUninstall): its records are
    // undone, and a revert puts it back from what the removal saved.
    if (registration.empty() || ownRemovalRan) return true;
    // A log at the path with neither a registration nor a protected copy is
    // what a complete removal left (no wildcard took it): nothing of it is
    // installed any more.
    const bool kept = protected_copy::hasLog(registration);
    std::string source;
    if (kept) {
        source = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    } else {
        if (!isApplicationInstalled(registration.c_str(), 0)) return true;
        char registered[kPathSize] = {};
        source = getApplicationActionLog(registration.c_str(), registered, kPathSize) && registered[0]
                     ? std::string(registered)
                     : std::string(logPath ? logPath : "");
        if (source.empty() || !pathExists(source.c_str())) return true;
    }
    ErrorChain refused;
    std::string content;
    if (readTrustedLog(refused, source.c_str(), content, "action log", ActionLogFormat::kMaxLogBytes)) {
        *why = refused.newest()->text;
        if (why->rfind("ERROR: ", 0) == 0) why->erase(0, 7);
        return false;
    }

    std::string backupLine, unfinished;
    size_t index = 0;
    for (size_t start = 0; start < content.size(); ++index) {
        const size_t end = logLineEnd(content, start);
        const std::string_view line = std::string_view(content).substr(start, end - start);
        start = end;
        if (index == 0) continue;
        if (index == 1) {
            backupLine = line;
            trimLineEnd(backupLine);
            continue;
        }
        if (isJournalMarkLine(line)) {
            // A run that was not finished: its backup is the one its mark
            // names while that is there.
            unfinished = markBackup(line);
            continue;
        }
        if (line.starts_with("NUMVARS\t") || line.starts_with("VAR\t")) continue;
        std::string record(line);
        trimLineEnd(record);
        if (record.empty()) continue;
        if (recordIs(record, "FILE")) {
            std::vector<std::string> parts = splitFields(recordFields(record));
            // A file record whose change never happened (a folder stands
            // at its path, which every undo keeps) is not carried: this
            // run's journal holds only what the runs made.
            if (parts.size() >= 2 && (parts[0] == "CREATE" || parts[0] == "OVER") &&
                uninstall_run::folderAtLoggedFile(uninstall_run::cleanedPath(parts[1]))) {
                log("Not carried: %s (a folder, not a file of the installation)", record.c_str());
                continue;
            }
            if (parts.size() >= 2) earlier->filePaths.insert(parts[1]);
        } else if (recordIs(record, "SHORTCUT")) {
            // A launcher it wrote: what stands there now is its work too.
            if (const std::string launcher = shortcutUndoPath(recordFieldsView(record)); !launcher.empty())
                earlier->filePaths.insert(launcher);
        }
        earlier->records += record + "\r\n";
    }
    const std::string keptBackup = kept ? protected_copy::pathOf(registration, protected_copy::Kind::Backup) : "";
    // Only a name a run gives its unfinished backup: beside the protected
    // copy, or beside the final path.
    auto unfinishedName = [&](const std::string& path) {
        if (protected_copy::isUnfinishedBackupPath(registration, path)) return true;
        const size_t slash = backupLine.rfind('/');
        if (slash == std::string::npos) return false;
        const std::string beside = backupLine.substr(0, slash + 1) + "." + backupLine.substr(slash + 1) + ".";
        return path.size() == beside.size() + 8 && path.compare(0, beside.size(), beside) == 0 &&
               path.find('/', beside.size()) == std::string::npos;
    };
    if (!unfinished.empty() && unfinishedName(unfinished) && pathExists(unfinished.c_str()))
        earlier->backupPath = unfinished;
    else if (!keptBackup.empty() && pathExists(keptBackup.c_str()))
        earlier->backupPath = keptBackup;
    else
        earlier->backupPath = backupLine;
    earlier->text = std::move(content);
    earlier->fromProtectedCopy = kept;
    earlier->found = true;
    log("An earlier installation of %s is installed; its records (%s) and backups (%s) are carried into this run's",
        registration.c_str(), source.c_str(), earlier->backupPath.empty() ? "none" : earlier->backupPath.c_str());
    return true;
}
