// The action log's variable section: writing it during an installation,
// bringing it up to date after the post-installation step, and reading it
// back (the uninstallation, the next installation, other installations'
// default values).
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/secret_values.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/placed_file.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"

namespace {

bool holdsLineBreakOrTab(const char* text) { return std::strpbrk(text, "\t\r\n") != nullptr; }

// A line of the variable section (parseVariableRecord) within the record's
// widths.
bool parseVarLine(const std::string& line, std::string& name, std::string& value) {
    if (!parseVariableRecord(line, name, value)) return false;
    return name.size() < size_t(kVariableNameSize) && value.size() < size_t(kVariableValueSize);
}

// The count of a "NUMVARS" TAB n line; false when it has another form.
bool parseNumVars(const std::string& line, int& count) {
    if (line.compare(0, 8, "NUMVARS\t") != 0) return false;
    const char* p = line.c_str() + 8;
    while (*p == ' ') ++p;
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p || n < 0 || n > 0x7FFFFFFFL) return false;
    count = int(n);
    return true;
}

// Reads up to the first line naming "NUMVARS", left in `line`; false when
// the file ends first.
bool findNumVarsLine(std::FILE* file, std::string& line) {
    while (readLogLine(file, line))
        if (line.find("NUMVARS") != std::string::npos) return true;
    return false;
}

}  // namespace

void Installer::collectLogVariables(std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    VariableSnapshot snapshot;
    variables.copyVariables(snapshot);
    const std::unordered_set<std::string> passwords = passwordVariableNames();
    for (VariableEntry& entry : snapshot) {
        const char* name = entry.name.c_str();
        if (!isVariableIncluded(name, 1)) continue;
        // Secrets never: a temporary variable (whatever made it one) or a
        // password field's, also when its name was not excluded in time.
        if ((entry.flags & kVariableTemporary) || passwords.count(name)) continue;
        // The format has no escape: a TAB or line break would end the field
        // or the line, and what followed would be read as a record of its
        // own, which the uninstaller would carry out.
        if (holdsLineBreakOrTab(name) || holdsLineBreakOrTab(entry.value.c_str())) {
            log("WARNING: Variable %s holds a TAB or a line break and is not written to the action log",
                holdsLineBreakOrTab(name) ? "(name with control characters)" : name);
            continue;
        }
        out.emplace_back(std::move(entry.name), std::move(entry.value));
    }
}

int Installer::writeLogVariables(PConsole* console) {
    if (!console) return 0;
    std::vector<std::pair<std::string, std::string>> kept;
    collectLogVariables(kept);
    console->Printf("NUMVARS\t%d", int(kept.size()));
    for (const auto& [name, value] : kept) console->Printf("VAR\t%s\t%s", name.c_str(), value.c_str());
    return 0;
}

void Installer::rewriteLogVariables() {
    char path[kPathSize] = {};
    if (getInstallLogFile(path, kPathSize) != 0 || !path[0])
        throw InstallerError("ERROR: Obtaining install actionlog filename");
    // What is rewritten is what root wrote: the protected copy when the
    // installation kept one, else the installed log only when it passes
    // the trust rules. A log another user changed or owns meanwhile is
    // never read back and written out again as root's.
    const std::string registration = registrationName();
    const std::string kept = protected_copy::hasLog(registration)
                                 ? protected_copy::pathOf(registration, protected_copy::Kind::Log)
                                 : std::string();
    std::string content;
    ErrorChain refused;
    if (readTrustedLog(refused, kept.empty() ? path : kept.c_str(), content, "action log",
                       ActionLogFormat::kMaxLogBytes))
        throw InstallerError("%s", refused.newest()->text);
    if (!kept.empty()) {
        std::string why;
        if (!protected_copy::installedCopyMatches(path, content, &why))
            log("WARNING: The action log %s is not the one the installation wrote (%s); it is written again from "
                "its protected copy %s",
                path, why.c_str(), kept.c_str());
    }

    // Split into lines, each with its own line end, so that every line
    // outside the section is copied byte for byte.
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        lines.emplace_back(content.data() + start, end - start);
        start = end;
    }
    size_t section = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("NUMVARS") != std::string_view::npos) {
            section = i;
            break;
        }
    }
    if (section == lines.size()) throw InstallerError("ERROR: No variables in action file");
    size_t after = section + 1;
    while (after < lines.size() && lines[after].substr(0, 4) == "VAR\t") ++after;

    std::string updated;
    for (size_t i = 0; i < section; ++i) updated.append(lines[i].data(), lines[i].size());
    std::vector<std::pair<std::string, std::string>> variablesKept;
    collectLogVariables(variablesKept);
    updated += "NUMVARS\t" + std::to_string(variablesKept.size()) + "\r\n";
    for (const auto& [name, value] : variablesKept) updated += "VAR\t" + name + "\t" + value + "\r\n";
    for (size_t i = after; i < lines.size(); ++i) updated.append(lines[i].data(), lines[i].size());

    // Both copies: the protected one first, then the installed one (its
    // place and format kept), readable and writable by root alone.
    if (std::string why; !kept.empty() && !keepProtectedLog(updated, &why))
        throw InstallerError("ERROR: Could not keep the protected copy of the action log (%s): %s", kept.c_str(),
                             why.c_str());
    // A trusted installed log (no protected copy) keeps its mode; one
    // written again from the protected copy gets the install's 0600.
    unsigned mode = 0600;
    platform::FileOwnership owner;
    if (kept.empty() && platform::fileOwnership(path, &owner) == platform::err::Success && owner.regular)
        mode = owner.mode & 0777;
    PlacedFile out;
    if (out.create(path) != platform::err::Success)
        throw InstallerError("ERROR: Creating temp file for new log (%s)", path);
    // A failed write is kept by the file and reported by commit().
    (void)out.write(updated);
    platform::FileHandle placed = platform::kInvalidFile;
    if (const platform::ErrorCode code = out.commit(mode, &placed); code.failed())
        throw InstallerError("ERROR: Could not save the action log (%s): %s", path, systemReason(code).c_str());
    // Later records of the run go to this file, never to the name.
    installedLog.hold(path, placed);
}

bool Installer::readLogVariables(std::FILE* file) {
    if (!file) throw InstallerError("ERROR: Invalid file handle for reading values from log!");
    if (std::fseek(file, 0, SEEK_SET) != 0)
        throw InstallerError("ERROR: The file handle for reading values from log could not be reset!");
    std::string line;
    const bool found = findNumVarsLine(file, line);
    if (!found) throw InstallerError("ERROR: No variable number found in the provided log file!");
    int count = 0;
    if (!parseNumVars(line, count)) throw InstallerError("ERROR: Error parsing the number of variables in log file!");
    int unparsed = 0;
    std::string name, value;
    for (int i = 0; i < count; ++i) {
        bool overlong = false;
        if (!readLogLine(file, line, &overlong))
            throw InstallerError("ERROR: Encountered EOF before expected number of variables (%d)!", count);
        // Only the line end goes: the value's own blanks are part of it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!overlong && parseVarLine(line, name, value)) {
            // Values from a file, not from the description: never the
            // process environment.
            variables.setFromOutside(name.c_str(), value.c_str(), nullptr, kVariableKeepFlags, nullptr);
        } else {
            ++unparsed;
            if (line.size() > 2047) line.resize(2047);
            log("ERROR: Format error in variable format in log file (Read buff: %s)", line.c_str());
        }
    }
    return unparsed > 0;
}

void Installer::readPreviousLogVariables(const char* path) {
    char name[1024] = {};
    char logPath[1024] = {};
    if (!path) {
        if (getFullname(name, sizeof name) != 0) throw InstallerError("ERROR: Obtaining app name");
        if (!getApplicationActionLog(name, logPath, sizeof logPath))
            throw InstallerError("ERROR: Obtaining actionlog filename (%s)", name);
        path = logPath;
        // The previous installation's values are those root wrote.
        if (protected_copy::hasLog(name)) {
            copyBounded(logPath, protected_copy::pathOf(name, protected_copy::Kind::Log).c_str(), sizeof logPath);
            path = logPath;
        }
    }
    ErrorChain trust;
    std::FILE* file = openTrustedLog(trust, path);
    if (!file) throw InstallerError("%s", trust.newest()->text);
    try {
        readLogVariables(file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
}

int Installer::readOpenLogVariables() {
    try {
        readLogVariables(actionLogFile);
    } catch (const GenericError& e) {
        log("%s", e.message());
        return -1;
    }
    return 0;
}

bool Installer::readLogVariable(const char* logPath, const char* name, char* buffer, int length) {
    if (!logPath || !name) return false;
    // Another installation's log: read only when it can be trusted, and
    // never waited on (a FIFO in its place).
    ErrorChain refused;
    std::FILE* file = openTrustedLog(refused, logPath);
    if (!file) {
        log("%s", refused.newest()->text);
        return false;
    }
    std::string line;
    const bool found = findNumVarsLine(file, line);
    bool result = false;
    if (found) {
        int count = 0;
        if (!parseNumVars(line, count)) count = 0;
        std::string varName, value;
        for (int i = 0; i < count && readLogLine(file, line); ++i) {
            trimLineEnd(line);
            if (!parseVarLine(line, varName, value) || varName != name) continue;
            if (length > 0 && buffer) copyBounded(buffer, value.c_str(), length);
            result = true;
            break;
        }
    }
    std::fclose(file);
    return result;
}

void Installer::markPasswordVariables() {
    auto fieldsOf = [&](const DialogDescriptor& dialog) {
        for (const DialogFieldDescriptor& field : dialog.fields) {
            if (field.type != FieldType::Password || !field.name[0]) continue;
            VariableRecord record;
            if (variables.lookup(field.name, nullptr, 0, &record) != kVariableStored) continue;
            variables.set(field.name, nullptr, nullptr, record.flags | kVariableTemporary, nullptr);
            // A value it was given before (answer file, command line) is a
            // secret as much as a typed one.
            if (std::strcmp(record.value, record.defaultValue) != 0) secret_values::addSecret(record.value);
        }
    };
    for (const DialogDescriptor& dialog : dialogs) {
        fieldsOf(dialog);
        for (const DialogDescriptor& sub : dialog.subDialogs) fieldsOf(sub);
    }
}

void Installer::readExcludedVariables() {
    static const struct {
        int role;
        int targets;
    } kRoles[] = {{PreviousInstallationRole, 2}, {LegacyInstallationRole, 2},
                  {ProgressDetailsRole, 3},      {InstallErrorRole, 3},
                  {UninstallErrorRole, 3},       {CustomizeSettingsRole, 3},
                  {DlgConditionRole, 3},         {ExternalLegacyInstallationRole, 2},
                  {InstallationsCountRole, 3},   {RestoredInstallationRole, 3}};
    auto exclude = [this](const char* name, int targets) {
        if (name && *name) excludeVariable(name, targets);
    };
    for (const auto& role : kRoles) exclude(controlVariableNames[role.role], role.targets);
    // How a run went is that run's: a value an older log carries (written
    // before the outcome variables were kept out of it) never decides how
    // this uninstallation ends.
    if (hasActionLog())
        for (int role : {InstallErrorRole, UninstallErrorRole}) {
            const char* name = controlVariableNames[role];
            if (name[0] && variables.getValue(name, nullptr, 0) != kVariableUndefined) variables.setValue(name, "0");
        }

    auto fieldsOf = [&](DialogDescriptor& dialog) {
        for (DialogFieldDescriptor& field : dialog.fields) {
            if (field.validationVariable[0]) {
                exclude(field.validationVariable, 3);
                variables.set(field.validationVariable, "1", "1", 0, nullptr);
            }
            // What a password field holds is a secret: kept out of the
            // action log and the answer file, and marked temporary so that
            // no later writer (the debug listing among them) shows it.
            if (field.type == FieldType::Password && field.name[0]) exclude(field.name, 3);
        }
    };
    markPasswordVariables();
    for (DialogDescriptor& dialog : dialogs) {
        fieldsOf(dialog);
        for (DialogDescriptor& sub : dialog.subDialogs) fieldsOf(sub);
    }

    const int list = document.FindNode("InstallerExcludeVariables", -1);
    if (list >= 0) {
        Table<int> children;
        document.GetChildren(list, children);
        for (int child : children) {
            const char* text = document[child].text;
            if (!text || !*text) continue;
            const char* from = document.GetAttribute(child, "ExcludeFrom");
            int targets = 3;
            if (from) {
                targets = 0;
                std::string items = from;
                size_t start = 0;
                while (start <= items.size()) {
                    size_t end = items.find(';', start);
                    if (end == std::string::npos) end = items.size();
                    std::string item = items.substr(start, end - start);
                    if (strcasecmp(item.c_str(), "all") == 0) {
                        targets = 3;
                        break;
                    }
                    if (strcasecmp(item.c_str(), "log") == 0) targets |= 1;
                    if (strcasecmp(item.c_str(), "config") == 0) targets |= 2;
                    start = end + 1;
                }
            }
            exclude(text, targets);
        }
    }

    VariableSnapshot snapshot;
    variables.copyVariables(snapshot);
    for (const VariableEntry& entry : snapshot)
        if (entry.flags & kVariableTemporary) exclude(entry.name.c_str(), 3);
}

void Installer::excludeVariable(const char* name, int32_t targets) {
    StringMap<int32_t>::Position at = excludedVariables.getOrInsert(name, 0);
    if (at.valid()) at.value() |= targets;
}

bool Installer::isVariableIncluded(const char* name, int target) {
    if (!name) return false;
    const uint32_t slot = excludedVariables.find(name);
    return slot >= excludedVariables.capacity || !(excludedVariables.entries[slot].value & target);
}
