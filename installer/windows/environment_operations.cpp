// The persistent environment: values of the machine's or the user's
// environment key, changed by an installation and put back at its
// uninstallation.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "installer/core/error_list.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/same_folder.h"
#include "installer/windows/system_operations.h"
#include "platform/broadcast.h"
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
    if (openKey(rootKey(place.root), place.path, access::Read, &key)) return false;
    std::vector<std::uint8_t> data;
    ErrorCode e = queryValue(key, variable, type, &data);
    closeKey(key);
    if (e || data.empty() || (*type != ValueType::String && *type != ValueType::ExpandString)) return false;
    *text = fromUtf16Value(data);
    return true;
}

bool writeEnvironmentValue(const EnvKey& place, const std::string& variable, const std::string& text, ValueType type) {
    KeyHandle* key = nullptr;
    if (openKey(rootKey(place.root), place.path, access::Write, &key)) return false;
    std::vector<std::uint8_t> data = toUtf16Value(text);
    ErrorCode e = setValue(key, variable, type, data.data(), data.size());
    closeKey(key);
    return e == err::Success;
}

bool deleteEnvironmentValue(const EnvKey& place, const std::string& variable) {
    KeyHandle* key = nullptr;
    if (openKey(rootKey(place.root), place.path, access::Read | access::SetValue | access::CreateSubKey, &key))
        return false;
    ErrorCode e = deleteValue(key, variable);
    closeKey(key);
    return e == err::Success || e == err::FileNotFound;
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

// Removes one occurrence of `item` that stands as whole items of the
// ';'-separated list (the first, or with `last` the last one: where an
// insert or an append put it), together with one separator, so no empty
// item is left where it was. False when the list does not hold it.
bool eraseListItem(std::string* list, const std::string& item, bool last) {
    if (item.empty()) return false;
    std::vector<size_t> places;
    for (size_t at = list->find(item); at != std::string::npos; at = list->find(item, at + 1)) places.push_back(at);
    if (last) std::reverse(places.begin(), places.end());
    for (size_t at : places) {
        size_t end = at + item.size();
        bool startsItem = at == 0 || (*list)[at - 1] == ';';
        bool endsItem = end == list->size() || (*list)[end] == ';';
        if (!startsItem || !endsItem) continue;
        if (end < list->size())
            list->erase(at, item.size() + 1);  // with the separator after it
        else if (at > 0)
            list->erase(at - 1, item.size() + 1);  // the last item: the one before it
        else
            list->clear();
        return true;
    }
    return false;
}

// Fields of an entry: the text up to each TAB, TABs after the first field
// skipped as a run.
std::vector<std::string> entryFields(const char* entry, int count) {
    std::vector<std::string> fields;
    const char* p = entry;
    for (int i = 0; i < count; ++i) {
        if (i == count - 1) {
            fields.emplace_back(p);
            break;
        }
        const char* tab = std::strchr(p, '\t');
        if (!tab) {
            fields.emplace_back(p);
            break;
        }
        fields.emplace_back(p, static_cast<size_t>(tab - p));
        p = tab + 1;
        if (i == 0)
            while (*p == '\t') ++p;
    }
    while (static_cast<int>(fields.size()) < count) fields.emplace_back();
    return fields;
}

std::string cut(const std::string& text, size_t size) { return text.size() > size ? text.substr(0, size) : text; }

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
    auto setEntry = [&](const std::string& t) {
        if (entry) entry->assign(t.c_str());
        if (recordBefore && t != "NONE") recordBefore(t);
    };
    if (type == 4) {
        bool ok = deleteEnvironmentValue(place, name);
        if (ui) ui->addDetail(((ok ? "Removed " : "FAILED to remove ") + cut(name, 511)).c_str(), false);
        return ok;
    }
    if (type < 1 || type > 3) {
        setEntry("NONE");
        return true;
    }
    if (ui) ui->keepAlive();
    std::string current;
    ValueType currentType{};
    const bool present = readEnvironmentValue(place, name, &current, &currentType);
    bool ok = false;
    const char* verb = nullptr;
    const char* failedVerb = nullptr;
    if (type == 1) {
        if (present) {
            setEntry("REPLACE\t" + name + "\t" + current);
            ok = writeEnvironmentValue(place, name, text, expandable ? ValueType::ExpandString : currentType);
            verb = "Replace ", failedVerb = "FAILED to replace ";
        } else {
            setEntry("CREATE\t" + name);
            ok = writeEnvironmentValue(place, name, text, newValueType(text, expandable));
            verb = "Create ", failedVerb = "FAILED to create ";
        }
    } else {
        verb = "Add to ", failedVerb = "FAILED to add to ";
        if (present) {
            std::string probe = text;
            if (isPath && pathListContains(probe, current)) {
                if (!expandable || currentType == ValueType::ExpandString) {
                    setEntry("NONE");
                    return true;
                }
                return writeEnvironmentValue(place, name, current, ValueType::ExpandString);
            }
            std::string combined = type == 2 ? collapseSemicolons(current + ";" + text) : text + ";" + current;
            setEntry("ADD\t" + name + "\t" + text + (type == 3 ? ";" : ""));
            ok = writeEnvironmentValue(place, name, combined, expandable ? ValueType::ExpandString : currentType);
        } else {
            setEntry("ADD\t" + name + "\t" + text);
            ok = writeEnvironmentValue(place, name, text, newValueType(text, expandable));
        }
    }
    detail(ui, ok, (ok ? verb : failedVerb) + cut(name, 511));
    return ok;
}

bool SystemOperations::undoEnvironmentChange(const char* entry, InstallerUI* ui) {
    if (!entry) return false;
    const EnvKey place = environmentKey(elevated);
    std::vector<std::string> fields = entryFields(entry, 3);
    const std::string& kind = fields[0];
    const std::string variable = cut(fields[1], 1023);
    if (ui) ui->keepAlive();
    if (kind.rfind("REPLACE", 0) == 0) {
        if (variable.empty()) return true;
        const std::string& previous = fields[2];
        std::string current;
        ValueType type{};
        if (!readEnvironmentValue(place, variable, &current, &type)) type = newValueType(previous, false);
        bool ok = writeEnvironmentValue(place, variable, previous, type);
        detail(ui, ok, (ok ? "Restore " : "FAILED to restore ") + variable);
        return ok;
    }
    if (kind.rfind("CREATE", 0) == 0) {
        std::string whole = cut(entryFields(entry, 2)[1], 1023);
        bool ok = deleteEnvironmentValue(place, whole);
        detail(ui, ok, (ok ? "Remove " : "FAILED to remove ") + whole);
        return ok;
    }
    if (kind.rfind("ADD", 0) == 0) {
        if (variable.empty()) return true;
        // An insert's entry ends with the separator it added; the item is
        // the text before it.
        std::string item = fields[2];
        const bool inserted = !item.empty() && item.back() == ';';
        if (inserted) item.pop_back();
        std::string current;
        ValueType type{};
        // A variable already gone holds nothing to erase (an interrupted
        // run recorded the change before making it).
        if (!readEnvironmentValue(place, variable, &current, &type)) return true;
        bool ok = true;
        if (eraseListItem(&current, item, !inserted))
            ok = current.empty() ? deleteEnvironmentValue(place, variable)
                                 : writeEnvironmentValue(place, variable, current, type);
        detail(ui, ok, cut((ok ? "Erase from " : "FAILED to erase from ") + variable, 1559));
        return ok;
    }
    return false;
}

bool SystemOperations::broadcastEnvironmentChange() {
    platform::broadcastSettingChange("Environment");
    return true;
}
