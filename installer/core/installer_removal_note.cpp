// The removal note: what a removal still has to delete once the product's
// registration is gone, written before the registration goes, so that a
// removal killed in between, or one whose last deletions failed, is finished
// by the next run of the product (finishInterruptedRemoval) instead of
// leaving files that nothing names. A note an earlier removal left is taken
// over by the next one, never written over while it cannot be read.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/product_state_files.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "platform/state_dir.h"

std::string Installer::removalNotePath() {
    char name[512] = {};
    if (getFullname(name, sizeof name) != 0 || !name[0]) return {};
    return productStateFile(name, ".removal");
}

namespace {

std::string removalNotePathOf(const char* name) {
    if (!name || !*name) return {};
    return productStateFile(name, ".removal");
}

// A field the note can carry: no TAB and no line break.
bool noteField(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

}  // namespace

bool Installer::writeRemovalNote(const std::string& path, const RemovalNote& note) {
    std::string text = "PROTECTED\t" + note.registration + "\n";
    bool whole = noteField(note.registration);
    auto line = [&](std::initializer_list<std::string> fields) {
        std::string joined;
        for (const std::string& field : fields) {
            if (!noteField(field)) {
                whole = false;
                return;
            }
            joined += (joined.empty() ? "" : "\t") + field;
        }
        text += joined + "\n";
    };
    for (const std::string& file : note.files) line({"FILE", file});
    for (const RemovalNote::Wildcard& w : note.wildcards)
        line({"WILDCARD", w.deleteDirs ? "1" : "0", w.deleteParentDirs ? "1" : "0", w.folder, w.mask});
    if (!note.log.empty()) line({"LOG", note.log});
    for (const auto& [levels, folder] : note.folders) line({"DIR", std::to_string(levels), folder});
    if (!whole) log("WARNING: Some of what is left to remove cannot be noted (a TAB or line break in a name)");
    // Its folder is the locks' (made with the first lock of the product).
    if (const platform::ErrorCode made = platform::makeDirectories(path.substr(0, path.rfind('/')));
        made.failed()) {
        removalNoteFailure = systemReason(made);
        return false;
    }
    const platform::ErrorCode written = platform::writeFileAtomic(path, text, 0600);
    removalNoteFailure = written.failed() ? systemReason(written) : std::string();
    return !written.failed();
}

bool Installer::readRemovalNote(const std::string& path, RemovalNote* note, platform::ErrorCode* why) {
    std::string text;
    const platform::ErrorCode read =
        path.empty() ? platform::ErrorCode(platform::err::PathNotFound)
                     : platform::readRegularFile(path.c_str(), kMaxNoteBytes, &text);
    if (why) *why = read;
    if (read.failed()) return false;
    *note = RemovalNote{};
    for (const std::string& raw : splitLogLines(text)) {
        std::string line = raw;
        trimLineEnd(line);
        const std::vector<std::string> parts = splitFields(line);
        if (parts.empty()) continue;
        if (parts[0] == "PROTECTED" && parts.size() == 2) {
            note->registration = parts[1];
        } else if (parts[0] == "FILE" && parts.size() == 2) {
            note->files.push_back(parts[1]);
        } else if (parts[0] == "WILDCARD" && parts.size() == 5) {
            note->wildcards.push_back({parts[3], parts[4], parts[1] == "1", parts[2] == "1"});
        } else if (parts[0] == "LOG" && parts.size() == 2) {
            note->log = parts[1];
        } else if (parts[0] == "DIR" && parts.size() == 3) {
            const long levels = std::strtol(parts[1].c_str(), nullptr, 10);
            if (levels > 0 && levels < 4096) note->folders.emplace_back(int(levels), parts[2]);
        }
    }
    return true;
}

bool Installer::takeOverEarlierNote(const std::string& path, RemovalNote* note, std::string* unreadable) {
    RemovalNote earlier;
    if (path.empty() || !pathExists(path.c_str())) return true;
    platform::ErrorCode unread = platform::err::Success;
    if (!readRemovalNote(path, &earlier, &unread)) {
        // What it names is not known: written over, it would be named by
        // nothing. It stays, as every run keeps a note it cannot read.
        if (unreadable)
            *unreadable = withReason("the note an earlier removal left there cannot be read; it is kept", unread);
        return false;
    }
    if (earlier.registration != note->registration) return true;
    auto absent = [](const auto& list, const auto& item) {
        return std::find(list.begin(), list.end(), item) == list.end();
    };
    for (const std::string& file : earlier.files)
        if (absent(note->files, file)) note->files.push_back(file);
    for (const RemovalNote::Wildcard& w : earlier.wildcards) {
        bool known = false;
        for (const RemovalNote::Wildcard& own : note->wildcards)
            known = known || (own.folder == w.folder && own.mask == w.mask && own.deleteDirs == w.deleteDirs &&
                              own.deleteParentDirs == w.deleteParentDirs);
        if (!known) note->wildcards.push_back(w);
    }
    if (note->log.empty()) note->log = earlier.log;
    // Deepest first is how the folders are removed: the earlier run's come
    // after this run's, which lie inside or beside them.
    for (const auto& folder : earlier.folders)
        if (absent(note->folders, folder)) note->folders.push_back(folder);
    log("What an earlier removal of %s left (noted in %s) is removed with this one", note->registration.c_str(),
        path.c_str());
    return true;
}

std::vector<std::string> Installer::leftByWildcard(const std::string& folder,
                                                  const std::vector<std::string>* own) const {
    std::vector<std::string> left;
    if (own) left = *own;
    if (!namesForRestore) return left;
    std::string inside = folder;
    while (inside.size() > 1 && inside.back() == '/') inside.pop_back();
    if (inside != "/") inside += '/';
    for (const std::string& name : namesForRestore->files)
        if (name.size() > inside.size() && name.compare(0, inside.size(), inside) == 0) left.push_back(name);
    return left;
}

Installer::RemovalFailures Installer::finishRemoval(const RemovalNote& note, InstallerUI* ui) {
    RemovalFailures failures;
    // Only full paths below the root, as every deletion of the uninstaller.
    auto deletable = [](const std::string& path) {
        return !path.empty() && path[0] == '/' && platform::normalizePath(path) != "/";
    };
    for (const std::string& path : note.files) {
        if (!deletable(path)) continue;
        const platform::ErrorCode code = platform::deleteFile(path.c_str());
        if (code == platform::err::Success || code == platform::err::FileNotFound ||
            code == platform::err::PathNotFound) {
            if (ui) ui->addDetail(("Delete " + path).c_str(), false);
        } else {
            ++failures.files;
            const std::string text = withReason("FAILED to delete " + path, code);
            if (ui && errorList) errorList->add(text.c_str());
            if (ui) ui->addDetail(text.c_str(), false);
        }
    }
    for (const RemovalNote::Wildcard& w : note.wildcards) {
        // A revert's undo leaves the names its restore gives back, as it
        // leaves them when a record names them.
        const std::vector<std::string> kept = leftByWildcard(w.folder, nullptr);
        const platform::ErrorCode left = removeWildcardMatches(w, kept.empty() ? nullptr : &kept);
        if (!left.failed()) continue;
        // Still named by the note, which stays for another try.
        ++failures.files;
        const std::string text = withReason("FAILED to delete " + w.folder + "/" + w.mask, left);
        log("%s", text.c_str());
        if (ui && errorList) errorList->add(text.c_str());
        if (ui) ui->addDetail(text.c_str(), false);
    }
    // A log the wildcards left stays, complete: nothing is in progress.
    if (!note.log.empty() && pathExists(note.log.c_str()) && readJournalMark(note.log.c_str(), nullptr, nullptr) &&
        !finishJournal(note.log.c_str()))
        log("WARNING: Could not remove the in-progress mark of the action log %s", note.log.c_str());
    PFileConsole none;
    none.enabled = false;
    for (const auto& [levels, folder] : note.folders) {
        DirRecord record;
        record.levels = levels;
        record.path.assign(folder.c_str());
        if (removeDirectories(record, &none, ui, ui ? errorList : nullptr) == 1) ++failures.directories;
    }
    // A revert whose undo fails here registers what stays again (its
    // registered uninstall finishes it): that uninstall reads the protected
    // copies, the description among them, so they stay with what is left.
    const bool registeredAgain = revertingInstallation && (failures.files > 0 || failures.directories > 0);
    if (!note.registration.empty() && !registeredAgain) protected_copy::removeAll(note.registration);
    return failures;
}

bool Installer::finishInterruptedRemoval(const char* name, InstallerUI* ui) {
    const std::string path = removalNotePathOf(name);
    if (path.empty() || !pathExists(path.c_str()) || isApplicationInstalled(name, 0)) return false;
    RemovalNote note;
    platform::ErrorCode unread = platform::err::Success;
    if (!readRemovalNote(path, &note, &unread)) {
        // What it names is not known, and so not removed: the note stays
        // for a later run (or the person) rather than leaving the product's
        // remains named by nothing.
        const std::string text = withReason("WARNING: The note " + path + " of what the removal of " + name +
                                                " left cannot be read; it is kept, and what it names stays",
                                            unread);
        log("%s", text.c_str());
        if (ui) ui->addDetail(text.c_str(), true);
        return true;
    }
    log("The removal of %s was interrupted after its registration went; removing what it left", name);
    const RemovalFailures left = finishRemoval(note, nullptr);
    // What could not go is still named by the note: a later run tries again.
    if (left.files > 0 || left.directories > 0) {
        log("ERROR: %d files and %d folders of %s could not be removed; the note %s is kept for another try",
            left.files, left.directories, name, path.c_str());
        return true;
    }
    // A note left is read again by the next run, which finds nothing more to remove.
    (void)platform::deleteFile(path.c_str());
    return true;
}
