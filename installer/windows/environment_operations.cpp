// The persistent environment: values of the machine's or the user's
// environment key, changed by an installation and put back at its
// uninstallation.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "common/secret_values.h"
#include "installer/core/action_log.h"
#include "installer/core/earliest_states.h"
#include "installer/core/error_list.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/same_folder.h"
#include "installer/windows/system_operations.h"
#include "platform/broadcast.h"
#include "platform/diagnostics.h"
#include "platform/registry.h"

using namespace platform::registry;

using platform::ErrorCode;
namespace err = platform::err;

namespace {

struct EnvKey {
    Root root;
    const char* path;
};

EnvKey environmentKey(bool elevated) {
    return elevated ? EnvKey{Root::LocalMachine, kMachineEnvironmentKey}
                    : EnvKey{Root::CurrentUser, kUserEnvironmentKey};
}

// The value when it is text with data; false for anything else.
bool readEnvironmentValue(const EnvKey& place, const std::string& variable, std::string* text, ValueType* type) {
    KeyHandle* key = nullptr;
    if (openKey(rootKey(place.root), place.path, access::Read, &key).failed()) return false;
    std::vector<std::uint8_t> data;
    ErrorCode e = queryValue(key, variable, type, &data);
    closeKey(key);
    if (e.failed() || data.empty() || (*type != ValueType::String && *type != ValueType::ExpandString)) return false;
    *text = fromUtf16Value(data);
    return true;
}

// Success, or why the store refused.
ErrorCode writeEnvironmentValue(const EnvKey& place, const std::string& variable, const std::string& text,
                                ValueType type) {
    KeyHandle* key = nullptr;
    if (const ErrorCode e = openKey(rootKey(place.root), place.path, access::Write, &key); e.failed()) return e;
    std::vector<std::uint8_t> data = toUtf16Value(text);
    ErrorCode e = setValue(key, variable, type, data.data(), data.size());
    closeKey(key);
    return e;
}

// Success (also when there was no such value, or no environment key to
// hold one), or why the store refused.
ErrorCode deleteEnvironmentValue(const EnvKey& place, const std::string& variable) {
    KeyHandle* key = nullptr;
    if (const ErrorCode e =
            openKey(rootKey(place.root), place.path, access::Read | access::SetValue | access::CreateSubKey, &key);
        e.failed())
        return e == err::FileNotFound || e == err::PathNotFound ? err::Success : e;
    ErrorCode e = deleteValue(key, variable);
    closeKey(key);
    return e == err::FileNotFound ? err::Success : e;
}

// The type a new value is stored with.
ValueType newValueType(const std::string& value, bool expandable) {
    if (expandable || value.find('%') != std::string::npos) return ValueType::ExpandString;
    return value.empty() ? ValueType::None : ValueType::String;
}

std::string collapseSemicolons(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ';' || out.empty() || out.back() != ';') out += c;
    return out;
}

std::string cut(const std::string& text, size_t size) { return text.size() > size ? text.substr(0, size) : text; }

// Where an operation's log entry goes: the caller's text and, for a run
// that writes its log as it goes, the log itself before the change is made.
struct EntryOut {
    RefString* text;
    const std::function<ErrorCode(const std::string&)>& recordBefore;
};

// The record's failure, when it did not reach the disk: the change is
// then not made.
ErrorCode setEntry(const EntryOut& entry, const std::string& text) {
    if (entry.text) entry.text->assign(text.c_str());
    if (entry.recordBefore && text != "NONE") return entry.recordBefore(text);
    return err::Success;
}

// What an apply operation did: its result and the detail line to show
// (empty: none).
struct EnvOutcome {
    bool ok;
    std::string line;
};

EnvOutcome shown(ErrorCode result, const char* verb, const char* failedVerb, const std::string& name) {
    if (result == err::Success) return {true, verb + cut(name, 511)};
    return {false, withReason(failedVerb + cut(name, 511), result)};
}

// Records the entry before the change. The failure to show when the change
// may not be made: a record longer than a line the log's reader takes whole
// (a name, or the user's value it replaces, of a megabyte), which would
// come back cut, or a record that did not reach the disk.
std::optional<EnvOutcome> recordFirst(const EntryOut& entry, const std::string& text, const char* failedVerb,
                                      const std::string& name) {
    if (const std::string overlong = ActionLogFormat::overlongRecordFault(std::strlen("ENV\t") + text.size());
        entry.recordBefore && !overlong.empty())
        return EnvOutcome{false, failedVerb + cut(name, 511) + ": " + overlong};
    if (const ErrorCode e = setEntry(entry, text); e.failed()) return shown(e, "", failedVerb, name);
    return std::nullopt;
}

// The line of an undo: the verb for success, else the failed verb with the
// system's reason.
std::string undoLine(ErrorCode result, const char* verb, const char* failedVerb, const std::string& variable) {
    return result == err::Success ? verb + variable : withReason(failedVerb + variable, result);
}

// A change whose entry the action log could not carry (a name or value
// with a TAB or a line break) is refused before it is made.
bool refusedForLog(const std::string& name, const std::string& value, const std::string* replaced,
                   EnvOutcome* outcome) {
    // The name stands before the value in the entry: never empty.
    const std::string fault = recordFieldsFault({{"the variable's name", name, true},
                                                 {"the value", value},
                                                 {"the value it replaces", replaced ? *replaced : ""}});
    if (fault.empty()) return false;
    *outcome = {false, withReasonText("FAILED to change " + cut(name, 511),
                                      "the change cannot be recorded in the action log: " + fault)};
    return true;
}

// Replace: the previous value goes into the entry ("REPLACE"), or the
// variable is created ("CREATE").
EnvOutcome setEnvironmentValue(const EnvKey& place, const std::string& name, const std::string& text, bool expandable,
                               const EntryOut& entry) {
    std::string current;
    ValueType currentType{};
    const bool present = readEnvironmentValue(place, name, &current, &currentType);
    if (EnvOutcome refused; refusedForLog(name, text, &current, &refused)) return refused;
    if (present) {
        if (auto refused = recordFirst(entry, "REPLACE\t" + name + "\t" + current, "FAILED to replace ", name))
            return *refused;
        const ErrorCode e =
            writeEnvironmentValue(place, name, text, expandable ? ValueType::ExpandString : currentType);
        return shown(e, "Replace ", "FAILED to replace ", name);
    }
    if (auto refused = recordFirst(entry, "CREATE\t" + name, "FAILED to create ", name)) return *refused;
    const ErrorCode e = writeEnvironmentValue(place, name, text, newValueType(text, expandable));
    return shown(e, "Create ", "FAILED to create ", name);
}

// Append (at the end, runs of ';' collapsed) or insert (in front) the
// text; a path already listed is not added again.
EnvOutcome addToEnvironmentValue(const EnvKey& place, const std::string& name, const std::string& text, bool isPath,
                                 bool expandable, const EntryOut& entry, bool insert) {
    std::string current;
    ValueType currentType{};
    const bool present = readEnvironmentValue(place, name, &current, &currentType);
    if (EnvOutcome refused; refusedForLog(name, text, nullptr, &refused)) return refused;
    if (!present) {
        // A new variable that holds a secret is undone as a whole: its
        // record cannot name the item it would take out.
        if (auto refused = recordFirst(
                entry, secret_values::holdsSecret(text) ? "CREATE\t" + name : "ADD\t" + name + "\t" + text,
                "FAILED to add to ", name))
            return *refused;
        const ErrorCode e = writeEnvironmentValue(place, name, text, newValueType(text, expandable));
        return shown(e, "Add to ", "FAILED to add to ", name);
    }
    if (isPath && pathListContains(text, current)) {
        // Listed already: nothing is added, no line is shown; at most the
        // value becomes expandable (without an entry to undo).
        if (!expandable || currentType == ValueType::ExpandString) {
            // "NONE" is never recorded: nothing can fail.
            (void)setEntry(entry, "NONE");
            return {true, ""};
        }
        return {writeEnvironmentValue(place, name, current, ValueType::ExpandString) == err::Success, ""};
    }
    const std::string combined = insert ? text + ";" + current : collapseSemicolons(current + ";" + text);
    if (auto refused = recordFirst(entry, "ADD\t" + name + "\t" + secret_values::forActionLog(text) + (insert ? ";" : ""),
                                   "FAILED to add to ", name))
        return *refused;
    const ErrorCode e =
        writeEnvironmentValue(place, name, combined, expandable ? ValueType::ExpandString : currentType);
    return shown(e, "Add to ", "FAILED to add to ", name);
}

EnvOutcome appendEnvironmentValue(const EnvKey& place, const std::string& name, const std::string& text, bool isPath,
                                  bool expandable, const EntryOut& entry) {
    return addToEnvironmentValue(place, name, text, isPath, expandable, entry, false);
}

EnvOutcome prependEnvironmentValue(const EnvKey& place, const std::string& name, const std::string& text,
                                   bool isPath, bool expandable, const EntryOut& entry) {
    return addToEnvironmentValue(place, name, text, isPath, expandable, entry, true);
}

// The undo of a replacement: the previous value, with the type the value
// has now (or the type of a new value when it is gone).
ErrorCode restoreEnvironmentValue(const EnvKey& place, const std::string& variable, const std::string& previous) {
    std::string current;
    ValueType type{};
    if (!readEnvironmentValue(place, variable, &current, &type)) type = newValueType(previous, false);
    return writeEnvironmentValue(place, variable, previous, type);
}

// Takes the item out of the variable's list (the last occurrence for an
// append, the first for an insert); a variable left empty is removed. A
// variable that is missing, or no longer lists the item, holds nothing to
// take out: done.
ErrorCode eraseFromEnvironmentValue(const EnvKey& place, const std::string& variable, const std::string& item,
                                    bool last) {
    std::string current;
    ValueType type{};
    if (!readEnvironmentValue(place, variable, &current, &type)) return err::Success;
    if (!eraseListItem(&current, item, last)) return err::Success;
    return current.empty() ? deleteEnvironmentValue(place, variable)
                           : writeEnvironmentValue(place, variable, current, type);
}

// The undo of an append or insert: an insert's entry ends with the
// separator it added; the item is the text before it.
ErrorCode undoEnvironmentAdd(const EnvKey& place, const std::string& variable, std::string item) {
    const bool inserted = !item.empty() && item.back() == ';';
    if (inserted) item.pop_back();
    // A variable already gone holds nothing to erase (an interrupted run
    // records the change before making it; someone may have deleted it
    // since): the undo is done.
    return eraseFromEnvironmentValue(place, variable, item, !inserted);
}

}  // namespace

void SystemOperations::detail(InstallerUI* ui, bool ok, const std::string& line) {
    if (!ui) return;
    if (!ok && errors) errors->add(line.c_str());
    ui->addDetail(line.c_str(), false);
}

bool SystemOperations::applyEnvironmentChange(const char* variable, const char* value, int type, RefString* entry,
                                              InstallerUI* ui, int flags) {
    if (!variable) return false;
    const EnvKey place = environmentKey(elevated);
    const std::string name = variable;
    const std::string text = value ? value : "";
    const bool isPath = (flags & 1) != 0, expandable = (flags & 2) != 0;
    const EntryOut out{entry, recordBefore};
    if (type == 4) {
        const ErrorCode e = deleteEnvironmentValue(place, name);
        const std::string line =
            e == err::Success ? "Removed " + cut(name, 511) : withReason("FAILED to remove " + cut(name, 511), e);
        if (ui) ui->addDetail(line.c_str(), false);
        if (e != err::Success && failure) *failure = systemReason(e);
        return e == err::Success;
    }
    if (type < 1 || type > 3) {
        // "NONE" is never recorded: nothing can fail.
        (void)setEntry(out, "NONE");
        return true;
    }
    if (ui) ui->keepAlive();
    EnvOutcome outcome = type == 1   ? setEnvironmentValue(place, name, text, expandable, out)
                         : type == 2 ? appendEnvironmentValue(place, name, text, isPath, expandable, out)
                                     : prependEnvironmentValue(place, name, text, isPath, expandable, out);
    if (!outcome.line.empty()) detail(ui, outcome.ok, outcome.line);
    return outcome.ok;
}

bool SystemOperations::undoEnvironmentChange(const char* entry, InstallerUI* ui) {
    if (!entry) return false;
    const EnvKey place = environmentKey(elevated);
    const std::vector<std::string> fields = environmentUndoFields(entry);
    const std::string& kind = fields[0];
    // The whole name the record holds: a cut one is another variable, and
    // the undo would leave this one set.
    const std::string& variable = fields[1];
    if (ui) ui->keepAlive();
    if (kind.rfind("REPLACE", 0) == 0) {
        if (variable.empty()) return true;
        const ErrorCode e = restoreEnvironmentValue(place, variable, fields[2]);
        detail(ui, e == err::Success, undoLine(e, "Restore ", "FAILED to restore ", variable));
        return e == err::Success;
    }
    if (kind.rfind("CREATE", 0) == 0) {
        const ErrorCode e = deleteEnvironmentValue(place, variable);
        detail(ui, e == err::Success, undoLine(e, "Remove ", "FAILED to remove ", variable));
        return e == err::Success;
    }
    if (kind.rfind("ADD", 0) == 0) {
        if (variable.empty()) return true;
        const ErrorCode e = undoEnvironmentAdd(place, variable, fields[2]);
        detail(ui, e == err::Success, cut(undoLine(e, "Erase from ", "FAILED to erase from ", variable), 1559));
        return e == err::Success;
    }
    return false;
}

bool SystemOperations::broadcastEnvironmentChange() {
    // Other programs read the stores afresh in any case; the broadcast only hurries them.
    (void)platform::broadcastSettingChange("Environment");
    return true;
}
