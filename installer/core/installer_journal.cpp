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
#include "installer/core/log_mark.h"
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
// on failure. Without `syncFolder` the content is synced and the name is
// not (PlacedFile::leaveFolderToCaller).
platform::ErrorCode writePieces(const char* path, std::initializer_list<std::string_view> pieces, unsigned mode,
                                HeldLog& held, bool syncFolder = true) {
    PlacedFile out;
    if (const platform::ErrorCode made = out.create(path); made.failed()) return made;
    // A failed write is kept by the file and reported by commit().
    for (const std::string_view piece : pieces) (void)out.write(piece.data(), piece.size());
    if (!syncFolder) out.leaveFolderToCaller();
    platform::FileHandle placed = platform::kInvalidFile;
    if (const platform::ErrorCode put = out.commit(mode, &placed); put.failed()) return put;
    held.hold(path, placed);
    return platform::err::Success;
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
    // The log as compared with the text held (its time), for a mark
    // appended to it.
    platform::FileAttributes compared;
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
            compared = attributes;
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
    // With a protected copy (marked above and on the disk) the installed
    // log's mark adds nothing a recovery goes by. A power loss may bring
    // back the installed log with no mark, or the install run's, beside the
    // marked protected copy, as one between the two writes always could;
    // the recovery goes by the protected copy.
    const bool protectedHoldsMark = protected_copy::hasLog(registrationName());
    // Without a mark, a log that is the text held gets the mark at its end,
    // through the descriptor the run holds it by (log_mark.h); synced only
    // where no protected copy holds the mark.
    if (at == std::string::npos && text.data() == held.data() && text.ends_with('\n')) {
        std::string reason;
        const platform::FileHandle appending = installedLog.forAppending(logPath, &reason);
        bool appended = false;
        if (appending != platform::kInvalidFile) {
            const platform::ErrorCode code =
                appendMarkLine(appending, text.size(), compared, mark, !protectedHoldsMark, &appended);
            (void)platform::closeFile(appending);
            if (code.failed() && failure) *failure = systemReason(code);
            if (appended || code.failed()) return !code.failed();
        }
    }
    // The mark in place of the old one, or where the install run puts it;
    // written around it, not inserted into the log's text. Its content is
    // synced, so the name holds a whole log either way; its folder is
    // synced only where no protected copy holds the mark.
    if (at == std::string::npos) at = atEnd = journalMarkPosition(text);
    const platform::ErrorCode written = writePieces(logPath, {text.substr(0, at), mark, text.substr(atEnd)}, mode,
                                                    installedLog, !protectedHoldsMark);
    if (written.failed() && failure) *failure = systemReason(written);
    return !written.failed();
}
