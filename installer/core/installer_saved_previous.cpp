// The saved previous installation, kept where a killed run cannot lose it.
//
// An upgrade with the backup option saves the product's previous
// installation before it removes it (installer_revert.cpp): its files'
// backup and folder list, copies of its log, description, backup file and
// protected copies, what it set outside its files, its registration's
// values. A revert puts all of that back. Held in the run's temporary
// folder, that state died with a killed run (the next start deletes dead
// run folders), and a revert killed halfway left neither the new version
// nor the old one whole. So it lives in a folder of the state directory
// beside the protected copies (protected_copy::previousFolder, root's
// alone), and is a journal of its own:
//
//   "saved.list"  what the folder holds (below), written whole (beside its
//                 name, synced, renamed) once everything it names is on
//                 disk: without it the folder is an unfinished saving;
//   "reverting"   the revert's mark, written before the revert's first
//                 change: a folder with it is a revert the next run
//                 finishes (the new version's journal is undone as every
//                 killed run's is, then the saved installation is put back
//                 and registered last); a folder without it is what an
//                 upgrade that ended, or was killed before its revert,
//                 left, and goes.
//
// The list's lines: a kind, then TAB-separated fields, texts as lower-case
// hex ("-" for an empty one):
//   APP name filesBackup folderList      the uninstall backup of the files
//   TEMP source copy                     a backup file of it, copied aside
//   FILE original copy existed attrs...  a file given back whole
//   PROTECTED registration               its protected copies are among them
//   REG root key registered              its registration's key
//   VALUE name type data                 one value of it, in their order
//   ATTR path attrs...                   a backed-up file's owner and times
//   FOLDER path attrs...                 a folder's owner and times (a run
//                                        that knows none passes over it)
//   STATE path                           what it set outside its files
//   END
// attrs: owner group mode hasTimes accessS accessNs modifyS modifyNs.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/placed_file.h"
#include "installer/core/protected_copy.h"
#include "platform/filesystem.h"
#include "platform/state_dir.h"
#include "platform/trusted_file.h"

namespace {

constexpr const char* kListName = "saved.list";
constexpr const char* kRevertMark = "reverting";
// Far more than the list of any installation: its paths and its
// registration's values.
constexpr std::uint64_t kMaxListBytes = std::uint64_t(64) << 20;

std::string hex(const std::string& text) {
    return hexField(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool unhex(const std::string& field, std::string& out) {
    std::vector<uint8_t> bytes;
    if (!parseHexField(field, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::string attributesText(const platform::FileAttributes& a) {
    return std::to_string(a.ownership.owner) + "\t" + std::to_string(a.ownership.group) + "\t" +
           std::to_string(a.ownership.mode) + "\t" + (a.hasTimes ? "1" : "0") + "\t" +
           std::to_string(a.accessSeconds) + "\t" + std::to_string(a.accessNanoseconds) + "\t" +
           std::to_string(a.modifySeconds) + "\t" + std::to_string(a.modifyNanoseconds);
}

// Eight fields from `at` on.
bool parseAttributes(const std::vector<std::string>& f, size_t at, platform::FileAttributes* a) {
    if (f.size() < at + 8) return false;
    a->ownership.owner = uint32_t(std::strtoul(f[at].c_str(), nullptr, 10));
    a->ownership.group = uint32_t(std::strtoul(f[at + 1].c_str(), nullptr, 10));
    a->ownership.mode = unsigned(std::strtoul(f[at + 2].c_str(), nullptr, 10)) & 07777;
    a->ownership.regular = true;
    a->hasTimes = f[at + 3] == "1";
    a->accessSeconds = std::strtoll(f[at + 4].c_str(), nullptr, 10);
    a->accessNanoseconds = std::strtoll(f[at + 5].c_str(), nullptr, 10);
    a->modifySeconds = std::strtoll(f[at + 6].c_str(), nullptr, 10);
    a->modifyNanoseconds = std::strtoll(f[at + 7].c_str(), nullptr, 10);
    return true;
}

}  // namespace

platform::ErrorCode Installer::dropSavedPreviousList(const std::string& folder) {
    // A list that stays keeps its mark: the saving stays as a revert left
    // it, which the next try (or run) takes up by the same rule.
    for (const char* name : {kListName, kRevertMark}) {
        const platform::ErrorCode code = platform::deleteFile((folder + "/" + name).c_str());
        if (code.failed() && code != platform::err::FileNotFound && code != platform::err::PathNotFound) return code;
    }
    return platform::err::Success;
}

platform::ErrorCode Installer::removeSavedPreviousFolder(const std::string& folder) {
    if (folder.empty()) return platform::err::Success;
    // The list and the mark first: a kill in between leaves a folder
    // without a list, an unfinished saving that the next run removes.
    // Where the list or the mark stays, so does what they name: never a
    // list naming copies that are gone.
    if (const platform::ErrorCode dropped = dropSavedPreviousList(folder); dropped.failed()) return dropped;
    std::vector<platform::DirEntry> entries;
    if (platform::findFiles(folder.c_str(), "*", &entries) == platform::err::Success)
        // Without its list the folder is an unfinished saving: what cannot
        // go now, the next run removes.
        for (const platform::DirEntry& entry : entries) (void)platform::deleteFile((folder + "/" + entry.name).c_str());
    // A folder that stays is such a saving too.
    (void)platform::removeDirectory(folder.c_str());
    return platform::err::Success;
}

bool Installer::beginSavedPrevious(const char* registration, std::string* failure) {
    // What an earlier run left was dealt with by this run's start; a folder
    // still there is no saving of this run's.
    const std::string stale = protected_copy::previousFolder(registration ? registration : "", false);
    // A list that stays is taken up only by a recovery of a run whose
    // journal is marked, and this run's saving replaces it.
    if (!stale.empty() && platform::pathExists(stale.c_str())) (void)removeSavedPreviousFolder(stale);
    platform::ErrorCode why = platform::err::Success;
    savedPreviousFolder = protected_copy::previousFolder(registration ? registration : "", true, &why);
    if (savedPreviousFolder.empty()) {
        const std::string text = withReason("no folder of the state directory can hold it", why);
        log("ERROR: The previous installation cannot be saved: %s", text.c_str());
        if (failure) *failure = text;
    }
    return !savedPreviousFolder.empty();
}

int Installer::savedFileName(char* buffer, int size, std::string* failure) {
    if (savedPreviousFolder.empty()) {
        const int made = getTempFileName(buffer, size);
        if ((made != 0 || !buffer || !buffer[0]) && failure) *failure = "no file could be made in the run's folder";
        return made;
    }
    platform::ErrorCode why = platform::err::Success;
    const int made = makeTempFileNameIn(savedPreviousFolder, buffer, size, &why);
    if (made != 0 && failure) *failure = withReason("no file could be made in " + savedPreviousFolder, why);
    return made;
}

bool Installer::writeSavedPreviousList(std::string* failure) {
    if (savedPreviousFolder.empty()) {
        if (failure) *failure = "no folder of the state directory holds it";
        return false;
    }
    std::string text;
    auto line = [&text](std::initializer_list<std::string> fields) {
        std::string joined;
        for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
        text += joined + "\n";
    };
    for (int i = 0; i < uninstallTempFiles.count; ++i) {
        const UninstallTempFiles& entry = uninstallTempFiles[i];
        line({"APP", hex(entry.applicationName.c_str() ? entry.applicationName.c_str() : ""),
              hex(entry.backupFile.c_str() ? entry.backupFile.c_str() : ""),
              hex(entry.directoryListFile.c_str() ? entry.directoryListFile.c_str() : "")});
        if (size_t(i) >= savedInstallations.size()) continue;
        const SavedInstallation& saved = savedInstallations[size_t(i)];
        for (const SavedInstallation::File& file : saved.files)
            line({"FILE", hex(file.original), hex(file.copy), file.existed ? "1" : "0", file.haveAttributes ? "1" : "0",
                  attributesText(file.attributes)});
        if (!saved.protectedRegistration.empty()) line({"PROTECTED", hex(saved.protectedRegistration)});
        line({"REG", std::to_string(uint32_t(saved.root)), hex(saved.registryKey), saved.registered ? "1" : "0"});
        for (const SavedInstallation::Value& value : saved.values)
            line({"VALUE", hex(value.name), std::to_string(value.type), hexField(value.data.data(), value.data.size())});
        for (const auto& [path, attributes] : saved.fileAttributes) line({"ATTR", hex(path), attributesText(attributes)});
        for (const auto& [path, attributes] : saved.folderAttributes)
            line({"FOLDER", hex(path), attributesText(attributes)});
        if (!saved.stateFile.empty()) line({"STATE", hex(saved.stateFile)});
    }
    for (const BackupTempFile& entry : backupTempFiles)
        line({"TEMP", hex(entry.sourcePath.c_str() ? entry.sourcePath.c_str() : ""),
              hex(entry.temporaryPath.c_str() ? entry.temporaryPath.c_str() : "")});
    line({"END"});
    const std::string list = savedPreviousFolder + "/" + kListName;
    const platform::ErrorCode code = platform::writeFileAtomic(list, text, 0600);
    if (code != platform::err::Success) {
        const std::string why = withReason("its list " + list + " could not be written", code);
        log("ERROR: The previous installation cannot be saved: %s", why.c_str());
        if (failure) *failure = why;
    }
    return code == platform::err::Success;
}

bool Installer::makeSavingDurable(DurableBatch& batch, std::string* failure) {
    const platform::ErrorCode synced = batch.makeDurable();
    if (!synced.failed()) return true;
    const std::string why = withReason("its copies in " + savedPreviousFolder + " could not be synced", synced);
    log("ERROR: The previous installation cannot be saved: %s", why.c_str());
    if (failure) *failure = why;
    return false;
}

bool Installer::markRevertStarted() {
    if (savedPreviousFolder.empty() || savedInstallations.empty()) return true;
    const platform::ErrorCode code = platform::writeFileAtomic(savedPreviousFolder + "/" + kRevertMark, "", 0600);
    if (code != platform::err::Success)
        log("ERROR: Could not mark the revert as begun in %s (error %d)", savedPreviousFolder.c_str(), int(code));
    return code == platform::err::Success;
}

void Installer::abandonRevert() {
    if (savedPreviousFolder.empty()) return;
    // A failed mark may be there all the same (written, its folder unsynced).
    const std::string mark = savedPreviousFolder + "/" + kRevertMark;
    platform::ErrorCode code = platform::deleteFile(mark.c_str());
    if (code == platform::err::FileNotFound || code == platform::err::PathNotFound) code = platform::err::Success;
    // Gone for good before the remainder is registered.
    if (!code.failed()) code = platform::syncFolderOf(mark.c_str());
    if (!code.failed()) return;
    // A saving without its list is never put back: what stays of the
    // folder, the next run removes.
    log("WARNING: The revert's mark in %s could not be removed (error %d); the saved previous installation is "
        "given up",
        savedPreviousFolder.c_str(), int(code));
    // The mark that stays was said above; with the list gone it puts nothing back.
    (void)dropSavedPreviousList(savedPreviousFolder);
    (void)platform::syncFolderOf(mark.c_str());
}

bool Installer::loadSavedPrevious(const std::string& folder) {
    std::string text, why;
    if (platform::readTrustedFile((folder + "/" + kListName).c_str(), kMaxListBytes, &text, &why) !=
        platform::err::Success) {
        log("ERROR: The list of the saved previous installation in %s cannot be read: %s", folder.c_str(), why.c_str());
        return false;
    }
    // Every copy it names lies in its own folder.
    const std::string inside = folder + "/";
    auto own = [&inside](const std::string& path) { return path.empty() || path.compare(0, inside.size(), inside) == 0; };
    Table<UninstallTempFiles> entries{100};
    std::vector<SavedInstallation> saved;
    std::vector<BackupTempFile> temporaries;
    bool ended = false, whole = true;
    for (const std::string& raw : splitLogLines(text)) {
        std::string line = raw;
        trimLineEnd(line);
        if (line.empty()) continue;
        const std::vector<std::string> f = splitFields(line);  // a line that is not empty has a first field
        if (f[0] == "END") {
            ended = true;
        } else if (f[0] == "APP" && f.size() == 4) {
            std::string name, files, folders;
            whole = whole && unhex(f[1], name) && unhex(f[2], files) && unhex(f[3], folders) && own(files) &&
                    own(folders);
            UninstallTempFiles entry;
            entry.applicationName.assign(name.c_str());
            entry.backupFile.assign(files.c_str());
            entry.directoryListFile.assign(folders.c_str());
            entries.append(entry);
            saved.emplace_back();
        } else if (saved.empty()) {
            if (f[0] != "TEMP") whole = false;
        } else if (f[0] == "FILE" && f.size() == 13) {
            SavedInstallation::File file;
            whole = whole && unhex(f[1], file.original) && unhex(f[2], file.copy) && own(file.copy) &&
                    parseAttributes(f, 5, &file.attributes);
            file.existed = f[3] == "1";
            file.haveAttributes = f[4] == "1";
            saved.back().files.push_back(file);
        } else if (f[0] == "PROTECTED" && f.size() == 2) {
            whole = whole && unhex(f[1], saved.back().protectedRegistration);
        } else if (f[0] == "REG" && f.size() == 4) {
            saved.back().root = platform::registry::Root(uint32_t(std::strtoul(f[1].c_str(), nullptr, 10)));
            whole = whole && unhex(f[2], saved.back().registryKey);
            saved.back().registered = f[3] == "1";
        } else if (f[0] == "VALUE" && f.size() == 4) {
            SavedInstallation::Value value;
            whole = whole && unhex(f[1], value.name) && parseHexField(f[3], value.data);
            value.type = uint32_t(std::strtoul(f[2].c_str(), nullptr, 10));
            saved.back().values.push_back(std::move(value));
        } else if (f[0] == "ATTR" && f.size() == 10) {
            std::string path;
            platform::FileAttributes attributes;
            whole = whole && unhex(f[1], path) && parseAttributes(f, 2, &attributes);
            saved.back().fileAttributes[path] = attributes;
        } else if (f[0] == "FOLDER" && f.size() == 10) {
            std::string path;
            platform::FileAttributes attributes;
            whole = whole && unhex(f[1], path) && parseAttributes(f, 2, &attributes);
            attributes.ownership.regular = false;
            saved.back().folderAttributes[path] = attributes;
        } else if (f[0] == "STATE" && f.size() == 2) {
            whole = whole && unhex(f[1], saved.back().stateFile) && own(saved.back().stateFile);
        }
        if (f[0] == "TEMP" && f.size() == 3) {
            std::string source, copy;
            whole = whole && unhex(f[1], source) && unhex(f[2], copy) && own(copy);
            BackupTempFile entry;
            entry.sourcePath.assign(source.c_str());
            entry.temporaryPath.assign(copy.c_str());
            temporaries.push_back(entry);
        }
    }
    if (!ended || !whole || entries.count == 0) {
        log("ERROR: The list of the saved previous installation in %s is damaged", folder.c_str());
        return false;
    }
    uninstallTempFiles.clear();
    for (UninstallTempFiles& entry : entries) uninstallTempFiles.append(entry);
    savedInstallations = std::move(saved);
    backupTempFiles.clear();
    for (BackupTempFile& entry : temporaries) backupTempFiles.append(entry);
    savedPreviousFolder = folder;
    return true;
}

bool Installer::dropSavingOfEndedRevert(const char* name, bool journalMarked, std::string* failure) {
    const std::string folder = protected_copy::previousFolder(name ? name : "", false);
    if (folder.empty() || !platform::pathExists((folder + "/" + kRevertMark).c_str())) return false;
    // A revert registers the installation it puts back last, and removes
    // the saving after: with the product registered and no journal in
    // progress, the saving is all that is left of a revert that ended (or
    // of one killed before it undid a finished installation, which stays
    // whole and registered). Put back again, it would undo what was done
    // to the installation since, or lay the previous one over it; left
    // until that installation is uninstalled, it would read as a revert
    // interrupted and bring it back.
    if (journalMarked || !isApplicationInstalled(name, 0)) return false;
    log("A saved previous installation of %s is removed (%s): the product is registered with no run of it in "
        "progress, so the revert begun over it had ended, or had undone nothing",
        name, folder.c_str());
    platform::ErrorCode code = removeSavedPreviousFolder(folder);
    // Gone for good before anything that relies on it changes: the folder
    // that held it, or (where some of it stays) the saving's own.
    if (!code.failed())
        code = platform::syncFolderOf(platform::pathExists(folder.c_str()) ? (folder + "/" + kListName).c_str()
                                                                           : folder.c_str());
    if (!code.failed()) return true;
    const std::string text = withReason("The saved previous installation of " + std::string(name) + " in " +
                                            folder + " could not be removed",
                                        code);
    log("ERROR: %s", text.c_str());
    if (failure) *failure = text;
    return true;
}

bool Installer::takeSavedPrevious(const char* name, bool journalMarked) {
    const std::string folder = protected_copy::previousFolder(name ? name : "", false);
    if (folder.empty() || !platform::pathExists(folder.c_str())) return false;
    // What stays of it when it cannot go was said; the next run tries again
    // while the product is registered.
    if (name && dropSavingOfEndedRevert(name, journalMarked)) return false;
    const bool revertBegun = platform::pathExists((folder + "/" + kRevertMark).c_str());
    if (revertBegun || journalMarked) {
        if (loadSavedPrevious(folder)) {
            log("An upgrade of %s was interrupted%s: the previous installation saved in %s is put back", name,
                revertBegun ? " during its revert" : "", folder.c_str());
            return true;
        }
        // A list not written yet: the saving was unfinished, and nothing
        // of the previous installation was removed on the strength of it.
        if (platform::pathExists((folder + "/" + kListName).c_str()))
            log("ERROR: The saving of the previous installation of %s in %s cannot be read; it cannot be put back",
                name, folder.c_str());
    } else {
        log("A saved previous installation of %s that no run needs is removed (%s)", name, folder.c_str());
    }
    // Such a saving is put back by no run: one whose list stays is
    // unreadable, or was never needed.
    (void)removeSavedPreviousFolder(folder);
    return false;
}

void Installer::keepSavedPreviousForNextRun() {
    uninstallTempFiles.clear();
    savedInstallations.clear();
    backupTempFiles.clear();
    savedPreviousFolder.clear();
}

bool Installer::finishInterruptedRevert(InstallerUI* ui, const char* name) {
    char text[1024];
    formatBounded(text, sizeof text, "The previous installation of %s is put back", name);
    log("%s", text);
    if (ui) ui->startupNotice(StartupNotice::Line, text);
    // The revert goes on as it would have: the saved installation comes
    // back, its registration last.
    const bool restored = restoreSavedInstallations(ui) == 0;
    // Either way the saving goes: what is back of the previous
    // installation is registered (its registration was written last), so
    // its registered uninstall removes it. Where its log, protected copies
    // or registration are not back, it is not registered, and the saving
    // stays for the next run.
    if (savingNeededAgain)
        keepSavedPreviousForNextRun();
    else
        deleteSavedInstallations();
    if (restored) return true;
    formatBounded(text, sizeof text,
                  savingNeededAgain ? "ERROR: The previous installation of %s could not be put back completely (see "
                                      "the log); it is not registered, and stays saved for the next run to put back"
                                    : "ERROR: The previous installation of %s could not be put back completely (see "
                                      "the log); it stays registered, and nothing else is done",
                  name);
    log("%s", text);
    if (ui) ui->startupNotice(StartupNotice::Line, text);
    if (errorList) errorList->add(text);
    return false;
}

void Installer::keepRemovable(InstallerUI* ui) {
    char name[512] = {};
    if (getFullname(name, sizeof name) != 0 || !name[0]) return;
    ErrorChain err;
    registerApplication(err);
    // A registration whose write reported a failure may be there all the
    // same (or from before): the registry, read again, tells.
    const bool registered = !err || isApplicationInstalled(name, 0);
    const std::string stays = whatStays();
    char logPath[kPathSize] = {};
    getInstallLogFile(logPath, kPathSize);
    revertRemainder = registered ? "what the installation of " + std::string(name) +
                                       " could not undo stays registered, as its log " + logPath +
                                       " names it: its registered uninstall removes it"
                                 : "what the installation of " + std::string(name) +
                                       " could not undo stays, as its log " + logPath +
                                       " names it, and is not registered for its uninstall";
    std::string text = registered ? "The installation could not be rolled back completely; it stays registered, and "
                                    "its uninstall removes the rest"
                                  : "ERROR: The installation could not be rolled back, nor registered for its uninstall";
    // What another folder at a made folder's name keeps from the undo
    // stays where that folder went: said, and not promised to the uninstall.
    if (!stays.empty())
        text = (registered ? "The installation could not be rolled back completely; it stays registered: "
                           : "ERROR: The installation could not be rolled back, nor registered for its uninstall: ") +
               stays + (registered ? " (its uninstall removes them once that folder is back at its name)" : "");
    if (err) {
        log("%s: %s", text.c_str(), ErrorChain::toString(err).c_str());
        text = withReasonText(text + (registered ? " (its registration reported a failure" : ""),
                              failureReason(err)) + (registered ? ")" : "");
    } else {
        log("%s", text.c_str());
    }
    ErrorChain::release(err);
    if (ui) ui->addDetail(text.c_str(), true);
    if (errorList) errorList->add(text.c_str());
}

void Installer::sayRevertRemainder(InstallerUI* ui, const std::string& text) {
    revertRemainder = text;
    const std::string line = "ERROR: The installation could not be rolled back: " + text;
    log("%s", line.c_str());
    if (ui) ui->addDetail(line.c_str(), true);
    if (errorList) errorList->add(line.c_str());
}

std::string Installer::savedInstallationText() {
    const std::string earlier = replacedInstallationText(true);
    return earlier.empty() ? std::string("the earlier installation") : earlier;
}

void Installer::sayLeftToNextRun(InstallerUI* ui, const char* logPath) {
    char name[512] = {};
    (void)getFullname(name, sizeof name);
    const bool saved = !savedPreviousFolder.empty() && !savedInstallations.empty();
    // Nothing was undone: the run's journal, marked in progress, and the
    // revert's mark are what the next run's recovery goes by.
    sayRevertRemainder(ui, "what the installation of " + std::string(name) + " did stays, unregistered, as its log " +
                               logPath + " names it" +
                               (saved ? ", with " + savedInstallationText() + " saved in " + savedPreviousFolder : "") +
                               ": the next run of its setup undoes it" +
                               (saved ? " and puts " + savedInstallationText() + " back" : ""));
}

void Installer::sayRestoreLeftToNextRun(InstallerUI* ui) {
    sayRevertRemainder(ui, savedInstallationText() + " stays as far as it could be put back, unregistered, and saved "
                           "whole in " + savedPreviousFolder + ": the next run of its setup puts it back and registers it");
}

void Installer::sayRestoredInPart(InstallerUI* ui) {
    char logPath[kPathSize] = {};
    getInstallLogFile(logPath, kPathSize);
    sayRevertRemainder(ui, savedInstallationText() + " stays registered as far as it could be put back (see the log), "
                           "as its log " + logPath + " names it: its registered uninstall removes it");
}
