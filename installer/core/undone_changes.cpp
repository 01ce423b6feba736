/*
 * Tallies log records by kind and words the nonzero tallies as one line; a record of another kind
 * changes nothing.
 */
#include "installer/core/undone_changes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "installer/core/action_log.h"

void UndoneChanges::count(const std::string& line) {
    // The size test keeps line[n] inside the text; the TAB stops a longer key with the same
    // beginning from matching.
    auto is = [&](const char* key) {
        const size_t n = std::strlen(key);
        return line.size() > n && line[n] == '\t' && recordIs(line, key);
    };
    if (is("FILE") || is("MODIFYFILE")) ++files_;
    else if (is("DIR")) folders_ += madeFolders(line);
    else if (is("REGKEY") || is("REGVAL")) ++registry_;
    else if (is("ENV")) ++environment_;
    else if (is("INI")) ++ini_;
    else if (is("SHORTCUT")) ++shortcuts_;
    else if (is("FIREWALL")) ++firewall_;
}

std::string UndoneChanges::line() const {
    std::string text;
    auto add = [&](int count, const char* one, const char* many) {
        if (count == 0) return;
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(files_, "file", "files");
    add(folders_, "folder", "folders");
    add(registry_, "registry entry", "registry entries");
    add(environment_, "environment variable change", "environment variable changes");
    add(ini_, "INI entry", "INI entries");
    add(shortcuts_, "shortcut", "shortcuts");
    add(firewall_, "firewall exception", "firewall exceptions");
    return text.empty() ? "Undone: nothing, the interrupted run had changed nothing yet" : "Undone: " + text;
}

int UndoneChanges::madeFolders(const std::string& line) {
    // Skips "DIR" and its TAB, which count has checked.
    const char* start = line.c_str() + 4;
    char* end = nullptr;
    const long levels = std::strtol(start, &end, 10);
    // A record without a usable level count still counts as one folder: levels "3" gives 3, "0" or
    // no number gives 1.
    if (end == start || *end != '\t' || levels < 1) return 1;
    // strtol returns LONG_MAX on overflow; the cap keeps the cast within int.
    return int(std::min(levels, 4096L));
}
