// Previous and legacy installations: finding what an earlier installation
// of this product, or of an older product this one replaces, left on the
// machine, and removing it before installing.
//
// Four sources are searched: the uninstall registrations of the product
// and of its legacy applications, the action logs the description names
// (the product's own InstallLogFile, LegacyInstallLogFile, ManualUninstall
// steps), and the registrations of other makers' products. The findings
// set control variables the dialogs read; the removal is an integrated
// uninstallation per product (installer_revert.cpp), or the other maker's
// own uninstaller.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/dialog_conditions.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/protected_copy.h"
#include "installer/core/variable_manager.h"
#include "platform/registry.h"

namespace {

// Root element of the description. findElements puts it before each path it is given, so its
// callers write their paths from the level below.
constexpr const char* kRoot = "NordaGroupInstallation";

// A null on either side is no match, so an absent attribute or an element without a name can be
// passed in unchecked.
bool sameWord(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Registry flags of an external legacy application: 2 another maker's,
// plus 1 for "x86" in Details (the 32-bit view). `substring` tells whether
// Details asks for name parts.
int externalFlags(const char* details, bool& substring) {
    // "x86;substring" gives 3 with substring set, "x86" alone gives 3 without it, and Details
    // naming neither word gives 2. Case is ignored and other words change nothing.
    Table<RefString> items;
    splitText(details, ';', items, 0);
    int flags = 2;
    substring = false;
    for (RefString& item : items) {
        if (sameWord(item.c_str(), "substring")) substring = true;
        if (sameWord(item.c_str(), "x86")) flags |= 1;
    }
    return flags;
}

// The version an installed product registered ("" when it named none).
std::string registeredVersion(const char* name, bool elevated) {
    namespace reg = platform::registry;
    // Looked up in one hive only: the machine's for an elevated run, the user's otherwise. A
    // product registered in the other hive comes back without a version.
    const std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + name;
    reg::KeyHandle* product = nullptr;
    if (reg::openKey(reg::rootKey(elevated ? reg::Root::LocalMachine : reg::Root::CurrentUser), key, reg::access::Read,
                     &product) != platform::err::Success)
        return {};
    reg::ValueType type{};
    std::vector<std::uint8_t> data;
    // A DisplayVersion that is not plain string data counts as none. The result is held in a flag
    // so that the key is closed on both outcomes.
    const bool read = reg::queryValue(product, "DisplayVersion", &type, &data) == platform::err::Success &&
                      type == reg::ValueType::String;
    reg::closeKey(product);
    if (!read) return {};
    std::string version = reg::fromUtf16Value(data);
    // The registered text can have any length and ends up in a log line and a notice, so it is cut
    // to 64 bytes.
    if (version.size() > 64) version.resize(64);
    return version;
}

}  // namespace

// Has to be called before the removal it announces: the version comes from the registration and
// the old folder from the action log, and a removal that succeeds can take both away. It also
// fills `replaced`, but only when the name is the product's own; for a legacy application that
// member stays as it was.
void Installer::sayRemovedFirst(InstallerUI* ui, const char* name) {
    const std::string version = registeredVersion(name, isElevated());
    char fullName[512] = {}, ownVersion[128] = {};
    if (getFullname(fullName, sizeof fullName) != 0) fullName[0] = '\0';
    if (getVersion(ownVersion, sizeof ownVersion) != 0) ownVersion[0] = '\0';
    ReplacedInstallation earlier;
    // An exact, case-sensitive comparison. When the full name could not be read it is empty here,
    // so an application with a name never passes for the product itself.
    if (std::strcmp(name, fullName) == 0) {
        earlier.found = true;
        earlier.version = version;
        earlier.folder = installedFolder(name);
        const std::string variable = folderFieldVariable();
        char chosen[kPathSize] = {};
        // The chosen folder is taken over only when the variable really holds a stored value.
        // Otherwise chosenFolder stays empty.
        if (!variable.empty() &&
            VariableManager::isStoredResult(variables.getValue(variable.c_str(), chosen, sizeof chosen)))
            earlier.chosenFolder = chosen;
        replaced = earlier;
    }
    // With the name "Editor" and the version "2.1" this is "Editor 2.1"; without a version it is
    // the name alone, with no trailing blank.
    const std::string own = fullName + (*ownVersion ? std::string(" ") + ownVersion : std::string());
    const std::string installed = std::string(name) + (version.empty() ? " (its version is not known)" : " " + version);
    // Said also in a quiet unattended run: nobody saw the page that says
    // an earlier installation goes first. When the product moves, both
    // folders are named: the removal that follows is of the one it leaves.
    const std::string line =
        earlier.moves()
            ? installed + " is installed in " + earlier.folder + ": it is removed from there, and " + own +
                  " is installed in " + earlier.chosenFolder + " instead"
            : installed + " is installed already: it is removed first, and " + own + " is installed in its place";
    // Passed as an argument, not as the format: a product name or folder may contain a percent
    // sign.
    log("%s", line.c_str());
    if (ui) ui->addNotice(line.c_str());
}

// Takes the first named Directory field in description order: a dialog's own fields, then those of
// its direct sub-dialogs, then the next dialog. Deeper nesting is not searched. sayRemovedFirst
// and installedFolder both use this name, so the old and the new folder are two values of the same
// variable. Empty when no dialog has such a field.
std::string Installer::folderFieldVariable() {
    for (const DialogDescriptor& dialog : dialogs) {
        for (const DialogFieldDescriptor& field : dialog.fields)
            if (field.type == FieldType::Directory && field.name[0]) return field.name;
        for (const DialogDescriptor& sub : dialog.subDialogs)
            for (const DialogFieldDescriptor& field : sub.fields)
                if (field.type == FieldType::Directory && field.name[0]) return field.name;
    }
    return {};
}

// Reads the folder from the earlier installation's log under the variable name this description
// uses. The result is empty when there is no such variable, no log, or a log that does not hold
// the variable, which can happen if the earlier installation called it something else.
std::string Installer::installedFolder(const char* name) {
    const std::string variable = folderFieldVariable();
    if (variable.empty()) return {};
    char logPath[kPathSize] = {};
    // The values root wrote: its protected copy when it kept one.
    if (protected_copy::hasLog(name))
        copyBounded(logPath, protected_copy::pathOf(name, protected_copy::Kind::Log).c_str(), sizeof logPath);
    else if (!getApplicationActionLog(name, logPath, sizeof logPath))
        return {};
    char folder[kPathSize] = {};
    if (!readLogVariable(logPath, variable.c_str(), folder, sizeof folder)) return {};
    return folder;
}

// Not null only when an own earlier installation was found, was saved, and its backup did not
// fail. The pointer is to the member itself, so a later sayRemovedFirst changes what its holder
// sees.
const ReplacedInstallation* Installer::restoredByRollback() const {
    return replaced.found && replaced.saved && !uninstallBackupFailed ? &replaced : nullptr;
}

// Gives, for example, "Editor 2.1 in C:\Editor", leaving out the version or the folder when it is
// empty. The current full name can stand for the replaced product because `replaced` is filled
// only when the two names are equal.
std::string Installer::replacedInstallationText(bool withFolder) {
    char fullName[512] = {};
    if (getFullname(fullName, sizeof fullName) != 0) fullName[0] = '\0';
    std::string text = fullName;
    if (!replaced.version.empty()) text += " " + replaced.version;
    if (withFolder && !replaced.folder.empty()) text += " in " + replaced.folder;
    return text;
}

// The table is emptied first, so a caller can use one table for several searches. A parent that is
// not found leaves it empty.
void Installer::findElements(const char* path, Table<int>& out) {
    out.clear();
    // The parent is looked up from the root with the description path rule
    // (a component that matches nothing, such as a missing "Desc", is
    // passed over); the last component names the elements.
    const std::string full = std::string(kRoot) + "/" + path;
    // "Desc/ProductDesc/LegacyApplication" is looked up as the parent
    // "NordaGroupInstallation/Desc/ProductDesc" and the element name "LegacyApplication". The
    // search for the slash cannot fail, as the root and its slash are always in front.
    const size_t slash = full.rfind('/');
    const std::string last = full.substr(slash + 1);
    const int parent = document.FindPathFrom(full.substr(0, slash).c_str(), -1, nullptr);
    if (parent < 0) return;
    for (int node = document.FindChild(parent, last.c_str(), -1); node >= 0;
         node = document.FindChild(parent, last.c_str(), node))
        out.append(node);
}

// Returns 1 when the product itself is registered, 0 when it is not, and -1 when the removal step
// has already run or the full name cannot be read. Legacy applications do not show in the result:
// they are found in legacyApplicationCount and the control variable.
int Installer::findLegacyApplications(bool skip) {
    // Once the removal step has run, the registry no longer tells what was there at the start, so
    // the counts of the first search are kept.
    if (previousUninstalled) return -1;
    if (skip) return 0;
    // The type is 0 for nothing found, 1 for a registered product, and 2, set by
    // findPreviousInstallation, for a log without a registration. Both values start again here, so
    // a repeated search does not add to the last one.
    previousInstallationType = 0;
    legacyApplicationCount = 0;
    Table<int> nodes;
    findElements("Desc/ProductDesc/LegacyApplication", nodes);
    for (int node : nodes) {
        const char* name = document[node].text;
        if (!name || !*name) continue;
        char bounded[512];
        copyBounded(bounded, name, sizeof bounded);
        if (isApplicationInstalled(bounded, 0)) {
            ++legacyApplicationCount;
            log("Found installed legacy app: \"%s\"", bounded);
        }
    }
    char fullName[512] = {};
    if (getFullname(fullName, sizeof fullName) != 0) return -1;
    if (isApplicationInstalled(fullName, 0)) previousInstallationType = 1;
    // The variables are only ever set to "1" here; a search that finds nothing leaves them as they
    // were.
    if (legacyApplicationCount > 0) setControlVariable(LegacyInstallationRole, "1");
    if (previousInstallationType != 0) setControlVariable(PreviousInstallationRole, "1");
    return previousInstallationType == 1 ? 1 : 0;
}

// Has to follow findLegacyApplications, whose previousInstallationType and legacyApplicationCount
// it reads. It collects in previousLogs what uninstallPreviousInstallation falls back on, and
// returns true only for a product known by its log alone.
bool Installer::findPreviousInstallation(bool skip) {
    if (skip) return false;
    previousLogs.clear();
    // With manual 0 the second argument is the path of an action log; with manual 1 it is the
    // label later handed to runFiles. A null application leaves the name empty.
    auto add = [this](const char* application, const char* logOrTag, int manual) {
        PreviousInstallLog entry;
        if (application) entry.applicationName.assign(application);
        entry.logOrTag.assign(logOrTag);
        entry.manual = manual;
        previousLogs.append(entry);
    };
    // A registered product is removed through its registration, so its log file is looked for only
    // when there is none.
    if (previousInstallationType != 1) {
        Table<int> nodes;
        findElements("Installation/Uninstall/InstallLogFile", nodes);
        if (nodes.count == 0) {
            log("ERROR: Installation does not have specified uninstall log file!");
        } else {
            char path[kPathSize] = {};
            // Only the first InstallLogFile element counts; further ones are ignored.
            expandText(document[nodes[0]].text, path, sizeof path);
            normalizeTypedPath(path);
            if (path[0] && pathExists(path)) {
                previousInstallationType = 2;
                char fullName[512] = {};
                getFullname(fullName, sizeof fullName);
                add(fullName[0] ? fullName : nullptr, path, 0);
                log("WARNING: Previous installation log detected with no previous installation in registry (%s)", path);
            }
        }
    }
    legacyLogCount = 0;
    Table<int> nodes;
    findElements("Installation/Uninstall/LegacyInstallLogFile", nodes);
    for (int node : nodes) {
        const char* application = document.GetAttribute(node, "AppName");
        if (!application) {
            log("WARNING: No Application name specified to a legacy application!");
            continue;
        }
        char path[kPathSize] = {};
        expandText(document[node].text, path, sizeof path);
        normalizeTypedPath(path);
        if (path[0] && pathExists(path)) {
            add(application, path, 0);
            ++legacyLogCount;
        }
    }
    findElements("Installation/Uninstall/ManualUninstall", nodes);
    for (int node : nodes) {
        // Only a condition that is true counts: an unreadable one must not
        // run somebody's uninstall steps.
        if (evaluateCondition(document.GetAttribute(node, "Condition")) != 1) continue;
        const char* tag = document[node].text;
        if (!tag || !*tag) continue;
        add(document.GetAttribute(node, "AppName"), tag, 1);
        // Manual steps are counted with the logs, so one of them can be enough to make the removal
        // walk previousLogs.
        ++legacyLogCount;
    }
    // One registered legacy application and two logs give the warning; one and one do not. The
    // removal makes the same comparison to decide whether it needs the logs.
    if (legacyLogCount > legacyApplicationCount)
        log("WARNING: Count of legacy installation log files is more than detected from registry (%d > %d)",
            legacyLogCount, legacyApplicationCount);
    return previousInstallationType == 2;
}

int Installer::findExternalLegacyApplications() {
    externalLegacyCount = 0;
    Table<int> nodes;
    findElements("Desc/ProductDesc/ExternalLegacyApplication", nodes);
    for (int node : nodes) {
        const char* text = document[node].text;
        if (!text || !*text) continue;
        bool substring = false;
        const int flags = externalFlags(document.GetAttribute(node, "Details"), substring);
        if (substring) {
            Table<RefString> names;
            const char* publisher = document.GetAttribute(node, "Publisher");
            // The names are dropped, as only their number matters here;
            // uninstallExternalLegacyApplications searches again. One substring element can add
            // several installations, an exact name at most one.
            externalLegacyCount += findApplicationsByPublisher(&names, text, publisher ? publisher : "", flags);
        } else if (isApplicationInstalled(text, flags)) {
            externalLegacyCount += 1;
        }
    }
    if (externalLegacyCount > 0) {
        // Naming a variable for this role is optional. Without one the dialogs cannot see the
        // finding, so it is logged, and the count is returned all the same.
        const char* role = getControlVariableName(ExternalLegacyInstallationRole);
        if (role && *role) {
            setControlVariable(ExternalLegacyInstallationRole, "1");
            log("Found %d external legacy installations.", externalLegacyCount);
        } else {
            log("WARNING: External legacy installation variable is not specified and installations were found!");
        }
    }
    return externalLegacyCount;
}

int Installer::uninstallPreviousInstallation(InstallerUI* ui) {
    // Set before anything is decided, so findLegacyApplications answers -1 from here on even when
    // no removal was asked for.
    previousUninstalled = 1;
    const char* role = getControlVariableName(ShouldUninstallRole);
    char should[64] = {};
    // Only text that starts with a nonzero number asks for the removal: "1" does, while "0", an
    // empty value or a word such as "yes" reads as 0 and removes nothing.
    if (!role || !*role || variables.getValue(role, should, sizeof should) == kVariableUndefined ||
        std::strtol(should, nullptr, 10) == 0)
        return 0;

    // The results are combined with OR, so one failure does not stop the removals after it, and
    // nonzero says that something failed, not what: 1 and 2 together give 3.
    int result = 0;
    Table<int> nodes;
    findElements("Desc/ProductDesc/LegacyApplication", nodes);
    for (int node : nodes) {
        const char* name = document[node].text;
        if (!name || !*name) continue;
        char bounded[512];
        copyBounded(bounded, name, sizeof bounded);
        if (!isApplicationInstalled(bounded, 0)) continue;
        sayRemovedFirst(ui, bounded);
        const int removed = runIntegratedUninstall(ui, bounded, nullptr, false);
        result |= removed;
        // A removal that failed keeps its registration for another try.
        if (removed == 0 && unregisterApplication(bounded)) protected_copy::removeAll(bounded);
    }
    char fullName[512] = {};
    if (getFullname(fullName, sizeof fullName) != 0) throw InstallerError("ERROR: Could not obtain Application name");
    if (isApplicationInstalled(fullName, 0)) {
        sayRemovedFirst(ui, fullName);
        const int removed = runIntegratedUninstall(ui, fullName, nullptr, true);
        result |= removed;
        // A removal that kept something (its registration and what its log
        // still names, for another try) leaves an installation this run goes
        // over: what it still holds is carried into this run's journal, or
        // its uninstall would take the earlier run's values for the user's.
        ownRemovalRan = removed == 0;
    }

    // The logs are used when the product has no registration, or when more logs were found than
    // registered legacy applications. With two logs and one registration the whole list is walked,
    // including the log of the application removed above, which is why each path is checked again
    // just before use.
    if (previousInstallationType == 2 || legacyApplicationCount < legacyLogCount) {
        for (PreviousInstallLog& entry : previousLogs) {
            const char* name = entry.applicationName.c_str();
            if (entry.manual) {
                log("Manual uninstallation with label: %s", name ? name : "<unknown>");
                result |= runFiles(ui, entry.logOrTag.c_str());
            } else if (!entry.logOrTag.empty() && pathExists(entry.logOrTag.c_str())) {
                result |= runIntegratedUninstall(ui, name ? name : "", entry.logOrTag.c_str(), false);
                log("WARNING: Uninstalling previous installation using fallback logic : %s (%s)",
                    name ? name : "<unknown>", entry.logOrTag.c_str());
            }
        }
    }
    if (result != 0) setControlVariable(UninstallErrorRole, "1");
    return result;
}

// Turns a GenericError into the result 1, with its message in the log, on the page and in the
// error list. Whether the removal threw or returned a failure, the caller sees a nonzero result
// and the error variable is set.
int Installer::uninstallLegacyApplications(InstallerUI* ui) {
    try {
        const int result = uninstallPreviousInstallation(ui);
        if (result == 0) return 0;
        setControlVariable(UninstallErrorRole, "1");
        return result;
    } catch (const GenericError& e) {
        log("%s", e.message());
        if (ui) ui->addDetail(e.message(), true);
        if (errorList) errorList->add(e.message());
        setControlVariable(UninstallErrorRole, "1");
        return 1;
    }
}

// Takes ownership of the condition on every path: it is deleted when there is no dialog to hold it
// and belongs to the dialog otherwise. The caller must neither delete it nor hand it in twice.
void Installer::uninstallExternalLegacyApplications(ExternalInstallationCondition* condition,
                                                    DialogDescriptor* dialog, InstallerUI* ui) {
    if (!condition || !dialog) {
        delete condition;
        return;
    }
    // The raw pointer is still used below, so the dialog must keep this condition until the method
    // returns.
    dialog->condition = SharedPtr<DlgCondition>(condition);
    Table<int> children;
    if (dialog->nodeIndex >= 0) document.GetChildren(dialog->nodeIndex, children);
    for (int node : children) {
        if (!sameWord(document[node].name, "ExternalLegacyApplication")) continue;
        const char* text = document[node].text;
        if (!text || !*text) continue;
        // Only the result 0 skips the element, where ManualUninstall demands exactly 1.
        if (evaluateCondition(document.GetAttribute(node, "Condition")) == 0) continue;
        bool substring = false;
        const int flags = externalFlags(document.GetAttribute(node, "Details"), substring);
        Table<RefString> names;
        if (substring) {
            const char* publisher = document.GetAttribute(node, "Publisher");
            findApplicationsByPublisher(&names, text, publisher ? publisher : "", flags);
        } else if (isApplicationInstalled(text, flags)) {
            // An exact name goes into the same list as the names found by substring, so the loops
            // below treat both alike.
            names.append(RefString::fromCString(text));
        }
        // All the names of this element are entered before its first uninstaller runs, so the
        // condition also knows those whose removal fails. The flags go with them, so a later check
        // can look in the same registry view.
        for (RefString& name : names) {
            ExternalAppEntry entry;
            entry.applicationName = name;
            entry.flags = flags;
            condition->entries.append(entry);
        }
        RefString arguments;
        const char* argumentText = document.GetAttribute(node, "Arguments");
        // A missing Arguments attribute is passed on as null, an empty one as an empty string, so
        // the two stay distinguishable.
        if (argumentText) arguments = expandToString(argumentText);
        for (RefString& name : names) {
            std::string line = std::string("Uninstalling \"") + (name.c_str() ? name.c_str() : "") + "\" ...";
            if (ui) ui->addDetail(line.c_str(), true);
            // Cleared before each uninstaller, or a failure that sets no reason would be reported
            // with that of the one before it.
            systemFailure.clear();
            if (!runApplicationUninstaller(name.c_str(), flags, ui, argumentText ? arguments.c_str() : nullptr)) {
                // Not a failure of this run (the page then says what is
                // still installed), but said with its reason, also in a
                // quiet unattended run.
                const std::string text =
                    withReasonText(std::string("FAILED to uninstall \"") + (name.c_str() ? name.c_str() : "") + "\"",
                                   systemFailure.empty() ? std::string("its uninstaller did not run") : systemFailure);
                log("%s", text.c_str());
                if (ui) ui->addNotice(text.c_str());
            }
        }
    }
}

// Copies values of this run's variables into the uninstaller's own set, so it must be called
// before that uninstaller uses them. When several elements name the same target, the last one that
// applies wins.
void Installer::applyUninstallOverrides(Installer* uninstaller, const char* applicationName) {
    if (!uninstaller) return;
    Table<int> overrides;
    findElements("Installation/UninstallOverrides", overrides);
    for (int group : overrides) {
        // A group whose condition gives 0 drops all its children, whatever their own conditions
        // say.
        if (evaluateCondition(document.GetAttribute(group, "Condition")) == 0) continue;
        Table<int> children;
        document.GetChildren(group, children);
        for (int child : children) {
            if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
            const char* list = document.GetAttribute(child, "AppList");
            // "Alpha;Beta" lets the override through for "beta" but not for "Gamma". An element
            // without AppList applies to every application.
            if (list && applicationName) {
                Table<RefString> names;
                splitText(list, ';', names, 0);
                bool listed = false;
                for (RefString& name : names)
                    if (sameWord(name.c_str(), applicationName)) listed = true;
                if (!listed) continue;
            }
            if (!sameWord(document[child].name, "Variable")) continue;
            const char* target = document[child].text;
            if (!target || !*target) continue;
            // The text names the uninstaller's variable and From names this run's: the text "DIR"
            // with From "NEWDIR" gives the uninstaller's DIR the value of NEWDIR. Without From
            // both have the same name.
            const char* from = document.GetAttribute(child, "From");
            if (!from) from = target;
            char value[kPathSize] = {};
            const int code = variables.getValue(from, value, sizeof value);
            // An undefined or predefined source is logged and skipped, which leaves the
            // uninstaller's variable with the value it had.
            if (code == kVariableUndefined) {
                log("WARNING: Trying to override uninstall variable with nonexisting variable name %s", from);
            } else if (code == kVariablePredefined) {
                log("WARNING: Trying to override uninstall variable with a predefined one %s", from);
            } else {
                uninstaller->variables.setValue(target, value);
            }
        }
    }
}
