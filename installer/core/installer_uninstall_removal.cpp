// The end of the uninstallation run (installer_uninstall.cpp), once the
// records are undone: the description's wildcard deletions, the folders the
// installation created (deepest records first, only the levels recorded),
// and the registration, with the note of what is left to remove written
// before it goes (removal_note.h). What the registered command needs to
// work again - its saved description, its program, the log and the backup
// file, and the folders that hold them - goes only after the registration,
// by that note; a removal that failed keeps them all for another try.
//
// Deletions stay inside what was recorded: a folder that is not a full path
// below the root is never removed, a folder that holds what the
// installation did not make is kept, and a wildcard entry whose destination
// is empty, relative, the root or still holds an unexpanded reference is
// skipped.
#include <cstring>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/destructive_paths.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/uninstall_run.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"

using uninstall_run::cleanedPath;
using uninstall_run::flushAt;
using uninstall_run::percent;

namespace {

// A path the uninstaller may delete or remove: absolute and not the root,
// once "." and ".." are resolved ("/.." is the root).
bool isDeletablePath(const char* path) {
    if (!path || !isPathSeparator(path[0])) return false;
    return platform::normalizePath(path) != "/";
}

}  // namespace

// The steps of removeFoldersAndRegistration, sharing what they gather.
struct Installer::RemovalSteps {
    RemovalSteps(Installer& installer, UninstallRun& removal, InstallerUI* front)
        : in(installer), run(removal), ui(front) {}
    Installer& in;
    UninstallRun& run;
    InstallerUI* ui;
    // A removal that failed so far keeps what another try needs: the
    // registration, the uninstaller's own files with the log, and the
    // folders that hold them. The user mends the cause and runs the
    // registered command again.
    bool keptForAnotherTry = run.failed;
    // What the registered command needs to work again (see gatherOwnFiles).
    std::vector<std::string> ownFiles;
    RemovalNote note;

    void gatherOwnFiles();
    bool holdsOwnFile(const std::string& folder) const;
    void removeWildcards();
    void removeWildcard(int child, int& childIndex);
    void removeFolders();
    void sayKept();
    void keepForAnotherTry();
    void removeRegistration();
    void registrationNotRemoved(const char* fullName, const std::string& notePath, bool tookOver);
    void finishAfterRegistration(const std::string& notePath);
};

void Installer::removeFoldersAndRegistration(UninstallRun& run, InstallerUI* ui) {
    RemovalSteps steps{*this, run, ui};
    steps.gatherOwnFiles();
    steps.removeWildcards();
    steps.removeFolders();
    // The commit of the deletions begun during the last rounds: one that
    // failed leaves the files' removal unsure on the disk, which the
    // registration's removal must never come before. The registration
    // stays, and its command tries again.
    if (const platform::ErrorCode synced = run.deletionsSynced.end(); synced.failed()) {
        ++uninstallCounts.registry;
        run.failed = true;
        run.report(withReason("FAILED to make the removal of the files durable", synced), true);
    }
    // A folder of the product that stays (a file someone put there): the
    // product is not removed, and its command can try again.
    if (run.failed) steps.keptForAnotherTry = true;
    if (steps.keptForAnotherTry) {
        // For the whole run: no later dialog removes the registration.
        removalKeptForAnotherTry = true;
        steps.sayKept();
        return;
    }
    steps.removeRegistration();
}

void Installer::RemovalSteps::gatherOwnFiles() {
    // What the registered command needs to work again - the saved
    // description, the uninstall program, the log and the backup file -
    // stays until the registration is gone; everything else of the product
    // goes before it. A run killed before the registration went leaves a
    // registered command that works; one killed after it, only those files,
    // their folders and the protected copies, which the note lets any
    // later run remove.
    ownFiles.assign(run.keptForLast.begin(), run.keptForLast.end());
    if (run.ownLog[0]) ownFiles.push_back(cleanedPath(run.ownLog));
    run.logText.at = 0;
    std::string header;
    bool overlong = false;
    if (readLogLine(run.logText, header) && readLogLine(run.logText, header, &overlong) && !overlong) {
        trimLineEnd(header);
        if (!header.empty()) ownFiles.push_back(cleanedPath(header));
    }
    note.files = run.deferred;
    if (run.ownLog[0]) note.log = cleanedPath(run.ownLog);
    note.registration = in.registrationName();
}

bool Installer::RemovalSteps::holdsOwnFile(const std::string& folder) const {
    for (const std::string& own : ownFiles)
        if (own.size() > folder.size() && own.compare(0, folder.size(), folder) == 0 &&
            (folder == "/" || own[folder.size()] == '/'))
            return true;
    return false;
}

void Installer::RemovalSteps::removeWildcards() {
    // One whose folder holds the uninstaller's own files leaves them now
    // and runs again, whole, after the registration.
    const int wildcards = keptForAnotherTry ? -1 : in.document.FindNode("UninstallWildcards", -1);
    if (wildcards < 0) return;
    Table<int> children;
    in.document.GetChildren(wildcards, children);
    int childIndex = 0;
    for (int child : children) removeWildcard(child, childIndex);
    if (ui) ui->addDetail(nullptr, true);
}

void Installer::RemovalSteps::removeWildcard(int child, int& childIndex) {
    const char* mask = in.document[child].text;
    if (!mask || !*mask) return;
    // A guard that cannot be evaluated does not allow a deletion.
    if (in.evaluateCondition(in.document.GetAttribute(child, "Condition")) != 1) return;
    char dest[kPathSize] = {};
    const char* destText = in.document.GetAttribute(child, "Dest");
    if (destText && in.expandText(destText, dest, kPathSize) > kPathSize) dest[0] = 0;
    // Judged and used in the normal form: "victim/sub/.." is "victim".
    normalizeTypedPath(dest);
    if (!isDeletablePath(dest) || std::strchr(dest, '[')) {
        in.log("WARNING: Uninstall: wildcard deletion of \"%s\" skipped: its destination \"%s\" is not a full "
               "path",
               mask, dest);
        return;
    }
    if (const char* reason = refusedWildcardFolder(dest, run.ownFolders)) {
        in.log("WARNING: Uninstall: wildcard deletion of \"%s\" in \"%s\" refused: %s", mask, dest, reason);
        if (ui) ui->addDetail((std::string("Refused to delete ") + dest + "/" + mask + ": " + reason).c_str(), true);
        return;
    }
    auto holds = [&](const char* name) {
        const char* text = in.document.GetAttribute(child, name);
        return text && *text && in.evaluateCondition(text) == 1;
    };
    RemovalNote::Wildcard entry{dest, mask, holds("DeleteDirs"), holds("DeleteParentDirs")};
    const bool holdsOwn = holdsOwnFile(entry.folder);
    if (holdsOwn) note.wildcards.push_back(entry);
    const std::vector<std::string> kept = in.leftByWildcard(entry.folder, holdsOwn ? &ownFiles : nullptr);
    if (const platform::ErrorCode left = removeWildcardMatches(entry, kept.empty() ? nullptr : &kept); left.failed()) {
        // What stays is the product's: its command tries again.
        ++in.uninstallCounts.files;
        run.failed = true;
        run.report(withReason(std::string("FAILED to delete ") + dest + "/" + mask, left), flushAt(childIndex));
    } else if (ui) {
        char text[kPathSize * 2];
        formatBounded(text, sizeof text, "Delete: %s/%s", dest, mask);
        ui->addDetail(text, flushAt(childIndex));
    }
    ++childIndex;
}

void Installer::RemovalSteps::removeFolders() {
    // Deepest records first; the levels that hold the uninstaller's own
    // files go after the registration. A revert keeps nothing of the
    // failed installation for another try: the folders it made go with it.
    Table<DirRecord>& dirRecords = run.dirRecords;
    const int allLines = run.index;
    const int totalWithDirs = allLines + dirRecords.count;
    const bool removeFolders = !keptForAnotherTry || in.revertingInstallation;
    in.madeFolderWalk = &run.removals;
    for (int32_t i = removeFolders ? dirRecords.count - 1 : -1, k = 0; i >= 0; --i, ++k) {
        DirRecord& record = dirRecords[i];
        std::string path = record.path.c_str() ? record.path.c_str() : "";
        if (!path.empty() && !isPathSeparator(path.back())) path += '/';
        // The deepest levels that hold none of them.
        int now = 0;
        std::string folder = path;
        while (now < record.levels) {
            while (folder.size() > 1 && isPathSeparator(folder.back())) folder.pop_back();
            if (folder.empty() || holdsOwnFile(platform::normalizePath(folder))) break;
            ++now;
            const size_t slash = folder.rfind('/');
            folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        }
        if (now < record.levels && !folder.empty()) note.folders.push_back({record.levels - now, folder});
        record.levels = now;
        if (now > 0 && in.removeDirectories(record, &run.detail, ui, in.errorList) == 1) {
            ++in.uninstallCounts.directories;
            run.failed = true;
        }
        if (ui) {
            ui->setProgress(percent(allLines + k, totalWithDirs));
            if (flushAt(k)) ui->addDetail(nullptr, true);
        }
    }
    in.madeFolderWalk = nullptr;
    // Besides its files, the folders the run made in it stay there.
    for (auto& [folder, left] : in.uninstallCounts.replacedFolders) {
        left += run.removals.expectedBelow(folder);
        if (in.errorList) in.errorList->add(replacedFolderText(folder, left).c_str());
    }
}

// What a removal that stops keeps for another try, said only of what is
// there: the undo of a run killed before it registered (or before it wrote
// its uninstaller) keeps no registration (or uninstaller).
void Installer::RemovalSteps::sayKept() {
    std::vector<std::string> kept;
    char fullName[512] = {};
    const bool named = in.getFullname(fullName, sizeof fullName) == 0 && fullName[0];
    if (named && in.isApplicationInstalled(fullName, 0)) kept.push_back("the registration");
    char command[kPathSize] = {};
    if (in.getUninstallCmd(command, kPathSize) == 0 && command[0] && platform::pathExists(command))
        kept.push_back("the uninstaller");
    const std::string protectedLog = named ? protected_copy::pathOf(fullName, protected_copy::Kind::Log) : "";
    if ((run.ownLog[0] && platform::pathExists(run.ownLog)) ||
        (!protectedLog.empty() && platform::pathExists(protectedLog.c_str())))
        kept.push_back(kept.empty() ? "the log" : "its log");
    if (kept.empty()) {
        in.log("Nothing of the installation is left to keep for another try");
        return;
    }
    std::string text;
    for (size_t i = 0; i < kept.size(); ++i)
        text += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + kept[i];
    text[0] = char(text[0] - 'a' + 'A');
    text += kept.size() == 1 ? " is kept for another try" : " are kept for another try";
    in.log("%s", text.c_str());
    if (ui) ui->addDetail(text.c_str(), true);
}

void Installer::RemovalSteps::keepForAnotherTry() {
    keptForAnotherTry = true;
    in.removalKeptForAnotherTry = true;
}

void Installer::RemovalSteps::removeRegistration() {
    // Noted before the registration goes: a run killed after it leaves the
    // note, and the next run of the installer finishes by it.
    const std::string notePath = in.removalNotePath();
    // A note already there names what an earlier removal left: taken over,
    // it is then the only thing that names those leftovers.
    const bool tookOver = !notePath.empty() && platform::pathExists(notePath.c_str());
    std::string unreadable;
    const bool readable = in.takeOverEarlierNote(notePath, &note, &unreadable);
    // A product without a name has no registration to lose.
    const bool noted = notePath.empty() || (readable && in.writeRemovalNote(notePath, note));
    char fullName[512] = {};
    in.systemFailure.clear();
    if (!noted) {
        // Without the note a run killed after the registration went would
        // leave the uninstaller's files and the protected copies with
        // nothing that names them: the registration stays, and its command
        // finishes the removal another time.
        ++in.uninstallCounts.registry;
        run.failed = true;
        keepForAnotherTry();
        run.report(withReasonText(std::string("FAILED to note what is left to remove in ") + notePath,
                                  !readable                       ? unreadable
                                  : in.removalNoteFailure.empty() ? "no state directory"
                                                                  : in.removalNoteFailure),
                   true);
        sayKept();
        return;
    }
    if (in.getFullname(fullName, sizeof fullName) == 0 && fullName[0] && in.registrationFound(fullName) != 0 &&
        !in.unregisterApplication(fullName)) {
        registrationNotRemoved(fullName, notePath, tookOver);
        return;
    }
    finishAfterRegistration(notePath);
}

void Installer::RemovalSteps::registrationNotRemoved(const char* fullName, const std::string& notePath,
                                                     bool tookOver) {
    ++in.uninstallCounts.registry;
    run.failed = true;
    const std::string reason = in.systemFailure;
    // A store that reports a failed commit may have made it all the same:
    // what the registry holds now is what counts.
    const int found = in.registrationFound(fullName);
    if (found < 0) {
        // Neither kept nor gone for sure: everything stays, and the note
        // too, so that either way a later run finishes: the registered
        // command while the registration is there, else the next run of
        // the installer by the note.
        run.report(withReasonText(std::string("FAILED to remove the registration of ") + fullName, reason) +
                       "; whether it is still there cannot be read, so its uninstaller and log stay: what is "
                       "left is removed by the next run of the installer, as " + notePath +
                       " notes, or by its registered command",
                   true);
        keepForAnotherTry();
    } else if (found == 0) {
        // The registration is gone: the removal happened. The note names
        // what is left, and the next run of the installer removes it;
        // nothing more goes now, on a disk that refused the last write.
        run.report(withReasonText(std::string("The registration of ") + fullName +
                                      " is gone, but the registry reported a failure",
                                  reason),
                   true);
        std::string left;
        int count = 0;
        for (const std::string& file : note.files)
            if (platform::pathExists(file.c_str()) && ++count <= 3) left += (count > 1 ? ", " : "") + file;
        if (count > 3) left += " and " + std::to_string(count - 3) + " more";
        const std::string text = "What is left of " + std::string(fullName) + " (" +
                                 (count ? left : std::string("its folders and protected copies")) +
                                 ") is removed by the next run of the installer, as " + notePath + " notes";
        in.log("%s", text.c_str());
        if (ui) ui->addDetail(text.c_str(), true);
    } else {
        run.report(withReasonText(std::string("FAILED to remove the registration of ") + fullName, reason), true);
        // The product is still registered, and its command removes it
        // another time: no later step of this run tries again (one that
        // made it would leave what the registration needs with nothing
        // that names it). A note that took over an earlier one stays: it
        // alone names what that removal left, and the next removal takes
        // it over again. One of this run's own goes: the next removal
        // names the same again.
        keepForAnotherTry();
        if (!notePath.empty() && !tookOver) (void)platform::deleteFile(notePath.c_str());
        sayKept();
    }
}

void Installer::RemovalSteps::finishAfterRegistration(const std::string& notePath) {
    // A revert's undo keeps every record in the copy: its files left for
    // the earlier installation's are named there alone, and should the
    // undo fail, what stays is registered again and its uninstall removes
    // them by that copy. (A revert that ends whole forgets the copy.)
    if (const std::string why = in.revertingInstallation ? std::string() : in.reduceProtectedLogToCleanup();
        !why.empty()) {
        // Nothing is lost (the copy still names every record, all undone),
        // but a disk that refuses is news for the person.
        const std::string text = "The protected copy of the action log could not be cut down to what is left to "
                                 "remove (" + why + "); it keeps every record until it goes";
        in.log("WARNING: %s", text.c_str());
        if (ui) ui->addDetail(text.c_str(), true);
    }
    const RemovalFailures left = in.finishRemoval(note, ui);
    if (left.files > 0 || left.directories > 0) {
        in.uninstallCounts.files += left.files;
        in.uninstallCounts.directories += left.directories;
        run.failed = true;
        // The registration is gone: the note names what is left, and the
        // next run of the installer removes it. (A revert registers what
        // stays again, and says so: its uninstall removes it.)
        if (!notePath.empty() && !in.revertingInstallation) {
            const char* text = "What is left of the product is removed by the next run of the installer";
            in.log("%s", text);
            if (ui) ui->addDetail(text, true);
        }
    } else if (!notePath.empty()) {
        // A note left is read again by the next run, which finds nothing more to remove.
        (void)platform::deleteFile(notePath.c_str());
    }
}

platform::ErrorCode Installer::removeWildcardMatches(const RemovalNote::Wildcard& wildcard,
                                                 const std::vector<std::string>* keep) {
    if (!isDeletablePath(wildcard.folder.c_str()) || wildcard.mask.empty()) return platform::err::Success;
    platform::ErrorCode failure = platform::err::Success;
    (void)InstallerFileUtils::removeMatchingFiles(wildcard.folder.c_str(), wildcard.mask.c_str(), wildcard.deleteDirs,
                                                  keep, &failure);
    // The count says nothing the failure does not: a folder that is not
    // there (gone with the records, or never made) holds nothing to delete.
    if (failure == platform::err::FileNotFound || failure == platform::err::PathNotFound)
        failure = platform::err::Success;
    if (failure.failed() || !wildcard.deleteParentDirs) return failure;
    // Best effort by design: each folder above goes only while it is empty,
    // and one that holds something (the user's) stays without a failure.
    RefString parent = InstallerFileUtils::nearestExistingParent(wildcard.folder.c_str());
    if (!parent.empty() && isDeletablePath(parent.c_str())) InstallerFileUtils::removeDirectoryTree(parent.c_str());
    return platform::err::Success;
}

int Installer::removeDirectories(DirRecord& record, PConsole* detail, InstallerUI* ui, ErrorList* errors) {
    if (record.path.empty() || record.levels <= 0) return 0;
    std::string path = record.path.c_str();
    int result = 0;
    // Records end with a separator. One without is read the same way: its
    // last component is the deepest recorded level, so that removing it
    // does not leave one level more to climb above what was created.
    if (!isPathSeparator(path.back())) path += '/';
    // Each separator from the end cuts one recorded level; nothing above
    // the levels the installation created is touched.
    for (size_t i = path.size() - 1; i > 0 && record.levels > 0; --i) {
        if (!isPathSeparator(path[i])) continue;
        --record.levels;
        std::string level = path.substr(0, i);
        if (removeDirectory(record, level.c_str(), detail, ui, errors)) result = 1;
    }
    return result;
}

int Installer::removeDirectory(DirRecord&, const char* path, PConsole* detail, InstallerUI* ui, ErrorList* errors) {
    if (!path) return 0;
    bool ok = true;
    if (!isDeletablePath(path)) {
        log("WARNING: Uninstall: not removing a folder that is not a full path: %s", path);
        return 0;
    }
    platform::ErrorCode code = platform::err::Success;
    if (platform::pathExists(path)) {
        // Only this folder, only when empty: what the user put there, and
        // the folders above the recorded levels, stay. One whose identity
        // at its making is known goes only as that folder.
        code = madeFolderWalk ? madeFolderWalk->removeMadeFolder(path) : platform::removeOwnDirectory(path);
        if (code == platform::err::FolderReplaced) return keepReplacedFolder(path, ui);
        if (code == platform::err::DirNotEmpty && namesForRestore && namesForRestore->folders.count(path)) {
            // It holds files of the run left for the saved installation's
            // files that the revert puts back next.
            log("Kept folder %s for the earlier installation's files", path);
            platform::SafePath kept;
            platform::EntryStatus status;
            if (!kept.open(path).failed() && !kept.status(&status).failed() &&
                status.type == platform::EntryType::Directory)
                foldersKeptForRestore[path] = status.identity;
            if (detail) detail->Printf("Dir: %s (kept)", path);
            return 0;
        }
        if (code == platform::err::InvalidOwner || code == platform::err::DirNotEmpty) {
            // Another user's folder at the name of one the run made (not
            // the installation's), or one that holds what the installation
            // did not make (a file of its own that could not be deleted is
            // a failure of its own): kept, as every uninstallation keeps
            // it, and no failure.
            const std::string text = code == platform::err::InvalidOwner
                                         ? withReason(std::string("Kept folder ") + path, code)
                                         : std::string("Kept folder ") + path +
                                               ": it holds what the installation did not create";
            log("%s", text.c_str());
            if (detail) detail->Printf("Dir: %s (kept)", path);
            if (ui) {
                ui->keepAlive();
                ui->addDetail(text.c_str(), false);
            }
            return 0;
        }
        if (code != platform::err::Success && platform::pathExists(path)) ok = false;
    } else {
        return 0;
    }
    if (detail) detail->Printf("Dir: %s (%s)", path, ok ? "ok" : "failed");
    if (ui) {
        ui->keepAlive();
        std::string text =
            ok ? std::string("Remove ") + path : withReason(std::string("FAILED to remove ") + path, uint32_t(code));
        if (text.size() > 1559) text.resize(1559);
        if (!ok && errors) errors->add(text.c_str());
        ui->addDetail(text.c_str(), false);
    } else if (!ok && errors) {
        errors->add(withReason(std::string("FAILED to remove ") + path, uint32_t(code)).c_str());
    }
    return ok ? 0 : 1;
}
