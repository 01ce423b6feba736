// The state each object had before the product first touched it, read
// from an action log that holds the records of several runs.
//
// An installation over an installed product (without uninstalling it
// first) carries the earlier log's records into its own, ahead of its
// own records. Its records of the same objects then say what the earlier
// runs made, not what was there before the product: the old value of an
// environment variable it replaces is the earlier run's value, a registry
// value or firewall exception it finds is the earlier run's. The
// uninstallation must give back the earliest state, so for every object
// the first record that names it decides:
// - an environment variable replaced or created ("ENV" REPLACE/CREATE):
//   every such record of it is undone as its first one is (the first old
//   value restored, or the variable removed when the first run made it).
//   Items the product appended or inserted ("ENV" ADD) before that first
//   record are part of the old value it saved, not of the state before the
//   product: they are taken out of the value restored (and a value left
//   empty means the variable is removed). The undo goes through the log
//   from its start, so the ADD's own undo comes first and finds its item
//   already replaced away;
// - an INI key (file, section ignoring ASCII case, key) the same;
// - a registry value: the old state ("OLDSTATE" REGVAL) written before its
//   first "REGVAL" record, or none (the value is removed); an old state
//   written after that is the product's own work;
// - a firewall exception: an old state written after a "FIREWALL" record of
//   the same rule (a program, or a port and name for each protocol) does
//   not keep what the product added.
// Records of one object within one run (a log without carried records)
// read as before: a single run records each object's old state first.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "installer/core/action_log.h"

// Removes one occurrence of `item` that stands as whole items of the
// ';'-separated list (the first, or with `last` the last one: where an
// insert or an append put it), together with one separator, so no empty
// item is left where it was. False when the list does not hold it.
bool eraseListItem(std::string* list, const std::string& item, bool last);

class EarliestStates {
public:
    // Every record of the log, in its order, trimmed (pass 1).
    void note(const std::string& line);

    // The "ENV" or "INI" record fields (the text after the key) whose undo
    // `fields` gets: those of the first record of the same object (for an
    // environment variable, without the items added before it; see above).
    std::string environmentUndo(const std::string& fields) const;
    const std::string& iniUndo(const std::string& fields) const;

    // The registry values that existed before the product first set them,
    // by registryValueIdentity.
    const std::unordered_map<std::string, OldRegistryValue>& oldValues() const { return oldValues_; }
    // The fields of the firewall exceptions that existed before the product
    // first added them (firewallFieldsToRemove's old states).
    const std::vector<std::string>& oldFirewall() const { return oldFirewall_; }

private:
    std::unordered_map<std::string, std::string> firstEnvironment_;
    // The items ("ENV" ADD fields after the name) added to a variable
    // before its first REPLACE or CREATE record, in the log's order.
    std::unordered_map<std::string, std::vector<std::string>> addedBefore_;
    std::unordered_map<std::string, std::string> firstIni_;
    std::unordered_set<std::string> touchedValues_;
    std::unordered_map<std::string, OldRegistryValue> oldValues_;
    // Firewall rules the product added: a program's fields, or a port's
    // "port TAB name TAB protocol" for each protocol.
    std::unordered_set<std::string> touchedRules_;
    std::vector<std::string> oldFirewall_;
};
