// The action log's record kinds as their writers build them and their
// readers take them apart, for the round trip that the record table test
// and the record fuzz target make: a record whose every field its writer
// accepts (the field checks of action_log.h) is written to a log, read back
// by the line reader the uninstallation uses, split as its undo splits it,
// and must give back every field as written.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "installer/core/action_log.h"

namespace record_round_trip {

// How a field's writer checks it.
enum class Check {
    Inner,    // stands before others (or must not be empty): innerLogFieldFault
    MayEmpty, // may be empty, ends the record or not: logFieldFault
    Escaped,  // written escaped or as hex: every byte goes, empty too
    Escaped1, // the same, but never empty
    Variable, // a variable's value: anything but a TAB or a line break
};

struct Kind {
    const char* name;
    std::vector<Check> fields;
    // The record line (without its line end) of the fields.
    std::function<std::string(const std::vector<std::string>&)> write;
    // The fields as the kind's reader takes them from the line (its line
    // end gone, trimmed as the readers trim it); false when it refuses it.
    std::function<bool(const std::string&, std::vector<std::string>*)> read;
    // Read without trimming (only the line end goes), as the variable
    // section is.
    bool untrimmed = false;
    // A line of the log's head, read by its place, not as a record.
    bool head = false;
};

inline std::string joined(const char* head, const std::vector<std::string>& fields) {
    std::string line = head;
    for (const std::string& field : fields) line += "\t" + field;
    return line;
}

// The text after the key, split as a reader with `count` fields splits it
// (0: at each TAB), missing fields empty when `count` is given.
inline std::vector<std::string> fieldsOf(const std::string& line, size_t count) {
    std::vector<std::string> out = splitFields(recordFieldsView(line), count);
    if (count) out.resize(count);
    return out;
}

// A record whose fields start with a fixed word (a verb) and whose reader
// splits it into `count` fields: the fields after the word.
inline Kind verbKind(const char* name, const char* key, const char* verb, std::vector<Check> fields, size_t count) {
    const std::string head = std::string(key) + "\t" + verb;
    return Kind{name, fields, [head](const std::vector<std::string>& f) { return joined(head.c_str(), f); },
                [verb, count](const std::string& line, std::vector<std::string>* out) {
                    std::vector<std::string> f = fieldsOf(line, count);
                    if (f.empty() || f[0] != verb) return false;
                    out->assign(f.begin() + 1, f.end());
                    return true;
                }};
}

inline std::vector<Kind> kinds() {
    using C = Check;
    std::vector<Kind> out;
    // The log's head: the saved description's path, then the backup
    // file's (empty when there is none), each a line of its own.
    for (const auto& [name, check] : {std::pair{"HEAD DESCRIPTION", C::Inner}, std::pair{"HEAD BACKUP", C::MayEmpty}})
        out.push_back(Kind{name, {check}, [](const std::vector<std::string>& f) { return f[0]; },
                           [](const std::string& line, std::vector<std::string>* out) {
                               *out = {line};
                               return headLineFault(line) == nullptr;
                           },
                           false, true});
    // FILE: the undo takes the path whole after the verb.
    out.push_back(verbKind("FILE CREATE", "FILE", "CREATE", {C::Inner}, 2));
    out.push_back(verbKind("FILE OVER", "FILE", "OVER", {C::Inner}, 2));
    out.push_back(Kind{"DIR", {C::Inner},
                       [](const std::vector<std::string>& f) { return joined("DIR\t3", f); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::vector<std::string> f = fieldsOf(line, 2);
                           if (f[0] != "3") return false;
                           *out = {f[1]};
                           return true;
                       }});
    out.push_back(Kind{"REGKEY", {C::Inner, C::Inner},
                       [](const std::vector<std::string>& f) { return joined("REGKEY\t2", f); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::vector<std::string> f = fieldsOf(line, 0);
                           if (f.size() != 3 || f[0] != "2") return false;
                           *out = {f[1], f[2]};
                           return true;
                       }});
    // REGVAL: the key's default value (an empty name) has no third field.
    out.push_back(Kind{"REGVAL", {C::Inner, C::Inner, C::MayEmpty},
                       [](const std::vector<std::string>& f) {
                           return "REGVAL\t" + f[0] + "\t" + f[1] + (f[2].empty() ? "" : "\t" + f[2]);
                       },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::vector<std::string> f = fieldsOf(line, 0);
                           if (f.size() != 2 && f.size() != 3) return false;
                           *out = {f[0], f[1], f.size() == 3 ? f[2] : ""};
                           return true;
                       }});
    // ENV: the fields as the environment's undo takes them.
    for (const auto& [name, verb, fields] :
         {std::tuple{"ENV REPLACE", "REPLACE", std::vector<Check>{C::Inner, C::MayEmpty}},
          std::tuple{"ENV CREATE", "CREATE", std::vector<Check>{C::Inner}},
          std::tuple{"ENV ADD", "ADD", std::vector<Check>{C::Inner, C::MayEmpty}}})
        out.push_back(Kind{name, fields,
                           // Copies: the clang of the fuzz build (before 16) cannot
                           // capture a structured binding itself.
                           [verb = std::string(verb)](const std::vector<std::string>& f) { return joined(("ENV\t" + verb).c_str(), f); },
                           [verb = std::string(verb), count = fields.size()](const std::string& line, std::vector<std::string>* out) {
                               std::vector<std::string> f = environmentUndoFields(recordFieldsView(line));
                               if (f[0] != verb) return false;
                               out->assign(f.begin() + 1, f.begin() + 1 + long(count));
                               return true;
                           }});
    for (const char* verb : {"REPLACE", "CREATE", "CREATE_NEWSECTION", "CREATE_NEWFILE"})
        out.push_back(verbKind(verb, "INI", verb, {C::Inner, C::MayEmpty, C::Inner, C::MayEmpty}, 5));
    // SHORTCUT: written and taken back as the launcher's undo does.
    out.push_back(Kind{"SHORTCUT", {C::Inner},
                       [](const std::vector<std::string>& f) { return "SHORTCUT\t" + shortcutUndoEntry(f[0]); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           *out = {shortcutUndoPath(recordFieldsView(line))};
                           return !(*out)[0].empty();
                       }});
    out.push_back(verbKind("MODIFYFILE", "MODIFYFILE", "ADDAFTER", {C::Inner, C::Inner}, 3));
    out.push_back(verbKind("FIREWALL APP", "FIREWALL", "APP", {C::Inner}, 2));
    // A port's rule: its undo takes the port record apart again, and finds
    // the rule by its name.
    out.push_back(Kind{"FIREWALL PORT", {C::Inner, C::Inner},
                       [](const std::vector<std::string>& f) { return joined("FIREWALL\tPORT\t8765", f); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::vector<std::string> kind = fieldsOf(line, 2);
                           if (kind[0] != "PORT") return false;
                           std::vector<std::string> f = splitFields(kind[1], 3);
                           if (f.size() < 3 || f[0] != "8765" || f[1].empty() || f[2].empty()) return false;
                           *out = {f[1], f[2]};
                           return true;
                       }});
    out.push_back(Kind{"OLDSTATE REGVAL", {C::Inner, C::Escaped1, C::Escaped, C::Escaped},
                       [](const std::vector<std::string>& f) {
                           OldRegistryValue value{f[0], f[1], f[2], 3, {f[3].begin(), f[3].end()}};
                           return oldRegistryValueRecord(value);
                       },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::string kind, firewall;
                           OldRegistryValue value;
                           if (!parseOldStateRecord(recordFields(line), kind, value, firewall) || kind != "REGVAL" ||
                               value.type != 3)
                               return false;
                           *out = {value.place, value.key, value.name, {value.data.begin(), value.data.end()}};
                           return true;
                       }});
    out.push_back(Kind{"OLDSTATE FIREWALL", {C::Inner},
                       [](const std::vector<std::string>& f) { return oldFirewallRecord("APP\t" + f[0]); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::string kind, firewall;
                           OldRegistryValue value;
                           if (!parseOldStateRecord(recordFields(line), kind, value, firewall) || kind != "FIREWALL")
                               return false;
                           std::vector<std::string> f = splitFields(firewall, 2);
                           if (f.size() != 2 || f[0] != "APP") return false;
                           *out = {f[1]};
                           return true;
                       }});
    out.push_back(Kind{"JOURNAL", {C::Inner},
                       [](const std::vector<std::string>& f) { return joined("JOURNAL\tINSTALL", f); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::vector<std::string> f = fieldsOf(line, 0);
                           if (f.size() != 2 || f[0] != "INSTALL") return false;
                           *out = {f[1]};
                           return true;
                       }});
    // A variable: its value may be empty; the name never.
    out.push_back(Kind{"VAR", {C::Inner, C::Variable},
                       [](const std::vector<std::string>& f) { return joined("VAR", f); },
                       [](const std::string& line, std::vector<std::string>* out) {
                           std::string name, value;
                           if (!parseVariableRecord(line, name, value)) return false;
                           *out = {name, value};
                           return true;
                       },
                       true});
    return out;
}

// Whether the kind's writer accepts the fields (their count the kind's).
// The writers take their texts from C strings: no field holds a NUL. A
// record whose line (with the CR before its LF) would be longer than the
// reader takes whole, ActionLogFormat::kMaxLineBytes, is refused by its
// writer before the change: it could not be read back whole.
inline bool accepted(const Kind& kind, const std::vector<std::string>& fields) {
    if (fields.size() != kind.fields.size()) return false;
    if (kind.write(fields).size() + 1 > ActionLogFormat::kMaxLineBytes) return false;
    for (size_t i = 0; i < kind.fields.size(); ++i) {
        const std::string& field = fields[i];
        if (field.find('\0') != std::string::npos) return false;
        switch (kind.fields[i]) {
            case Check::Inner:
                if (innerLogFieldFault(field)) return false;
                break;
            case Check::MayEmpty:
                if (logFieldFault(field)) return false;
                break;
            case Check::Escaped:
                break;
            case Check::Escaped1:
                if (field.empty()) return false;
                break;
            case Check::Variable:
                if (field.find_first_of("\t\r\n") != std::string::npos) return false;
                break;
        }
    }
    return true;
}

// The fields with field `index` the longest its record may hold (its line
// with the CR at kMaxLineBytes), `fill` repeated, the others as given.
// Where the others leave no room, the field is `fill` once.
inline std::vector<std::string> withLongestField(const Kind& kind, std::vector<std::string> fields, size_t index,
                                                 char fill) {
    if (index >= fields.size()) return fields;
    // Measured on one and two bytes: an empty field may be written
    // otherwise (left out), and an escaped one takes more than a byte each.
    fields[index].assign(1, fill);
    const size_t one = kind.write(fields).size();
    fields[index].assign(2, fill);
    const size_t perByte = kind.write(fields).size() - one;
    const size_t base = one - perByte;
    const size_t room = ActionLogFormat::kMaxLineBytes - 1;
    fields[index].assign(perByte > 0 && room > base ? std::max<size_t>(1, (room - base) / perByte) : 1, fill);
    return fields;
}

// The records' lines read back from a log's text by the uninstallation's
// line reader, each without its line end (CR LF).
inline std::vector<std::string> readLines(const std::string& text) {
    LogText log;
    log.owned = text;
    log.text = log.owned;
    std::vector<std::string> lines;
    std::string line;
    bool overlong = false;
    while (readLogLine(log, line, &overlong)) {
        if (overlong) line = "<overlong>";
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Empty when each accepted record came back as written; else what did not.
// `through` gives back what a log holds after the lines were written to it.
inline std::string roundTrip(const std::vector<std::pair<const Kind*, std::vector<std::string>>>& records,
                             const std::function<std::string(const std::string&)>& through) {
    std::string text;
    std::vector<const std::pair<const Kind*, std::vector<std::string>>*> written;
    for (const auto& record : records) {
        if (!accepted(*record.first, record.second)) continue;
        text += record.first->write(record.second) + "\r\n";
        written.push_back(&record);
    }
    const std::vector<std::string> lines = readLines(through(text));
    if (lines.size() != written.size())
        return std::to_string(written.size()) + " records written, " + std::to_string(lines.size()) + " lines read";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Kind& kind = *written[i]->first;
        std::vector<std::string> read;
        std::string line = lines[i];
        if (!kind.untrimmed) trimLineEnd(line);
        // The variable section is no record the undo acts on.
        if (!kind.head && std::string(kind.name) != "VAR" && !isReadableRecord(line))
            return std::string(kind.name) + ": the record is not readable";
        if (!kind.read(line, &read)) return std::string(kind.name) + ": its reader refused the record";
        if (read != written[i]->second) {
            std::string why = std::string(kind.name) + ": read back otherwise, field";
            for (size_t f = 0; f < read.size() && f < written[i]->second.size(); ++f)
                if (read[f] != written[i]->second[f]) why += " " + std::to_string(f + 1);
            return why;
        }
    }
    return {};
}

}  // namespace record_round_trip
