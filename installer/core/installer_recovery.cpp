// The recovery of an interrupted run (recoverInterruptedRun) as its named
// steps: what earlier runs left (dead run folders, a removal's note, the
// folders made for a journal never written), the protected log's private
// copy, the journal's mark, the undo of the killed run by the integrated
// uninstallation, what goes once it is undone, and the one line that says
// how it ended. The journal itself (its marks, its writers, the lock the
// runs take turns by) is installer_journal.cpp's.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/product_state_files.h"
#include "installer/core/protected_copy.h"
#include "installer/core/undone_changes.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/run_folder.h"
#include "platform/state_dir.h"
#include "platform/trusted_file.h"

namespace {

// The journal's cap, as its writer and reader have it.
constexpr size_t kMaxJournalBytes = size_t(1) << 30;

// Why an undo of an interrupted run could not finish, for the line that
// says so: the first failure line the undo added to the error list (with
// the count of the others), else what ended it, else a pointer to the log.
std::string undoFailure(const ErrorList* errors, int linesBefore, const std::string& thrown) {
    const int added = errors ? errors->count() - linesBefore : 0;
    if (added > 0) {
        std::string reason = errors->at(linesBefore);
        if (added > 1) reason += " (and " + std::to_string(added - 1) + " more failures)";
        return reason;
    }
    if (!thrown.empty()) return thrown;
    return "the undo failed without a reason of its own (see the log)";
}

}  // namespace

// The steps of recoverInterruptedRun, sharing what they find.
struct Installer::RecoverySteps {
    RecoverySteps(Installer& installer, InstallerUI* front) : in(installer), ui(front) {}
    Installer& in;
    InstallerUI* ui;
    char logPath[kPathSize] = {};
    char name[512] = {};
    char text[1024] = {};
    // The protected copy of the log, where the product has one, and the
    // private copy the recovery reads of it.
    std::string kept;
    char keptCopy[kPathSize] = {};
    // The log the recovery goes by: the private copy, else the installed.
    const char* guide = nullptr;
    std::string kind, backupTemporary;
    // An upgrade killed before it ended (its journal marked, or its revert
    // begun): the previous installation it saved is put back once the
    // killed run's journal is undone or finished.
    bool putBack = false;
    // The installed log's mark names the unfinished backup beside the
    // protected copies (the run lost its copy of the log and went on).
    bool backupMarked = false;
    // What the killed run may have left beside the files it wrote.
    std::vector<std::string> written;
    char backupPath[kPathSize] = {};
    UndoneChanges undone;
    // The log the undo goes by, and the private copies made for it.
    std::string undoLog;
    char descriptionCopy[kPathSize] = {};
    char logCopy[kPathSize] = {};
    // The error list's lines before the undo, and what the undo threw.
    int linesBefore = 0;
    std::string thrown;

    bool finishEarlierLeftovers();
    void removePendingFolders();
    bool copyProtectedLog();
    bool finishRevert(bool announce);
    bool endWithoutMark();
    void announce();
    void gatherWritten();
    void standInDescription();
    int undoTheRun();
    void dropWhatIsUndone(int result);
    bool sayAndEnd(int result);
};

bool Installer::recoverInterruptedRun(InstallerUI* ui) {
    RecoverySteps steps{*this, ui};
    if (!steps.finishEarlierLeftovers()) return true;
    steps.removePendingFolders();
    if (!steps.copyProtectedLog()) return false;
    if (!readJournalMark(steps.guide, &steps.kind, &steps.backupTemporary)) return steps.endWithoutMark();
    steps.announce();
    steps.gatherWritten();
    steps.standInDescription();
    const int result = steps.undoTheRun();
    steps.dropWhatIsUndone(result);
    return steps.sayAndEnd(result);
}

// Dead run folders, and what a removal killed after its registration went
// left (a product registered again meanwhile keeps the note for its own
// removal). False when the description names no action log: nothing more
// to recover.
bool Installer::RecoverySteps::finishEarlierLeftovers() {
    platform::removeDeadRunFolders();
    {
        char product[512] = {};
        if (in.getFullname(product, sizeof product) == 0 && product[0]) in.finishInterruptedRemoval(product, ui);
    }
    if (in.getInstallLogFile(logPath, kPathSize) != 0 || !logPath[0]) return false;
    normalizeTypedPath(logPath);
    in.getFullname(name, sizeof name);
    return true;
}

// Folders made for a journal that a kill kept from being written.
void Installer::RecoverySteps::removePendingFolders() {
    const std::string pending = in.pendingFoldersPath();
    if (pending.empty() || !pathExists(pending.c_str())) return;
    std::string noted;
    if (!pathExists(logPath) &&
        platform::readRegularFile(pending.c_str(), kMaxNoteBytes, &noted) == platform::err::Success) {
        // The journal's unfinished copies first: they keep the folders.
        platform::removeStaleSiblings(logPath);
        char backup[kPathSize] = {};
        if (in.getInstallBackupFile(backup, kPathSize) == 0 && backup[0]) platform::removeStaleSiblings(backup);
        PFileConsole none;
        for (const std::string& line : splitLogLines(noted)) {
            std::string record = line;
            trimLineEnd(record);
            std::vector<std::string> parts = splitFields(record);
            if (parts.size() != 2) continue;
            DirRecord folder;
            folder.levels = int(std::strtol(parts[0].c_str(), nullptr, 10));
            folder.path.assign(parts[1].c_str());
            if (folder.levels > 0 && folder.levels < 4096) in.removeDirectories(folder, &none, nullptr, nullptr);
        }
    }
    // A note left names only folders, which the next run removes only when empty.
    (void)platform::deleteFile(pending.c_str());
}

// The protected copy, where the product has one, is what the run wrote and
// what the recovery goes by: it got every record first, and the installed
// log (in a folder another user may write) is only compared with it. It is
// read through a private copy checked as it was taken. False (said, in
// `loadRefusal` too) when it cannot be read.
bool Installer::RecoverySteps::copyProtectedLog() {
    // Without its log, what a removal killed midway left of the protected
    // copies stands for nothing; but an install run that lost its copy of
    // the log went on with the installed one, whose mark names the
    // unfinished backup beside the protected copies: it holds the files
    // that run replaced, and stays for the undo to give them back.
    std::string markedBackup;
    backupMarked = name[0] && !protected_copy::hasLog(name) &&
                   in.readJournalMark(logPath, nullptr, &markedBackup) &&
                   protected_copy::isUnfinishedBackupPath(name, markedBackup);
    if (name[0] && !protected_copy::hasLog(name) && !backupMarked) protected_copy::removeAll(name);
    kept = protected_copy::hasLog(name) ? protected_copy::pathOf(name, protected_copy::Kind::Log) : std::string();
    guide = logPath;
    if (kept.empty()) return true;
    ErrorChain refused;
    if (in.getTempFileName(keptCopy, kPathSize) != 0 || !keptCopy[0] ||
        copyTrustedLog(refused, kept.c_str(), keptCopy, "action log", ActionLogFormat::kMaxLogBytes)) {
        // Whether a run of the product was interrupted cannot be told:
        // going on could install over a half-done run. The run stops,
        // having changed nothing.
        std::string why = refused ? refused.newest()->text : "";
        if (why.rfind("ERROR: ", 0) == 0) why.erase(0, 7);
        in.loadRefusal = withReasonText(std::string("The protected copy ") + kept + " of the action log of " + name +
                                            " cannot be read",
                                        why) +
                         "; nothing was changed";
        in.log("ERROR: %s", in.loadRefusal.c_str());
        if (in.errorList) in.errorList->add(in.loadRefusal.c_str());
        // A private copy in the run's folder, which goes with the run.
        if (keptCopy[0]) (void)platform::deleteFile(keptCopy);
        return false;
    }
    guide = keptCopy;
    return true;
}

// The previous installation back, said; false (said) when it could not be
// put back whole: the run stops there.
bool Installer::RecoverySteps::finishRevert(bool announceIt) {
    if (announceIt) {
        formatBounded(text, sizeof text, "An interrupted installation of %s was found; rolling it back first", name);
        in.log("%s", text);
        if (ui) ui->startupNotice(StartupNotice::Recovering, text);
    }
    in.recoveredInterruptedRun = true;
    return in.finishInterruptedRevert(ui, name);
}

// No run was interrupted: a mark left only in the installed log is
// dropped, and a revert that had begun is finished.
bool Installer::RecoverySteps::endWithoutMark() {
    // The protected copy says the last run finished: a mark left in the
    // installed log (a run killed between the two) is dropped.
    if (!kept.empty() && in.readJournalMark(logPath, nullptr, nullptr)) {
        in.log("The action log %s is marked in progress but its protected copy %s is not; the mark is dropped",
               logPath, kept.c_str());
        if (!in.finishJournal(logPath)) in.log("WARNING: The mark stays; the next run drops it again");
    }
    // A private copy in the run's folder, which goes with the run.
    if (keptCopy[0]) (void)platform::deleteFile(keptCopy);
    // Only a revert that had begun puts the saving back here; any other is
    // what an upgrade that ended left (or one killed between its removal
    // of the previous installation and its own journal).
    if (!name[0] || !in.takeSavedPrevious(name, false)) return true;
    // The failed run's journal is undone already: the revert was putting
    // the previous installation back.
    const bool back = finishRevert(true);
    if (ui && !ui->endStartupNotice(back)) return false;
    return back;
}

void Installer::RecoverySteps::announce() {
    putBack = name[0] && in.takeSavedPrevious(name, true);
    formatBounded(text, sizeof text,
                  kind == "UNINSTALL" ? "An interrupted uninstallation of %s was found; finishing it first"
                                      : "An interrupted installation of %s was found; rolling it back first",
                  name);
    in.log("%s", text);
    if (ui) ui->startupNotice(StartupNotice::Recovering, text);
    in.recoveredInterruptedRun = true;
    if (!kept.empty() && pathExists(logPath)) {
        std::string content;
        ErrorChain ignored;
        if (!readTrustedLog(ignored, keptCopy, content, "action log", ActionLogFormat::kMaxLogBytes))
            in.noteInstalledLogDifference(logPath, content, kept, ui);
    }
}

// What the killed run wrote (its temporary siblings go first, so that the
// folders holding them can go; the unfinished backup beside the backup
// path stays: the undo restores from it), its backup file and the count of
// its records.
void Installer::RecoverySteps::gatherWritten() {
    std::string reason;
    std::FILE* file = platform::openPlainStream(guide, kMaxJournalBytes, &reason);
    std::string line;
    for (int index = 0; file && readLogLine(file, line); ++index) {
        trimLineEnd(line);
        if (index == 1) copyBounded(backupPath, line.c_str(), kPathSize);
        if (index >= 2) undone.count(line);
        if (!recordIs(line, "FILE") && !recordIs(line, "INI") && !recordIs(line, "SHORTCUT")) continue;
        std::vector<std::string> parts = splitFields(recordFields(line));
        if (parts.size() >= 2) written.push_back(parts[1]);
    }
    if (file) std::fclose(file);
    written.push_back(logPath);
    platform::removeStaleSiblings(written);
}

// A run killed before it saved its description, or whose description lies
// where it cannot be trusted (and that kept no protected copy of it), is
// undone with this one's (the same product's): a copy of its log names it
// instead.
void Installer::RecoverySteps::standInDescription() {
    undoLog = guide;
    std::string reason;
    std::FILE* file = platform::openPlainStream(guide, kMaxJournalBytes, &reason);
    std::string first;
    bool overlong = false;
    const bool read = file && readLogLine(file, first, &overlong) && !overlong;
    if (file) std::fclose(file);
    trimLineEnd(first);
    std::string content;
    AliasData own;
    ErrorChain err;
    const std::string keptDescription =
        kept.empty() ? std::string() : protected_copy::pathOf(name, protected_copy::Kind::Description);
    std::string described, why;
    const bool describedUsable =
        (!keptDescription.empty() && pathExists(keptDescription.c_str())) ||
        (read && platform::readTrustedFile(first.c_str(), ActionLogFormat::kMaxDescriptionBytes, &described, &why) ==
                     platform::err::Success);
    // The description read from the package is held from here on,
    // whatever fails after it.
    std::unique_ptr<char[]> held;
    std::string unread;
    platform::FileAttributes attributes;
    const bool logRead = read && !first.empty() && !describedUsable &&
                         platform::readTrustedFile(guide, kMaxJournalBytes, &content, &unread, &attributes) ==
                             platform::err::Success;
    if (logRead &&
        !in.decompressFile(err, "install.xml", own, nullptr) && (held.reset(own.data), true) &&
        in.getTempFileName(descriptionCopy, kPathSize) == 0 && in.getTempFileName(logCopy, kPathSize) == 0) {
        std::vector<std::string> lines = splitLogLines(content);
        lines[0] = std::string(descriptionCopy) + "\r\n";
        std::string copied;
        for (const std::string& line : lines) copied += line;
        if (platform::writeFileAtomic(descriptionCopy, std::string_view(own.data, size_t(own.size)), 0600) ==
                platform::err::Success &&
            platform::writeFileAtomic(logCopy, copied, 0600) == platform::err::Success)
            undoLog = logCopy;
    }
}

// The integrated uninstallation on the log gone by; its result. What it
// could not do is said by its failure lines (the first of them is the
// reason the recovery gives) or by what it threw, which `thrown` keeps.
int Installer::RecoverySteps::undoTheRun() {
    int result = 0;
    in.customLogIsProtected = !kept.empty();
    in.undoingInterruptedRun = true;
    linesBefore = in.errorList ? in.errorList->count() : 0;
    try {
        result = in.runIntegratedUninstall(ui, name, undoLog.c_str(), false);
    } catch (const GenericError& error) {
        in.log("%s", error.message());
        thrown = error.message();
        result = -1;
    }
    in.undoingInterruptedRun = false;
    in.customLogIsProtected = false;
    // Private copies in the run's folder, which goes with the run.
    if (keptCopy[0]) (void)platform::deleteFile(keptCopy);
    if (logCopy[0]) (void)platform::deleteFile(logCopy);
    if (descriptionCopy[0]) (void)platform::deleteFile(descriptionCopy);
    return result;
}

void Installer::RecoverySteps::dropWhatIsUndone(int result) {
    // A run that could not be undone keeps its registration (if it has
    // one): its registered uninstall can finish it. One undone whose
    // registration cannot be removed is undone all the same; the
    // registration that stays is said, with the system's reason.
    if (result != 0) return;
    if (name[0]) {
        in.systemFailure.clear();
        if (!in.unregisterApplication(name)) {
            const std::string said = withReasonText(
                std::string("ERROR: The registration of ") + name + " could not be removed", in.systemFailure);
            in.log("%s", said.c_str());
            if (in.errorList) in.errorList->add(said.c_str());
            if (ui) ui->startupNotice(StartupNotice::Line, said.c_str());
        }
    }
    if (backupPath[0]) platform::removeStaleSiblings(backupPath);
    // The log's records are undone; left, it would only be rolled back
    // again by every later run. After a failure the log and the backup
    // stay: what they hold may still be needed.
    // A log left keeps its mark: the next run undoes it again and finds it undone.
    if (pathExists(logPath) && in.readJournalMark(logPath, nullptr, nullptr)) (void)platform::deleteFile(logPath);
    if (!backupTemporary.empty() && pathExists(backupTemporary.c_str()))
        // An unfinished backup whose run is undone: nothing restores from it any more.
        (void)platform::deleteFile(backupTemporary.c_str());
    // Nothing of the product is left registered: its protected copies go.
    if (!kept.empty() || backupMarked) protected_copy::removeAll(name);
    const std::string said = undone.line();
    in.log("%s", said.c_str());
    if (ui) ui->startupNotice(StartupNotice::Line, said.c_str());
}

// A recovery that could not finish stops the run here, before anything is
// installed over what it left: the next run (or the registered uninstall)
// tries again from the log and backup it keeps.
bool Installer::RecoverySteps::sayAndEnd(int result) {
    const std::string said =
        result == 0 ? std::string("The interrupted run of ") + name + " was undone"
                    : std::string("ERROR: The interrupted run of ") + name + " could not be undone completely: " +
                          undoFailure(in.errorList, linesBefore, thrown) +
                          (in.whatStays().empty() ? std::string() : "; " + in.whatStays()) +
                          "; its log is kept for another try, and nothing else is done";
    in.log("%s", said.c_str());
    if (result != 0 && in.errorList) in.errorList->add(said.c_str());
    if (ui) ui->startupNotice(StartupNotice::Line, said.c_str());
    bool goOn = result == 0;
    if (result != 0) in.keepSavedPreviousForNextRun();
    else if (putBack) goOn = finishRevert(false);
    if (!ui) return goOn;
    // The person reads what was undone before the run goes on (or ends it
    // here: the undoing stays, nothing else is changed).
    if (ui->endStartupNotice(goOn) && goOn) return true;
    if (goOn) in.log("The run was ended after the interrupted run of %s was undone; nothing else was changed", name);
    return false;
}
