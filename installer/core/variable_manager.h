// The installation variables: named UTF-8 values that every text of the
// installation description may refer to in square brackets, set from the
// description, the answer file, the command line, the previous installation
// and the user's input.
//
// A lookup hands out a copy in a fixed-size record and never a pointer into
// the table (which keeps each text at its own length, so that a long
// command line or answer file costs what it holds): the front end's thread and the worker
// thread use one manager at the same time, and one re-entrant lock guards the
// table for each whole lookup or set. Besides its own table the manager
// answers the variables of embedded installations ("alias/name"), the
// predefined variables (through its installation's callback), the process
// environment ("$NAME"), a defined-test ("?name") and a substring form
// ("name:start:length"). Variables with a stored expression are recomputed
// whenever another variable changes; the manager keeps the names of those
// variables beside the table, so that the update after every set costs what
// they need and nothing when there are none, however many variables the
// description declares.
//
// Conditions (evaluateCondition) are defined in conditions.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/containers.h"
#include "common/critical_section.h"
#include "common/error.h"
#include "common/strings.h"
#include "installer/core/predefined_variables.h"

class PConsole;

// Flags of a variable (the names of the Flags attribute list
// "recalculate;verbatim;temporary"), and the control bit of set.
enum VariableFlags : int32_t {
    kVariableRecalculate = 1,  // recomputed from the expression when others change
    kVariableVerbatim = 2,     // separators stored unchanged
    kVariableTemporary = 4,    // never written to the action log or the answer file
    kVariableKeepFlags = 0x10000,  // set only: keep the stored flags; never stored
};

// Lookup result codes.
enum VariableLookup : int {
    kVariableEmbedded = 0,    // found through an embedded installation's manager
    kVariablePredefined = 1,  // a predefined variable, an environment variable or a defined-test
    kVariableUndefined = 2,
    kVariableStored = 3,      // a stored variable of this manager
};

inline constexpr int kVariableNameSize = 1024;   // at most 1023 bytes and the terminator
inline constexpr int kVariableValueSize = 1560;  // at most 1559 bytes and the terminator
// The longest value a variable holds. A longer value given from outside (a
// VARIABLE_ option, an answer file) is refused with the reason, never cut:
// a cut folder is another folder.
inline constexpr std::size_t kMaxVariableValueBytes = kVariableValueSize - 1;

struct VariableRecord {
    int32_t flags = 0;
    char name[kVariableNameSize] = {};
    char value[kVariableValueSize] = {};
    char expression[kVariableValueSize] = {};  // "$name" references; empty when none
    char defaultValue[kVariableValueSize] = {};
};

// One variable of a snapshot (copyVariables), each text at its own length.
struct VariableEntry {
    std::string name;  // as stored in the table
    int32_t flags = 0;
    std::string value;
    std::string expression;
    std::string defaultValue;
};
using VariableSnapshot = std::vector<VariableEntry>;

class VariableManager {
public:
    VariableManager();
    ~VariableManager();
    VariableManager(const VariableManager&) = delete;
    VariableManager& operator=(const VariableManager&) = delete;

    // Stores the alias (copied), the callback and the log console; runs once
    // before the manager is shared. Error -1 for a null or empty alias.
    ErrorChain& init(ErrorChain& err, const char* alias, PredefinedVariablesCallback* predefined, PConsole* log);
    // Registers an embedded installation's manager (not owned). Error -1 for
    // a child without alias or with an alias already registered.
    ErrorChain& addEmbeddedVariableManager(ErrorChain& err, VariableManager* child);

    const char* alias() const noexcept { return alias_.c_str(); }

    // The value of any name form into buffer[length] (may be null); a stored
    // variable's whole record into `record` when given. Returns a lookup code.
    int lookup(const char* name, char* buffer, int length, VariableRecord* record);
    int getValue(const char* name, char* buffer, int length) { return lookup(name, buffer, length, nullptr); }
    // The default value of a stored variable in place of its value.
    int getDefaultValue(const char* name, char* buffer, int length);

    // Creates or changes a variable; value, expression and default may each
    // be null. 0, or -1 for a name that cannot be stored (empty, predefined,
    // an environment variable: "$NAME" sets the process environment and
    // gives -1).
    int set(const char* name, const char* value, const char* expression, int32_t flags, const char* defaultValue);
    // set for values that come from outside the installation description
    // (the answer file, VARIABLE_ options): refuses "$NAME" names with a
    // warning, so that outside input never sets the environment of the
    // (elevated) installer.
    int setFromOutside(const char* name, const char* value, const char* expression, int32_t flags,
                       const char* defaultValue);
    int setValue(const char* name, const char* value) {
        return set(name, value, nullptr, kVariableKeepFlags, nullptr);
    }
    int setDefault(const char* name, const char* defaultValue) {
        return set(name, nullptr, nullptr, kVariableKeepFlags, defaultValue);
    }
    // "[name]='value'" as dialog buttons write it; -1 for an unusable text.
    int assign(const char* text);
    // Recomputes a stored variable from its default (mode 2) or its
    // expression (other modes). 0, or -1 when it is not stored or its
    // expression cannot be computed.
    int resetVariable(const char* name, int mode);

    // Recomputes every variable with the recalculate flag (here and in the
    // embedded managers), except the one named by `changed` (may be null).
    void updateDependents(const VariableRecord* changed);
    void setDependencyUpdates(bool enabled) { updatesSuspended_.store(!enabled); }

    // Replaces bracket references; returns the bytes the whole expansion
    // needs including the terminator (0 for an empty text, or in strict mode
    // for an undefined reference). A null buffer only measures.
    int expand(const char* text, char* buffer, int length, bool strict);
    int expandToString(const char* text, RefString& out, bool strict);
    // Replaces the "$name" references of a stored expression; false for an
    // undefined name or a result that does not fit.
    bool expandReferences(const char* expression, char* buffer, int length);

    // 1 the condition holds, 0 it does not, -1 it cannot be evaluated
    // (conditions.cpp).
    int evaluateCondition(const char* text);
    // The same for a rule about a value someone typed (a Directory field's
    // ValidCondition): each reference stands for its variable's value as a
    // whole, never as text of the condition, so a value with quotes,
    // brackets or operators in it is only compared ('[NAME]' is that text,
    // '[NAME]/bin' that text and "/bin", an unquoted [NAME] a number). The
    // whole text must be one condition, and an undefined reference is an
    // error. On -1 `fault` (when given) says what is wrong with the rule.
    int evaluateRule(const char* text, std::string* fault);

    // A snapshot of the table, walkable without the lock: every stored
    // variable, in the table's own order (the order the action log and
    // the answer file list them in).
    void copyVariables(VariableSnapshot& out);

    static bool isStoredResult(int code) { return code == kVariableEmbedded || code == kVariableStored; }

private:
    int setImpl(const char* name, const char* value, const char* expression, int32_t flags,
                const char* defaultValue, bool fromOutside);
    int getSubstring(const char* text, char* buffer, int length, VariableRecord* record);
    // The rule's text with each reference replaced by a marker of its
    // entry in `values` (name, value); false with `fault` for an undefined
    // reference or a text that holds a marker's bytes.
    bool expandAsValues(const char* text, std::string& out, std::vector<std::pair<std::string, std::string>>& values,
                        std::string& fault);
    VariableManager* findEmbedded(const char* alias, size_t aliasLength);
    void warn(const char* format, ...) NORDA_PRINTF(2, 3);

    // What the table holds for a name: the texts of a VariableRecord, each
    // at its own length (already cut to the record's capacity).
    struct StoredVariable {
        int32_t flags = 0;
        std::string name;
        std::string value;
        std::string expression;
        std::string defaultValue;
    };
    static void toRecord(const StoredVariable& stored, VariableRecord& record);
    static void fromRecord(const VariableRecord& record, StoredVariable& stored);
    void updateDependentsOf(const char* changedName);
    // Keeps recalculated_ in step with the flags just stored for the key at
    // `slot` of the table.
    void trackRecalculation(uint32_t slot);

    StringMap<StoredVariable> table_{10, 0.8f};
    // The keys of the variables with the recalculate flag: views of the
    // table's own copies of its keys, which stay where they are while the
    // manager lives (the table moves entries between slots, never the texts,
    // and drops no key).
    std::unordered_set<std::string_view> recalculated_;
    Table<VariableManager*> embedded_{100};
    RefString alias_;
    PredefinedVariablesCallback* predefined_ = nullptr;
    PConsole* log_ = nullptr;
    std::atomic<bool> updatesSuspended_{false};
    platform::CriticalSection lock_{kCriticalSectionSpinCount};
};
