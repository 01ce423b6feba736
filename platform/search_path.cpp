#include "platform/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/trusted_file.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

// The PATH `execvp` (and with it `env`) searches when a program's
// environment has none.
constexpr char kLookupDefault[] = "/bin:/usr/bin";

// Calls `each` with every entry of a PATH value, empty ones included.
template <typename Each>
void forEachEntry(std::string_view path, Each each) {
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(':', begin);
        if (end == std::string_view::npos) end = path.size();
        each(path.substr(begin, end - begin));
        begin = end + 1;
    }
}

// The folders of `path` that pass, joined; the others added to `dropped`.
std::string keptFolders(std::string_view path, std::vector<DroppedSearchFolder>* dropped) {
    std::string kept;
    forEachEntry(path, [&](std::string_view entry) {
        const std::string folder(entry);
        std::string reason;
        if (folder.empty())
            reason = "it is empty (the folder the installer stands in)";
        else if (folder[0] != '/')
            reason = "it is not a full path";
        else if (checkTrustedFolder(folder.c_str(), &reason) == err::Success)
            reason.clear();
        if (reason.empty()) {
            if (!kept.empty()) kept += ':';
            kept += folder;
        } else if (dropped) {
            dropped->push_back({folder, reason});
        }
    });
    return kept;
}

// A PATH value's check, made once: the folders that pass are root's alone,
// so only root could change the answer.
struct CheckedPath {
    std::string kept;
    std::vector<DroppedSearchFolder> dropped;
};

const CheckedPath& checkedOnce(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, CheckedPath>* checked = new std::map<std::string, CheckedPath>;
    std::lock_guard<std::mutex> hold(lock);
    const auto found = checked->find(path);
    if (found != checked->end()) return found->second;
    CheckedPath answer;
    answer.kept = checkedSearchPath(path, &answer.dropped);
    // Entries are never removed (references to them are handed out); a
    // run sees a handful of PATH values.
    return checked->emplace(path, std::move(answer)).first->second;
}

}  // namespace

std::string checkedSearchPath(std::string_view path, std::vector<DroppedSearchFolder>* dropped) {
    if (::geteuid() != 0) return std::string(path);
    std::string kept = keptFolders(path, dropped);
    if (kept.empty()) kept = keptFolders(kSystemSearchPath, dropped);
    return kept.empty() ? std::string(kNoSearchPath) : kept;
}

std::string processSearchPath() {
    return checkedOnce(environment::get("PATH").value_or(kDefaultSearchPath)).kept;
}

std::vector<DroppedSearchFolder> newlyDroppedSearchFolders(const std::string* path) {
    static std::mutex lock;
    static std::set<std::string> named;
    const CheckedPath& checked = checkedOnce(path ? *path : environment::get("PATH").value_or(kDefaultSearchPath));
    std::vector<DroppedSearchFolder> fresh;
    std::lock_guard<std::mutex> hold(lock);
    for (const DroppedSearchFolder& folder : checked.dropped)
        if (named.insert(folder.folder).second) fresh.push_back(folder);
    return fresh;
}

std::string searchPathOf(const std::vector<std::string>& environment) {
    for (const std::string& entry : environment)
        if (entry.rfind("PATH=", 0) == 0) return checkedOnce(entry.substr(5)).kept;
    return checkedOnce(kLookupDefault).kept;
}

void checkSearchPathEntry(std::vector<std::string>& environment) {
    for (std::string& entry : environment)
        if (entry.rfind("PATH=", 0) == 0) entry = "PATH=" + checkedOnce(entry.substr(5)).kept;
}

ErrorCode findInSearchPath(const std::string& name, std::string_view searchPath, std::string* found) {
    ErrorCode result = err::FileNotFound;
    bool done = false;
    forEachEntry(searchPath, [&](std::string_view folder) {
        if (done || folder.empty()) return;
        const std::string candidate = std::string(folder) + "/" + name;
        ErrorCode whyNot = err::FileNotFound;
        if (isExecutableFile(candidate.c_str(), &whyNot)) {
            *found = candidate;
            result = err::Success;
            done = true;
        } else if (whyNot == err::AccessDenied) {
            // As the shell does: a file found but not runnable is reported
            // as such when nothing runnable comes later.
            result = err::AccessDenied;
        }
    });
    return result;
}

}  // namespace platform
