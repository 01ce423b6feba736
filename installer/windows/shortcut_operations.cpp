// Shortcuts: launchers and Internet shortcuts in the shortcut store
// (platform/shortcuts.h), and the uninstall shortcut that runs this
// product's uninstall command.
#include <cstring>
#include <string>

#include "installer/core/installer_ui.h"
#include "installer/windows/system_operations.h"
#include "platform/shortcuts.h"

using platform::ErrorCode;
namespace err = platform::err;

namespace {

std::string cut(const std::string& text, size_t size) { return text.size() > size ? text.substr(0, size) : text; }

std::string orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

bool SystemOperations::createShortcut(int type, const char* path, const char* target, const char* description,
                                      const char* arguments, const char* folder, const char* icon, char* entry,
                                      int entrySize, bool runAs, InstallerUI* ui) {
    if (type < 2 || !path || !*path) return false;
    platform::shortcuts::Shortcut s;
    s.path = path;
    s.description = orEmpty(description);
    s.icon = orEmpty(icon);
    bool ok = false;
    std::string written;
    if (type == 2 || type == 3) {
        s.kind = type == 2 ? platform::shortcuts::Kind::Link : platform::shortcuts::Kind::Internet;
        s.target = orEmpty(target);
        if (type == 2) {
            s.arguments = orEmpty(arguments);
            s.workingFolder = orEmpty(folder);
            s.runAsAdministrator = runAs;
        }
        if (!s.target.empty() && recordBefore) recordBefore("CREATE\t" + cut(platform::shortcuts::desktopEntryPath(s.path), 519));
        ok = !s.target.empty() && platform::shortcuts::writeShortcut(s, &written) == err::Success;
    } else if (type == 4) {
        char command[4096], args[4096];
        if (getUninstallCommand(command, sizeof command, args, sizeof args, false)) {
            // The program alone is the target; the launcher quotes it.
            s.target = command;
            s.arguments = args;
            s.icon.clear();
            s.runAsAdministrator = runAs || elevated;
            if (recordBefore) recordBefore("CREATE\t" + cut(platform::shortcuts::desktopEntryPath(s.path), 519));
            ok = platform::shortcuts::writeShortcut(s, &written) == err::Success;
        }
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
               cut(std::string(ok ? "Create " : "FAILED to create ") + " shortcut " + (ok ? written : path), 1559));
    }
    return ok;
}

bool SystemOperations::removeShortcut(const char* entry, InstallerUI* ui) {
    if (!entry) return false;
    const char* tab = std::strchr(entry, '\t');
    std::string kind = tab ? std::string(entry, static_cast<size_t>(tab - entry)) : entry;
    if (kind != "CREATE") return true;
    const char* p = tab;
    while (*p == '\t') ++p;
    std::string path = cut(p, 1559);
    ErrorCode e = platform::shortcuts::removeShortcut(path);
    bool ok = e == err::Success || e == err::FileNotFound;
    if (ui) {
        ui->keepAlive();
        detail(ui, ok, cut(std::string(ok ? "Remove " : "FAILED to remove ") + " shortcut " + path, 1559));
    }
    return ok;
}
