#include "installer/core/folder_rule.h"

#include <vector>

#include "common/paths.h"
#include "installer/core/dialog_records.h"
#include "installer/core/variable_manager.h"
#include "platform/filesystem.h"

std::string normalisedFolderAnswer(const char* text, std::size_t limit) {
    std::string cleaned(text ? text : "");
    if (cleaned.size() > limit) cleaned.resize(limit);
    cleaned.push_back('\0');
    setSeparatorsTrimmed(cleaned.data());
    cleaned.resize(std::char_traits<char>::length(cleaned.c_str()));
    if (cleaned.empty()) return cleaned;

    const bool absolute = cleaned[0] == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= cleaned.size()) {
        size_t end = cleaned.find('/', at);
        if (end == std::string::npos) end = cleaned.size();
        const std::string part = cleaned.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Above the root is the root; a relative path keeps what it
            // cannot resolve (it is refused anyway).
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string folder = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) folder += '/';
        folder += parts[i];
    }
    // "." alone, or "a/..", leaves nothing: the working folder, written so.
    return folder.empty() ? std::string(".") : folder;
}

std::string fileInTheWay(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return {};
    // Each level that is there must be a folder; the first one missing and
    // everything below it would be made.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        std::string level = folder.substr(0, end);
        while (level.size() > 1 && level.back() == '/') level.pop_back();
        if (level.size() > 1) {
            if (!platform::pathExists(level.c_str())) return {};
            if (!platform::isDirectory(level.c_str())) return level;
        }
        if (end == std::string::npos) return {};
    }
}

std::string refusedFolderAnswer(const DialogFieldDescriptor& field, VariableManager& variables,
                                const std::string& folder) {
    if (folder.empty()) return "No folder is given: enter the full path of a folder, starting with \"/\".";
    if (folder[0] != '/')
        return "\"" + folder + "\" is not a full path: a folder is given from the root, starting with \"/\".";
    const std::string file = fileInTheWay(folder);
    if (!file.empty()) return "\"" + file + "\" is a file, not a folder.";
    if (!field.validCondition.empty() && variables.evaluateCondition(field.validCondition.c_str()) == 0) {
        RefString reason;
        if (!field.invalidText.empty()) variables.expandToString(field.invalidText.c_str(), reason, false);
        if (!reason.empty()) return reason.c_str();
        return "\"" + folder + "\" cannot be used for this installation.";
    }
    return {};
}
