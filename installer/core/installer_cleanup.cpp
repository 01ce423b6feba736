// The installations cleanup log as the installer uses it: the final
// cleanup operation, recording an installation's cleanup entries, and
// listing what is left.
#include <string>
#include <strings.h>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/environment.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/normal_path.h"

namespace {

// True for the indexes 31, 63, 95 and so on. A list may end between two of them, so the callers
// send a closing detail with true after their loops.
bool flushAt(int index) { return (index & 31) == 31; }

// Rounds up: 1 of 3 gives (100 + 2) / 3 = 34, and 199 of 200 already gives 100. An empty total
// counts as finished, which also avoids a division by zero.
int percent(int done, int total) {
    if (total <= 0) return 100;
    return int((100LL * done + total - 1) / total);
}

// The folder that makes an entry unsafe to delete as root: one above it that
// another user could change, so that the name could lead elsewhere by the
// time it is deleted (a folder of a removed test below /tmp, made again by
// a user). "" when the entry may be acted on.
std::string unsafeFolderAbove(const char* entry) {
    const std::string path = platform::normalizePath(entry ? entry : "");
    // A path that is not absolute is returned itself; the callers take any non-empty result as
    // unsafe and quote it in their message.
    if (path.empty() || path[0] != '/') return path.empty() ? std::string("(empty)") : path;
    const size_t slash = path.rfind('/');
    // For "/a/b" the folder is "/a". For "/a" the slash is at 0 and substr would give an empty
    // name, so the root is named outright.
    return platform::folderOthersCanChange(slash == 0 ? std::string("/") : path.substr(0, slash));
}

}  // namespace

// Works through the stored log: files, then directories, then environment variables. What is
// refused or fails goes into remaining, which is written as the new log, so a later run can try it
// again. Returns 1 when anything failed, else 0, also when there is no log path or the log cannot
// be read. ui and errorList may be null.
int Installer::processCleanupLog(InstallerUI* ui) {
    cleanupLog.clear();
    RefString path = cleanupLog.filePath();
    if (path.empty()) return 0;
    // Nobody else rewrites the file while this run works through it.
    platform::RewriteLock lock(path.c_str());
    if (cleanupLog.read() != 0) return 0;
    InstallsCleanupLog remaining;
    remaining.setPath(path.c_str());
    bool rewrite = false;
    bool anyFailed = false;

    if (cleanupLog.unknown.count == 0) {
        // The log goes before its entries: updateCleanupLog lists the log's own folder as a
        // directory, and the file would keep that folder from being empty when its turn comes. If
        // an entry fails later, the log is written anew.
        const platform::ErrorCode code = platform::deleteFile(path.c_str());
        if (code != platform::err::Success && platform::pathExists(path.c_str())) {
            anyFailed = true;
            const std::string text = withReason(std::string("FAILED to remove cleanup log ") + path.c_str(), code);
            if (errorList) errorList->add(text.c_str());
            if (ui) ui->addDetail(text.c_str(), true);
        }
    } else {
        // Unknown entries cannot be acted on, so they are carried over, and the log is rewritten
        // even if everything else succeeds.
        for (int i = 0; i < cleanupLog.unknown.count; ++i) {
            remaining.addUnknown(cleanupLog.unknown[i].c_str());
            if (ui) ui->addDetail((std::string("Unknown action ") + cleanupLog.unknown[i].c_str()).c_str(), flushAt(i));
        }
        rewrite = true;
    }

    const int files = cleanupLog.files.count, dirs = cleanupLog.directories.count;
    const int total = files + dirs + cleanupLog.environment.count;
    for (int j = 0; j < files; ++j) {
        const char* file = cleanupLog.files[j].c_str();
        if (ui) ui->keepAlive();
        std::string text;
        const std::string unsafe = unsafeFolderAbove(file);
        platform::ErrorCode code = unsafe.empty() ? platform::deleteFile(file) : platform::err::AccessDenied;
        if (!unsafe.empty()) {
            text = std::string("REFUSED to delete ") + file + ": other users can change " + unsafe;
            if (errorList) errorList->add(text.c_str());
            remaining.addFile(file);
            rewrite = anyFailed = true;
        } else if (code == platform::err::Success) {
            text = std::string("Delete ") + file;
        } else if (platform::pathExists(file)) {
            text = withReason(std::string("FAILED to delete ") + file, code);
            if (errorList) errorList->add(text.c_str());
            remaining.addFile(file);
            rewrite = anyFailed = true;
        } else {
            text = std::string("Missing ") + file;
        }
        if (ui) {
            ui->setProgress(percent(j + 1, total));
            ui->addDetail(text.c_str(), flushAt(j));
        }
    }
    if (ui) ui->addDetail(nullptr, true);

    for (int k = 0; k < dirs; ++k) {
        // Walks the list from its end: with three directories the indexes are 2, 1, 0. A folder
        // listed after its parent is thus tried before the parent, which can only be removed once
        // it is empty.
        const char* dir = cleanupLog.directories[dirs - 1 - k].c_str();
        if (ui) ui->keepAlive();
        std::string text;
        const std::string unsafe = unsafeFolderAbove(dir);
        // The removal sits in the condition of the next branch, so it runs only when this test
        // finds nothing unsafe.
        if (!unsafe.empty()) {
            text = std::string("REFUSED to remove ") + dir + ": other users can change " + unsafe;
            if (errorList) errorList->add(text.c_str());
            remaining.addDirectory(dir);
            rewrite = anyFailed = true;
        } else if (const platform::ErrorCode code = platform::removeDirectory(dir); code == platform::err::Success) {
            text = std::string("Removed directory ") + dir;
        } else if (platform::pathExists(dir)) {
            text = withReason(std::string("FAILED to remove ") + dir, code);
            if (errorList) errorList->add(text.c_str());
            remaining.addDirectory(dir);
            rewrite = anyFailed = true;
        } else {
            text = std::string("Missing directory ") + dir;
        }
        if (ui) {
            // Progress continues from the files: with 6 files, 2 directories and 2 variables, the
            // first directory reports 70 and the first variable 90.
            ui->setProgress(percent(files + k + 1, total));
            ui->addDetail(text.c_str(), flushAt(k));
        }
    }
    if (ui) ui->addDetail(nullptr, true);

    for (int i = 0; i < cleanupLog.environment.count; ++i) {
        const char* name = cleanupLog.environment[i].c_str();
        if (ui) ui->keepAlive();
        std::string text;
        // Cleared for each variable, so that a reason left by an earlier one is not given for this
        // failure.
        systemFailure.clear();
        if (!applyEnvironmentChange(name, nullptr, 4, nullptr, ui, 0)) {
            text = withReasonText(std::string("FAILED to remove ") + name, systemFailure);
            if (errorList) errorList->add(text.c_str());
            remaining.addEnvironmentVariable(name);
            rewrite = anyFailed = true;
        }
        if (ui) {
            ui->setProgress(percent(files + dirs + i + 1, total));
            ui->addDetail(text.c_str(), flushAt(i));
        }
    }
    if (ui) ui->addDetail(nullptr, true);

    // A remainder that cannot be written is a failure too: a later run would not find the entries
    // still to be done.
    if (rewrite && remaining.writeLocked().failed()) anyFailed = true;
    return anyFailed ? 1 : 0;
}

// Collects the Add items, merges the stored log into them under the lock, takes out the Remove
// items and writes the result. Returns 0 on success or when the setting switches the update off,
// and -1 when the stored log cannot be read or the new one cannot be written.
int Installer::updateCleanupLog() {
    // The global setting "UpdateCleanupLog" (an error counts as holding).
    const char* setting = documentText("NordaGroupInstallation/Installation/GlobalSettings/UpdateCleanupLog");
    if (setting && *setting && evaluateCondition(setting) == 0) return 0;
    RefString path = cleanupLog.filePath();
    RefString folder = pathDirectory(path.c_str());
    // The log's folder becomes an entry itself, so that processCleanupLog tries to remove it as
    // well.
    if (!folder.isNull()) cleanupLog.addDirectory(folder.c_str());

    // Calls apply for the items in the groups of the given name. A Condition that evaluates to 0
    // skips its element with all below it, at the Cleanup, group and item level alike. Conditions
    // and texts are evaluated anew in the Remove pass.
    auto each = [&](const char* group, auto&& apply) {
        Table<int> cleanups;
        document.FindPathFrom("NordaGroupInstallation/Installation/Cleanup", -1, &cleanups);
        for (int cleanup : cleanups) {
            if (document[cleanup].name == nullptr || strcasecmp(document[cleanup].name, "Cleanup") != 0) continue;
            if (evaluateCondition(document.GetAttribute(cleanup, "Condition")) == 0) continue;
            Table<int> parts;
            document.GetChildren(cleanup, parts);
            for (int part : parts) {
                // Case matters here, unlike for the Cleanup and item names: "Add" matches, "add"
                // does not.
                if (!document[part].name || std::strcmp(document[part].name, group) != 0) continue;
                if (evaluateCondition(document.GetAttribute(part, "Condition")) == 0) continue;
                Table<int> items;
                document.GetChildren(part, items);
                for (int item : items) {
                    const char* name = document[item].name;
                    const char* text = document[item].text;
                    if (!name || !text) continue;
                    if (evaluateCondition(document.GetAttribute(item, "Condition")) == 0) continue;
                    // The buffer lives for one item: apply may change it in place, as the path
                    // callbacks do, but must not keep the pointer.
                    char expanded[kPathSize] = {};
                    expandText(text, expanded, kPathSize);
                    apply(name, expanded);
                }
            }
        }
    };
    each("Add", [&](const char* name, char* value) {
        if (strcasecmp(name, "File") == 0) {
            // The Remove pass normalises its paths in the same way, so that both sides are
            // compared in one form.
            normalizeTypedPath(value);
            cleanupLog.addFile(value);
        } else if (strcasecmp(name, "Dir") == 0) {
            normalizeTypedPath(value);
            cleanupLog.addDirectory(value);
        } else if (strcasecmp(name, "EnvironmentVar") == 0) {
            cleanupLog.addEnvironmentVariable(value);
        } else {
            log("WARNING: Unknown Cleanup add tag: %s", name);
        }
    });

    // The merge and the write are one step under the lock: another
    // installer's additions made meanwhile are not lost.
    // A folder that cannot be made fails the write below, which says so.
    if (!path.empty()) (void)InstallerFileUtils::createParentDirectoriesQuiet(path.c_str());
    platform::RewriteLock lock(path.isNull() ? "" : path.c_str());
    // Without a file there is nothing to merge, and this run's entries alone make up the log.
    if (!path.empty() && platform::pathExists(path.c_str())) {
        InstallsCleanupLog existing;
        existing.setPath(path.c_str());
        std::string why;
        if (existing.read(&why) != 0) {
            // The file holds the entries of every product installed before:
            // written over with this run's alone, they would be lost. The
            // update fails and the file stays as it is.
            log("ERROR: Could not read existing installation cleanup log (%s)", path.c_str());
            if (errorList)
                errorList->add(("FAILED to update the installation cleanup log " + std::string(path.c_str()) +
                                ": it could not be read (" + why + ")")
                                   .c_str());
            return -1;
        }
        cleanupLog.merge(existing);
    }
    // Has to follow the merge: run earlier, it would miss the stored entries, and the merge would
    // bring them back.
    each("Remove", [&](const char* name, char* value) {
        if (strcasecmp(name, "File") == 0) {
            normalizeTypedPath(value);
            cleanupLog.removeFile(value);
        } else if (strcasecmp(name, "Dir") == 0) {
            normalizeTypedPath(value);
            cleanupLog.removeDirectory(value);
        } else if (strcasecmp(name, "EnvironmentVar") == 0) {
            cleanupLog.removeEnvironmentVariable(value);
        } else {
            log("WARNING: Unknown Cleanup remove tag: %s", name);
        }
    });
    // The log decides what a later cleanup removes: one that could not be
    // written fails the run, with the system's reason.
    const platform::ErrorCode written = lock.locked() ? cleanupLog.writeLocked() : platform::err::LockViolation;
    if (written.failed()) {
        log("ERROR: Unable to write cleanup log (%s)", path.isNull() ? "" : path.c_str());
        if (errorList)
            errorList->add(withReason(std::string("FAILED to update the installation cleanup log ") +
                                          (path.isNull() ? "" : path.c_str()),
                                      written)
                               .c_str());
        return -1;
    }
    return 0;
}

// Reads the stored log into an object of its own, so the entries held in cleanupLog stay as they
// are.
void Installer::showCleanupDetails(InstallerUI* ui) {
    if (!ui) return;
    InstallsCleanupLog current;
    current.setPath(cleanupLog.filePath().c_str());
    if (current.read() != 0) {
        ui->addDetail("ERROR: Could not read cleanup log", true);
        return;
    }
    struct Group {
        const char* heading;
        // The number getTable takes. 1 to 3 also select the check that hides entries no longer
        // present; the unknown items of table 0 have no such check.
        int table;
    } groups[] = {{"Files:", 1},
                  {"Directories:", 2},
                  {"Environment variables:", 3},
                  {"Unknown items (manual cleanup required):", 0}};
    for (const Group& group : groups) {
        Table<RefString>& table = *current.getTable(group.table);
        int shown = 0;
        for (int i = 0; i < table.count; ++i) {
            const char* entry = table[i].c_str();
            if (!entry) continue;
            bool show = true;
            if (group.table == 1 || group.table == 2) show = platform::pathExists(entry);
            if (group.table == 3) show = platform::environment::get(entry).has_value();
            if (!show) continue;
            // The heading waits for the first visible entry, so a group with nothing left gets
            // neither a heading nor a closing line.
            if (shown++ == 0) ui->addDetail(group.heading, true);
            ui->addDetail(entry, flushAt(i));
        }
        if (shown > 0) ui->addDetail("", true);
    }
}
