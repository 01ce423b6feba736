// Shortcuts: launchers and Internet shortcuts in the shortcut store
// (platform/shortcuts.h), and the uninstall shortcut that runs this
// product's uninstall command.
//
// A launcher is a new file of root's whatever stood at its path; another
// user's file there is saved first (saveReplaced) and given back by the
// uninstallation. Its record holds the whole path written, and the undo
// takes the whole path back: a record cut short would make the undo leave
// the launcher and delete whatever stands at the cut path.
#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "installer/core/action_log.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/system_operations.h"
#include "platform/fault_injection.h"
#include "platform/safe_path.h"
#include "platform/shortcuts.h"

using platform::ErrorCode;
namespace err = platform::err;
namespace shortcuts = platform::shortcuts;

namespace {

std::string orEmpty(const char* text) { return text ? text : ""; }

// The launcher a shortcut of `type` is written as: 3 an address's, else
// a program's (with its arguments, working folder and icon, started with
// administrator rights when asked). Its path is the one written (".lnk"
// and ".url" become ".desktop").
shortcuts::Shortcut launcherFor(int type, const char* path, const char* target, const char* description,
                                const char* arguments, const char* folder, const char* icon, bool runAs) {
    shortcuts::Shortcut s;
    s.kind = type == 3 ? shortcuts::Kind::Internet : shortcuts::Kind::Link;
    s.path = shortcuts::desktopEntryPath(path);
    s.target = orEmpty(target);
    s.description = orEmpty(description);
    if (type != 3) {
        s.arguments = orEmpty(arguments);
        s.workingFolder = orEmpty(folder);
        s.runAsAdministrator = runAs;
    }
    s.icon = orEmpty(icon);
    return s;
}

}  // namespace

bool SystemOperations::createShortcut(int type, const char* path, const char* target, const char* description,
                                      const char* arguments, const char* folder, const char* icon, char* entry,
                                      int entrySize, bool runAs, InstallerUI* ui) {
    if (type < 2 || type > 4 || !path || !*path) return false;
    char command[4096] = {}, args[4096] = {};
    if (type == 4) {
        // This product's uninstall command (administrator rights when asked
        // or when the installer is elevated): the program alone is the
        // target; the launcher quotes it.
        if (!getUninstallCommand(command, sizeof command, args, sizeof args, false)) command[0] = args[0] = 0;
        target = command;
        arguments = args;
        folder = icon = nullptr;
        runAs = runAs || elevated;
    }
    const shortcuts::Shortcut s = launcherFor(type, path, target, description, arguments, folder, icon, runAs);
    const std::string record = shortcutUndoEntry(s.path);
    std::string failure;  // why it was not made, when it was refused
    ErrorCode reason = err::Success;  // why the store refused, when it did
    std::string whose;
    if (s.target.empty()) {
        reason = err::InvalidParameter;
    } else if (const shortcuts::UnwritableField bad = shortcuts::unwritableField(s); bad.field) {
        // Refused before another user's file there is saved or a record
        // is written: nothing is changed for it.
        failure = "its " + std::string(bad.field) + " " + (ActionLogFormat::controlByteFault(bad.byte) + 3) +
                  ", which a launcher file cannot hold";
    } else if (entry && entrySize > 0 && record.size() >= size_t(entrySize)) {
        // The record holds the whole path or the launcher is not made.
        failure = "its path is " + std::to_string(s.path.size()) + " bytes long; its record holds at most " +
                  std::to_string(size_t(entrySize) - 1 - (record.size() - s.path.size()));
    } else if (saveReplaced && !saveReplaced(s.path, shortcuts::desktopEntryText(s), &whose, &failure)) {
        // Another user's file there that could not be saved stays.
    } else if (recordBefore) {
        // For a run that writes its log as it goes, the record goes first
        // (after the file it replaces was saved): a run killed in between
        // leaves a record whose undo finds nothing, or finds the saved file
        // given back.
        reason = recordBefore(record);
    }
    std::string written;
    if (failure.empty() && !reason.failed()) reason = shortcuts::writeShortcut(s, &written);
    const bool ok = failure.empty() && !reason.failed();
    if (ok && entry && entrySize > 0) std::memcpy(entry, record.c_str(), record.size() + 1);
    if (ok && !whose.empty() && log) log->Printf("WARNING: Replaced %s: %s", written.c_str(), whose.c_str());
    if (ui) {
        ui->keepAlive();
        const std::string failed = "FAILED to create shortcut " + std::string(path);
        detail(ui, ok,
               ok ? "Create shortcut " + written + (whose.empty() ? "" : ": " + whose)
               : failure.empty() ? withReason(failed, reason)
                                 : withReasonText(failed, failure));
    }
    return ok;
}

namespace {

// Deletes the launcher's file reached by the undo's walk: a folder its run
// made is entered only while it is that folder (FolderReplaced otherwise),
// and another user's entry in a folder such a user can change is theirs
// (InvalidOwner), never deleted.
ErrorCode deleteLauncher(platform::HeldFolderWalk& walk, const std::string& path) {
    // What was held before may have been moved meanwhile: walked afresh
    // (and always walked, so that the walk's replacedFolder() is this
    // name's).
    walk.forget();
    platform::SafePath* at = nullptr;
    ErrorCode code = walk.open(path.c_str(), &at);
    if (code == err::InvalidName) return err::AccessDenied;
    if (code.failed()) return code;
    if (ErrorCode injected = 0; platform::faults::shouldFail(platform::faults::FileDelete, &injected)) return injected;
    if (code = at->checkOwnEntry(); code.failed()) return code;
    return at->unlink();
}

}  // namespace

bool SystemOperations::removeShortcut(const char* entry, InstallerUI* ui, platform::HeldFolderWalk* walk) {
    if (!entry) return false;
    // The whole path the record holds, never a part of it: a cut one
    // names another file. An entry of another kind changed nothing.
    const std::string path = shortcutUndoPath(entry);
    if (path.empty()) return true;
    platform::HeldFolderWalk own;
    platform::HeldFolderWalk& by = walk ? *walk : own;
    const ErrorCode removed = deleteLauncher(by, path);
    if (removed == err::FolderReplaced) {
        // The launcher stays in the folder the run made, wherever it went,
        // and so does its record: the run's last line says where.
        const std::string kept = "Kept shortcut " + path + ": the folder " + by.replacedFolder() +
                                 " is no longer the one the installation made, and is not entered";
        if (log) log->Printf("ERROR: %s", kept.c_str());
        if (ui) ui->keepAlive();
        detail(ui, false, kept);
        return false;
    }
    const ErrorCode forgotten = shortcuts::forgetShortcut(path);
    const ErrorCode e = removed.failed() && removed != err::InvalidOwner ? removed : forgotten;
    // Gone already, or its folder with it: done, and nothing to say.
    const bool absent = removed == err::FileNotFound || removed == err::PathNotFound;
    const bool ok = e == err::Success || e == err::FileNotFound || e == err::PathNotFound;
    if (ui) ui->keepAlive();
    if (!ok) {
        detail(ui, false, withReason("FAILED to remove shortcut " + path, e));
    } else if (removed == err::InvalidOwner) {
        // Another user's file at the launcher's name: theirs, kept.
        const std::string kept = withReason("Kept shortcut " + path, removed);
        if (log) log->Printf("%s", kept.c_str());
        detail(ui, true, kept);
    } else if (!absent) {
        detail(ui, true, "Remove shortcut " + path);
    }
    return ok;
}

bool SystemOperations::forgetShortcut(const char* path, InstallerUI* ui) {
    if (!path) return false;
    const ErrorCode e = shortcuts::forgetShortcut(path);
    if (ui) {
        ui->keepAlive();
        detail(ui, !e.failed(),
               e.failed() ? withReason(std::string("FAILED to remove shortcut ") + path, e)
                          : std::string("Remove shortcut ") + path + ": the file it replaced is given back");
    }
    return !e.failed();
}
