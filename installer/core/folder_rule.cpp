#include "installer/core/folder_rule.h"

#include <algorithm>
#include <vector>

#include "common/error.h"
#include "common/failure_reason.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/dialog_records.h"
#include "installer/core/variable_manager.h"
#include "platform/normal_path.h"
#include "platform/resolved_folder.h"

namespace {

// A folder in a refusal is shown with its control characters escaped.
// Built by appending: GCC 12 warns (-Wrestrict, wrongly) on a literal
// prefixed to a string with operator+ at -O2.
std::string quoted(const std::string& text) {
    std::string out(1, '"');
    out += shownText(text);
    out += '"';
    return out;
}

// The refusal for a folder holding a byte that no record of the action log
// can carry (the readers refuse it, or it would split the record); empty
// when there is none. Its name is never trimmed instead: that would install
// somewhere other than was given.
std::string controlRefusal(const std::string& folder) {
    for (char c : folder)
        if (const char* fault = ActionLogFormat::controlByteFault(static_cast<unsigned char>(c)))
            return quoted(folder) + " cannot be recorded in the action log: " + fault +
                   ". Choose a folder without control characters.";
    return {};
}

// The start of a long name, cut before a UTF-8 character, not inside one.
std::string startOf(const std::string& name) {
    constexpr size_t kShown = 24;
    if (name.size() <= kShown) return name;
    size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end) + "...";
}

// The refusal for a path too long for the installer or the system, or
// with a name too long for the system; empty when it fits.
std::string lengthRefusal(const std::string& path) {
    const size_t limit = std::min(kMaxFolderBytes, platform::kMaxPathBytes);
    if (path.size() > limit)
        return "The folder's path is " + std::to_string(path.size()) + " bytes long; it may have at most " +
               std::to_string(limit) + ".";
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start > platform::kMaxNameBytes)
            return "The name " + quoted(startOf(path.substr(start, end - start))) + " in the folder's path is " +
                   std::to_string(end - start) + " bytes long; a name may have at most " +
                   std::to_string(platform::kMaxNameBytes) + ".";
        start = end + 1;
    }
    return {};
}

std::string obstacleText(const platform::ResolvedFolder& resolved) {
    const std::string at = quoted(resolved.at);
    switch (resolved.obstacle) {
        case platform::FolderObstacle::None:
            return {};
        case platform::FolderObstacle::NotAFolder:
            return at + (resolved.type == platform::EntryType::Regular ? " is a file, not a folder."
                                                                       : " is not a folder.");
        case platform::FolderObstacle::DanglingLink:
            return at + " is a link to " + quoted(resolved.linkText) + ", which is not there.";
        case platform::FolderObstacle::RefusedLink:
            return at + " is a link that a user other than root could change: the installer does not follow it.";
        case platform::FolderObstacle::TooManyLinks:
            return at + " leads through too many links.";
        case platform::FolderObstacle::Unreadable: {
            const RefString reason = win32ErrorText(resolved.code);
            return at + " cannot be looked at: " + (reason.empty() ? std::string("unknown error") : reason.c_str()) +
                   ".";
        }
    }
    return {};
}

// The refusal for a folder below which the run would write a path longer
// than it carries; empty when every path fits. Each path is built as the
// run builds it: the folder text expanded and normalised, the name joined.
std::string roomRefusal(const DialogFieldDescriptor& field, VariableManager& variables, const std::string& folder) {
    std::string longestPath;
    for (const PathUnderFolder& under : field.pathsUnder) {
        RefString expanded;
        variables.expandToString(under.folderText.c_str(), expanded, false);
        std::string path = platform::normalizePath(expanded.c_str() ? expanded.c_str() : "");
        if (path.empty() || path.back() != '/') path += '/';
        path = platform::normalizePath(path + under.name);
        if (path.size() > longestPath.size()) longestPath = std::move(path);
    }
    if (longestPath.size() <= kMaxRunPathBytes) return {};
    const size_t over = longestPath.size() - kMaxRunPathBytes;
    const std::string below = folder == "/" ? folder : folder + "/";
    // Named below the folder when it lies there (a description may also
    // name the variable further down a path).
    const std::string shown =
        longestPath.compare(0, below.size(), below) == 0 ? longestPath.substr(below.size()) : longestPath;
    std::string text = "The folder leaves too little room for what is installed in it: " + quoted(shown) +
                       " would have a path of " + std::to_string(longestPath.size()) +
                       " bytes, and a path may have at most " + std::to_string(kMaxRunPathBytes) + ".";
    if (folder.size() > over) text += " Choose a folder of at most " + std::to_string(folder.size() - over) + " bytes.";
    return text;
}

}  // namespace

FolderAnswer resolvedFolderAnswer(const std::string& typed) {
    FolderAnswer answer;
    // Trimmed only: its ".." are the system's to resolve, through links.
    std::string cleaned = typed;
    cleaned.push_back('\0');
    trimPathBlanks(cleaned.data());
    cleaned = platform::nativePath(cleaned.c_str());
    if (cleaned.empty()) {
        answer.refusal = "No folder is given: the installation needs the full path of a folder, starting with \"/\".";
        return answer;
    }
    answer.refusal = controlRefusal(cleaned);
    if (answer.refusal.empty()) answer.refusal = lengthRefusal(cleaned);
    if (!answer.refusal.empty()) {
        // Never cut: the field keeps the whole text and stays refused.
        answer.folder = cleaned;
        return answer;
    }
    const platform::ResolvedFolder resolved = platform::resolveFolder(cleaned);
    answer.folder = resolved.path;
    if (answer.folder[0] != '/') {
        answer.refusal =
            quoted(answer.folder) + " is not a full path: a folder is given from the root, starting with \"/\".";
        return answer;
    }
    answer.refusal = obstacleText(resolved);
    if (answer.refusal.empty()) answer.refusal = lengthRefusal(answer.folder);
    // The paths the run writes are built from texts where "[" opens a
    // variable, and a path still holding one after expansion is refused
    // file by file (it could name a place nobody meant): such a folder would
    // take the answer and then fail every file. It is refused here instead.
    if (answer.refusal.empty() && answer.folder.find('[') != std::string::npos)
        answer.refusal = quoted(answer.folder) +
                         " holds \"[\", which the installer reads as the start of a variable in the paths it writes: "
                         "choose a folder without \"[\".";
    // A program the run starts from the folder is named in a command line,
    // where a double quote ends its path: the rest of the folder's name
    // would become arguments of another program.
    if (answer.refusal.empty() && answer.folder.find('"') != std::string::npos)
        answer.refusal = quoted(answer.folder) +
                         " holds a double quote, which ends a program's path in the command lines the installer "
                         "runs: choose a folder without one.";
    return answer;
}

std::string whatIsInTheWay(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return {};
    std::string text = obstacleText(platform::resolveFolder(folder));
    // A line of a failure list goes on after it: no full stop of its own.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string refusedFolderAnswer(const DialogFieldDescriptor& field, VariableManager& variables,
                                const FolderAnswer& answer) {
    if (!answer.refusal.empty()) return answer.refusal;
    if (std::string room = roomRefusal(field, variables, answer.folder); !room.empty()) return room;
    if (field.validCondition.empty()) return {};
    std::string fault;
    const int holds = variables.evaluateRule(field.validCondition.c_str(), &fault);
    if (holds < 0)
        return "The description's folder rule " + quoted(field.validCondition.c_str()) + " cannot be evaluated: " +
               fault + ".";
    if (holds == 0) {
        RefString reason;
        if (!field.invalidText.empty()) variables.expandToString(field.invalidText.c_str(), reason, false);
        if (!reason.empty()) return reason.c_str();
        return quoted(answer.folder) + " cannot be used for this installation.";
    }
    return {};
}
