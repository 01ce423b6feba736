/*
 * Resolves, stores and recomputes named values, and substitutes them into text. A set goes through
 * setImpl, which merges the new texts with the stored ones, writes the table, keeps recalculated_
 * in step with the flags and then has updateDependentsOf recompute the flagged expressions. Reads
 * and both kinds of expansion go through lookup, which tries the name forms in a fixed order and
 * calls itself, or an embedded manager, for the inner name. These paths share table_ under lock_,
 * which is taken again on nested calls. init must run first, because embedding refuses a manager
 * without an alias and warnings need the log.
 */
#include "installer/core/variable_manager.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/log_console.h"
#include "common/paths.h"
#include "common/secret_values.h"
#include "common/text_utils.h"
#include "platform/environment.h"

namespace {

// Copies at most fieldSize - 1 bytes of text into a record field.
void copyField(char* field, int fieldSize, const char* text) { copyBounded(field, text, fieldSize); }

// Compares against ASCII ranges, so the process locale and UTF-8 bytes above 127 cannot widen what
// counts as a name.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that may follow "[" to open a reference.
bool opensReference(char c) { return c == '$' || c == '/' || c == '?' || c == '_' || isDigit(c) || isAsciiLetter(c); }

// Characters of a name after "$" in a stored expression.
bool isReferenceNameChar(char c) { return c == '$' || c == '_' || isDigit(c) || isAsciiLetter(c); }

// Writes the pieces of an expansion into a caller buffer while they fit and
// counts every byte, so that a measuring pass gives the size needed.
class ExpansionWriter {
public:
    // A buffer without room (length 0 or less) is never written.
    ExpansionWriter(char* buffer, int length)
        : buffer_(buffer && length > 0 ? buffer : nullptr), room_(buffer_ ? size_t(length) - 1 : 0) {}

    // A piece that does not fit is cut at the room left, and later ones are only counted, so the
    // buffer holds a prefix of the expansion. With length 4, appending "ab" and then "cde" stores
    // "abc", and finish returns 6.
    void append(const char* text, size_t n) {
        if (buffer_ && written_ < room_) {
            const size_t take = std::min(n, room_ - written_);
            std::memcpy(buffer_ + written_, text, take);
            written_ += take;
        }
        needed_ += n;
    }
    void append(const char* text) { append(text, std::strlen(text)); }

    // The count including the terminator, clamped to the int range.
    int finish() {
        // written_ never passes room_, which is length - 1, so the terminator always has a place.
        if (buffer_) buffer_[written_] = 0;
        return needed_ + 1 > size_t(INT_MAX) ? INT_MAX : int(needed_ + 1);
    }

private:
    // Null when the writer only measures.
    char* buffer_;
    size_t room_;
    size_t written_ = 0;
    size_t needed_ = 0;
};

// Calls f(name) for each reference "$name" of a stored expression, the name
// read as expandReferences reads it (up to the first character that cannot
// be part of a name), so that "$AB" is no reference to A.
template <class F>
void forEachReference(const char* expression, F&& f) {
    // "$" is itself a name character, so "$A$B" is one reference named "A$B", while "$A/$B" gives
    // "A" and then "B". A lone "$" yields no call here, although expandReferences fails on it.
    for (const char* p = std::strchr(expression, '$'); p; p = std::strchr(p, '$')) {
        const char* start = p + 1;
        const char* end = start;
        while (isReferenceNameChar(*end)) ++end;
        if (end > start) f(std::string_view(start, size_t(end - start)));
        // A doubled "$" starts a name of its own ("$$X" names "$X").
        p = end > start ? end : start;
    }
}

}  // namespace

VariableManager::VariableManager() = default;

VariableManager::~VariableManager() = default;

// Without a log the message is dropped. A long one is bounded by the local buffer.
void VariableManager::warn(const char* format, ...) {
    if (!log_) return;
    char text[4096];
    va_list args;
    va_start(args, format);
    formatBoundedV(text, sizeof text, format, args);
    va_end(args);
    log_->WriteLine(text);
}

ErrorChain& VariableManager::init(ErrorChain& err, const char* alias, PredefinedVariablesCallback* predefined,
                                  PConsole* log) {
    // Checked before anything is stored, so a refused init leaves the manager unchanged.
    if (!alias || !*alias)
        return newError(err, "VariableManager::init", -1, "Failed because variable manager's alias is nullptr or empty");
    alias_.assign(alias);
    predefined_ = predefined;
    log_ = log;
    return err;
}

ErrorChain& VariableManager::addEmbeddedVariableManager(ErrorChain& err, VariableManager* child) {
    static const char* const kOrigin = "VariableManager::addEmbeddedVariableManager";
    if (!child || child->alias_.empty())
        return newError(err, kOrigin, -1, "Failed adding an embedded variable manager, because it has empty alias");
    CriticalSectionLock hold(lock_);
    // Aliases must be unique because findEmbedded returns the first match, and a second manager
    // with the same alias could never be reached.
    for (VariableManager* registered : embedded_) {
        if (std::strcmp(registered->alias(), child->alias()) == 0)
            return newError(err, kOrigin, -1,
                            "Failed adding an embedded variable manager, because a manager with the same alias "
                            "already embedded");
    }
    if (!embedded_.append(child)) return newError(err, kOrigin, -1, "Out of memory");
    return err;
}

VariableManager* VariableManager::findEmbedded(const char* alias, size_t aliasLength) {
    for (VariableManager* registered : embedded_) {
        const char* own = registered->alias();
        // The alias is a slice of a longer name without its own terminator, so the lengths are
        // compared as well: "app" does not match "app2/DIR".
        if (own && std::strlen(own) == aliasLength && std::memcmp(own, alias, aliasLength) == 0) return registered;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Lookups

int VariableManager::lookup(const char* name, char* buffer, int length, VariableRecord* record) {
    if (!name || !*name) return kVariableUndefined;
    CriticalSectionLock hold(lock_);

    // Defined-test: "1" for a defined, non-empty value.
    if (name[0] == '?' && name[1]) {
        // The inner lookup runs only when there is a buffer for the answer. An undefined name and
        // a name with an empty value both give "0". The result code is kVariablePredefined either
        // way, which also makes setImpl refuse names of this form.
        if (buffer && length > 0) {
            char value[kVariableValueSize] = {};
            const int code = lookup(name + 1, value, sizeof value, nullptr);
            copyBounded(buffer, code != kVariableUndefined && value[0] ? "1" : "0", length);
        }
        return kVariablePredefined;
    }
    if (name[0] == '?') return kVariableUndefined;

    // This test comes before the "/" and "$" forms, so modifiers apply to what those forms yield:
    // "child/DIR:0:3" looks up "child/DIR" first and then cuts its value.
    if (std::strchr(name, ':')) return getSubstring(name, buffer, length, record);

    // A slash at the first or last position does not separate an alias. When no manager has the
    // alias, or the child does not know the name, the search goes on with the full name in this
    // manager.
    if (const char* slash = std::strchr(name, '/'); slash && slash != name && slash[1]) {
        if (VariableManager* child = findEmbedded(name, size_t(slash - name))) {
            // Whatever kind of hit the child reports, the caller sees kVariableEmbedded.
            if (child->lookup(slash + 1, buffer, length, record) != kVariableUndefined) return kVariableEmbedded;
        }
    }

    if (name[0] == '$') {
        if (const auto value = platform::environment::get(name + 1)) {
            copyBounded(buffer, value->c_str(), buffer ? length : 0);
            return kVariablePredefined;
        }
        // The buffer is emptied so that a caller who ignores the code does not read an earlier
        // value.
        if (buffer && length > 0) buffer[0] = 0;
        warn("WARNING: Environment variable \"%s\" is not defined!", name + 1);
        return kVariableUndefined;
    }

    // Asked before the table, so a predefined name hides a stored variable of the same name.
    if (predefined_) {
        const int code = predefined_->getPredefinedVariable(name, buffer, length);
        if (code != kVariableUndefined) return code;
    }

    const StoredVariable* stored = table_.lookup(name);
    if (!stored) return kVariableUndefined;
    // The record is filled only for a variable found in a table. For predefined and environment
    // names it stays as the caller passed it.
    if (record) toRecord(*stored, *record);
    copyBounded(buffer, stored->value.c_str(), buffer ? length : 0);
    return kVariableStored;
}

void VariableManager::toRecord(const StoredVariable& stored, VariableRecord& record) {
    record.flags = stored.flags;
    copyField(record.name, sizeof record.name, stored.name.c_str());
    copyField(record.value, sizeof record.value, stored.value.c_str());
    copyField(record.expression, sizeof record.expression, stored.expression.c_str());
    copyField(record.defaultValue, sizeof record.defaultValue, stored.defaultValue.c_str());
}

void VariableManager::fromRecord(const VariableRecord& record, StoredVariable& stored) {
    stored.flags = record.flags;
    stored.name = record.name;
    stored.value = record.value;
    stored.expression = record.expression;
    stored.defaultValue = record.defaultValue;
}

// Reads the value into the caller's buffer and then cuts it there, so the modifiers work on text
// already bounded by length. For DIR = "C:/Tools/bin", "DIR:#/:#/" starts after the first "/"
// (index 3), ends at the next one (index 8) and gives "Tools".
int VariableManager::getSubstring(const char* text, char* buffer, int length, VariableRecord* record) {
    const char* colon = std::strchr(text, ':');
    if (colon == text) return kVariableUndefined;
    const std::string name(text, size_t(colon - text));
    // The name ends before the first colon, so this call cannot come back to getSubstring with the
    // same text.
    const int code = lookup(name.c_str(), buffer, length, record);
    const char* modifiers = colon + 1;
    // A record given by the caller keeps the whole value, since the modifiers change only the
    // buffer. Without a buffer there is nothing to cut.
    if (code == kVariableUndefined || !buffer || length <= 0 || !*modifiers) return code;

    const char* secondColon = std::strchr(modifiers, ':');
    const std::string startText = secondColon ? std::string(modifiers, size_t(secondColon - modifiers)) : modifiers;
    const std::string lengthText = secondColon ? std::string(secondColon + 1) : std::string();
    const std::string value(buffer);
    const int64_t c = int64_t(value.size());

    int64_t start = 0;
    int32_t number = 0;
    if (startText.empty()) {
        start = 0;
    } else if (startText[0] == '#') {
        const size_t found = value.find(startText.c_str() + 1);
        // Steps over the marker text, whose length is that of startText without its "#". A marker
        // that is not found leaves the start at 0.
        start = found == std::string::npos ? 0 : int64_t(found + startText.size() - 1);
    } else if (parseIntStrict(number, startText.c_str())) {
        // A start before the value begins at the value's start.
        start = std::clamp<int64_t>(number, 0, c);
    } else {
        warn("WARNING: Invalid modifier used for substring of a variable: [%s]", text);
        start = 0;
    }

    int64_t end = c;
    if (lengthText.empty()) {
        end = c;
    } else if (lengthText[0] == '#') {
        // The search begins at start, so an end marker lying before the start is not taken.
        const size_t found = value.find(lengthText.c_str() + 1, size_t(start));
        end = found == std::string::npos ? c : int64_t(found);
    } else if (parseIntStrict(number, lengthText.c_str())) {
        // The sum is formed in 64 bits, so a large number cannot overflow before it is limited to
        // the value's size.
        end = std::min<int64_t>(start + number, c);
    } else {
        warn("WARNING: Invalid modifier used for length of a substring of variable: [%s]", text);
        end = c;
    }
    // A negative length gives an empty text: with "abcdef" and "2:-1", end is 1 and is raised to
    // 2. Without this the subtraction below would wrap to a huge count.
    if (end < start) end = start;
    copyBounded(buffer, value.substr(size_t(start), size_t(end - start)).c_str(), length);
    return code;
}

int VariableManager::getDefaultValue(const char* name, char* buffer, int length) {
    if (!name || !buffer) return kVariableUndefined;
    VariableRecord record;
    const int code = lookup(name, buffer, length, &record);
    // lookup has already put the value in the buffer, and the default replaces it only for stored
    // results. Predefined and environment names therefore keep their value.
    if (isStoredResult(code) && length > 0) copyBounded(buffer, record.defaultValue, length);
    return code;
}

// ---------------------------------------------------------------------------
// Setting

int VariableManager::set(const char* name, const char* value, const char* expression, int32_t flags,
                         const char* defaultValue) {
    return setImpl(name, value, expression, flags, defaultValue, false);
}

int VariableManager::setFromOutside(const char* name, const char* value, const char* expression, int32_t flags,
                                    const char* defaultValue) {
    return setImpl(name, value, expression, flags, defaultValue, true);
}

// Common path of set and setFromOutside. A null text keeps the stored one when the variable
// exists. For a new variable a null value takes the default, and the other texts start empty.
int VariableManager::setImpl(const char* name, const char* value, const char* expression, int32_t flags,
                             const char* defaultValue, bool fromOutside) {
    if (!name || !*name) return -1;
    CriticalSectionLock hold(lock_);

    // The child applies these same rules to the rest of the name, and fromOutside goes along, so
    // "child/$NAME" is refused for outside values too. This manager's lock is held during the
    // call, which keeps the parent-before-child lock order.
    if (const char* slash = std::strchr(name, '/'); slash && slash != name && slash[1]) {
        if (VariableManager* child = findEmbedded(name, size_t(slash - name)))
            return child->setImpl(slash + 1, value, expression, flags, defaultValue, fromOutside);
    }

    if (name[0] == '$') {
        if (fromOutside) {
            warn("WARNING: Environment variable \"%s\" can only be set by the installation description; ignored",
                 name + 1);
            return -1;
        }
        // The default stands in for a missing value. Flags and expression have no meaning for an
        // environment variable.
        const char* text = value ? value : defaultValue ? defaultValue : "";
        // The empty text removes the variable.
        // The variable keeps its old value, which the caller's -1 says is not the one asked for.
        (void)platform::environment::set(name + 1, *text ? text : nullptr);
        return -1;
    }

    VariableRecord looked;
    // Runs with a null buffer because only the kind of name matters here. It stops "?name" forms
    // and names the callback answers from getting a table entry that lookup would never reach.
    if (lookup(name, nullptr, 0, &looked) == kVariablePredefined) return -1;

    // Whether the name itself is stored decides between a new and a changed
    // variable (a name such as "A:1" reaches A's record through the
    // substring form, but is not A).
    const uint32_t slot = table_.find(name);
    // A slot at or beyond the capacity means that the name is absent.
    StoredVariable* existing = slot < table_.capacity ? &table_.entries[slot].value : nullptr;
    VariableRecord record;
    // Starting from the stored record is what lets null arguments keep their old texts.
    if (existing) toRecord(*existing, record);
    const int32_t baseFlags = existing && (flags & kVariableKeepFlags) ? existing->flags : flags;

    copyField(record.name, sizeof record.name, name);
    if (defaultValue) copyField(record.defaultValue, sizeof record.defaultValue, defaultValue);
    if (value) copyField(record.value, sizeof record.value, value);
    if (expression) copyField(record.expression, sizeof record.expression, expression);
    if (!existing) {
        if (!defaultValue) record.defaultValue[0] = 0;
        // The default is copied before slashes are collapsed, so both fields then go through the
        // same treatment. The expression is not computed here.
        if (!value) copyField(record.value, sizeof record.value, record.defaultValue);
        if (!expression) record.expression[0] = 0;
    }
    // Uses the flags that will apply after the set, so a kept verbatim flag still protects the new
    // texts.
    if (!(baseFlags & kVariableVerbatim)) {
        collapseSlashes(record.defaultValue);
        collapseSlashes(record.value);
        collapseSlashes(record.expression);
    }

    // A value given to a temporary variable (a password field's among
    // them) is a secret of the run from now on.
    const int32_t storedFlags = existing ? baseFlags : flags;
    // Registers the text as it will be stored, after cutting and collapsing, and does so before
    // the table changes. A value that comes only from the default is not registered.
    if (value && (storedFlags & kVariableTemporary)) secret_values::addSecret(record.value);

    if (!existing) {
        record.flags = flags & ~kVariableKeepFlags;
        auto position = table_.getOrInsert(name, StoredVariable());
        if (!position.valid()) return -1;
        // Must precede trackRecalculation, which reads the flags from the table entry.
        fromRecord(record, position.value());
        trackRecalculation(position.index);
        // Creating a variable returns here, so dependents are recomputed only when an existing one
        // is set.
        return 0;
    }
    record.flags = baseFlags & ~kVariableKeepFlags;
    // A set that does not ask for recalculation ends it, even with kVariableKeepFlags, so the next
    // update does not overwrite the value just given. Stored flags 5 (recalculate and temporary)
    // become 4 after setValue.
    if (!(flags & kVariableRecalculate)) record.flags &= ~kVariableRecalculate;
    // The pointer is still valid because nothing was inserted into the table since find.
    fromRecord(record, *existing);
    trackRecalculation(slot);
    updateDependentsOf(record.name);
    return 0;
}

int VariableManager::assign(const char* text) {
    if (!text || !*text) return -1;
    char name[kVariableNameSize];
    // Has the size of a name, so a value assigned this way holds at most 1023 bytes, less than a
    // variable can store.
    char value[kVariableNameSize];
    if (!textBetween(text, '[', ']', name, sizeof name)) return -1;
    if (!textBetween(text, '\'', '\'', value, sizeof value)) return -1;
    // The keep bit preserves the verbatim and temporary flags of an existing variable. For a new
    // one setImpl strips it, leaving flags 0.
    return set(name, value, nullptr, kVariableKeepFlags, nullptr);
}

// Works directly on the stored value and does not recompute the variables that depend on it.
int VariableManager::resetVariable(const char* name, int mode) {
    if (!name || !*name) return -1;
    CriticalSectionLock hold(lock_);
    if (const char* slash = std::strchr(name, '/'); slash && slash != name && slash[1]) {
        if (VariableManager* child = findEmbedded(name, size_t(slash - name))) {
            // When the child cannot reset the name, the full name is tried in this manager.
            if (child->resetVariable(slash + 1, mode) == 0) return 0;
        }
    }
    VariableRecord looked;
    if (lookup(name, nullptr, 0, &looked) != kVariableStored) return -1;
    // The lookup above also reports kVariableStored for a form such as "A:1", which is no key of
    // the table, so the entry has to be found by its exact name.
    StoredVariable* stored = table_.lookup(name);
    if (!stored) return -1;
    if (mode == 2) {
        stored->value = stored->defaultValue;
        return 0;
    }
    char value[kVariableValueSize];
    // Computed into a local buffer, so a failure leaves the old value in place. An empty
    // expression succeeds and makes the value empty.
    if (!expandReferences(stored->expression.c_str(), value, sizeof value)) return -1;
    stored->value = value;
    return 0;
}

// ---------------------------------------------------------------------------
// Re-evaluation

void VariableManager::updateDependents(const VariableRecord* changed) {
    updateDependentsOf(changed ? changed->name : nullptr);
}

// Call it after each change of an entry's flags. updateDependentsOf visits only the names in this
// set, so a missed call would leave a variable stale or keep recomputing it.
void VariableManager::trackRecalculation(uint32_t slot) {
    const auto& entry = table_.entries[slot];
    if (entry.value.flags & kVariableRecalculate)
        recalculated_.insert(std::string_view(entry.key));
    else
        recalculated_.erase(std::string_view(entry.key));
}

void VariableManager::updateDependentsOf(const char* changedName) {
    // Updates skipped while suspended are not remembered. After enabling them again,
    // updateDependents(nullptr) brings every flagged variable up to date.
    if (updatesSuspended_.load()) return;
    CriticalSectionLock hold(lock_);

    struct Candidate {
        VariableManager* owner;
        StoredVariable* record;
    };
    // The pointers lead into the tables' entries, so no table may gain an entry until the values
    // are written at the end.
    std::vector<Candidate> candidates;
    // The embedded managers stay locked while their records change in place;
    // a manager's own lock is taken before those of its embedded managers.
    std::vector<VariableManager*> locked;
    std::vector<uint32_t> slots;
    // A manager's candidates come in the table's slot order, the order in
    // which a walk of the whole table would meet them.
    auto collect = [&](VariableManager* owner) {
        if (owner->recalculated_.empty()) return;
        slots.clear();
        // find gets no length, so it relies on the terminator that follows each key in the table.
        for (std::string_view key : owner->recalculated_) slots.push_back(owner->table_.find(key.data()));
        std::sort(slots.begin(), slots.end());
        for (uint32_t slot : slots) {
            if (slot >= owner->table_.capacity) continue;
            StoredVariable& record = owner->table_.entries[slot].value;
            // Skips the variable just set, whose explicit value would otherwise be replaced by its
            // expression at once.
            if (changedName && std::strcmp(record.name.c_str(), changedName) == 0) continue;
            candidates.push_back({owner, &record});
        }
    };
    collect(this);
    for (VariableManager* child : embedded_) {
        // Entered by hand and held past this loop, so every way out of the function must call
        // unlockEmbedded. Only directly embedded managers are visited.
        child->lock_.enter();
        locked.push_back(child);
        collect(child);
    }
    auto unlockEmbedded = [&] {
        for (auto it = locked.rbegin(); it != locked.rend(); ++it) (*it)->lock_.leave();
    };
    if (candidates.empty()) {
        unlockEmbedded();
        return;
    }

    // Each variable is computed after those its expression references:
    // repeatedly the first remaining candidate (in collection order) that
    // references no remaining candidate comes next; within a cycle the first
    // remaining one does, so a cycle ends in some order.
    const size_t n = candidates.size();
    // The candidates of each name, first to last (embedded installations
    // may hold a name of their own installation's too).
    std::unordered_map<std::string_view, size_t> firstNamed;
    // Links candidates of equal name, with n as the end mark. Walking backwards makes each chain
    // ascend: for the names A, B, A, firstNamed[A] is 0, nextNamed[0] is 2 and nextNamed[2] is n.
    std::vector<size_t> nextNamed(n, n);
    for (size_t l = n; l-- > 0;) {
        auto [it, fresh] = firstNamed.try_emplace(std::string_view(candidates[l].record->name), l);
        if (!fresh) {
            nextNamed[l] = it->second;
            it->second = l;
        }
    }
    // dependents[l] lists the candidates that wait for l, and pending[k] counts those k still
    // waits for.
    std::vector<std::vector<size_t>> dependents(n);
    std::vector<size_t> pending(n, 0);
    std::vector<size_t> lastReferrer(n, n);  // a name referenced twice counts once
    for (size_t k = 0; k < n; ++k) {
        forEachReference(candidates[k].record->expression.c_str(), [&](std::string_view name) {
            const auto it = firstNamed.find(name);
            // A name that is not being recomputed already has its final value and imposes no
            // order.
            if (it == firstNamed.end()) return;
            for (size_t l = it->second; l < n; l = nextNamed[l]) {
                // A reference to itself would never be resolved and is ignored. The second test
                // keeps "$A;$A" from raising pending twice for one edge.
                if (l == k || lastReferrer[l] == k) continue;
                lastReferrer[l] = k;
                dependents[l].push_back(k);
                ++pending[k];
            }
        });
    }
    // The smallest index comes out first, which keeps collection order among the variables that
    // are ready. With A = "$B" at 0 and B = "$C" at 1, where C is no candidate, only 1 is ready at
    // first, so B is computed before A.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;  // remaining, pending 0
    for (size_t k = 0; k < n; ++k)
        if (pending[k] == 0) ready.push(k);
    std::vector<Candidate> ordered;
    ordered.reserve(n);
    std::vector<bool> done(n, false);
    // Only moves forward, since done entries are never cleared, so the scans for cycles cost n
    // steps in total.
    size_t firstRemaining = 0;
    for (size_t round = 0; round < n; ++round) {
        size_t next;
        if (!ready.empty()) {
            next = ready.top();
            ready.pop();
        } else {
            while (done[firstRemaining]) ++firstRemaining;
            // Only a cycle leaves candidates with none ready. For A = "$B" and B = "$A", A is
            // taken first and computed from B's old value, then B from A's new one.
            next = firstRemaining;
        }
        done[next] = true;
        ordered.push_back(candidates[next]);
        // The done test matters after a cycle was broken: the variable taken early still has a
        // pending count, which can reach zero later and would otherwise queue it twice.
        for (size_t k : dependents[next])
            if (pending[k] > 0 && --pending[k] == 0 && !done[k]) ready.push(k);
    }

    // Each expression is computed by the manager that holds it (its
    // references name that installation's variables). A failed computation
    // keeps the previous value.
    for (const Candidate& candidate : ordered) {
        // A result above 1023 bytes does not fit and counts as a failed computation. Values are
        // written in place, so later candidates read the new ones.
        char value[kVariableNameSize];
        if (candidate.owner->expandReferences(candidate.record->expression.c_str(), value, sizeof value))
            candidate.record->value = value;
    }
    unlockEmbedded();
}

// ---------------------------------------------------------------------------
// Expansion

int VariableManager::expand(const char* text, char* buffer, int length, bool strict) {
    if (!text || !*text) {
        if (buffer && length > 0) buffer[0] = 0;
        return 0;
    }
    ExpansionWriter out(buffer, length);
    const char* p = text;
    while (*p) {
        if (p[0] != '[' || !opensReference(p[1])) {
            // Searches from p + 1 because p may itself be a "[" that opens no reference, as in "[
            // ]". Searching from p would find it again and never advance.
            const char* next = std::strchr(p + 1, '[');
            const size_t n = next ? size_t(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char* nameStart = p + 1;
        const char* close = std::strchr(nameStart, ']');
        // Without a closing bracket the name runs to the end of the text.
        const size_t fullLength = close ? size_t(close - nameStart) : std::strlen(nameStart);
        std::string name(nameStart, fullLength);
        if (name.size() > size_t(kVariableNameSize - 1)) {
            name.resize(kVariableNameSize - 1);
            warn("WARNING: Variable [%s] is too long in the expression \"%s\"", name.c_str(), text);
        }
        char value[kVariableValueSize] = {};
        if (lookup(name.c_str(), value, sizeof value, nullptr) == kVariableUndefined) {
            warn("WARNING: Variable [%s] is not initialized in the expression: \"%s\"", name.c_str(), text);
            if (strict) {
                // Discards what was already written, so a strict failure leaves an empty text and
                // not a partial one.
                if (buffer && length > 0) buffer[0] = 0;
                return 0;
            }
            // Puts the reference back as text, so an undefined name stays visible in the result. A
            // name cut above appears in its cut form, and a missing "]" is added.
            out.append("[", 1);
            out.append(name.c_str(), name.size());
            out.append("]", 1);
        } else {
            out.append(value);
        }
        // Advances by the original length, not that of a cut name, so the tail of an overlong name
        // is not copied as plain text.
        p = close ? close + 1 : nameStart + fullLength;
    }
    return out.finish();
}

bool VariableManager::expandAsValues(const char* text, std::string& out,
                                     std::vector<std::pair<std::string, std::string>>& values, std::string& fault) {
    out.clear();
    values.clear();
    const char* p = text ? text : "";
    // These two bytes frame the markers written below, so a text that already holds one could be
    // mistaken for a marker.
    if (std::strpbrk(p, "\x01\x02")) {
        fault = "it holds a control character";
        return false;
    }
    while (*p) {
        if (p[0] != '[' || !opensReference(p[1])) {
            const char* next = std::strchr(p + 1, '[');
            const size_t n = next ? size_t(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        const char* nameStart = p + 1;
        const char* close = std::strchr(nameStart, ']');
        // Stricter than expand, which takes an unclosed reference to the end of the text. On any
        // failure out and values may be partly filled.
        if (!close) {
            fault = "\"[" + std::string(nameStart) + "\" has no closing \"]\"";
            return false;
        }
        const std::string name(nameStart, size_t(close - nameStart));
        char value[kVariableValueSize] = {};
        if (name.size() > size_t(kVariableNameSize - 1) ||
            lookup(name.c_str(), value, sizeof value, nullptr) == kVariableUndefined) {
            fault = "[" + name + "] is not defined";
            return false;
        }
        out += '\x01';
        // The size before emplace_back is the index of the entry added next, so the order of these
        // steps matters. In "[A]='x'" the reference becomes the bytes 1, "0", 2, and values[0]
        // holds A and its value. A name used twice gets two entries.
        out += std::to_string(values.size());
        out += '\x02';
        values.emplace_back(name, value);
        p = close + 1;
    }
    return true;
}

int VariableManager::expandToString(const char* text, RefString& out, bool strict) {
    // The first pass only measures. An empty text or a strict failure returns 0 and leaves out
    // untouched.
    const int needed = expand(text, nullptr, 0, strict);
    if (needed <= 0) return 0;
    RefString result;
    if (!result.reserve(size_t(needed - 1), false)) return 0;
    // Another thread may change a value between the two passes: the second
    // pass is bounded by the size measured in the first.
    expand(text, result.buffer(), needed, strict);
    RefString::moveAssign(out, result);
    return needed;
}

// Builds the whole result first and copies it only when everything succeeded, so on false the
// buffer keeps its content. The lock is taken for each lookup, not for the whole expression,
// unless the caller already holds it.
bool VariableManager::expandReferences(const char* expression, char* buffer, int length) {
    if (!buffer || length <= 0) return false;
    const char* p = expression ? expression : "";
    std::string result;
    while (*p) {
        if (*p != '$') {
            result += *p++;
            continue;
        }
        const char* nameStart = p + 1;
        const char* nameEnd = nameStart;
        while (isReferenceNameChar(*nameEnd)) ++nameEnd;
        // An empty name (a lone "$") and a name too long to be stored are
        // undefined.
        const size_t nameLength = size_t(nameEnd - nameStart);
        if (nameLength == 0 || nameLength > size_t(kVariableNameSize - 1)) return false;
        const std::string name(nameStart, nameLength);
        char value[kVariableNameSize] = {};
        // The name may itself begin with "$", so "$$PATH" reads the environment variable PATH.
        // Values are inserted as they are, and a "$" inside one is not expanded.
        if (lookup(name.c_str(), value, sizeof value, nullptr) == kVariableUndefined) return false;
        result += value;
        p = nameEnd;
    }
    // One byte is kept for the terminator: a length of 1024 accepts 1023 bytes. A longer result is
    // refused, not cut.
    if (result.size() > size_t(length - 1)) return false;
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return true;
}

void VariableManager::copyVariables(VariableSnapshot& out) {
    CriticalSectionLock hold(lock_);
    out.clear();
    out.reserve(table_.count);
    // The texts are copied while the lock is held, so the snapshot shows one consistent state and
    // stays valid after later sets.
    table_.forEach([&out](const char* name, const StoredVariable& stored) {
        out.push_back(VariableEntry{name, stored.flags, stored.value, stored.expression, stored.defaultValue});
    });
}
