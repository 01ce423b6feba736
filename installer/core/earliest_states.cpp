#include "installer/core/earliest_states.h"

#include <algorithm>
#include <string_view>

namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The fields of an "ENV" record as its undo reads them (split at each TAB,
// an empty field keeping its place): the kind, then the variable's name
// (for a CREATE record the rest of the text). Of a REPLACE or CREATE
// record, or with `added` of an ADD record.
bool environmentObject(const std::string& fields, std::string* identity, bool added = false) {
    const std::string_view kind = std::string_view(fields).substr(0, fields.find('\t'));
    if (added ? kind != "ADD" : kind != "REPLACE" && kind != "CREATE") return false;
    const std::vector<std::string> parts = splitFields(fields, kind == "CREATE" ? 2 : 3);
    if (parts.size() < 2) return false;
    *identity = lowerAscii(parts[1]);
    return !identity->empty();
}

// The fields of an "INI" record as its undo reads them (split at each
// TAB): kind, file, section, key; the section compared ignoring ASCII
// case, as the INI writer matches sections.
bool iniObject(const std::string& fields, std::string* identity) {
    const std::vector<std::string> parts = splitFields(fields, 5);
    if (parts.size() < 4) return false;
    if (!parts[0].starts_with("REPLACE") && !parts[0].starts_with("CREATE")) return false;
    *identity = parts[1] + "\n" + lowerAscii(parts[2]) + "\n" + parts[3];
    return true;
}

// A firewall record's rules: a program's record itself, or per protocol
// "port TAB name TAB protocol" of a port's ("PORT" TAB port TAB protocols
// TAB name).
std::vector<std::string> firewallRules(const std::string& fields, std::string* port, std::string* name,
                                       std::vector<std::string>* protocols) {
    std::vector<std::string> parts = splitFields(fields);
    if (parts.size() < 4 || parts[0] != "PORT") return {fields};
    *port = parts[1];
    *name = parts[3];
    for (size_t i = 4; i < parts.size(); ++i) *name += "\t" + parts[i];
    protocols->clear();
    std::vector<std::string> rules;
    for (size_t start = 0; start <= parts[2].size();) {
        size_t end = parts[2].find(';', start);
        if (end == std::string::npos) end = parts[2].size();
        protocols->push_back(parts[2].substr(start, end - start));
        rules.push_back(*port + "\t" + *name + "\t" + protocols->back());
        start = end + 1;
    }
    return rules;
}

}  // namespace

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

void EarliestStates::note(const std::string& line) {
    if (recordIs(line, "ENV")) {
        const std::string fields = recordFields(line);
        std::string identity;
        if (environmentObject(fields, &identity)) {
            firstEnvironment_.emplace(identity, fields);
        } else if (environmentObject(fields, &identity, true) && !firstEnvironment_.count(identity)) {
            std::vector<std::string> parts = splitFields(fields, 3);
            if (parts.size() == 3) addedBefore_[identity].push_back(std::move(parts[2]));
        }
    } else if (recordIs(line, "INI")) {
        const std::string fields = recordFields(line);
        std::string identity;
        if (iniObject(fields, &identity)) firstIni_.emplace(identity, fields);
    } else if (recordIs(line, "REGVAL")) {
        std::vector<std::string> parts = splitFields(recordFields(line));
        if (parts.size() == 2 || parts.size() == 3)
            touchedValues_.insert(registryValueIdentity(parts[0], parts[1], parts.size() == 3 ? parts[2] : ""));
    } else if (recordIs(line, "FIREWALL")) {
        std::string port, name;
        std::vector<std::string> protocols;
        for (std::string& rule : firewallRules(recordFields(line), &port, &name, &protocols))
            touchedRules_.insert(std::move(rule));
    } else if (recordIs(line, ActionLogFormat::kOldStateKey)) {
        std::string kind, firewall;
        OldRegistryValue value;
        if (!parseOldStateRecord(recordFields(line), kind, value, firewall)) return;
        if (kind == "REGVAL") {
            const std::string identity = registryValueIdentity(value.place, value.key, value.name);
            // What the product's own earlier record set is no old state.
            if (!touchedValues_.count(identity)) oldValues_.emplace(identity, std::move(value));
            return;
        }
        std::string port, name;
        std::vector<std::string> protocols;
        const std::vector<std::string> rules = firewallRules(firewall, &port, &name, &protocols);
        if (port.empty()) {
            if (!touchedRules_.count(firewall)) oldFirewall_.push_back(firewall);
            return;
        }
        // Of a port, only the protocols no earlier record added.
        std::string kept;
        size_t count = 0;
        for (size_t i = 0; i < rules.size(); ++i) {
            if (touchedRules_.count(rules[i])) continue;
            kept += (kept.empty() ? "" : ";") + protocols[i];
            ++count;
        }
        if (count == 0) return;
        oldFirewall_.push_back(count == rules.size() ? firewall : "PORT\t" + port + "\t" + kept + "\t" + name);
    }
}

std::string EarliestStates::environmentUndo(const std::string& fields) const {
    std::string identity;
    if (!environmentObject(fields, &identity)) return fields;
    auto first = firstEnvironment_.find(identity);
    if (first == firstEnvironment_.end()) return fields;
    auto added = addedBefore_.find(identity);
    if (added == addedBefore_.end() || first->second.rfind("REPLACE", 0) != 0) return first->second;
    std::vector<std::string> parts = splitFields(first->second, 3);
    if (parts.size() != 3) return first->second;
    // Latest first: each item was added to what the earlier ones left.
    std::string value = parts[2];
    for (auto item = added->second.rbegin(); item != added->second.rend(); ++item) {
        // An insert's item ends with the separator it put after it.
        const bool inserted = !item->empty() && item->back() == ';';
        (void)eraseListItem(&value, inserted ? item->substr(0, item->size() - 1) : *item, !inserted);  // not there: nothing to take out
    }
    return value.empty() ? "CREATE\t" + parts[1] : "REPLACE\t" + parts[1] + "\t" + value;
}

const std::string& EarliestStates::iniUndo(const std::string& fields) const {
    std::string identity;
    if (!iniObject(fields, &identity)) return fields;
    auto first = firstIni_.find(identity);
    return first == firstIni_.end() ? fields : first->second;
}
