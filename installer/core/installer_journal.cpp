// The run's journal and the product's lock.
//
// An installation writes its action log at its final path as it goes, each
// record synced before the change it describes, and the log carries an
// in-progress mark (a "JOURNAL" record after the variable section, which
// readers that do not know it pass over) until the product is registered.
// An uninstallation marks the log the same way before it changes anything.
// A run killed in between (power loss, the OOM killer) thus leaves a log
// that says what was done and that the run did not finish: the next run of
// the product rolls an installation back, or finishes an uninstallation,
// before it does anything else, and says so.
//
// The mark: "JOURNAL" TAB "INSTALL" or "UNINSTALL" TAB the path of the
// backup file being written (beside its protected copy, or beside its
// final path for a product that keeps none; "-" for none); the backup's
// records are synced before the file they save is replaced, so a killed
// run's backup holds every file it replaced.
//
// The log's protected copy (protected_copy.h) gets the head and every
// record first, so it never holds less than the installed log; where it
// exists the recovery goes by it, and the installed log (in a folder
// another user may write) is only compared with it.
//
// One run per product: an exclusive lock in the state directory (one lock
// file per product name, ignoring letter case), taken before previous
// installations are looked for and held until the post-installation step
// (the last writer of the log) or the end of the run.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/md5.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/placed_file.h"
#include "installer/core/product_state_files.h"
#include "installer/core/protected_copy.h"
#include "installer/core/undone_changes.h"
#include "platform/console_input.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/process_list.h"
#include "platform/program_wait.h"
#include "platform/run_folder.h"
#include "platform/safe_path.h"
#include "platform/state_dir.h"
#include "platform/threads.h"
#include "platform/trusted_file.h"

namespace {

constexpr size_t kMaxJournalBytes = size_t(1) << 30;
constexpr uint32_t kLockPollMs = 100;
// How long a program the killed run left is given to end on SIGTERM
// before it is killed.
constexpr unsigned kLeftProgramGraceMs = 3000;

// A trusted log's whole text and its mode; false when it cannot be read or
// trusted (platform/trusted_file.h: a second name, a folder others can
// change or a link on the way refuse it, as for every log the uninstaller
// reads).
bool readTrustedLog(const char* path, std::string& content, unsigned& mode) {
    std::string reason;
    platform::FileAttributes attributes;
    attributes.ownership.mode = 0600;
    const bool read =
        platform::readTrustedFile(path, kMaxJournalBytes, &content, &reason, &attributes) == platform::err::Success;
    mode = attributes.ownership.mode & 0777;
    return read;
}

// The mark's fields: kind and backup path ("" for "-").
void parseMark(std::string line, std::string* kind, std::string* backup) {
    trimLineEnd(line);
    std::vector<std::string> parts = splitFields(recordFields(line));
    if (kind) *kind = parts.empty() ? std::string() : parts[0];
    if (backup) *backup = parts.size() < 2 || parts[1] == "-" ? std::string() : parts[1];
}

// The log's whole text written in one piece beside it and renamed over it
// (the lines of a large installation are not a call each); the run holds
// the new file from then on (held_log.h). The system's reason on failure.
platform::ErrorCode writeText(const char* path, const std::string& text, unsigned mode, HeldLog& held) {
    PlacedFile out;
    if (const platform::ErrorCode made = out.create(path); made.failed()) return made;
    // A failed write is kept by the file and reported by commit().
    (void)out.write(text);
    platform::FileHandle placed = platform::kInvalidFile;
    if (const platform::ErrorCode put = out.commit(mode, &placed); put.failed()) return put;
    held.hold(path, placed);
    return platform::err::Success;
}

// The same for a text given in pieces (a log with a line put in the middle:
// the whole is never copied into one string for it). The system's reason
// on failure.
platform::ErrorCode writePieces(const char* path, std::initializer_list<std::string_view> pieces, unsigned mode,
                                HeldLog& held) {
    PlacedFile out;
    if (const platform::ErrorCode made = out.create(path); made.failed()) return made;
    // A failed write is kept by the file and reported by commit().
    for (const std::string_view piece : pieces) (void)out.write(piece.data(), piece.size());
    platform::FileHandle placed = platform::kInvalidFile;
    if (const platform::ErrorCode put = out.commit(mode, &placed); put.failed()) return put;
    held.hold(path, placed);
    return platform::err::Success;
}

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

std::string productStateFile(const char* productName, const char* ending) {
    std::string lower = productName ? productName : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    uint8_t digest[16];
    Md5(lower.data(), int(lower.size()), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    for (uint8_t b : digest) {
        key += kHex[b >> 4];
        key += kHex[b & 15];
    }
    return platform::statePath("locks/" + key + ending);
}

std::string Installer::pendingFoldersPath() {
    char name[512] = {};
    if (getFullname(name, sizeof name) != 0 || !name[0]) return {};
    return productStateFile(name, ".folders");
}

namespace {
// takeTurnToUninstall waits for the lock (before the run's init says it
// uninstalls): a stop meanwhile ends an uninstallation.
bool waitsToUninstall = false;
}  // namespace

int Installer::takeTurnToUninstall(const char* name, const char* logPath, InstallerUI* ui) {
    if (!name || !*name) return 0;
    waitsToUninstall = true;
    const bool locked = lockProductNamed(name, ui);
    waitsToUninstall = false;
    if (!locked) return productLockFailure.empty() ? -1 : -2;
    finishInterruptedRemoval(name, ui);
    // The protected copy first: a look at one file, where the registry is
    // a database to open.
    if (protected_copy::hasLog(name) || isApplicationInstalled(name, 0)) return 0;
    // Not registered and no protected copy: a log that is gone (its
    // removal's wildcards took it) describes nothing; one left by the run
    // just waited for, nothing once the saved description it names is gone.
    // The whole log of a run, unmarked, whose saved description is gone is
    // what a complete removal or a rolled-back run leaves where no wildcard
    // deletes it: everything it names is undone, and its uninstallation is
    // one that succeeded (2). A log with no record of a run, whose
    // description is gone, is a damaged one, and said to be.
    bool gone = !logPath || !*logPath || !pathExists(logPath);
    if (!gone) {
        std::string content, why;
        if (platform::readTrustedFile(logPath, ActionLogFormat::kMaxLogBytes, &content, &why) ==
            platform::err::Success) {
            std::string first = content.substr(0, content.find_first_of("\r\n"));
            trimLineEnd(first);
            const bool described = !first.empty() && first[0] == '/' && pathExists(first.c_str());
            bool variables = false, records = false, marked = false;
            for (const std::string& raw : splitLogLines(content)) {
                std::string line = raw;
                trimLineEnd(line);
                if (recordIs(line, "NUMVARS")) variables = true;
                else if (isJournalMarkLine(line)) marked = true;
                else if (variables && (recordIs(line, "FILE") || recordIs(line, "DIR"))) records = true;
            }
            if (!described && !productLockWaited && first[0] == '/' && variables && records && !marked) {
                log("The log %s of %s is whole and its saved description is gone: everything it names is undone",
                    logPath, name);
                return 2;
            }
            gone = !described && productLockWaited;
        }
    }
    if (gone) log("%s is not installed (any more): there is nothing to uninstall", name);
    return gone ? 1 : 0;
}

bool Installer::lockProduct(InstallerUI* ui) {
    char name[512] = {};
    if (getFullname(name, sizeof name) != 0 || !name[0]) return true;
    return lockProductNamed(name, ui);
}

std::string productLockPath(const char* name) { return productStateFile(name, ".lock"); }


bool Installer::endedForStopBeforeChanges(const char* name) {
    const int signal = platform::stopRequestSignal();
    if (signal == 0) return false;
    requestEnding = std::string(waitsToUninstall || isUninstallation() || hasActionLog() ? "The uninstallation of "
                                                                                          : "The installation of ") +
                    (name ? name : "") + " was stopped by " + platform::signalText(signal) +
                    " before it changed anything";
    log("%s", requestEnding.c_str());
    requestExitCode = 128 + signal;
    runEndedByRequest = true;
    return true;
}

bool Installer::lockProductNamed(const char* name, InstallerUI* ui) {
    if (productLock && productLock->locked()) return true;
    if (!name || !*name) return true;
    const std::string path = productLockPath(name);
    auto lock = std::make_unique<platform::FileLock>(path, true, false);
    // A run started by the lock's holder (a post-install step that runs
    // the product's own uninstaller) would wait for its own end.
    const auto heldByAncestor = [&]() {
        int holder = 0;
        std::string program;
        if (!platform::lockHolder(path, &holder, &program) || !platform::startedThisProcess(holder)) return false;
        char text[2048];
        formatBounded(text, sizeof text,
                      "ERROR: The lock of %s is held by process %d (%s), which started this run: waiting for it "
                      "would never end; nothing was changed",
                      name, holder, program.empty() ? "program unknown" : program.c_str());
        log("%s", text);
        if (errorList) errorList->add(text);
        productLockFailure = text;
        return true;
    };
    if (!lock->locked() && lock->error() == platform::err::SharingViolation && heldByAncestor()) return false;
    if (!lock->locked() && lock->error() == platform::err::SharingViolation) {
        char text[1024];
        formatBounded(text, sizeof text,
                      "Another installation or uninstallation of %s is running; waiting for it to finish", name);
        log("%s", text);
        // Ctrl+C at a console ends the wait, said as a cancel of the wait
        // is, not by the signal without a word: noted before the notice
        // says that the run waits, so a key pressed on reading it counts.
        std::unique_ptr<platform::CancelKeyNoted> interruptNoted;
        if (!ui || !ui->isGraphical()) interruptNoted = std::make_unique<platform::CancelKeyNoted>();
        if (ui) ui->startupNotice(StartupNotice::Waiting, text);
        // A person can end the wait; a run nobody watches gives up.
        const bool unlimited = ui && ui->attended();
        const uint32_t limit = uint32_t(productLockWaitMs < 0 ? 0 : productLockWaitMs);
        int namedHolder = 0;
        uint32_t waited = 0;
        productLockWaited = true;
        while (!lock->locked() && lock->error() == platform::err::SharingViolation) {
            // A key pressed meanwhile is answered before anything else is said.
            if ((ui && ui->startupNoticeCancelled()) || (interruptNoted && platform::takeCancelKey())) {
                formatBounded(text, sizeof text, "The wait for the other run of %s was cancelled; nothing was changed",
                              name);
                log("%s", text);
                runEndedByRequest = true;
                // The run's ending, said last. The terminal echoed the key
                // ("^C") where the cursor was: that line ends first.
                requestEnding = text;
                requestExitCode = -1;
                if (ui && !ui->isGraphical() && !ui->startupNoticeCancelled() &&
                    platform::standardOutputIsTerminal())
                    ui->startupNotice(StartupNotice::Line, "");
                if (ui) ui->endStartupNotice(false);
                return false;
            }
            // A stop request (SIGTERM, SIGHUP, or SIGINT where no console
            // answers the key) ends the wait as it ends a page.
            if (endedForStopBeforeChanges(name)) {
                if (ui) ui->endStartupNotice(false);
                return false;
            }
            int holder = 0;
            std::string program;
            if (platform::lockHolder(path, &holder, &program) && holder != namedHolder) {
                if (heldByAncestor()) {
                    if (ui) {
                        ui->startupNotice(StartupNotice::Line, productLockFailure.c_str());
                        ui->endStartupNotice(false);
                    }
                    return false;
                }
                formatBounded(text, sizeof text, "The other run is process %d (%s)", holder,
                              program.empty() ? "program unknown" : program.c_str());
                log("%s", text);
                if (ui) ui->startupNotice(StartupNotice::Line, text);
                namedHolder = holder;
            }
            if (!unlimited && waited >= limit) break;
            // The console's own answer to the key would come first.
            if (ui && !interruptNoted) ui->processEvents();
            platform::sleepMs(kLockPollMs);
            waited += kLockPollMs;
            lock = std::make_unique<platform::FileLock>(path, true, false);
        }
        if (!lock->locked() && lock->error() == platform::err::SharingViolation) {
            formatBounded(text, sizeof text,
                          "ERROR: Another installation or uninstallation of %s is still running; nothing was changed. "
                          "Try again when it has finished.",
                          name);
            log("%s", text);
            if (errorList) errorList->add(text);
            if (ui) {
                ui->startupNotice(StartupNotice::Line, text);
                ui->endStartupNotice(false);
            }
            return false;
        }
        if (ui) ui->endStartupNotice(false);
    }
    if (!lock->locked()) {
        // A run never goes on unlocked: another run of the product could be
        // changing the same files and records meanwhile.
        char text[2048];
        formatBounded(text, sizeof text, "ERROR: Could not take the lock of %s (%s): %s; nothing was changed", name,
                      path.c_str(), systemReason(uint32_t(lock->error())).c_str());
        log("%s", text);
        if (errorList) errorList->add(text);
        productLockFailure = text;
        return false;
    }
    // A run that has to wait for this one names it.
    // Naming the holder only helps a waiting run say whom it waits for.
    (void)lock->noteHolder();
    productLock = std::move(lock);
    endProgramsOfKilledRun(name, ui);
    return true;
}

void Installer::endProgramsOfKilledRun(const char* name, InstallerUI* ui) {
    // From here the run changes things: a stop request ends it as a cancel
    // at its next step, and reaches its programs before they run.
    if (!stopRequests) stopRequests = std::make_unique<platform::StopRequestHandling>();
    // The run that held the lock before is gone: a program it waited for
    // that still runs (what it started, when the kernel killed the program
    // itself with the run) is ended before this run undoes or changes
    // anything it may still be working in. Then this run's programs are
    // noted in the same place. Root ends processes here on a note's word:
    // what it ended, and a note it would not believe, are said where the
    // run is read, not only in the debug log.
    const auto say = [&](const std::string& text) {
        log("%s", text.c_str());
        if (ui) ui->addNotice(text.c_str());
    };
    const std::string note = productStateFile(name, ".programs");
    platform::LeftProgramsReport report;
    if (const int ended = platform::endProgramsLeftBy(note, kLeftProgramGraceMs, &report))
        log("%d process(es) of a program the killed run of %s waited for still ran; they were ended first", ended,
            name);
    if (!report.ignored.empty())
        say("The note " + note + " of the programs a run of " + name +
            " waited for is not trusted and was ignored: " + report.ignored);
    for (const platform::LeftProgramsReport::Ended& ended : report.ended)
        say("Ended process " + std::to_string(ended.id) + " (" + ended.name + "), left running by a program the " +
            "killed run of " + name + " waited for" + (ended.forced ? " (killed: it outlived SIGTERM)" : ""));
    std::string refusal;
    if (!platform::setProgramNotePath(note, &refusal))
        say("The programs this run waits for are not noted beside the lock of " + std::string(name) + ": " + refusal);
}

void Installer::releaseProductLock() { productLock.reset(); }

std::unique_ptr<platform::FileLock> Installer::takeProductLock() { return std::move(productLock); }

void Installer::adoptProductLock(std::unique_ptr<platform::FileLock> lock) {
    if (!lock || !lock->locked()) return;
    // The parent's note named the parent: a waiting run names this process.
    (void)lock->noteHolder();
    productLock = std::move(lock);
    // The run holds its product from here, named or not yet.
    if (!stopRequests) stopRequests = std::make_unique<platform::StopRequestHandling>();
    char name[512] = {};
    if (getFullname(name, sizeof name) == 0 && name[0]) endProgramsOfKilledRun(name, nullptr);
}

bool Installer::readJournalMark(const char* path, std::string* kind, std::string* backupTemporary) {
    if (!path || !*path) return false;
    std::string reason;
    std::FILE* file = platform::openPlainStream(path, kMaxJournalBytes, &reason);
    if (!file) return false;
    std::string line;
    bool found = false;
    bool overlong = false;
    while (readLogLine(file, line, &overlong)) {
        if (!overlong && isJournalMarkLine(line)) {
            parseMark(line, kind, backupTemporary);
            found = true;
            break;
        }
    }
    std::fclose(file);
    return found;
}

bool Installer::finishJournal(const char* logPath) {
    char own[kPathSize] = {};
    if (!logPath) {
        // A description that names no action log journals nothing: no mark
        // was made, and the run is what its steps made it.
        if (getInstallLogFile(own, kPathSize) != 0 || !own[0]) {
            journalUnfinished.clear();
            return true;
        }
        logPath = own;
    }
    const bool ownLog = logPath == own;
    auto unfinished = [&](const std::string& why) {
        log("ERROR: The action log %s stays marked as in progress: %s", logPath, why.c_str());
        if (ownLog) journalUnfinished = why;
        return false;
    };
    // The protected copy first: a run killed in between leaves the mark
    // only in the installed log, which the next run drops (the protected
    // copy says the installation is complete). A copy that cannot be
    // rewritten leaves both marked: the installation is not complete.
    // Once the log the next run goes by has no mark, that run keeps the
    // installation (and drops a mark the installed log keeps): a failure
    // from then on leaves this run complete, said as a warning.
    auto warn = [&](const std::string& text) {
        log("%s", text.c_str());
        journalMarkLeft += (journalMarkLeft.empty() ? "" : "\n") + text;
    };
    std::string why;
    if (!markProtectedLogComplete(&why)) {
        if (why.empty()) why = "its protected copy could not be rewritten";
        // A copy put in place whose folder could not be synced reads
        // complete: it is what the next run goes by.
        if (!ownLog || journalMarkRemains()) return unfinished(why);
        warn("WARNING: The protected copy of the action log could not be put on the disk whole (" + why +
             "); it reads complete, and the next run of the installer keeps the installation");
    }
    auto markLeft = [&](const std::string& reason) {
        if (!ownLog || journalMarkRemains()) return unfinished(reason);
        warn(std::string("WARNING: The action log ") + logPath + " could not be marked complete (" + reason +
             "); its protected copy is, and the next run of the installer drops the mark");
        journalUnfinished.clear();
        return true;
    };
    // The log this run put in place is read through its own descriptor;
    // another's only by name under the trust rules.
    std::string content;
    unsigned mode = 0600;
    if (!installedLog.read(logPath, &content)) {
        if (!readJournalMark(logPath, nullptr, nullptr)) {
            if (ownLog) journalUnfinished.clear();
            return true;
        }
        if (!readTrustedLog(logPath, content, mode)) return markLeft("it cannot be read");
    }
    // The mark's lines go; every other byte stays (edited in place: a log
    // of many records is not copied line by line).
    bool marked = false;
    for (size_t start = 0; start < content.size();) {
        const size_t end = logLineEnd(content, start);
        if (isJournalMarkLine(std::string_view(content).substr(start, end - start))) {
            content.erase(start, end - start);
            marked = true;
            continue;
        }
        start = end;
    }
    if (marked) {
        const platform::ErrorCode written = writeText(logPath, content, mode, installedLog);
        if (written.failed()) return markLeft(systemReason(written));
    }
    if (ownLog) journalUnfinished.clear();
    return true;
}

void Installer::sayJournalMarkLeft(InstallerUI* ui) {
    if (journalMarkLeft.empty()) return;
    if (ui) ui->addDetail(journalMarkLeft.c_str(), true);
    journalMarkLeft.clear();
}

bool Installer::installationInProgress() {
    char own[kPathSize] = {};
    if (getInstallLogFile(own, kPathSize) != 0 || !own[0]) return false;
    std::string kind;
    return readJournalMark(own, &kind, nullptr) && kind == "INSTALL";
}

bool Installer::markJournalUninstalling(const char* logPath, std::string* failure, bool protectedMarked,
                                        std::string_view held) {
    // The protected copy first: it is what a recovery goes by. One that
    // cannot be marked leaves the installed log unmarked too: the two
    // agree that nothing is being removed.
    std::string why;
    if (!protectedMarked && !markProtectedLogUninstalling(&why, held)) {
        if (failure) *failure = why.empty() ? "its protected copy could not be rewritten" : why;
        return false;
    }
    if (!logPath || !*logPath || !pathExists(logPath)) return true;
    std::string content;
    unsigned mode = 0600;
    std::string_view text;
    if (!held.empty()) {
        // The same text on the disk is written from the one held; any
        // other answer (a difference, a refusal) reads it as before.
        std::string reason;
        platform::FileAttributes attributes;
        attributes.ownership.mode = 0600;
        bool same = false;
        if (platform::trustedFileEquals(logPath, kMaxJournalBytes, held, &same, &reason, &attributes) ==
                platform::err::Success &&
            same) {
            text = held;
            mode = attributes.ownership.mode & 0777;
        }
    }
    if (text.data() == nullptr) {
        if (!readTrustedLog(logPath, content, mode)) {
            if (failure) *failure = "it cannot be read";
            return false;
        }
        text = content;
    }
    std::string backup;
    size_t at = std::string::npos;
    size_t atEnd = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = logLineEnd(text, start);
        if (isJournalMarkLine(text.substr(start, end - start))) {
            std::string kind;
            parseMark(std::string(text.substr(start, end - start)), &kind, &backup);
            if (kind == "UNINSTALL") return true;
            at = start;
            atEnd = end;
            break;
        }
        start = end;
    }
    const std::string mark = std::string(ActionLogFormat::kJournalKey) + "\tUNINSTALL\t" +
                             (backup.empty() ? std::string("-") : backup) + "\r\n";
    // The mark in place of the old one, or where the install run puts it;
    // written around it, not inserted into the log's text.
    if (at == std::string::npos) at = atEnd = journalMarkPosition(text);
    const platform::ErrorCode written =
        writePieces(logPath, {text.substr(0, at), mark, text.substr(atEnd)}, mode, installedLog);
    if (written.failed() && failure) *failure = systemReason(written);
    return !written.failed();
}

// The steps of recoverInterruptedRun, sharing what they find.
struct Installer::RecoverySteps {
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
    // copies stands for nothing.
    if (name[0] && !protected_copy::hasLog(name)) protected_copy::removeAll(name);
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
    unsigned mode = 0600;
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
    if (read && !first.empty() && !describedUsable && readTrustedLog(guide, content, mode) &&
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
    if (!kept.empty()) protected_copy::removeAll(name);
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
