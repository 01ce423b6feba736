// The folders of a saved previous installation, given their times back.
//
// A revert puts the saved installation back file by file (its backup, its
// copies, what it set outside its files): every name made or removed in a
// folder gives that folder the time of the change, so a folder that held
// the installation would come back with the revert's time instead of its
// own. Before the installation is removed, the saving therefore reads the
// owner, group, mode and times of each of its folders: those its log made
// (its log's DIR records, each with the levels it made) and those that
// hold its saved files. Once
// everything is back, each folder is opened by the walk that never follows
// a link it has not vetted (platform::openFolderSafely) and given its times
// through that descriptor, never by name; a folder that is no longer the
// one saved (another owner now: something else stands at its path) keeps
// its own. No name is made or removed in them after that, so the times
// stay.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/normal_path.h"
#include "platform/safe_path.h"
#include "platform/trusted_file.h"

namespace {

// The folder holding `path`, normalised; empty for none.
std::string folderOf(const std::string& path) {
    const std::string normal = platform::normalizePath(path);
    const size_t cut = normal.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return {};
    return normal.substr(0, cut);
}

// How deep a normalised path lies: its separators.
long depth(const std::string& path) { return long(std::count(path.begin(), path.end(), '/')); }

}  // namespace

void Installer::saveFolderAttributes(SavedInstallation& saved, const char* logCopy) {
    std::vector<std::string> folders;
    // The run's own copy of the log, read as the saving reads it; without
    // it only the folders of the saved files are known. A DIR record names
    // the deepest folder the installation made and how many levels of it
    // it made.
    std::string reason;
    if (std::FILE* log = logCopy ? platform::openTrustedStream(logCopy, ActionLogFormat::kMaxLogBytes, &reason)
                                 : nullptr) {
        std::string line;
        bool overlong = false;
        while (readLogLine(log, line, &overlong)) {
            trimLineEnd(line);
            if (overlong || !recordIs(line, "DIR")) continue;
            const std::vector<std::string> parts = splitFields(recordFields(line));
            if (parts.size() < 2 || parts[1].empty() || (parts[1][0] != '/' && parts[1][0] != '\\')) continue;
            std::string folder = platform::normalizePath(parts[1]);
            for (long level = std::strtol(parts[0].c_str(), nullptr, 10); level > 0 && !folder.empty(); --level) {
                folders.push_back(folder);
                folder = folderOf(folder);
            }
        }
        std::fclose(log);
    }
    for (const auto& [path, attributes] : saved.fileAttributes) folders.push_back(folderOf(path));
    for (const SavedInstallation::File& file : saved.files) folders.push_back(folderOf(file.original));
    for (const std::string& folder : folders) {
        if (folder.empty() || folder == "/" || saved.folderAttributes.count(folder)) continue;
        platform::DirectoryHandle held;
        platform::FileAttributes attributes;
        // A folder that is not there (or cannot be reached safely) has no
        // time to give back.
        if (platform::openFolderSafely(folder.c_str(), &held).failed() ||
            platform::folderAttributes(held, &attributes).failed() || !attributes.hasTimes)
            continue;
        saved.folderAttributes.emplace(folder, attributes);
    }
}

bool Installer::restoreFolderTimes(const SavedInstallation& saved) {
    std::vector<const std::pair<const std::string, platform::FileAttributes>*> folders;
    for (const auto& entry : saved.folderAttributes) folders.push_back(&entry);
    // The deepest first (a folder's own time does not change its parent's,
    // but a folder that could not be reached leaves those above it as they
    // are already).
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto* a, const auto* b) { return depth(a->first) > depth(b->first); });
    bool ok = true;
    for (const auto* entry : folders) {
        const std::string& path = entry->first;
        const platform::FileAttributes& was = entry->second;
        platform::DirectoryHandle held;
        platform::FileAttributes now;
        const platform::ErrorCode opened = platform::openFolderSafely(path.c_str(), &held);
        // A folder the revert did not make again had nothing of it to give
        // back (its files' failures are said with them).
        if (opened == platform::err::FileNotFound || opened == platform::err::PathNotFound) continue;
        platform::ErrorCode code = opened.failed() ? opened : platform::folderAttributes(held, &now);
        // Not the folder that was saved: another user's now stands there,
        // and keeps its time.
        if (!code.failed() && now.ownership.owner != was.ownership.owner) {
            log("The folder %s belongs to user %u now, not %u: its time is left as it is", path.c_str(),
                unsigned(now.ownership.owner), unsigned(was.ownership.owner));
            continue;
        }
        if (!code.failed()) code = platform::setFolderTimes(held, was);
        if (code.failed()) {
            log("ERROR: Could not give the folder %s its time back (error %d)", path.c_str(), int(code.value()));
            ok = false;
        }
    }
    return ok;
}
