// Default values: reading a DefValues section (the description's own, or an
// answer file's) into the variables.
//
// A section is read in two passes. The first declares every variable it
// names with an empty value and its default, so that no source of the
// second pass meets an undefined name; the second runs each element's
// sources (registry, other installations, processes, files, environment,
// command line, texts with references) in document order. A value kept from
// a previous installation (UseOld) survives both passes; only its default
// changes.
//
// An answer file is outside input: every value it sets goes through the
// variable manager's "set from outside" entry, and its triggers may not
// name process environment variables, so that it can never change the
// environment of the (root) installer. In uninstall mode the values read
// from the action log are what the uninstallation must undo with: a
// section never resets a variable that is already stored then.
//
// Besides the sources of the description, "text" takes the element's Value
// attribute exactly as written (no references, no trimming): the answer
// file writer uses it for values that the "value" source would change.
#include <strings.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/installer.h"
#include "installer/core/registry_value_source.h"
#include "installer/core/triggers.h"
#include "installer/core/param_list.h"
#include "platform/environment.h"

namespace {

bool sameWord(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// True when `prefix` begins `text`, ignoring ASCII case.
bool beginsWith(const char* text, const char* prefix) {
    return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool beginsWithZero(const char* text) { return text && text[0] == '0'; }

// Flag bits of a Flags list; items are compared ignoring case and not
// trimmed.
int32_t parseFlags(const char* text) {
    return int32_t(listMatchMask(text, "recalculate;verbatim;temporary", ';'));
}

enum Source : int {
    kRegistry,
    kRegistryMatch,
    kInstallVar,
    kInstallApp,
    kValue,
    kExpandVar,
    kCheckProc,
    kCmdLineArg,
    kCheckFile,
    kEnvVar,
    kInstallXmlData,
    kText,
};

// In the order the sources run when several names begin a DataType.
constexpr struct {
    const char* name;
    Source source;
} kSources[] = {
    {"registry", kRegistry},      {"registry_match", kRegistryMatch},     {"installvar", kInstallVar},
    {"install_app", kInstallApp}, {"value", kValue},                      {"expandvar", kExpandVar},
    {"checkproc", kCheckProc},    {"cmdlinearg", kCmdLineArg},            {"checkfile", kCheckFile},
    {"envvar", kEnvVar},          {"install_xml_data", kInstallXmlData}, {"text", kText},
};

}  // namespace

// One Value element of pass 2, with what its sources share.
struct Installer::DefaultValueContext {
    PXML& source;
    int node;
    bool fromOutside;
    const char* name;
    const char* text;        // the element's text; may be null
    const char* defaultValue;  // the Default attribute; may be null
    int32_t mask = 0;
    int code = kVariableUndefined;  // of the value before the sources ran
    char current[kVariableNameSize] = {};
    bool overwrite = true;

    const char* attribute(const char* attributeName) const { return source.GetAttribute(node, attributeName); }
};

int Installer::storeVariable(bool fromOutside, const char* name, const char* value, const char* expression,
                             int32_t flags, const char* defaultValue) {
    return fromOutside ? variables.setFromOutside(name, value, expression, flags, defaultValue)
                       : variables.set(name, value, expression, flags, defaultValue);
}

int Installer::readDefaultValues(PXML& source, bool fromOutside) {
    variables.setDependencyUpdates(false);
    const int section = source.FindNode("DefValues", -1);
    if (section < 0) {
        variables.setDependencyUpdates(true);
        return -1;
    }
    // In uninstall mode the values of the action log stay as they are.
    const bool keepStored = hasActionLog();
    auto holds = [this](const char* condition) { return evaluateCondition(condition) != 0; };
    // The values stored before this section (the action log's).
    // The set keeps pointers to the snapshot's names: both live to the end.
    VariableSnapshot stored;
    StringSet before;
    if (keepStored) {
        variables.copyVariables(stored);
        for (const VariableEntry& entry : stored) before.insert(entry.name.c_str(), true);
    }
    auto isStored = [&before](const char* name) { return before.contains(name); };

    Table<int> children;
    source.GetChildren(section, children);

    // Pass 1: declare.
    for (int node : children) {
        if (!sameWord(source[node].name, "Value")) continue;
        const char* useOld = source.GetAttribute(node, "UseOld");
        if (useOld && holds(useOld)) continue;
        if (!holds(source.GetAttribute(node, "Condition"))) continue;
        const char* name = source.GetAttribute(node, "Name");
        if (!name) continue;
        if (keepStored && isStored(name)) continue;
        const char* dataType = source.GetAttribute(node, "DataType");
        const char* defaultValue = nullptr;
        if (beginsWith(dataType, "registry")) {
            defaultValue = source.GetAttribute(node, "Default");
        } else if (beginsWith(dataType, "checkproc")) {
            defaultValue = "0";
        } else if (beginsWith(dataType, "checkfile")) {
            defaultValue = source.GetAttribute(node, "Default");
            if (!defaultValue) defaultValue = "0";
        } else if (beginsWith(dataType, "text")) {
            defaultValue = source.GetAttribute(node, "Value");
        } else {
            defaultValue = source[node].text;
        }
        if (defaultValue) storeVariable(fromOutside, name, "", "", 0, defaultValue);
    }

    // Pass 2: the sources, the malformed elements and the triggers.
    Table<TriggerDescriptor> triggers;
    for (int position = 0; position < children.count; ++position) {
        const int node = children[position];
        const char* element = source[node].name;
        if (sameWord(element, "Value")) {
            const char* dataType = source.GetAttribute(node, "DataType");
            const char* name = source.GetAttribute(node, "Name");
            if (!dataType || !name) {
                std::string named;
                if (!dataType && name) named = std::string(" with name: ") + name;
                log("WARNING: A variable in <DefValues> is missing %s%s%s attribute! (Value index: %d%s)",
                    dataType ? "" : "\"Type\"", !dataType && !name ? " and " : "", name ? "" : "\"Name\"", position,
                    named.c_str());
                continue;
            }
            if (!holds(source.GetAttribute(node, "Condition"))) continue;
            if (keepStored && isStored(name)) continue;
            DefaultValueContext value{source, node, fromOutside, name, source[node].text,
                                      source.GetAttribute(node, "Default")};
            value.mask = parseFlags(source.GetAttribute(node, "Flags"));
            const char* recalculate = source.GetAttribute(node, "Recalculate");
            if (recalculate && *recalculate && holds(recalculate)) value.mask |= kVariableRecalculate;
            value.code = variables.getValue(name, value.current, sizeof value.current);
            if (value.code == kVariableUndefined) value.current[0] = 0;
            const char* useOld = source.GetAttribute(node, "UseOld");
            value.overwrite = !(value.code == kVariableStored && useOld && holds(useOld));
            for (const auto& entry : kSources) {
                if (beginsWith(dataType, entry.name)) runDefaultValueSource(entry.source, value);
            }
        } else if (sameWord(element, "Trigger")) {
            const char* typeText = source.GetAttribute(node, "Type");
            int type = TriggerType::VarChange;
            if (!typeText || sameWord(typeText, "VarChange")) {
                type = TriggerType::VarChange;
            } else if (sameWord(typeText, "VarReset")) {
                type = TriggerType::VarReset;
            } else if (sameWord(typeText, "ReadRegistry")) {
                type = TriggerType::ReadRegistry;
            } else {
                log("WARNING: Unrecognized trigger type in DefValues: %s", typeText);
                continue;
            }
            const char* variable = source.GetAttribute(node, "Variable");
            const char* triggerValue = source.GetAttribute(node, "Value");
            const char* text = source[node].text;
            if (!variable || (type != TriggerType::VarReset && !triggerValue) ||
                (type == TriggerType::ReadRegistry && (!text || !*text))) {
                log("ERROR: Insufficient trigger attributes in DefValues!");
                continue;
            }
            if (fromOutside && variable[0] == '$') {
                log("WARNING: Environment variable \"%s\" can only be set by the installation description; the "
                    "trigger is ignored",
                    variable + 1);
                continue;
            }
            TriggerDescriptor trigger;
            trigger.evaluateOn = 255;
            trigger.type = type;
            trigger.assign(variable, triggerValue ? triggerValue : "", source.GetAttribute(node, "Condition"));
            trigger.text = RefString::fromCString(text);
            triggers.append(trigger);
        } else {
            log("WARNING: Unrecognized tag type \"%s\" in <DefValues> tag!", element ? element : "");
        }
    }

    variables.setDependencyUpdates(true);
    if (triggers.count > 0) evaluateTriggers(255, triggers, nullptr);
    return 0;
}

void Installer::runDefaultValueSource(int kind, DefaultValueContext& v) {
    const bool outside = v.fromOutside;
    auto setValue = [&](const char* value) {
        storeVariable(outside, v.name, value, nullptr, kVariableKeepFlags, nullptr);
    };
    auto setDefault = [&](const char* value) {
        storeVariable(outside, v.name, nullptr, nullptr, kVariableKeepFlags, value);
    };
    // The found value as the default, and as the value when overwriting.
    auto found = [&](const char* value) {
        setDefault(value);
        if (v.overwrite) setValue(value);
    };
    // The Default attribute in place of a value that could not be had,
    // unless the variable already holds one.
    auto fallBack = [&] {
        if (!v.defaultValue || v.current[0]) return;
        setDefault(v.defaultValue);
        if (v.overwrite) setValue(v.defaultValue);
    };

    switch (kind) {
    case kRegistry: {
        const char* place = v.attribute("RegPlace");
        const char* keyText = v.attribute("RegKey");
        if (!place || !keyText) return;
        char key[kPathSize];
        if (variables.expand(keyText, key, sizeof key, true) <= 0) copyBounded(key, keyText, sizeof key);
        std::string result(8192, '\0');
        const char* valueName = v.text ? v.text : "";
        int code;
        if (std::strchr(key, '*'))
            code = readRegistryStringPreferred(place, key, valueName, result.data(), int(result.size()),
                                               v.attribute("PreferredKey"), '*', false);
        else
            code = readRegistryString(place, key, valueName, result.data(), int(result.size()), false);
        if (code == 0)
            found(result.c_str());
        else
            fallBack();
        return;
    }
    case kRegistryMatch: {
        const char* place = v.attribute("RegPlace");
        const char* key = v.attribute("RegKey");
        const char* matchKey = v.attribute("MatchKey");
        if (!place || !*place || !key || !*key || !matchKey || !*matchKey) {
            log("WARNING: Missing required attributes 'RegPlace', 'RegKey' and/or 'MatchKey' for registry value "
                "extraction (Variable: [%s])",
                v.name);
            return;
        }
        ErrorChain err;
        RefString result;
        WinRegistryOperations::getWinRegStrMatch(err, result, place, key, matchKey, v.text ? v.text : "",
                                                 v.attribute("MatchValueName"), v.attribute("MatchValue"));
        if (err && err.code() != 2) {
            RefString text = ErrorChain::toString(err);
            log("ERROR: Failed reading registry for registry_match value: %s",
                text.empty() ? "<unknown>" : text.c_str());
            ErrorChain::release(err);
            return;
        }
        ErrorChain::release(err);
        if (!result.empty())
            found(result.c_str());
        else
            fallBack();
        return;
    }
    case kInstallVar: {
        const char* application = v.attribute("AppName");
        if (!application || !v.text) return;
        char logPath[kPathSize] = {};
        char value[kVariableNameSize] = {};
        if (getApplicationActionLog(application, logPath, kPathSize) && logPath[0] &&
            readLogVariable(logPath, v.text, value, sizeof value)) {
            found(value);
        } else if (v.defaultValue) {
            setDefault(v.defaultValue);
            if (v.overwrite) setValue(v.defaultValue);
        }
        return;
    }
    case kInstallApp:
        if (!v.text) return;
        if (v.defaultValue) setDefault(v.defaultValue);
        setValue(isApplicationInstalled(v.text, 0) ? "1" : v.defaultValue ? v.defaultValue : "0");
        return;
    case kValue: {
        // Room for every value a variable holds: the answer file written
        // after an installation gives each in this form.
        char expanded[kVariableValueSize];
        if (!variables.expandReferences(v.text, expanded, sizeof expanded)) return;
        const char* recalculate = v.attribute("Recalculate");
        const char* useOld = v.attribute("UseOld");
        bool on;
        if (!recalculate || beginsWithZero(recalculate)) {
            on = false;
        } else if (v.code == kVariableStored && useOld && !beginsWithZero(useOld)) {
            // A kept value that the expression no longer gives stays as it
            // is: recomputing it would overwrite it at the next change.
            char a[kVariableNameSize];
            char b[kVariableNameSize];
            copyBounded(a, expanded, sizeof a);
            copyBounded(b, v.current, sizeof b);
            normalizeTypedPath(a);
            normalizeTypedPath(b);
            on = std::strcmp(a, b) == 0;
        } else {
            on = true;
        }
        const int32_t flags = on ? (v.mask | kVariableRecalculate) : (v.mask & ~kVariableRecalculate);
        const bool replace = v.overwrite || !v.current[0];
        storeVariable(outside, v.name, replace ? expanded : nullptr, v.text ? v.text : "", flags, expanded);
        return;
    }
    case kExpandVar: {
        if (!v.text) return;
        const char* newValue = nullptr;
        char expanded[kPathSize] = {};
        if (v.overwrite) {
            if (variables.expand(v.text, expanded, sizeof expanded, v.defaultValue != nullptr) > 0) {
                newValue = expanded[0] ? expanded : v.defaultValue;
            } else if (!v.defaultValue) {
                log("WARNING: Could not expand variable (and no default provided): %s with expression: %s", v.name,
                    v.text);
                return;
            } else if (variables.expand(v.defaultValue, expanded, sizeof expanded, false) > 0) {
                newValue = expanded;
            } else {
                log("WARNING: Could not expand default variable: %s with expression: %s", v.name, v.text);
                return;
            }
        }
        storeVariable(outside, v.name, newValue, v.text, v.mask, v.defaultValue);
        return;
    }
    case kCheckProc: {
        char directory[kPathSize] = {};
        bool withDirectory = false;
        if (const char* text = v.attribute("Directory")) {
            if (variables.expand(text, directory, sizeof directory, true) > 0) {
                normalizeTypedPath(directory);
                withDirectory = true;
            }
        }
        const bool running = v.text && *v.text && isAppRunning(v.text, withDirectory ? directory : nullptr);
        setValue(running ? "1" : "0");
        return;
    }
    case kCmdLineArg: {
        if (!commandLine) return;
        const char* option = v.attribute("ArgName");
        if (!option) option = v.name;
        int32_t index = commandLine->findLast(option);
        const char* aliasName = v.attribute("ArgAlias");
        if (aliasName && *aliasName) {
            const int32_t aliasIndex = commandLine->findLast(aliasName);
            if (aliasIndex > index) index = aliasIndex;
        }
        if (const Param* param = commandLine->at(index)) {
            const char* text = param->valueText();
            setValue(*text ? text : "1");
        } else if (v.text) {
            found(v.text);
        }
        return;
    }
    case kCheckFile: {
        char path[kPathSize];
        if (!v.text || !variables.expandReferences(v.text, path, sizeof path)) return;
        normalizeTypedPath(path);
        const char* fallback = v.defaultValue ? v.defaultValue : "0";
        if (path[0] && pathExists(path)) {
            setValue(path);
            setDefault(fallback);
        } else {
            setValue(fallback);
            if (!v.overwrite) {
                setDefault(fallback);
                log("WARNING: File check variables should NOT be used from previous installations!");
            }
        }
        return;
    }
    case kEnvVar: {
        std::optional<std::string> value;
        if (v.text && *v.text) value = platform::environment::get(v.text);
        if (v.defaultValue) setDefault(v.defaultValue);
        setValue(value ? value->c_str() : v.defaultValue ? v.defaultValue : "");
        return;
    }
    case kInstallXmlData: {
        const char* application = v.attribute("AppName");
        if (!application || !*application || !v.text || !*v.text) {
            log("WARNING: Missing AppName attribute or data path for initializing value %s", v.name);
            return;
        }
        if (v.defaultValue) setDefault(v.defaultValue);
        ErrorChain err;
        RefString value;
        getAppXMLData(err, application, v.text, value);
        if (err) {
            RefString text = ErrorChain::toString(err);
            log("WARNING: Failed extracting data from application XML: %s", text.empty() ? "<Unknown>" : text.c_str());
            ErrorChain::release(err);
        }
        if (!value.empty())
            setValue(value.c_str());
        else if (v.defaultValue)
            setValue(v.defaultValue);
        return;
    }
    case kText: {
        // Exactly the attribute's text: no references, no expression.
        const char* value = v.attribute("Value");
        if (!value) value = "";
        storeVariable(outside, v.name, v.overwrite || !v.current[0] ? value : nullptr, "",
                      v.mask & ~kVariableRecalculate, value);
        return;
    }
    default: return;
    }
}
