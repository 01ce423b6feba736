// Wini's registration, environment, INI, shortcut and firewall operations:
// those of system_operations.h with this installer's state.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer_ui.h"
#include "installer/core/store_failure.h"
#include "installer/windows/wini.h"
#include "platform/file_owner.h"
#include "platform/safe_path.h"
#include "platform/shortcuts.h"

SystemOperations Wini::systemOperations() {
    SystemOperations ops;
    ops.elevated = isElevated();
    ops.graphical = graphicalOption;
    ops.errors = errorList;
    ops.log = logConsole;
    ops.failure = &systemFailure;
    ops.iniCreations = &iniCreations;
    ops.fullname = [this](char* buffer, int size) { return getFullname(buffer, size); };
    ops.version = [this](char* buffer, int size) { return getVersion(buffer, size); };
    ops.website = [this](char* buffer, int size) { return getWebsite(buffer, size); };
    ops.installLogFile = [this](char* buffer, int size) { return getInstallLogFile(buffer, size); };
    ops.uninstallCmd = [this](char* buffer, int size) { return registeredUninstallCmd(buffer, size); };
    ops.recordBefore = writeAheadRecord;
    return ops;
}

bool Wini::isApplicationInstalled(const char* applicationName, int flags) {
    return systemOperations().isApplicationInstalled(applicationName, flags);
}

int Wini::findApplicationsByPublisher(Table<RefString>* names, const char* namePart, const char* publisher,
                                      int flags) {
    return systemOperations().findApplicationsByPublisher(names, namePart, publisher, flags);
}

bool Wini::runApplicationUninstaller(const char* applicationName, int flags, InstallerUI* ui, const char* arguments) {
    return systemOperations().runApplicationUninstaller(applicationName, flags, ui, arguments);
}

ErrorChain& Wini::registerApplication(ErrorChain& err) {
    if (systemOperations().registerApplication(err)) return err;
    // Registered: the run is complete and its log no longer in progress.
    // The product's lock stays until the post-installation step, which
    // still rewrites the log.
    if (!finishJournal())
        return newError(err, "Wini::registerApplication", -1, "The installation could not be marked complete: %s",
                        journalUnfinished.c_str());
    return err;
}

int Wini::countMakerInstallations() { return systemOperations().countMakerInstallations(); }

int Wini::registrationFound(const char* applicationName) {
    if (!applicationName) return 0;
    bool found = false;
    const platform::ErrorCode e = systemOperations().findRegistration(applicationName, &found);
    if (e.failed()) {
        systemFailure = storeFailureReason(e);
        return -1;
    }
    return found ? 1 : 0;
}

bool Wini::unregisterApplication(const char* applicationName) {
    // A registration already gone is what the call wants: an uninstallation
    // removes it before its own files, and a later step asks again. One
    // that cannot be read is removed all the same (or its failure said).
    SystemOperations ops = systemOperations();
    if (applicationName && registrationFound(applicationName) == 0) return true;
    return ops.unregisterApplication(applicationName);
}

bool Wini::getApplicationActionLog(const char* applicationName, char* buffer, int size) {
    return systemOperations().getApplicationActionLog(applicationName, buffer, size);
}

bool Wini::applyEnvironmentChange(const char* variable, const char* value, int type, RefString* entry,
                                  InstallerUI* ui, int flags) {
    return systemOperations().applyEnvironmentChange(variable, value, type, entry, ui, flags);
}

bool Wini::undoEnvironmentChange(const char* entry, InstallerUI* ui) {
    return systemOperations().undoEnvironmentChange(entry, ui);
}

bool Wini::broadcastEnvironmentChange() { return systemOperations().broadcastEnvironmentChange(); }

bool Wini::writeIniValue(const char* file, const char* section, const char* key, const char* value, int type,
                         const char* beforeKey) {
    return systemOperations().writeIniValue(file, section, key, value, type, beforeKey) == 1;
}

bool Wini::applyIniChange(const char* file, const char* section, const char* key, const char* value, int operation,
                          char* entry, int entrySize, InstallerUI* ui, bool isPath, const char* beforeKey) {
    return systemOperations().applyIniChange(file, section, key, value, operation, entry, entrySize, ui, isPath,
                                             beforeKey);
}

bool Wini::undoIniChange(const char* entry, InstallerUI* ui) {
    // The undo's walk, when an undo of a log runs, knows the folders its run made.
    return systemOperations().undoIniChange(entry, ui, madeFolderWalk);
}

bool Wini::createShortcut(int type, const char* path, const char* target, const char* description,
                          const char* arguments, const char* startFolder, const char* icon, char* entry, int entrySize,
                          bool elevate, InstallerUI* ui) {
    SystemOperations ops = systemOperations();
    // The launcher's folder is judged as the files' folders are: a user
    // other than root who can change it can replace the launcher.
    const std::string written = platform::shortcuts::desktopEntryPath(path ? path : "");
    if (const size_t slash = written.rfind('/'); slash != std::string::npos && slash > 0)
        warnAboutChangeableDestination(ui, written.substr(0, slash + 1));
    ops.saveReplaced = [this, ui](const std::string& at, const std::string& content, std::string* whose,
                                  std::string* failure) { return saveReplacedLauncher(ui, at, content, whose, failure); };
    return ops.createShortcut(type, path, target, description, arguments, startFolder, icon, entry, entrySize, elevate,
                              ui);
}

bool Wini::saveReplacedLauncher(InstallerUI* ui, const std::string& path, const std::string& content,
                                std::string* whose, std::string* failure) {
    // Any file there is saved, root's own too (a file of root's other
    // programs, a second name of another file of root's): the
    // uninstallation gives it back. Only a launcher an earlier installation
    // of the product put there (and saved nothing of) is the product's,
    // and goes with it.
    platform::SafePath at;
    platform::EntryStatus there;
    if (at.open(path.c_str()) != platform::err::Success || at.status(&there) != platform::err::Success ||
        there.type != platform::EntryType::Regular)
        return true;
    if (carriedUnsaved.count(path)) {
        log("Nothing to back up at %s: an earlier installation of the product put it there", path.c_str());
        return true;
    }
    if (!actionStepsBackup) {
        *failure = "the file there is " + platform::userDescription(there.owner) +
                   "'s and there is no backup to save it in";
        return false;
    }
    if (ui) ui->keepAlive();
    std::string line;
    bool backupFailed = false;
    const bool saved = backUpReplacedFile(*actionStepsBackup, path,
                                          BackupFile::dataChecksum(content.data(), content.size()), &line, &backupFailed);
    if (ui) ui->addDetail(line.c_str(), false);
    if (backupFailed) {
        *failure = "its old content could not be backed up";
        return false;
    }
    // Whose it was is said when it was another user's: the launcher is
    // root's whatever stood there.
    if (there.owner != platform::effectiveUserId()) *whose = replacedOwnerNote(there.owner, saved);
    return true;
}

bool Wini::removeShortcut(const char* entry, InstallerUI* ui) {
    return systemOperations().removeShortcut(entry, ui, madeFolderWalk);
}

bool Wini::forgetShortcut(const char* path, InstallerUI* ui) { return systemOperations().forgetShortcut(path, ui); }

int Wini::addFirewallApplication(const char* applicationPath, const char* ruleName) {
    return systemOperations().addFirewallApplication(applicationPath, ruleName);
}

int Wini::removeFirewallApplication(const char* applicationPath) {
    return systemOperations().removeFirewallApplication(applicationPath);
}

int Wini::addFirewallPort(const char* portRule) {
    if (!portRule) return 2;
    // port TAB protocols TAB name, as the undo entry holds it (the name
    // takes the rest).
    const std::vector<std::string> fields = splitFields(portRule, 3);
    if (fields.size() < 3 || fields[2].empty()) {
        log("ERROR: (Firewall Port) Invalid firewall port rule: \"%s\"", portRule);
        systemFailure = "the rule names no port, protocol or name";
        return 2;
    }
    FirewallPortRule rule;
    rule.port = std::atoi(fields[0].c_str());
    const std::string& protocols = fields[1];
    size_t start = 0;
    while (start <= protocols.size()) {
        size_t end = protocols.find(';', start);
        if (end == std::string::npos) end = protocols.size();
        std::string item = protocols.substr(start, end - start);
        if (item == "TCP") rule.protocols |= 1;
        else if (item == "UDP") rule.protocols |= 2;
        start = end + 1;
    }
    rule.name = fields[2];
    return systemOperations().addFirewallPort(rule);
}

// A rule already gone counts as removed in the system operations
// themselves, quietly; what fails here is a real failure.
int Wini::removeFirewallPort(const char* entry) { return systemOperations().removeFirewallPort(entry); }
