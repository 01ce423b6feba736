// The uninstallation run: undoing the logged records (file modifications
// first, then files, environment, INI entries, shortcuts, firewall and
// registry), the wildcard deletions, the folders the installation created,
// and the journal marks and protected copies around them. Its start (the
// saved description, the PreUninstall step) and the end of the action log's
// use are in installer_uninstall_init.cpp.
//
// The uninstaller runs as root and does what the log says, so the log is
// read only when the original can be trusted (openTrustedLog), every line is
// read whole before its fields are cut to their limits, and deletions stay
// inside what was recorded: a path that is not absolute (or is the root) is
// never deleted, folder removal removes only the levels recorded for the
// folder, and a wildcard entry whose destination is empty, relative, the
// root or still holds an unexpanded reference is skipped.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/file_modification.h"
#include "installer/core/destructive_paths.h"
#include "installer/core/earliest_states.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/registry_value_source.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/safe_path.h"
#include "platform/state_dir.h"
#include "platform/trusted_file.h"

namespace {

// True when the path names a folder itself (not a link to one).
bool folderItselfAt(const std::string& path) {
    std::uint32_t attributes = platform::attr::Invalid;
    if (platform::fileAttributes(path.c_str(), &attributes) != platform::err::Success) return false;
    return (attributes & platform::attr::Directory) && !(attributes & platform::attr::ReparsePoint);
}

int percent(double done, double total) {
    if (total <= 0) return 100;
    int p = int(std::ceil(float(100.0 * done / total)));
    return p < 0 ? 0 : (p > 100 ? 100 : p);
}

bool flushAt(int index) { return (index & 31) == 31; }

// A path the uninstaller may delete or remove: absolute and not the root,
// once "." and ".." are resolved ("/.." is the root).
bool isDeletablePath(const char* path) {
    if (!path || !isPathSeparator(path[0])) return false;
    return platform::normalizePath(path) != "/";
}

// A logged path as it is acted on: separators made native, "." and ".."
// resolved, so the guards judge the path that is deleted. (Read as a C
// string: a NUL ends it.)
std::string cleanedPath(std::string_view text) {
    // Most logged paths are clean already (absolute, normal, without white
    // space or NUL), and the clean-up would give each back as it is.
    const auto untidy = [](char c) { return c == 0 || c == ' ' || (c >= '\t' && c <= '\r'); };
    if (platform::isNormalAbsolutePath(text) && std::none_of(text.begin(), text.end(), untidy))
        return std::string(text);
    std::string path(text);
    normalizeTypedPath(path.data());
    path.resize(std::strlen(path.c_str()));
    return path;
}

// isDeletablePath of what cleanedPath gave: an absolute one is resolved
// already, so only the root remains to refuse.
bool isDeletableCleanedPath(const std::string& cleaned) {
    return isPathSeparator(cleaned[0]) && cleaned != "/";
}

}  // namespace

int Installer::uninstall(InstallerUI* ui, const char* backupPath) {
    uninstallCounts = UninstallCounts{};
    UninstallCounts& counts = uninstallCounts;
    bool failed = false;
    // Never opened: its lines would reach no file, so none is formatted.
    PFileConsole detail;
    detail.enabled = false;
    auto report = [&](const std::string& text, bool flush) {
        if (errorList) errorList->add(text.c_str());
        if (ui) ui->addDetail(text.c_str(), flush);
    };
    // The log is gone over several times (its checks, its mark, the two
    // passes of the undo): read once, not a stream read per line each time.
    LogText logText;
    if (actionLogFile) (void)readLogText(actionLogFile, &logText);  // what could not be read reads as its end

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
            while (refusal.empty() && readLogLine(logText, record)) {
                if (!recordIs(record, "MODIFYFILE")) continue;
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
        if (!refusal.empty()) {
            log("%s", refusal.c_str());
            report(refusal, true);
            if (ui) ui->setStatus("There were errors during the uninstall.");
            const char* name = controlVariableNames[UninstallErrorRole];
            if (name[0]) variables.setValue(name, "1");
            return -1;
        }
    }

    prepareUninstall(ui, backupPath);

    // The log at its own path is marked before anything is changed: a run
    // killed from here on leaves a log that the registered uninstaller, or
    // the next run of the product, finishes.
    char ownLog[kPathSize] = {};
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
            while (!interrupted && readLogLine(logText, mark, &overlong)) {
                if (overlong || !recordIs(mark, ActionLogFormat::kJournalKey)) continue;
                trimLineEnd(mark);
                std::vector<std::string> parts = splitFields(recordFields(mark));
                kind = parts.empty() ? std::string() : parts[0];
                if (parts.size() == 2) markBackup = parts[1];
                interrupted = true;
            }
            markSought = true;
        }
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
        std::string why;
        const bool protectedMarked = markProtectedLogUninstalling(&why);
        const bool keptMarked = protectedMarked && protected_copy::hasLog(registrationName());
        if (!protectedMarked || !markJournalUninstalling(ownLog, &why)) {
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
                report(withReasonText(std::string("FAILED to mark the action log ") + ownLog + " as being uninstalled",
                                      why),
                       true);
                removalKeptForAnotherTry = true;
                const char* text = "The registration, the uninstaller and its log are kept for another try";
                log("%s", text);
                if (ui) {
                    ui->addDetail(text, true);
                    ui->setStatus("There were errors during the uninstall.");
                }
                const char* name = controlVariableNames[UninstallErrorRole];
                if (name[0]) variables.setValue(name, "1");
                return -1;
            }
        }
    }

    // Paths with a record in the backup: their content is the backup's
    // business, whatever the restore made of them.
    std::unordered_set<std::string> backedUp;
    {
        BackupFile backup;
        if (backupFilePath[0] && backup.openForReading(backupFilePath, logConsole) == 0) {
            backup.restore(&detail, ui);
            for (const std::string& path : backup.recordedPaths) backedUp.insert(cleanedPath(path));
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
        if (backup.restoreFailures == 0 && backupFilePath[0] && actionLogFile) {
            std::string kept = markBackup;
            logText.at = 0;
            std::string mark;
            bool overlong = false;
            while (!markSought && readLogLine(logText, mark, &overlong)) {
                if (overlong || !recordIs(mark, ActionLogFormat::kJournalKey)) continue;
                trimLineEnd(mark);
                std::vector<std::string> parts = splitFields(recordFields(mark));
                if (parts.size() == 2) kept = parts[1];
                break;
            }
            // A backup left beside its final path is only disk space: no log names it any more.
            if (!kept.empty() && kept == backupFilePath) (void)platform::deleteFile(backupFilePath);
        }
    }

    if (ui) ui->setStatus("Uninstalling");
    if (!actionLogFile) {
        log("ERROR: Uninstall: no action log is open");
        if (ui) ui->setStatus("There were errors during the uninstall.");
        return -1;
    }

    // What the registered uninstaller needs (its saved description, its
    // program) is deleted only after the registration is gone.
    std::unordered_set<std::string> keptForLast;
    std::vector<std::string> deferred;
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
    bool sectionFound = false;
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
    const size_t recordsStart = logText.at;

    // Pass 1: file modifications first; the old states are gathered, the
    // earliest of each object (a log that carries an earlier run's records
    // names some objects more than once).
    EarliestStates earliest;
    int lines = 0;
    while (readLogLine(logText, line)) {
        trimLineEnd(line);
        earliest.note(line);
        if (recordIs(line, "MODIFYFILE")) {
            if (!undoFileModification(recordFields(line).c_str(), ui)) {
                ++counts.modifications;
                failed = true;
            }
        } else if (recordIs(line, ActionLogFormat::kOldStateKey)) {
            std::string kind, firewall;
            OldRegistryValue value;
            if (!parseOldStateRecord(recordFields(line), kind, value, firewall))
                log("WARNING: (Dev) Wrong number of tokens in the install.log for %s", ActionLogFormat::kOldStateKey);
        }
        if (ui && flushAt(lines)) ui->addDetail(nullptr, true);
        ++lines;
    }

    const std::unordered_map<std::string, OldRegistryValue>& oldValues = earliest.oldValues();
    const std::vector<std::string>& oldFirewall = earliest.oldFirewall();
    logText.at = recordsStart;
    if (ui) {
        ui->addDetail(nullptr, true);
        ui->beginProgress();
    }

    Table<DirRecord> dirRecords(100);
    std::vector<std::string> ownFolders;  // for the wildcard guard
    // The logged files of one folder follow each other: the folder walked
    // to for the first is held for the next ones.
    platform::HeldFolderWalk removals;
    Table<RegistryKeyEntry> registryKeys(100);
    bool environmentChanged = false;
    int total = lines;
    int index = 0;
    // Without a variable section the two header lines come first.
    const int headerLines = sectionFound ? 0 : 2;
    while (readLogLine(logText, line)) {
        trimLineEnd(line);
        const bool flush = flushAt(index);
        if (index >= headerLines && !isReadableRecord(line)) ++counts.unreadable;
        if (recordIs(line, "MODIFYFILE") || recordIs(line, ActionLogFormat::kOldStateKey)) {
            // Done in pass 1.
        } else if (recordIs(line, "DIR")) {
            // levels TAB folder (the folder takes the rest).
            const std::vector<std::string> parts = splitFields(recordFieldsView(line), 2);
            char* end = nullptr;
            const long levels = parts.size() == 2 ? std::strtol(parts[0].c_str(), &end, 10) : 0;
            if (parts.size() == 2 && end != parts[0].c_str() && !parts[1].empty()) {
                DirRecord record;
                record.path.assign(cleanedPath(parts[1]).c_str());
                if (isPathSeparator(record.path.c_str()[0])) ownFolders.push_back(record.path.c_str());
                record.levels = int(levels > 4096 ? 4096 : levels);
                dirRecords.append(record);
                ++total;
            }
        } else if (recordIs(line, "FILE")) {
            // The commonest record: read through views, its path copied once.
            std::string_view parts[2];
            if (splitFieldViews(recordFieldsView(line), parts, 2) >= 2) {
                std::string path = cleanedPath(parts[1]);
                // The files of one folder follow each other: the folder is
                // noted once for them (the guard asks only which folders).
                const size_t slash = path.rfind('/');
                if (isPathSeparator(path[0]) && slash > 0 &&
                    (ownFolders.empty() || std::string_view(path).substr(0, slash) != ownFolders.back()))
                    ownFolders.emplace_back(path, 0, slash);
                const bool create = parts[0] == "CREATE";
                const bool over = parts[0] == "OVER" && !backedUp.count(path);
                if ((create || over) && !isDeletableCleanedPath(path)) {
                    log("WARNING: Uninstall: not deleting a path that is not absolute: %s", path.c_str());
                } else if ((create || over) && keptForLast.count(path)) {
                    deferred.push_back(path);
                } else if (create || over) {
                    if (ui) ui->keepAlive();
                    platform::ErrorCode code = removals.deleteFile(path.c_str());
                    // The line for the front end (made only for one) or
                    // the error list.
                    std::string text;
                    if (code == platform::err::Success) {
                        if (ui) text = "Delete " + path;
                    } else if (code == platform::err::FileNotFound || code == platform::err::PathNotFound) {
                        if (ui) text = "Missing " + path;
                    } else if ((revertingInstallation || undoingInterruptedRun) && folderItselfAt(path)) {
                        // The run being reverted (or undone after a kill)
                        // never made a file here (its record goes first,
                        // and the write then met this folder), or the
                        // folder came back since: not the run's to remove,
                        // and never removed.
                        if (ui) text = "Kept " + path + ": a folder, not a file of the installation";
                        log("Kept %s: a folder, not a file of the installation", path.c_str());
                    } else if (platform::pathExists(path.c_str()) &&
                               (forceDeleteFile(ui, path.c_str(), 2000), platform::pathExists(path.c_str()))) {
                        text = withReason("FAILED to delete " + path, code);
                        ++counts.files;
                        failed = true;
                        if (errorList) errorList->add(text.c_str());
                    } else if (ui) {
                        text = "Delete " + path;
                    }
                    if (ui) ui->addDetail(text.c_str(), flush);
                }
            }
        } else if (recordIs(line, "ENV")) {
            std::string entry = recordFields(line);
            // "NONE" and the empty entry changed nothing.
            if (!entry.empty() && entry != "NONE") {
                environmentChanged = true;
                if (!undoEnvironmentChange(earliest.environmentUndo(entry).c_str(), ui)) {
                    ++counts.environment;
                    failed = true;
                }
            }
        } else if (recordIs(line, "INI")) {
            std::string entry = recordFields(line);
            if (!entry.empty() && entry != "NONE" && !undoIniChange(earliest.iniUndo(entry).c_str(), ui)) {
                ++counts.ini;
                failed = true;
            }
        } else if (recordIs(line, "SHORTCUT")) {
            if (!removeShortcut(recordFields(line).c_str(), ui)) {
                ++counts.shortcuts;
                failed = true;
            }
        } else if (recordIs(line, "FIREWALL")) {
            std::string entry = recordFields(line);
            const std::string added = firewallFieldsToRemove(entry, oldFirewall);
            if (added != entry && ui)
                ui->addDetail(("Kept firewall exception that existed before: " + entry).c_str(), false);
            if (!added.empty() && !removeFirewallEntry(added.c_str(), ui)) {
                log("ERROR: Uninstall: Failed to undo a FirwallAction (%s)!", entry.c_str());
                ++counts.firewall;
                failed = true;
            }
        } else if (recordIs(line, "REGKEY")) {
            std::vector<std::string> parts = splitFields(recordFields(line));
            if (parts.size() == 3) {
                RegistryKeyEntry entry;
                entry.assign(parts[2].c_str(), parts[1].c_str());
                int32_t levels = parseIntLoose(parts[0].c_str());
                entry.number = uint16_t(levels < 0 ? 0 : (levels > 0xFFFF ? 0xFFFF : levels));
                registryKeys.append(entry);
            } else {
                log("WARNING: (Dev) Wrong number of tokens in the install.log for %s", "REGKEY");
            }
        } else if (recordIs(line, "REGVAL")) {
            std::vector<std::string> parts = splitFields(recordFields(line));
            if (parts.size() == 2 || parts.size() == 3) {
                std::string name = parts.size() == 3 ? parts[2] : std::string();
                auto old = oldValues.find(registryValueIdentity(parts[0], parts[1], name));
                int code;
                std::string what;
                if (old != oldValues.end()) {
                    const OldRegistryValue& value = old->second;
                    code = WinRegistryOperations::restoreValue(parts[0].c_str(), parts[1].c_str(), name.c_str(),
                                                               value.type, value.data.data(), value.data.size());
                    what = "restore registry value ";
                } else {
                    code = WinRegistryOperations::deleteValue(parts[0].c_str(), parts[1].c_str(), name.c_str());
                    // A value already gone is what the undo wants.
                    if (code == int(platform::err::FileNotFound)) code = 0;
                    what = "remove registry value ";
                }
                if (code != 0) {
                    ++counts.registry;
                    failed = true;
                    // -1: the record names no registry root this system knows.
                    report(withReasonText("FAILED to " + what + parts[0] + "\\" + parts[1] + " [" + name + "]",
                                          code > 0 ? systemReason(uint32_t(code)) : "the registry root is unknown"),
                           flush);
                }
            } else {
                log("WARNING: (Dev) Wrong number of tokens in the install.log for %s", "REGVAL");
            }
        }
        if (ui) ui->setProgress(percent(index, total));
        ++index;
    }
    if (counts.unreadable > 0) {
        // What those records did cannot be undone: the run must not read as
        // successful.
        log("ERROR: Uninstall: %d records of the action log could not be read", counts.unreadable);
        report("FAILED to read " + std::to_string(counts.unreadable) +
                   " records of the action log: they are damaged or of an unknown kind",
               true);
        failed = true;
    }
    if (ui) ui->addDetail(nullptr, true);

    for (int32_t i = registryKeys.count - 1; i >= 0; --i) {
        const RegistryKeyEntry& entry = registryKeys[i];
        if (entry.number == 0) continue;
        std::uint32_t deleteFailure = 0;
        WinRegistryOperations::deleteKey(entry.text, entry.path, entry.number, &deleteFailure);
        // What the installation created and is still there is looked at
        // from its deepest level up: a key that now holds keys someone
        // else added stays with them (and so do the created keys above
        // it), which is no failure; a created key still there for any
        // other reason is one.
        std::vector<std::string> parts;
        std::string current;
        for (const char* p = entry.path; *p; ++p) {
            if (*p == '\\' || *p == '/') {
                if (!current.empty()) parts.push_back(current);
                current.clear();
            } else {
                current += *p;
            }
        }
        if (!current.empty()) parts.push_back(current);
        const int64_t root = getRegistryRootKey(entry.text);
        if (parts.size() < entry.number || root == kInvalidRegistryRoot) continue;
        namespace reg = platform::registry;
        for (size_t depth = parts.size(); depth + entry.number > parts.size(); --depth) {
            std::string created;
            for (size_t k = 0; k < depth; ++k) created += (k ? "\\" : "") + parts[k];
            reg::KeyHandle* key = nullptr;
            if (reg::openKey(reg::rootKey(reg::Root(uint32_t(root))), created, reg::access::Read, &key) !=
                platform::err::Success)
                continue;
            std::uint32_t subKeys = 0, values = 0;
            const bool holdsKeys = reg::queryInfoKey(key, &subKeys, &values) == platform::err::Success && subKeys > 0;
            reg::closeKey(key);
            const std::string name = std::string(entry.text) + "\\" + created;
            if (holdsKeys) {
                const std::string text = "Kept registry key " + name + ": it holds keys the installation did not create";
                log("%s", text.c_str());
                if (ui) ui->addDetail(text.c_str(), false);
            } else {
                ++counts.registry;
                failed = true;
                report(withReasonText("FAILED to remove registry key " + name, systemReason(deleteFailure)), false);
            }
            break;
        }
    }

    // A removal that failed so far keeps what another try needs: the
    // registration, the uninstaller's own files with the log, and the
    // folders that hold them. The user mends the cause and runs the
    // registered command again.
    bool keptForAnotherTry = failed;

    // What the registered command needs to work again - the saved
    // description, the uninstall program, the log and the backup file -
    // stays until the registration is gone; everything else of the product
    // goes before it. A run killed before the registration went leaves a
    // registered command that works; one killed after it, only those files,
    // their folders and the protected copies, which the note below lets any
    // later run remove.
    std::vector<std::string> ownFiles(keptForLast.begin(), keptForLast.end());
    if (ownLog[0]) ownFiles.push_back(cleanedPath(ownLog));
    {
        logText.at = 0;
        std::string header;
        bool overlong = false;
        if (readLogLine(logText, header) && readLogLine(logText, header, &overlong) && !overlong) {
            trimLineEnd(header);
            if (!header.empty()) ownFiles.push_back(cleanedPath(header));
        }
    }
    auto holdsOwnFile = [&](const std::string& folder) {
        for (const std::string& own : ownFiles)
            if (own.size() > folder.size() && own.compare(0, folder.size(), folder) == 0 &&
                (folder == "/" || own[folder.size()] == '/'))
                return true;
        return false;
    };
    RemovalNote note;
    note.files = deferred;
    if (ownLog[0]) note.log = cleanedPath(ownLog);
    note.registration = registrationName();

    // Wildcards. One whose folder holds the uninstaller's own files leaves
    // them now and runs again, whole, after the registration.
    const int wildcards = keptForAnotherTry ? -1 : document.FindNode("UninstallWildcards", -1);
    if (wildcards >= 0) {
        Table<int> children;
        document.GetChildren(wildcards, children);
        int childIndex = 0;
        for (int child : children) {
            const char* mask = document[child].text;
            if (!mask || !*mask) continue;
            // A guard that cannot be evaluated does not allow a deletion.
            if (evaluateCondition(document.GetAttribute(child, "Condition")) != 1) continue;
            char dest[kPathSize] = {};
            const char* destText = document.GetAttribute(child, "Dest");
            if (destText && expandText(destText, dest, kPathSize) > kPathSize) dest[0] = 0;
            // Judged and used in the normal form: "victim/sub/.." is "victim".
            normalizeTypedPath(dest);
            if (!isDeletablePath(dest) || std::strchr(dest, '[')) {
                log("WARNING: Uninstall: wildcard deletion of \"%s\" skipped: its destination \"%s\" is not a full "
                    "path",
                    mask, dest);
                continue;
            }
            if (const char* reason = refusedWildcardFolder(dest, ownFolders)) {
                log("WARNING: Uninstall: wildcard deletion of \"%s\" in \"%s\" refused: %s", mask, dest, reason);
                if (ui) ui->addDetail((std::string("Refused to delete ") + dest + "/" + mask + ": " + reason).c_str(), true);
                continue;
            }
            auto holds = [&](const char* name) {
                const char* text = document.GetAttribute(child, name);
                return text && *text && evaluateCondition(text) == 1;
            };
            RemovalNote::Wildcard entry{dest, mask, holds("DeleteDirs"), holds("DeleteParentDirs")};
            const bool holdsOwn = holdsOwnFile(entry.folder);
            if (holdsOwn) note.wildcards.push_back(entry);
            removeWildcardMatches(entry, holdsOwn ? &ownFiles : nullptr);
            if (ui) {
                char text[kPathSize * 2];
                formatBounded(text, sizeof text, "Delete: %s/%s", dest, mask);
                ui->addDetail(text, flushAt(childIndex));
            }
            ++childIndex;
        }
        if (ui) ui->addDetail(nullptr, true);
    }

    // Folders, deepest records first; the levels that hold the
    // uninstaller's own files go after the registration. A revert keeps
    // nothing of the failed installation for another try: the folders it
    // made go with it.
    const int allLines = index;
    const int totalWithDirs = allLines + dirRecords.count;
    const bool removeFolders = !keptForAnotherTry || revertingInstallation;
    for (int32_t i = removeFolders ? dirRecords.count - 1 : -1, k = 0; i >= 0; --i, ++k) {
        DirRecord& record = dirRecords[i];
        std::string path = record.path.c_str() ? record.path.c_str() : "";
        if (!path.empty() && !isPathSeparator(path.back())) path += '/';
        // The deepest levels that hold none of them.
        int now = 0;
        std::string folder = path;
        while (now < record.levels) {
            while (folder.size() > 1 && isPathSeparator(folder.back())) folder.pop_back();
            if (folder.empty() || holdsOwnFile(platform::normalizePath(folder))) break;
            ++now;
            const size_t slash = folder.rfind('/');
            folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        }
        if (now < record.levels && !folder.empty()) note.folders.push_back({record.levels - now, folder});
        record.levels = now;
        if (now > 0 && removeDirectories(record, &detail, ui, errorList) == 1) {
            ++counts.directories;
            failed = true;
        }
        if (ui) {
            ui->setProgress(percent(allLines + k, totalWithDirs));
            if (flushAt(k)) ui->addDetail(nullptr, true);
        }
    }
    if (failed && !keptForAnotherTry) {
        // A folder of the product that stays (a file someone put there):
        // the product is not removed, and its command can try again.
        keptForAnotherTry = true;
    }
    if (keptForAnotherTry) {
        // For the whole run: no later dialog removes the registration.
        removalKeptForAnotherTry = true;
        const char* text = "The registration, the uninstaller and its log are kept for another try";
        log("%s", text);
        if (ui) ui->addDetail(text, true);
    }

    if (!keptForAnotherTry) {
        // Noted before the registration goes: a run killed after it leaves
        // the note, and the next run of the installer finishes by it.
        const std::string notePath = removalNotePath();
        // A product without a name has no registration to lose.
        const bool noted = notePath.empty() || writeRemovalNote(notePath, note);
        char fullName[512] = {};
        systemFailure.clear();
        if (!noted) {
            // Without the note a run killed after the registration went
            // would leave the uninstaller's files and the protected copies
            // with nothing that names them: the registration stays, and
            // its command finishes the removal another time.
            ++counts.registry;
            failed = true;
            keptForAnotherTry = true;
            removalKeptForAnotherTry = true;
            report(withReasonText(std::string("FAILED to note what is left to remove in ") + notePath,
                                  removalNoteFailure.empty() ? "no state directory" : removalNoteFailure),
                   true);
            const char* text = "The registration, the uninstaller and its log are kept for another try";
            log("%s", text);
            if (ui) ui->addDetail(text, true);
        } else if (getFullname(fullName, sizeof fullName) == 0 && fullName[0] && isApplicationInstalled(fullName, 0) &&
                   !unregisterApplication(fullName)) {
            ++counts.registry;
            failed = true;
            report(withReasonText(std::string("FAILED to remove the registration of ") + fullName, systemFailure),
                   true);
            // The product is still registered: a note left is kept for its removal, as the next run reads it.
            if (!notePath.empty()) (void)platform::deleteFile(notePath.c_str());
        } else {
            reduceProtectedLogToCleanup();
            const RemovalFailures left = finishRemoval(note, ui);
            if (left.files > 0 || left.directories > 0) {
                counts.files += left.files;
                counts.directories += left.directories;
                failed = true;
                // The registration is gone: the note names what is left,
                // and the next run of the installer removes it.
                if (!notePath.empty()) {
                    const char* text = "What is left of the product is removed by the next run of the installer";
                    log("%s", text);
                    if (ui) ui->addDetail(text, true);
                }
            } else if (!notePath.empty()) {
                // A note left is read again by the next run, which finds nothing more to remove.
                (void)platform::deleteFile(notePath.c_str());
            }
        }
    }
    if (ui) {
        // The lines after the last full batch of 32 go out too.
        ui->addDetail(nullptr, true);
        ui->setProgress(100);
        ui->endProgress();
    }
    if (environmentChanged) {
        if (ui) ui->setStatus("Updating environment");
        broadcastEnvironmentChange();
    }
    if (ui) ui->setStatus(failed ? "There were errors during the uninstall." : "The uninstall was successful.");
    if (failed) {
        const char* name = controlVariableNames[UninstallErrorRole];
        if (name[0]) variables.setValue(name, "1");
    }
    ErrorChain ignored;
    detail.Close(ignored);
    return failed ? -1 : 0;
}

void Installer::removeWildcardMatches(const RemovalNote::Wildcard& wildcard, const std::vector<std::string>* keep) {
    if (!isDeletablePath(wildcard.folder.c_str()) || wildcard.mask.empty()) return;
    InstallerFileUtils::removeMatchingFiles(wildcard.folder.c_str(), wildcard.mask.c_str(), wildcard.deleteDirs, keep);
    if (!wildcard.deleteParentDirs) return;
    RefString parent = InstallerFileUtils::nearestExistingParent(wildcard.folder.c_str());
    if (!parent.empty() && isDeletablePath(parent.c_str())) InstallerFileUtils::removeDirectoryTree(parent.c_str());
}

int Installer::removeDirectories(DirRecord& record, PConsole* detail, InstallerUI* ui, ErrorList* errors) {
    if (record.path.empty() || record.levels <= 0) return 0;
    std::string path = record.path.c_str();
    int result = 0;
    // Records end with a separator. One without is read the same way: its
    // last component is the deepest recorded level, so that removing it
    // does not leave one level more to climb above what was created.
    if (!isPathSeparator(path.back())) path += '/';
    // Each separator from the end cuts one recorded level; nothing above
    // the levels the installation created is touched.
    for (size_t i = path.size() - 1; i > 0 && record.levels > 0; --i) {
        if (!isPathSeparator(path[i])) continue;
        --record.levels;
        std::string level = path.substr(0, i);
        if (removeDirectory(record, level.c_str(), detail, ui, errors)) result = 1;
    }
    return result;
}

int Installer::removeDirectory(DirRecord&, const char* path, PConsole* detail, InstallerUI* ui, ErrorList* errors) {
    if (!path) return 0;
    bool ok = true;
    if (!isDeletablePath(path)) {
        log("WARNING: Uninstall: not removing a folder that is not a full path: %s", path);
        return 0;
    }
    platform::ErrorCode code = platform::err::Success;
    if (platform::pathExists(path)) {
        // Only this folder, only when empty: what the user put there, and
        // the folders above the recorded levels, stay.
        code = platform::removeDirectory(path);
        if (code == platform::err::DirNotEmpty) {
            // It holds what the installation did not make (a file of its
            // own that could not be deleted is a failure of its own): kept,
            // as every uninstallation keeps it, and no failure.
            const std::string text = std::string("Kept folder ") + path + ": it holds what the installation did not create";
            log("%s", text.c_str());
            if (detail) detail->Printf("Dir: %s (kept)", path);
            if (ui) {
                ui->keepAlive();
                ui->addDetail(text.c_str(), false);
            }
            return 0;
        }
        if (code != platform::err::Success && platform::pathExists(path)) ok = false;
    } else {
        return 0;
    }
    if (detail) detail->Printf("Dir: %s (%s)", path, ok ? "ok" : "failed");
    if (ui) {
        ui->keepAlive();
        std::string text =
            ok ? std::string("Remove ") + path : withReason(std::string("FAILED to remove ") + path, uint32_t(code));
        if (text.size() > 1559) text.resize(1559);
        if (!ok && errors) errors->add(text.c_str());
        ui->addDetail(text.c_str(), false);
    } else if (!ok && errors) {
        errors->add(withReason(std::string("FAILED to remove ") + path, uint32_t(code)).c_str());
    }
    return ok ? 0 : 1;
}

bool Installer::removeFirewallEntry(const char* entry, InstallerUI* ui) {
    if (!entry) return false;
    std::string text(entry, strnlen(entry, 2603));
    const std::vector<std::string> fields = splitFields(text, 2);
    const std::string kind = fields.empty() ? std::string() : fields[0];
    const std::string rest = fields.size() > 1 ? fields[1] : std::string();
    int result;
    char message[2700];
    systemFailure.clear();
    if (kind == "APP") {
        result = removeFirewallApplication(rest.c_str());
        formatBounded(message, sizeof message, "%s application from firewall: %s",
                      result == 0 ? "Removed" : "FAILED to remove", rest.c_str());
    } else if (kind == "PORT") {
        result = removeFirewallPort(rest.c_str());
        formatBounded(message, sizeof message, "%s port from firewall: %s",
                      result == 0 ? "Removed" : "FAILED to remove", rest.c_str());
    } else {
        return false;
    }
    if (result == 2) copyBounded(message, withReasonText(message, systemFailure).c_str(), sizeof message);
    if (result == 1)
        copyBounded(message, "Firewall: Service is NOT switched on and no exceptions can be removed!", sizeof message);
    if (ui) ui->addDetail(message, false);
    return result == 0 || result == 1;
}
