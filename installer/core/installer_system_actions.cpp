// The install run's system steps that hand each item of the description to
// the installer's operating-system operations and record what was done:
// environment variables ("ENV"), INI values ("INI"), shortcuts
// ("SHORTCUT", with "DIR" for the folders made for them) and firewall
// exceptions ("FIREWALL"). The uninstallation undoes the records through
// the matching operations.
//
// A text that does not fit its buffer after expansion is an error of the
// item, never a cut text: a cut path would change another file.
#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/safe_path.h"
#include "platform/shortcuts.h"

namespace {

constexpr int kValueSize = Installer::kPathSize;  // 1560
constexpr int kNameSize = 512;
constexpr int kEntrySize = 4096;
// An INI entry holds the value it replaces, which is the user's and given
// back whole: its buffer takes any entry that its record ("INI", TAB, the
// entry and CR) leaves within one action-log line. A longer one is refused.
constexpr int kIniEntrySize = int(ActionLogFormat::kMaxLineBytes) - 4;
constexpr const char kDefaultShortcutDescription[] = "Norda Group installer shortcut";

int changeType(const char* name) {
    if (!name) return 0;
    if (strcasecmp(name, "Replace") == 0) return 1;
    if (strcasecmp(name, "Append") == 0) return 2;
    if (strcasecmp(name, "Insert") == 0) return 3;
    if (strcasecmp(name, "Remove") == 0) return 4;
    return 0;
}

// Bits of a Log attribute: 1 Uninstall, 2 Cleanup; "None" anywhere clears
// both; absent or empty means Uninstall.
int logFlags(const char* text) {
    if (!text || !*text) return 1;
    if (listMatchMask(text, "None", ';')) return 0;
    return int(listMatchMask(text, "Uninstall;Cleanup", ';'));
}

int shortcutType(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "Symlink") == 0) return 1;
    if (std::strcmp(text, "File") == 0) return 2;
    if (std::strcmp(text, "URL") == 0) return 3;
    if (std::strcmp(text, "Uninstall") == 0) return 4;
    return 0;
}

}  // namespace

bool Installer::firewallExceptionExists(const char*) { return false; }

std::string Installer::existingPortProtocols(uint32_t port, Table<RefString>& protocols, const std::string& name) {
    std::string found;
    for (const char* protocol : {"TCP", "UDP"}) {
        bool asked = false;
        for (RefString& part : protocols) asked = asked || (part.c_str() && std::strcmp(part.c_str(), protocol) == 0);
        if (!asked) continue;
        const std::string single = "PORT\t" + std::to_string(port) + "\t" + protocol + "\t" + name;
        if (firewallExceptionExists(single.c_str())) found += std::string(found.empty() ? "" : ";") + protocol;
    }
    return found.empty() ? found : "PORT\t" + std::to_string(port) + "\t" + found + "\t" + name;
}

bool Installer::expandFitting(const char* text, char* buffer, int size, const char* what) {
    if (expandText(text, buffer, size) <= size) return true;
    log("ERROR: The %s is too long after expansion: \"%s\"", what, text ? text : "");
    buffer[0] = 0;
    return false;
}

int Installer::refuseUnrecordableTexts() {
    if (isUninstallation()) return 0;
    // Texts of the description that reach a record as written (never
    // expanded, or holding no variable) and that the logs could not carry:
    // the package is refused before anything is installed, as for packaged
    // file names. Expanded texts are checked by each step before its change.
    // A text that stands before other fields of its record (`inner`) may
    // not be empty either.
    auto refuse = [&](int node, const char* what, const char* text, bool expanded, bool inner = false) {
        if (!text || (expanded && std::strchr(text, '['))) return false;
        const char* fault = inner ? innerLogFieldFault(text) : logFieldFault(text);
        if (!fault) return false;
        loadRefusal = shownText(std::string("The ") + (document[node].name ? document[node].name : "") + " element's " +
                                what + " \"" + text + "\" cannot be recorded in the logs: " + fault);
        log("ERROR: %s", loadRefusal.c_str());
        return true;
    };
    // A launcher's text with a control character its file cannot hold
    // (platform/shortcuts.h) is refused here too when nothing expands it.
    auto refuseInLauncher = [&](int node, const char* what, const char* text) {
        if (!text || std::strchr(text, '[')) return false;
        const unsigned char byte = platform::shortcuts::unwritableByte(text);
        if (!byte) return false;
        loadRefusal = shownText(std::string("The ") + (document[node].name ? document[node].name : "") + " element's " +
                                what + " \"" + text + "\" cannot be written into a launcher: " +
                                ActionLogFormat::controlByteFault(byte));
        log("ERROR: %s", loadRefusal.c_str());
        return true;
    };
    // The product's name names its Uninstall key, its state files and its
    // lock, and stands in its UninstallString: a control byte (DEL too)
    // would split or hide what each of them shows.
    auto refuseAsName = [&](int node, const char* text) {
        const char* fault = nullptr;
        for (const char* p = text ? text : ""; *p && !fault; ++p) {
            const unsigned char byte = static_cast<unsigned char>(*p);
            fault = byte == 0x7f ? "it holds the control character 0x7f (delete)" : ActionLogFormat::controlByteFault(byte);
        }
        if (!fault) return false;
        loadRefusal = shownText(std::string("The ") + document[node].name + " element's text \"" + text +
                                "\" cannot name the product: " + fault);
        log("ERROR: %s", loadRefusal.c_str());
        return true;
    };
    for (int node = 0; node < document.count(); ++node) {
        const char* name = document[node].name;
        const int parent = document[node].parent;
        const char* parentName = parent >= 0 && parent < document.count() ? document[parent].name : nullptr;
        if (!name || !parentName) continue;
        auto attribute = [&](const char* key) { return document.GetAttribute(node, key); };
        const char* text = document[node].text;
        bool refused = false;
        if (strcasecmp(parentName, "ProductDesc") == 0 && strcasecmp(name, "Fullname") == 0) {
            refused = refuseAsName(node, text);
        } else if (strcasecmp(parentName, "Registry") == 0 &&
            (strcasecmp(name, "AddValue") == 0 || strcasecmp(name, "AddKey") == 0) && !attribute("ActionLog")) {
            const bool expanded = attribute("Expand") != nullptr;
            refused = refuse(node, "Place", attribute("Place"), false, true) ||
                      refuse(node, "Path", attribute("Path"), expanded, true) ||
                      (strcasecmp(name, "AddValue") == 0 && refuse(node, "Value", attribute("Value"), expanded));
        } else if (std::strcmp(parentName, "Shortcuts") == 0 && strcasecmp(name, "Add") == 0) {
            refused = refuse(node, "Dest", attribute("Dest"), true) || refuse(node, "name", text, true);
            for (const char* what : {"Description", "Target", "Arguments", "StartPath", "IconPath"})
                refused = refused || refuseInLauncher(node, what, attribute(what));
        } else if (std::strcmp(parentName, "Firewall") == 0 && parent == document.FindNode("Firewall", -1)) {
            // The rule name ends the port's record; the undo finds the rule
            // by it, so it may not be empty either (nor missing).
            if (std::strcmp(name, "Port") == 0)
                refused = refuse(node, "rule name", text ? text : "", false, true) ||
                          refuse(node, "Protocol", attribute("Protocol"), false, true);
            else if (std::strcmp(name, "Application") == 0)
                refused = refuse(node, "Target", attribute("Target"), true);
        } else if (std::strcmp(parentName, "ModifyFiles") == 0 && strcasecmp(name, "File") == 0) {
            refused = refuse(node, "Path", attribute("Path"), true, true) || refuse(node, "source", text, true);
        } else if (std::strcmp(parentName, "Environment") == 0 && logFlags(attribute("Log")) != 0) {
            refused = refuse(node, "VarName", attribute("VarName"), false, true);
        } else if (std::strcmp(parentName, "IniFiles") == 0 && strcasecmp(name, "Add") == 0) {
            // The section may be empty: the file's unnamed one (the INI
            // entry's readers have always split it at each TAB).
            refused = refuse(node, "FileName", attribute("FileName"), true, true) ||
                      refuse(node, "Section", attribute("Section"), true) ||
                      refuse(node, "Key", attribute("Key"), true, true);
        }
        if (refused) return -1;
    }
    return 0;
}

int Installer::updateEnvironment(PConsole* writer, InstallerUI* ui) {
    bool error = false;
    bool changed = false;
    for (int node = document.FindNode("Environment", -1); node >= 0; node = document.FindNode("Environment", node)) {
        if (evaluateCondition(document.GetAttribute(node, "Condition")) == 0) continue;
        Table<int> children;
        document.GetChildren(node, children);
        for (int child : children) {
            const char* variable = document.GetAttribute(child, "VarName");
            const char* text = document[child].text;
            const int type = changeType(document[child].name);
            if (!variable || !text || !type) continue;
            if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
            char value[kValueSize];
            if (!expandFitting(text, value, sizeof value, "environment value")) {
                error = true;
                continue;
            }
            collapseSlashes(value);
            int flags = 0;
            const char* isPath = document.GetAttribute(child, "IsPath");
            const char* expandable = document.GetAttribute(child, "Expandable");
            if (isPath && evaluateCondition(isPath) != 0) flags |= 1;
            if (expandable && evaluateCondition(expandable) != 0) flags |= 2;
            RefString entry;
            const int logs = logFlags(document.GetAttribute(child, "Log"));
            // The cleanup log holds the name on a line of its own: a name
            // it could not carry would add a line for another entry.
            if (const char* fault = (logs & 2) ? logFieldFault(variable) : nullptr) {
                const std::string line = shownText(std::string("FAILED to change ") + variable +
                                                   " (the variable cannot be recorded in the cleanup log: " + fault + ")");
                log("ERROR: %s", line.c_str());
                if (ui) ui->addDetail(line.c_str(), false);
                if (errorList) errorList->add(line.c_str());
                error = true;
                continue;
            }
            const bool logged = (logs & 1) && type != 4 && writer;
            bool recorded = false;
            if (logged) writeAheadRecord = [&](const std::string& text) {
                const platform::ErrorCode e = journalRecord(writer, "ENV\t" + text);
                recorded = !e.failed();
                return e;
            };
            const bool applied = applyEnvironmentChange(variable, value, type, &entry, ui, flags);
            writeAheadRecord = nullptr;
            if (!applied) {
                log("ERROR: Updating ENV: %s=\"%s\"", variable, value);
                error = true;
                continue;
            }
            if (logged && !recorded &&
                journalRecord(writer, std::string("ENV\t") + (entry.c_str() ? entry.c_str() : "")).failed())
                error = true;
            if (logs & 2) cleanupLog.addEnvironmentVariable(variable);
            changed = true;
        }
        if (ui) ui->addDetail(nullptr, true);
    }
    if (!error && changed && !broadcastEnvironmentChange()) error = true;
    return error ? 1 : 0;
}

int Installer::updateIniFiles(PConsole* writer, InstallerUI* ui) {
    int result = 0;
    std::vector<char> entry;
    for (int node = document.FindNode("IniFiles", -1); node >= 0; node = document.FindNode("IniFiles", node)) {
        if (evaluateCondition(document.GetAttribute(node, "Condition")) == 0) continue;
        Table<int> children;
        document.GetChildren(node, children);
        for (int child : children) {
            const char* fileText = document.GetAttribute(child, "FileName");
            const char* sectionText = document.GetAttribute(child, "Section");
            const char* keyText = document.GetAttribute(child, "Key");
            const char* text = document[child].text;
            const char* name = document[child].name;
            if (!fileText || !sectionText || !keyText || !text || !name || strcasecmp(name, "Add") != 0) continue;
            if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
            const bool ignoreErrors = document.GetAttribute(child, "IgnoreErrors") != nullptr;
            const bool isPath = document.GetAttribute(child, "IsPath") != nullptr;
            char value[kValueSize], file[kValueSize], section[kNameSize], key[kNameSize], before[kNameSize] = {};
            const char* beforeText = document.GetAttribute(child, "BeforeKey");
            bool ok = expandFitting(text, value, sizeof value, "INI value") &&
                      expandFitting(fileText, file, sizeof file, "INI file name") &&
                      expandFitting(sectionText, section, sizeof section, "INI section") &&
                      expandFitting(keyText, key, sizeof key, "INI key") &&
                      (!beforeText || expandFitting(beforeText, before, sizeof before, "INI BeforeKey"));
            if (entry.empty()) entry.resize(size_t(kIniEntrySize));
            entry[0] = 0;
            bool recorded = false;
            if (ok) {
                collapseSlashes(value);
                collapseSlashes(file);
                if (writer) writeAheadRecord = [&](const std::string& text) {
                    const platform::ErrorCode e = journalRecord(writer, "INI\t" + text);
                    recorded = !e.failed();
                    return e;
                };
                ok = applyIniChange(file, section, key, value, 1, entry.data(), int(entry.size()), ui, isPath, before);
                writeAheadRecord = nullptr;
            }
            if (!ok) {
                log("ERROR: Updating INI: \"%s\"", fileText ? file : "");
                if (!ignoreErrors) {
                    result = 1;
                    break;
                }
            }
            if (writer && !recorded && journalRecord(writer, std::string("INI\t") + entry.data()).failed()) result = 1;
        }
        if (ui) ui->addDetail(nullptr, true);
    }
    return result;
}

int Installer::createShortcuts(PConsole* writer, InstallerUI* ui) {
    int result = 0;
    for (int node = document.FindNode("Shortcuts", -1); node >= 0; node = document.FindNode("Shortcuts", node)) {
        if (evaluateCondition(document.GetAttribute(node, "Condition")) == 0) continue;
        Table<int> children;
        document.GetChildren(node, children);
        for (int child : children) {
            auto attribute = [&](const char* key) { return document.GetAttribute(child, key); };
            const char* name = document[child].name;
            const char* text = document[child].text;
            const int type = shortcutType(attribute("Type"));
            if (!name || strcasecmp(name, "Add") != 0 || !type || !attribute("Dest") || !text) continue;
            if (type != 4 && !attribute("Target")) continue;
            if (evaluateCondition(attribute("Condition")) == 0) continue;
            char dest[kValueSize], start[kValueSize] = {}, target[kValueSize] = {}, arguments[kValueSize] = {},
                                   icon[kValueSize] = {}, fileName[kValueSize], description[kValueSize];
            const bool fits =
                expandFitting(attribute("Dest"), dest, sizeof dest - 1, "shortcut folder") &&
                expandFitting(text, fileName, sizeof fileName, "shortcut name") &&
                (!attribute("StartPath") || expandFitting(attribute("StartPath"), start, sizeof start, "StartPath")) &&
                (!attribute("Target") || expandFitting(attribute("Target"), target, sizeof target, "Target")) &&
                (!attribute("Arguments") ||
                 expandFitting(attribute("Arguments"), arguments, sizeof arguments, "Arguments")) &&
                (!attribute("IconPath") || expandFitting(attribute("IconPath"), icon, sizeof icon, "IconPath"));
            if (!fits) {
                result = 1;
                continue;
            }
            // The folder in its normal form, then the separator the name
            // follows (the root has it already).
            normalizeTypedPath(dest);
            if (!*dest || dest[std::strlen(dest) - 1] != '/') std::strcat(dest, "/");
            normalizeTypedPath(start);
            if (type != 3) normalizeTypedPath(target);
            normalizeTypedPath(icon);
            const bool elevate = listMatchMask(attribute("Details"), "ElevateUser", ';') != 0;
            // As for installed files: a relative folder or a variable left
            // unexpanded would put the shortcut (and its folders) somewhere
            // nobody meant.
            if (dest[0] != '/' || std::strchr(dest, '[') || std::strchr(fileName, '[')) {
                const std::string refused = std::string(dest) + fileName;
                log("ERROR: Refusing to create the shortcut \"%s\"", refused.c_str());
                const char* why = std::strchr(dest, '[') || std::strchr(fileName, '[')
                                      ? "the path holds an unexpanded variable"
                                      : "the folder is not a full path (it must start with \"/\")";
                const std::string line =
                    shownText("FAILED to create shortcut " + refused + ": " + why).substr(0, kValueSize - 1);
                if (errorList) errorList->add(line.c_str());
                if (ui) ui->addDetail(line.c_str(), false);
                result = 1;
                continue;
            }
            // The folder and the name go into the records ("DIR",
            // "SHORTCUT"): one the log could not carry would split them,
            // and the uninstallation would remove something else or
            // nothing. Refused before the folders are made.
            const char* fault = writer ? logFieldFault(dest) : nullptr;
            if (!fault && writer) fault = logFieldFault(fileName);
            if (fault) {
                const std::string refused = std::string(dest) + fileName;
                log("ERROR: Refusing to create the shortcut \"%s\": it cannot be recorded in the action log (%s)",
                    refused.c_str(), fault);
                const std::string line = shownText("FAILED to create shortcut " + refused +
                                                   " (the change cannot be recorded in the action log: " + fault + ")")
                                             .substr(0, kValueSize - 1);
                if (errorList) errorList->add(line.c_str());
                if (ui) ui->addDetail(line.c_str(), false);
                result = 1;
                continue;
            }
            // Recorded before they are made, as the files' folders are.
            const int missing = InstallerFileUtils::countMissingDirectories(dest);
            if (const platform::ErrorCode e =
                    missing > 0 ? journalRecord(writer, "DIR\t" + std::to_string(missing) + "\t" + dest) : platform::err::Success;
                e.failed()) {
                const std::string line = withReason(std::string("FAILED to create shortcut folder ") + dest, e);
                log("ERROR: %s", line.c_str());
                if (errorList) errorList->add(line.c_str());
                if (ui) ui->addDetail(line.c_str(), false);
                result = 1;
                break;
            }
            if (!makeShortcutFolder(writer, dest, missing)) {
                result = 1;
                break;
            }
            const std::string path = std::string(dest) + fileName;
            const char* descriptionText = attribute("Description");
            if (descriptionText && *descriptionText) {
                if (!expandFitting(descriptionText, description, sizeof description, "shortcut description"))
                    std::strcpy(description, kDefaultShortcutDescription);
            } else {
                std::strcpy(description, kDefaultShortcutDescription);
            }
            if (path.size() >= size_t(kValueSize)) {
                log("ERROR: The shortcut path is too long: \"%s\"", path.c_str());
                result = 1;
                continue;
            }
            char entry[kEntrySize] = {};
            bool recorded = false;
            if (writer) writeAheadRecord = [&](const std::string& text) {
                const platform::ErrorCode e = journalRecord(writer, "SHORTCUT\t" + text);
                recorded = !e.failed();
                return e;
            };
            const bool made = createShortcut(type, path.c_str(), target, description, arguments, start,
                                             attribute("IconPath") ? icon : nullptr, entry, sizeof entry, elevate, ui);
            writeAheadRecord = nullptr;
            if (made) {
                if (writer && !recorded && journalRecord(writer, std::string("SHORTCUT\t") + entry).failed()) result = 1;
            } else {
                log("ERROR: Creating shortcut: \"%s\" to \"%s\" and args\"%s\"", path.c_str(), target, arguments);
                result = 1;
            }
        }
        if (ui) ui->addDetail(nullptr, true);
    }
    return result;
}

bool Installer::makeShortcutFolder(PConsole* writer, const char* dest, int missing) {
    if (missing <= 0) return true;
    // Each missing level is made in the one above it, held by its
    // descriptor, and what each is goes into the log (with the shortcut's
    // record, which makes it durable) before anything is put in it: the
    // undo removes only these folders, as those of the files.
    platform::HeldFolderWalk folders;
    platform::SafePath* in = nullptr;
    int made = 0;
    bool makingFailed = false;
    // A name in the folder: the walk makes and holds the folder of a name.
    const std::string inside = std::string(dest) + "x";
    const platform::ErrorCode walked = folders.openMaking(inside.c_str(), &in, &made, &makingFailed, missing);
    const platform::ErrorCode identified = recordMadeFolders(writer, folders);
    if (identified.failed()) {
        log("ERROR: Could not record the shortcut folder \"%s\" (error %d)", dest, int(identified.value()));
        return false;
    }
    if (walked == platform::err::Success) return true;
    // A folder deeper than the walk holds is made by its path, as before
    // the walk made folders; its levels have no identity recorded.
    if (walked == platform::err::PathNotFound && made == 0 && !makingFailed &&
        InstallerFileUtils::createParentDirectories(dest, nullptr) == 0)
        return true;
    log("ERROR: Creating the shortcut folder \"%s\" (error %d)", dest, int(walked.value()));
    return false;
}

int Installer::updateFirewall(PConsole* writer, InstallerUI* ui) {
    const int node = document.FindNode("Firewall", -1);
    if (node < 0) return 0;
    int result = 0;
    // The records go to the log before the exception is added: a run killed
    // in between leaves a record whose undo finds nothing to remove. An
    // exception that was there before is kept by the undo (of a port, only
    // the protocols that were there).
    auto recordFirewall = [this, writer](const std::string& record, const std::string& existedBefore) {
        if (!existedBefore.empty()) {
            if (const platform::ErrorCode e = journalRecord(writer, oldFirewallRecord(existedBefore)); e.failed()) return e;
        }
        return journalRecord(writer, "FIREWALL\t" + record);
    };
    // A record that did not reach the disk: the exception is not added.
    auto unrecorded = [&](platform::ErrorCode e, const std::string& what) {
        const std::string line = withReason("Firewall: FAILED to add " + what, e);
        log("ERROR: %s", line.c_str());
        if (ui) ui->addDetail(line.c_str(), false);
        if (errorList) errorList->add(line.c_str());
        result = -1;
    };
    // Each field of a record (the protocols, the rule name, the program's
    // path) must be one the log can carry, or the record would split and
    // the uninstallation would remove another exception or none: such an
    // exception is refused before it is added. Returns the fault, if any.
    // A field before the record's last (`inner`) may not be empty either.
    auto recordRefusal = [&](const std::string* inner, const std::string& last, const std::string& what) -> bool {
        if (!writer) return false;
        const char* fault = inner ? innerLogFieldFault(*inner) : nullptr;
        if (!fault) fault = logFieldFault(last);
        if (!fault) return false;
        const std::string line = shownText("Firewall: FAILED to add " + what +
                                           " (the change cannot be recorded in the action log: " + fault + ")");
        log("ERROR: %s", line.c_str());
        if (ui) ui->addDetail(line.c_str(), false);
        if (errorList) errorList->add(line.c_str());
        return true;
    };
    Table<int> children;
    document.GetChildren(node, children);
    for (int child : children) {
        const char* name = document[child].name;
        const char* text = document[child].text;
        if (!name || !text) continue;
        if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
        std::string detail, record, failure;
        int outcome;
        std::string existedBefore;  // the fields of what was there already
        if (std::strcmp(name, "Port") == 0) {
            const char* portText = document.GetAttribute(child, "Port");
            uint32_t port = 0;
            if (!portText) continue;
            if (!parseUIntStrict(port, portText, 10) || port > 65535) {
                log("ERROR: (Firewall): Invalid port \"%s\" (%s)", portText, text);
                result = -1;
                continue;
            }
            const char* protocolText = document.GetAttribute(child, "Protocol");
            std::string protocols = protocolText ? protocolText : "TCP;UDP";
            Table<RefString> parts;
            splitText(protocols.c_str(), ';', parts, 0);
            bool recognized = true;
            for (RefString& part : parts) {
                const char* word = part.c_str() ? part.c_str() : "";
                if (*word && std::strcmp(word, "TCP") != 0 && std::strcmp(word, "UDP") != 0) {
                    log("WARNING: (Firewall): Unrecognized attribute token for protocol specification");
                    recognized = false;
                }
            }
            // Whole: the undo finds the rule by its name.
            const std::string ruleName = text;
            const std::string rule = std::to_string(port) + "\t" + protocols + "\t" + ruleName;
            record = "PORT\t" + rule;
            if (recordRefusal(&protocols, ruleName, "port " + std::to_string(port)) ||
                recordRefusal(&ruleName, "", "port " + std::to_string(port))) {
                result = -1;
                continue;
            }
            existedBefore = existingPortProtocols(port, parts, ruleName);
            // A rule with an unknown protocol is never added: nothing to record.
            if (const platform::ErrorCode e = recognized ? recordFirewall(record, existedBefore) : platform::err::Success;
                e.failed()) {
                unrecorded(e, "port " + std::to_string(port));
                continue;
            }
            systemFailure.clear();
            outcome = addFirewallPort(rule.c_str());
            detail = std::string("Firewall: ") + (outcome == 0 ? "Added" : "FAILED to add") + " port " +
                     std::to_string(port);
            char line[kValueSize];
            std::snprintf(line, sizeof line, "ERROR: Adding firewall port: %u (%s)", port, text);
            failure = line;
        } else if (std::strcmp(name, "Application") == 0) {
            const char* targetText = document.GetAttribute(child, "Target");
            if (!targetText) continue;
            char path[kValueSize];
            if (!expandFitting(targetText, path, sizeof path, "firewall application")) {
                result = -1;
                continue;
            }
            normalizeTypedPath(path);
            record = std::string("APP\t") + path;
            const std::string program = path;
            if (recordRefusal(nullptr, program, std::string("exception for application: ") + path)) {
                result = -1;
                continue;
            }
            if (firewallExceptionExists(record.c_str())) existedBefore = record;
            if (const platform::ErrorCode e = recordFirewall(record, existedBefore); e.failed()) {
                unrecorded(e, std::string("exception for application: ") + path);
                continue;
            }
            systemFailure.clear();
            outcome = addFirewallApplication(path, text);
            detail = std::string("Firewall: ") + (outcome == 0 ? "Added" : "FAILED to add") +
                     " exception for application: " + path;
            failure = std::string("ERROR: Adding firewall app: ") + path + " (" + text + ")";
        } else {
            continue;
        }
        if (outcome == 1) detail = "Firewall: Service is NOT switched on and no exceptions can be added!";
        if (outcome == 2) detail = withReasonText(detail, systemFailure);
        if (ui) {
            ui->addDetail(detail.c_str(), false);
            if (outcome != 0 && errorList) errorList->add(detail.c_str());
        }
        if (outcome == 2) {
            log("%s", failure.c_str());
            result = -1;
        }
    }
    if (ui) ui->addDetail(nullptr, true);
    return result;
}
