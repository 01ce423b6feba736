// Undoing an action log's records, the middle of the uninstallation run
// (installer_uninstall.cpp): the file modifications first, with the
// earliest old state of every object gathered; then the files, environment
// changes, INI entries, shortcuts, firewall exceptions and registry values
// in the log's order, and the registry keys the installation created,
// deepest first. The "DIR" records are only gathered here: the folders go
// after the wildcards (installer_uninstall_removal.cpp).
//
// A record is acted on only inside what it recorded: a file path that is
// not absolute (or is the root) is never deleted, a file the registered
// uninstaller still needs waits until the registration is gone, and a
// record that cannot be read is counted, so that the run does not read as
// successful.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/failure_reason.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/earliest_states.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/registry_value_source.h"
#include "installer/core/uninstall_run.h"
#include "platform/deletion_batch.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/safe_path.h"

using uninstall_run::cleanedPath;
using uninstall_run::flushAt;
using uninstall_run::percent;

namespace {

// isDeletablePath of what cleanedPath gave: an absolute one is resolved
// already, so only the root remains to refuse.
bool isDeletableCleanedPath(const std::string& cleaned) {
    return isPathSeparator(cleaned[0]) && cleaned != "/";
}

}  // namespace

// The steps of undoLogRecords, sharing the run's record and what the
// records gather.
struct Installer::UndoSteps {
    UndoSteps(Installer& installer, UninstallRun& undo, InstallerUI* front) : in(installer), run(undo), ui(front) {}
    Installer& in;
    UninstallRun& run;
    InstallerUI* ui;
    UninstallCounts& counts = in.uninstallCounts;
    std::string line;
    // The earliest old state of each object (a log that carries an earlier
    // run's records names some objects more than once).
    EarliestStates earliest;
    int lines = 0;
    int total = 0;
    // Files of the run left at names the restore that follows gives back.
    std::size_t leftForRestore = 0;
    // Without a variable section the two header lines come first.
    int headerLines = 0;
    Table<RegistryKeyEntry> registryKeys{100};
    // A file record's path and its line for the front end, their room used
    // again from one record to the next.
    std::string path, text;
    // The last name of the last round said (its folder's sync commits the
    // names deleted so far).
    std::string lastReported;
    // The files' unlinks go to batches that delete them from a few threads
    // (on a disk that discards what it frees each unlink waits for the
    // disk); their lines follow in the log's order once a batch is done.
    // Two rounds take turns: one is deleted on its own thread while the
    // walk queues the next, so that where unlinks are cheap the walk costs
    // no time of its own. A record that acts on something else waits for
    // the files before it.
    struct QueuedDeletion {
        std::string path;
        std::string replaced;  // the walk's replacedFolder() for FolderReplaced
        std::size_t slot;
        bool reused;
        bool queued;  // false: `code` is the walk's, nothing was queued
        platform::ErrorCode code;
        bool flush;
    };
    // Names a round takes before it is handed to its thread: small enough
    // that the first round's walk and the last round's unlinks, which
    // nothing overlaps, are short.
    static constexpr std::size_t kRoundNames = 4096;
    static_assert(kRoundNames <= platform::DeletionBatch::kMaxQueued);
    struct Round {
        platform::DeletionBatch deletions;
        std::vector<QueuedDeletion> entries;
        // The hashes of its paths, by open addressing (0 for none): a name
        // queued twice is told by its hash alone, and a hash shared by two
        // names only ends the rounds early.
        std::vector<std::uint64_t> pathHashes = std::vector<std::uint64_t>(2 * kRoundNames, 0);
        bool holds(std::uint64_t hash) const {
            for (std::size_t at = hash % pathHashes.size();; at = (at + 1) % pathHashes.size())
                if (pathHashes[at] == 0 || pathHashes[at] == hash) return pathHashes[at] == hash;
        }
        void note(std::uint64_t hash) {
            std::size_t at = hash % pathHashes.size();
            while (pathHashes[at] != 0 && pathHashes[at] != hash) at = (at + 1) % pathHashes.size();
            pathHashes[at] = hash;
        }
    };
    Round rounds[2];
    // The round being queued; the other one is the earlier, started or
    // empty.
    int filling = 0;

    void undoFileModifications();
    void beginRecords();
    void undoRecord(bool flush);
    void gatherFolder();
    void queueFileDeletion(bool flush);
    void keepWrittenOver(bool flush);
    void noteFolderIdentity();
    void reportDeletion(const QueuedDeletion& entry, platform::ErrorCode code);
    bool deletionsQueued() const { return !rounds[0].entries.empty() || !rounds[1].entries.empty(); }
    void handOverRound();
    void reportRound(Round& round);
    void finishDeletions();
    void undoIni();
    void undoShortcut();
    void undoFirewall();
    void gatherRegistryKey();
    void undoRegistryValue(bool flush);
    void countUnreadable();
    void removeRegistryKey(const RegistryKeyEntry& entry);
};

void Installer::undoLogRecords(UninstallRun& run, InstallerUI* ui) {
    UndoSteps steps{*this, run, ui};
    steps.undoFileModifications();
    steps.beginRecords();
    while (readLogLine(run.logText, steps.line)) {
        trimLineEnd(steps.line);
        steps.undoRecord(flushAt(run.index));
        if (ui) ui->setProgress(percent(run.index, steps.total));
        ++run.index;
    }
    steps.finishDeletions();
    // A removal that began the commit of its deletions during its rounds
    // begins the commit of the last ones as they end: it meets the removal
    // of the folders, and the sync before the registration goes then
    // commits little more than those.
    if (run.deletionsSynced.begun() && !steps.lastReported.empty())
        run.deletionsSynced.begin(steps.lastReported.c_str());
    if (steps.leftForRestore > 0)
        log("%zu files of this run are left for the earlier installation's files put back at their names",
            steps.leftForRestore);
    steps.countUnreadable();
    if (ui) ui->addDetail(nullptr, true);
    for (int32_t i = steps.registryKeys.count - 1; i >= 0; --i) steps.removeRegistryKey(steps.registryKeys[i]);
}

// Pass 1: file modifications first; the old states are gathered.
void Installer::UndoSteps::undoFileModifications() {
    LogText& logText = run.logText;
    // In a log without a NUL every line ends at its line break alone: the
    // records of files and folders, most of a large log and nothing this
    // pass looks at, are passed over where they lie instead of copied.
    const std::string_view whole = logText.text;
    const bool plain = whole.empty() || std::memchr(whole.data(), 0, whole.size()) == nullptr;
    for (;;) {
        if (plain && logText.at < whole.size() &&
            (whole.substr(logText.at).starts_with("FILE") || whole.substr(logText.at).starts_with("DIR"))) {
            logText.at = logLineEnd(whole, logText.at);
            if (ui && flushAt(lines)) ui->addDetail(nullptr, true);
            ++lines;
            continue;
        }
        if (!readLogLine(logText, line)) break;
        trimLineEnd(line);
        earliest.note(line);
        if (recordIs(line, "MODIFYFILE")) {
            if (!in.undoFileModification(recordFields(line).c_str(), ui)) {
                ++counts.modifications;
                run.failed = true;
            }
        } else if (recordIs(line, ActionLogFormat::kFolderIdentityKey)) {
            noteFolderIdentity();
        } else if (recordIs(line, ActionLogFormat::kOldStateKey)) {
            std::string kind, firewall;
            OldRegistryValue value;
            if (!parseOldStateRecord(recordFields(line), kind, value, firewall))
                in.log("WARNING: (Dev) Wrong number of tokens in the install.log for %s", ActionLogFormat::kOldStateKey);
        }
        if (ui && flushAt(lines)) ui->addDetail(nullptr, true);
        ++lines;
    }
}

void Installer::UndoSteps::beginRecords() {
    run.logText.at = run.recordsStart;
    if (ui) {
        ui->addDetail(nullptr, true);
        ui->beginProgress();
    }
    total = lines;
    headerLines = run.sectionFound ? 0 : 2;
}

// One record of pass 2, in the log's order.
void Installer::UndoSteps::undoRecord(bool flush) {
    if (run.index >= headerLines && !isReadableRecord(line)) ++counts.unreadable;
    // Files, folders gathered for later, file modifications (done in pass
    // 1) and registry keys (gathered) leave the queued files queued;
    // anything else acts now, after them.
    if (deletionsQueued() && !recordIs(line, "FILE") && !recordIs(line, "DIR") &&
        !recordIs(line, "MODIFYFILE") && !recordIs(line, ActionLogFormat::kOldStateKey) && !recordIs(line, "REGKEY") &&
        !recordIs(line, ActionLogFormat::kFolderIdentityKey))
        finishDeletions();
    if (recordIs(line, "MODIFYFILE") || recordIs(line, ActionLogFormat::kOldStateKey) ||
        recordIs(line, ActionLogFormat::kFolderIdentityKey)) {
        // Done in pass 1.
    } else if (recordIs(line, "DIR")) {
        gatherFolder();
    } else if (recordIs(line, "FILE")) {
        queueFileDeletion(flush);
    } else if (recordIs(line, "ENV")) {
        std::string entry = recordFields(line);
        // "NONE" and the empty entry changed nothing.
        if (!entry.empty() && entry != "NONE") {
            run.environmentChanged = true;
            if (!in.undoEnvironmentChange(earliest.environmentUndo(entry).c_str(), ui)) {
                ++counts.environment;
                run.failed = true;
            }
        }
    } else if (recordIs(line, "INI")) {
        undoIni();
    } else if (recordIs(line, "SHORTCUT")) {
        undoShortcut();
    } else if (recordIs(line, "FIREWALL")) {
        undoFirewall();
    } else if (recordIs(line, "REGKEY")) {
        gatherRegistryKey();
    } else if (recordIs(line, "REGVAL")) {
        undoRegistryValue(flush);
    }
}

// A folder's identity at its making is known before any file record is
// acted on (the record follows the batch that made the folder): the walk
// of the undo enters that folder only while it is the one made. The last
// record for a name holds (a later run made it again).
void Installer::UndoSteps::noteFolderIdentity() {
    FolderIdentityRecord record;
    if (parseFolderIdentityRecord(line, &record)) run.removals.expectFolder(record.path, record.identity);
}

// levels TAB folder (the folder takes the rest); the folders go after the
// wildcards.
void Installer::UndoSteps::gatherFolder() {
    const std::vector<std::string> parts = splitFields(recordFieldsView(line), 2);
    char* end = nullptr;
    const long levels = parts.size() == 2 ? std::strtol(parts[0].c_str(), &end, 10) : 0;
    if (parts.size() != 2 || end == parts[0].c_str() || parts[1].empty()) return;
    DirRecord record;
    record.path.assign(cleanedPath(parts[1]).c_str());
    // For the wildcard guard.
    if (isPathSeparator(record.path.c_str()[0])) run.ownFolders.push_back(record.path.c_str());
    record.levels = int(levels > 4096 ? 4096 : levels);
    run.dirRecords.append(record);
    ++total;
}

// The commonest record: read through views, its path copied once.
void Installer::UndoSteps::queueFileDeletion(bool flush) {
    std::string_view parts[2];
    if (splitFieldViews(recordFieldsView(line), parts, 2) < 2) return;
    uninstall_run::cleanPathInto(parts[1], path);
    // The files of one folder follow each other: the folder is noted once
    // for them (the guard asks only which folders).
    std::vector<std::string>& ownFolders = run.ownFolders;
    const size_t slash = path.rfind('/');
    if (isPathSeparator(path[0]) && slash > 0 &&
        (ownFolders.empty() || std::string_view(path).substr(0, slash) != ownFolders.back()))
        ownFolders.emplace_back(path, 0, slash);
    const bool create = parts[0] == "CREATE";
    const bool over = parts[0] == "OVER" && !run.backedUp.count(path);
    if (!create && !over) return;
    if (!isDeletableCleanedPath(path)) {
        in.log("WARNING: Uninstall: not deleting a path that is not absolute: %s", path.c_str());
        return;
    }
    if (over && !run.backupUnread.empty() && platform::pathExists(path.c_str())) {
        keepWrittenOver(flush);
        return;
    }
    // The saved installation's file goes to this name next: the restore
    // replaces the run's file (or keeps it where it holds the saved
    // bytes), so an unlink now would only be work done twice.
    if (in.namesForRestore && in.namesForRestore->files.count(path)) {
        ++leftForRestore;
        return;
    }
    if (run.keptForLast.count(path)) {
        run.deferred.push_back(path);
        return;
    }
    if (ui) ui->keepAlive();
    // A name queued twice would race with itself: the rounds before end
    // before the second is queued.
    const std::uint64_t hash = std::hash<std::string>{}(path) | (std::uint64_t(1) << 63);
    if (rounds[0].holds(hash) || rounds[1].holds(hash)) finishDeletions();
    // The logged files of one folder follow each other: the folder walked
    // to for the first is held for the next ones.
    Round& round = rounds[filling];
    QueuedDeletion& entry = round.entries.emplace_back(
        QueuedDeletion{path, std::string(), 0, false, false, platform::err::Success, flush});
    entry.code = run.removals.queueDeletion(path.c_str(), round.deletions, &entry.slot, &entry.reused);
    entry.queued = entry.code == platform::err::Success;
    if (entry.code == platform::err::FolderReplaced) entry.replaced = run.removals.replacedFolder();
    round.note(hash);
    if (round.entries.size() >= kRoundNames) handOverRound();
}

// The round queued goes to its thread; the one before it, started at the
// last hand-over, is waited for and said first: the lines stay in the
// log's order.
void Installer::UndoSteps::handOverRound() {
    reportRound(rounds[1 - filling]);
    rounds[filling].deletions.start();
    filling = 1 - filling;
    // Once what is left of the log is a fifth of what the records took so
    // far, the disk's commit of the names deleted begins beside the rounds
    // still to come: on a journalled disk that commit (tens of
    // milliseconds for tens of thousands of names) then meets the last
    // rounds instead of following them. The syncs that come after the last
    // deletion still come; they commit only the rest.
    const LogText& log = run.logText;
    const std::size_t gone = log.at - std::min(log.at, run.recordsStart);
    if (!run.deletionsSynced.begun() && !lastReported.empty() && gone > 0 && log.text.size() >= log.at &&
        5 * (log.text.size() - log.at) <= gone)
        run.deletionsSynced.begin(lastReported.c_str());
}

// A file written over whose old content only the backup held, which could
// not be read: it may be the user's file, now with the product's content,
// and a deletion would lose it for good. It stays, said and counted, so
// that the run does not read as undone.
void Installer::UndoSteps::keepWrittenOver(bool flush) {
    // Its line in the log's order, after those of the files queued before it.
    finishDeletions();
    text = "Kept " + path + ": it may be a file the installation wrote over, and " + run.backupUnread +
           ", so what stood there before cannot be given back";
    in.log("ERROR: %s", text.c_str());
    ++counts.files;
    run.failed = true;
    run.report(text, flush);
}

// The line for the front end (made only for one) or the error list.
void Installer::UndoSteps::reportDeletion(const QueuedDeletion& entry, platform::ErrorCode code) {
    const std::string& deleted = entry.path;
    const bool flush = entry.flush;
    text.clear();
    if (code == platform::err::FolderReplaced) {
        // The file is in the folder the run made, which is no longer at
        // its name: the folder there now is never entered, and the file
        // stays where the run's folder went. Its count goes into the
        // run's last line, which says where.
        ++counts.replacedFolders[entry.replaced];
        ++counts.files;
        run.failed = true;
        text = "Kept " + deleted + ": the folder " + entry.replaced +
               " is no longer the one the installation made, and is not entered";
        in.log("ERROR: %s", text.c_str());
        if (ui) ui->addDetail(text.c_str(), flush);
        return;
    }
    if (code == platform::err::Success) {
        if (ui) text.append("Delete ").append(deleted);
    } else if (code == platform::err::FileNotFound || code == platform::err::PathNotFound) {
        if (ui) text.append("Missing ").append(deleted);
    } else if (uninstall_run::folderAtLoggedFile(deleted)) {
        // No run of the product made a file here (its record goes first,
        // and the write then met this folder), or the folder came back
        // since: not the product's to remove, whether this is a revert,
        // the undoing of a killed run or the registered uninstall, and
        // never removed.
        if (ui) text = "Kept " + deleted + ": a folder, not a file of the installation";
        in.log("Kept %s: a folder, not a file of the installation", deleted.c_str());
    } else if (code == platform::err::InvalidOwner) {
        // Another user's entry at the name of a file the run made (that
        // user's own, or in a folder swapped in since): not the
        // installation's, never deleted, and no failure of the undo (a
        // registered uninstall would otherwise stop at it for good).
        text = withReason("Kept " + deleted, code);
        in.log("%s", text.c_str());
    } else if (platform::pathExists(deleted.c_str()) &&
               // Whether the file is still there is what counts, whatever the forced deletion said.
               ((void)in.forceDeleteFile(ui, deleted.c_str(), 2000), platform::pathExists(deleted.c_str()))) {
        text = withReason("FAILED to delete " + deleted, code);
        ++counts.files;
        run.failed = true;
        if (in.errorList) in.errorList->add(text.c_str());
    } else if (ui) {
        text = "Delete " + deleted;
    }
    if (ui) ui->addDetail(text.c_str(), flush);
}

// Every queued name deleted and said: the last round starts on its own
// thread too, so that the caller's thread, helping the earlier round,
// then helps it.
void Installer::UndoSteps::finishDeletions() {
    rounds[filling].deletions.start();
    reportRound(rounds[1 - filling]);
    reportRound(rounds[filling]);
}

void Installer::UndoSteps::reportRound(Round& round) {
    if (round.entries.empty()) return;
    lastReported = round.entries.back().path;
    platform::DeletionBatch& deletions = round.deletions;
    deletions.finish();
    for (const QueuedDeletion& entry : round.entries) {
        platform::ErrorCode code = entry.queued ? deletions.result(entry.slot) : entry.code;
        // A held folder that no longer led to the name: looked for again
        // by a fresh walk, as a single deletion does.
        if (entry.queued && entry.reused &&
            (code == platform::err::FileNotFound || code == platform::err::PathNotFound)) {
            code = run.removals.deleteFileAfresh(entry.path.c_str());
            if (code == platform::err::FolderReplaced) {
                QueuedDeletion again = entry;
                again.replaced = run.removals.replacedFolder();
                reportDeletion(again, code);
                continue;
            }
        }
        reportDeletion(entry, code);
    }
    deletions.clear();
    std::fill(round.pathHashes.begin(), round.pathHashes.end(), 0);
    round.entries.clear();
}

// The INI file is reached by the walk of the undo, which knows the folders
// the run made: a key in one that another folder has replaced at its name
// stays there, counted where the run's last line says what stays.
void Installer::UndoSteps::undoIni() {
    const std::string entry = recordFields(line);
    // "NONE" and the empty entry changed nothing.
    if (entry.empty() || entry == "NONE") return;
    in.madeFolderWalk = &run.removals;
    const bool undone = in.undoIniChange(earliest.iniUndo(entry).c_str(), ui);
    in.madeFolderWalk = nullptr;
    if (undone) return;
    ++counts.ini;
    run.failed = true;
    // An entry of a known kind is always walked to: the name is this walk's.
    const bool walked = entry.rfind("REPLACE", 0) == 0 || entry.rfind("CREATE", 0) == 0;
    if (walked && !run.removals.replacedFolder().empty()) ++counts.replacedFolders[run.removals.replacedFolder()];
}

// A launcher written over another user's file: the backup gave that file
// back, which stays; only the launcher's record goes.
void Installer::UndoSteps::undoShortcut() {
    const std::string entry = recordFields(line);
    const std::string launcher = shortcutUndoPath(entry);
    const bool givenBack = !launcher.empty() && run.backedUp.count(cleanedPath(launcher));
    if (givenBack) {
        if (!in.forgetShortcut(launcher.c_str(), ui)) {
            ++counts.shortcuts;
            run.failed = true;
        }
        return;
    }
    // Reached by the walk of the undo, as an INI file is.
    in.madeFolderWalk = &run.removals;
    const bool removed = in.removeShortcut(entry.c_str(), ui);
    in.madeFolderWalk = nullptr;
    if (removed) return;
    ++counts.shortcuts;
    run.failed = true;
    if (!launcher.empty() && !run.removals.replacedFolder().empty())
        ++counts.replacedFolders[run.removals.replacedFolder()];
}

void Installer::UndoSteps::undoFirewall() {
    std::string entry = recordFields(line);
    const std::string added = firewallFieldsToRemove(entry, earliest.oldFirewall());
    if (added != entry && ui) ui->addDetail(("Kept firewall exception that existed before: " + entry).c_str(), false);
    if (!added.empty() && !in.removeFirewallEntry(added.c_str(), ui)) {
        in.log("ERROR: Uninstall: Failed to undo a FirwallAction (%s)!", entry.c_str());
        ++counts.firewall;
        run.failed = true;
    }
}

// Gathered: the keys go after every other record, deepest first.
void Installer::UndoSteps::gatherRegistryKey() {
    std::vector<std::string> parts = splitFields(recordFields(line));
    if (parts.size() != 3) {
        in.log("WARNING: (Dev) Wrong number of tokens in the install.log for %s", "REGKEY");
        return;
    }
    RegistryKeyEntry entry;
    entry.assign(parts[2].c_str(), parts[1].c_str());
    int32_t levels = parseIntLoose(parts[0].c_str());
    entry.number = uint16_t(levels < 0 ? 0 : (levels > 0xFFFF ? 0xFFFF : levels));
    registryKeys.append(entry);
}

void Installer::UndoSteps::undoRegistryValue(bool flush) {
    std::vector<std::string> parts = splitFields(recordFields(line));
    if (parts.size() != 2 && parts.size() != 3) {
        in.log("WARNING: (Dev) Wrong number of tokens in the install.log for %s", "REGVAL");
        return;
    }
    std::string name = parts.size() == 3 ? parts[2] : std::string();
    const std::unordered_map<std::string, OldRegistryValue>& oldValues = earliest.oldValues();
    auto old = oldValues.find(registryValueIdentity(parts[0], parts[1], name));
    int code;
    std::string what;
    if (old != oldValues.end()) {
        const OldRegistryValue& value = old->second;
        code = WinRegistryOperations::restoreValue(parts[0].c_str(), parts[1].c_str(), name.c_str(), value.type,
                                                   value.data.data(), value.data.size());
        what = "restore registry value ";
    } else {
        code = WinRegistryOperations::deleteValue(parts[0].c_str(), parts[1].c_str(), name.c_str());
        // A value already gone is what the undo wants.
        if (code == int(platform::err::FileNotFound)) code = 0;
        what = "remove registry value ";
    }
    if (code == 0) return;
    ++counts.registry;
    run.failed = true;
    // -1: the record names no registry root this system knows.
    run.report(withReasonText("FAILED to " + what + parts[0] + "\\" + parts[1] + " [" + name + "]",
                              code > 0 ? systemReason(uint32_t(code)) : "the registry root is unknown"),
               flush);
}

void Installer::UndoSteps::countUnreadable() {
    if (counts.unreadable <= 0) return;
    // What those records did cannot be undone: the run must not read as
    // successful.
    in.log("ERROR: Uninstall: %d records of the action log could not be read", counts.unreadable);
    run.report("FAILED to read " + std::to_string(counts.unreadable) +
                   " records of the action log: they are damaged or of an unknown kind",
               true);
    run.failed = true;
}

void Installer::UndoSteps::removeRegistryKey(const RegistryKeyEntry& entry) {
    if (entry.number == 0) return;
    std::uint32_t deleteFailure = 0;
    WinRegistryOperations::deleteKey(entry.text, entry.path, entry.number, &deleteFailure);
    // What the installation created and is still there is looked at from
    // its deepest level up: a key that now holds keys someone else added
    // stays with them (and so do the created keys above it), which is no
    // failure; a created key still there for any other reason is one.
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
    if (parts.size() < entry.number || root == kInvalidRegistryRoot) return;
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
            const std::string kept = "Kept registry key " + name + ": it holds keys the installation did not create";
            in.log("%s", kept.c_str());
            if (ui) ui->addDetail(kept.c_str(), false);
        } else {
            ++counts.registry;
            run.failed = true;
            run.report(withReasonText("FAILED to remove registry key " + name, systemReason(deleteFailure)), false);
        }
        break;
    }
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
