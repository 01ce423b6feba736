// Shortcuts: launchers and Internet shortcuts in the shortcut store
// (platform/shortcuts.h), and the uninstall shortcut that runs this
// product's uninstall command.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "installer/core/action_log.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/system_operations.h"
#include "platform/shortcuts.h"

using platform::ErrorCode;
namespace err = platform::err;

namespace {

std::string cut(const std::string& text, size_t size) { return text.size() > size ? text.substr(0, size) : text; }

std::string orEmpty(const char* text) { return text ? text : ""; }

// A launcher of the target (with its arguments, working folder and icon,
// started with administrator rights when asked); the name written goes to
// `written`.
ErrorCode createShellLink(const char* path, const char* target, const char* description, const char* arguments,
                          const char* folder, const char* icon, bool runAs, std::string* written) {
    if (!path || !*path || !target || !*target) return err::InvalidParameter;
    platform::shortcuts::Shortcut s;
    s.kind = platform::shortcuts::Kind::Link;
    s.path = path;
    s.target = target;
    s.description = orEmpty(description);
    s.arguments = orEmpty(arguments);
    s.workingFolder = orEmpty(folder);
    s.icon = orEmpty(icon);
    s.runAsAdministrator = runAs;
    return platform::shortcuts::writeShortcut(s, written);
}

// An Internet shortcut to the address.
ErrorCode createInternetShortcut(const char* path, const char* address, const char* description, const char* icon,
                                 std::string* written) {
    if (!path || !*path || !address || !*address) return err::InvalidParameter;
    platform::shortcuts::Shortcut s;
    s.kind = platform::shortcuts::Kind::Internet;
    s.path = path;
    s.target = address;
    s.description = orEmpty(description);
    s.icon = orEmpty(icon);
    return platform::shortcuts::writeShortcut(s, written);
}

}  // namespace

bool SystemOperations::createUninstallShortcut(const char* path, const char* description, bool runAs,
                                               std::string* written) {
    char command[4096], args[4096];
    if (!getUninstallCommand(command, sizeof command, args, sizeof args, false)) return false;
    // The program alone is the target; the launcher quotes it.
    return createShellLink(path, command, description, args, nullptr, nullptr, runAs || elevated, written) ==
           err::Success;
}

bool SystemOperations::createShortcut(int type, const char* path, const char* target, const char* description,
                                      const char* arguments, const char* folder, const char* icon, char* entry,
                                      int entrySize, bool runAs, InstallerUI* ui) {
    if (type < 2 || !path || !*path) return false;
    bool ok = false;
    ErrorCode reason = err::Success;  // why the store refused, when it did
    std::string written;
    // For a run that writes its log as it goes, the record goes first: a
    // run killed in between leaves a record whose undo finds nothing.
    const bool usable = type == 4 || (target && *target);
    if (usable && recordBefore)
        reason = recordBefore("CREATE\t" + cut(platform::shortcuts::desktopEntryPath(path), 519));
    if (reason.failed()) {
        // The record did not reach the disk: nothing is made.
    } else if (type == 2) {
        reason = createShellLink(path, target, description, arguments, folder, icon, runAs, &written);
        ok = reason == err::Success;
    } else if (type == 3) {
        reason = createInternetShortcut(path, target, description, icon, &written);
        ok = reason == err::Success;
    } else if (type == 4) {
        ok = createUninstallShortcut(path, description, runAs, &written);
    } else {
        return false;
    }
    if (ok && entry && entrySize > 0) {
        std::string text = "CREATE\t" + cut(written, 519);
        size_t n = std::min(text.size(), static_cast<size_t>(entrySize - 1));
        std::memcpy(entry, text.data(), n);
        entry[n] = 0;
    }
    if (ui) {
        ui->keepAlive();
        detail(ui, ok,
               cut(ok ? std::string("Create shortcut ") + written
                      : withReason(std::string("FAILED to create shortcut ") + path, reason),
                   1559));
    }
    return ok;
}

bool SystemOperations::removeShortcut(const char* entry, InstallerUI* ui) {
    if (!entry) return false;
    const std::vector<std::string> fields = splitFields(entry, 2);
    if (fields.empty() || fields[0] != "CREATE") return true;
    std::string path = cut(fields.size() > 1 ? fields[1] : std::string(), 1559);
    ErrorCode e = platform::shortcuts::removeShortcut(path);
    // Gone already, or its folder with it: done.
    bool ok = e == err::Success || e == err::FileNotFound || e == err::PathNotFound;
    if (ui) {
        ui->keepAlive();
        detail(ui, ok,
               cut(ok ? std::string("Remove shortcut ") + path
                      : withReason(std::string("FAILED to remove shortcut ") + path, e),
                   1559));
    }
    return ok;
}
