// Triggers: reading the Trigger children of a dialog into its records and
// running a table of them at one of the dialog manager's moments.
//
// A trigger's condition that cannot be evaluated counts as true, so that a
// slip in a description does not silently stop a variable from being set;
// the one exception is a trigger that runs a RunFiles section (programs,
// file deletions): nobody can say whether that was meant, so it does not
// run, and the log says why.
#include <strings.h>

#include <cstring>

#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/conditions.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/registry_value_source.h"
#include "installer/core/triggers.h"

namespace {

// Compares without regard to case. A null on either side is no match, so an absent name or
// attribute can be passed directly.
bool sameWord(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

struct TypeWord {
    const char* word;
    int type;
    // When true, readTriggers drops a trigger of this type that has no Value attribute.
    bool needsValue;
};

constexpr TypeWord kTypes[] = {
    {"VarChange", TriggerType::VarChange, true},
    {"RunActions", TriggerType::RunActions, true},
    {"VarReset", TriggerType::VarReset, false},
    {"VarRecalculation", TriggerType::VarRecalculation, false},
    {"StringReplace", TriggerType::StringReplace, true},
    {"FileCheck", TriggerType::FileCheck, true},
    {"UI", TriggerType::UI, true},
    {"FreeMemory", TriggerType::FreeMemory, false},
    {"DebugExpression", TriggerType::DebugExpression, true},
    {"ReadRegistry", TriggerType::ReadRegistry, true},
};

// Gives the bit of one EvaluateOn word, or 0 for an unknown one, which readTriggers reports. Start
// and Set are the same moment, as are DlgEval and EvalDlg.
int momentBit(const char* word) {
    if (sameWord(word, "Start") || sameWord(word, "Set")) return TriggerMoment::Start;
    if (sameWord(word, "Dynamic")) return TriggerMoment::Dynamic;
    if (sameWord(word, "End")) return TriggerMoment::End;
    if (sameWord(word, "DlgEval") || sameWord(word, "EvalDlg")) return TriggerMoment::DlgEval;
    if (sameWord(word, "Button")) return TriggerMoment::Button;
    return 0;
}

}  // namespace

// Appends the dialog's usable Trigger children to the record in document order, the order in which
// evaluateTriggers runs them. Returns the number of triggers the record then holds, including
// those it had before the call.
int Installer::readTriggers(DialogDescriptor& record) {
    Table<int> children;
    // A record without a node leaves the list empty, so nothing is added.
    if (record.nodeIndex >= 0) dialogNodeChildren(record.nodeIndex, children);
    for (int node : children) {
        if (!sameWord(document[node].name, "Trigger")) continue;
        TriggerDescriptor trigger;
        Table<RefString> words;
        splitText(document.GetAttribute(node, "EvaluateOn"), ';', words, 0);
        for (RefString& word : words) {
            const int bit = momentBit(word.c_str());
            if (!bit) log("WARNING: Unrecognized trigger evaluation: %s (Parent dlg name: %s)", word.c_str(), record.name.c_str());
            // The moments add up: "Start;End" gives a trigger that runs at both. An unknown word
            // adds no bit, and the known words beside it still count.
            trigger.evaluateOn |= bit;
        }
        const char* typeText = document.GetAttribute(node, "Type");
        // A trigger with no Type, or with an unknown one, keeps the descriptor's default type and
        // must have a value. An unknown type is reported but is not by itself a reason to drop the
        // trigger.
        bool needsValue = true;
        if (typeText) {
            bool known = false;
            for (const TypeWord& type : kTypes) {
                if (sameWord(typeText, type.word)) {
                    trigger.type = type.type;
                    needsValue = type.needsValue;
                    known = true;
                    break;
                }
            }
            if (!known) log("WARNING: Unrecognized trigger type = %s (Parent dlg name: %s)", typeText, record.name.c_str());
        }
        const char* value = document.GetAttribute(node, "Value");
        trigger.assign(document.GetAttribute(node, "Variable"), value, document.GetAttribute(node, "Condition"));
        trigger.updateList = int(listMatchMask(document.GetAttribute(node, "UpdateList"), "Controls;Fields;Tasks;Buttons", ';'));
        trigger.text = RefString::fromCString(document[node].text);
        // Only a missing Value attribute is caught here, not an empty one; types that cannot work
        // with an empty value check for it when they run.
        if (trigger.evaluateOn == 0 || (needsValue && !value)) {
            log("WARNING: Extracted a trigger with no type nor specified value (Parent dlg name: %s)", record.name.c_str());
            continue;
        }
        record.triggers.append(trigger);
    }
    return record.triggers.count;
}

// Runs the triggers whose moments share a bit with `bits`, in table order. Each condition is
// evaluated just before its own action, so a trigger sees what earlier ones set. A failing trigger
// is logged and the next one still runs. `ui` may be null. The result is `bits` unchanged, not a
// sign of success.
int Installer::evaluateTriggers(int bits, Table<TriggerDescriptor>& triggers, InstallerUI* ui) {
    DialogManager* manager = ui ? ui->getDialogManager() : nullptr;
    for (TriggerDescriptor& trigger : triggers) {
        if (!(trigger.evaluateOn & bits)) continue;
        const int holds = evaluateCondition(trigger.condition);
        if (holds == 0) continue;
        // A negative result means the condition could not be evaluated. Other types go on as if it
        // held.
        if (holds < 0 && trigger.type == TriggerType::RunActions) {
            log("WARNING: The condition of a trigger that runs actions could not be evaluated; \"%s\" is not run: %s",
                trigger.value, trigger.condition);
            continue;
        }
        switch (trigger.type) {
        case TriggerType::VarChange: {
            char value[kPathSize];
            // The value is expanded when the trigger runs, not when it is read, so it reflects the
            // variables at this moment.
            expandText(trigger.value, value, sizeof value);
            variables.setValue(trigger.variable, value);
            break;
        }
        case TriggerType::RunActions:
            runFiles(ui, trigger.value);
            break;
        case TriggerType::VarReset:
            if (variables.resetVariable(trigger.variable, 1) != 0)
                log("WARNING: Trying to reset non-existent variable: %s", trigger.variable);
            break;
        case TriggerType::VarRecalculation: {
            VariableRecord* record = new VariableRecord;
            const int found = variables.lookup(trigger.variable, nullptr, 0, record);
            // The record is deleted right after the call, so updateDependents must not keep the
            // pointer.
            variables.updateDependents(found == kVariableUndefined ? nullptr : record);
            delete record;
            break;
        }
        case TriggerType::StringReplace: {
            char value[kPathSize] = {};
            const int found = variables.getValue(trigger.variable, value, sizeof value);
            // An empty search text has no defined place to match, so it is refused before anything
            // is replaced.
            if (!trigger.value[0]) {
                log("ERROR: Empty source string is invalid for StringReplace triggers! (Variable %s)", trigger.variable);
                break;
            }
            // Only a stored variable can be rewritten; for an unknown or predefined one the
            // trigger does nothing but warn.
            if (!VariableManager::isStoredResult(found)) {
                log("WARNING: Unknown or predefined variable used for StringReplace trigger: %s", trigger.variable);
                break;
            }
            Table<KeyValue> pairs;
            KeyValue pair;
            pair.key = RefString::fromCString(trigger.value);
            // The search text comes from Value and the replacement from the tag's text, both taken
            // literally without expansion. With no text the replacement is empty, which removes
            // the matches: "a-b-c" with Value "-" becomes "abc".
            pair.value = RefString::fromCString(trigger.text.c_str() ? trigger.text.c_str() : "");
            pairs.append(pair);
            RefString replaced = replaceAll(value, pairs);
            variables.setValue(trigger.variable, replaced.c_str() ? replaced.c_str() : "");
            break;
        }
        // Leaves the variable holding the expanded, normalized path when that path exists, and
        // resets it otherwise, so that a condition can test the variable afterwards.
        case TriggerType::FileCheck: {
            char path[kPathSize];
            expandText(trigger.value, path, sizeof path);
            normalizeTypedPath(path);
            if (path[0] && pathExists(path)) {
                variables.setValue(trigger.variable, path);
            } else if (variables.resetVariable(trigger.variable, 2) != 0) {
                log("WARNING: Trying to reset non-existent variable: %s", trigger.variable);
            }
            break;
        }
        case TriggerType::UI:
            // Without a front end or its dialog manager there is nothing to act on, and the
            // trigger passes silently.
            if (manager) manager->performUIAction(trigger.value);
            break;
        case TriggerType::FreeMemory:
            clearFileSets();
            break;
        case TriggerType::DebugExpression: {
            // Checked first, so that the expression is not expanded when there is no log to write
            // it to.
            if (!logConsole) break;
            char value[2048];
            expandText(trigger.value, value, sizeof value);
            if (!manager) break;
            const DialogPosition* at = manager->getCurrentPosition();
            if (!value[0])
                log("WARNING: Empty debug trigger in dialog (%d, %d)", at->dialog, at->subDialog);
            else
                log("DEBUG: Dlg (%d, %d) trigger expanded value: %s", at->dialog, at->subDialog, value);
            break;
        }
        case TriggerType::DiskSpace: {
            RefString value = expandToString(trigger.value);
            ErrorChain err;
            // A non-zero result comes with its reason in `err`. It is only logged, and the
            // remaining triggers still run.
            if (diskSpaceEvaluator.variableChanged(err, trigger.variable, value.c_str())) {
                RefString text = ErrorChain::toString(err);
                log("WARNING: %s", text.c_str());
            }
            break;
        }
        // The tag's text names the key, Value the registry value to read, and Variable where the
        // contents go; all three must be non-empty.
        case TriggerType::ReadRegistry: {
            const char* keyText = trigger.text.c_str();
            if (!keyText || !*keyText || !trigger.value[0] || !trigger.variable[0]) {
                log("WARNING: Missing attributes or data for trigger 'ReadRegistry'");
                break;
            }
            char place[kPathSize];
            if (expandText(keyText, place, sizeof place) <= 0 || !place[0]) {
                log("ERROR: Evaluating registry key path in trigger");
                break;
            }
            // Splits at the first slash of either kind: "HKLM\Software\Demo" gives the place
            // "HKLM" and the key "Software\Demo". Both are parts of one buffer, so `key` is valid
            // only as long as `place` is.
            char* separator = std::strpbrk(place, "/\\");
            const char* key = separator ? separator + 1 : "";
            if (separator) *separator = 0;
            // Refuses text without a separator, where the key is empty, and text that begins with
            // one, where the place is.
            if (!place[0] || !*key) {
                log("ERROR: Failed to get the registry place and path for the key in trigger");
                break;
            }
            char* contents = new char[8192];
            // When the read fails, the variable keeps the value it had. The size passed must match
            // the allocation above, and the buffer is released on both paths.
            if (readRegistryString(place, key, trigger.value, contents, 8192, false) != 0)
                log("ERROR: Failed to get registry contents of value %s in key: [%s\\%s]", trigger.value, place, key);
            else
                variables.setValue(trigger.variable, contents);
            delete[] contents;
            break;
        }
        default:
            log("WARNING: Unrecognized trigger type (%d)", trigger.type);
            break;
        }
    }
    return bits;
}
