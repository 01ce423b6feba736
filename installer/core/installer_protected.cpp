// The installer's side of the protected copies (installer/core/protected_copy.h):
// keeping the final action log there whenever it is written (whole, or
// record by record while a run journals), and choosing what an
// uninstallation or a revert goes by.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_reason.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/log_mark.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "platform/trusted_file.h"

std::string Installer::registrationName() {
    char name[512] = {};
    if (getFullname(name, sizeof name) != 0) return {};
    return name;
}

bool Installer::keepProtectedLog(const std::string& content, std::string* failure, bool syncFolder) {
    return keepProtectedLog(std::string(content), failure, syncFolder);
}

bool Installer::keepProtectedLog(std::string&& content, std::string* failure, bool syncFolder) {
    protectedLogMarked.reset();
    const std::string registration = registrationName();
    if (registration.empty()) {
        if (failure) *failure = "the product has no full name to keep it under";
        return false;
    }
    // Taken over, not copied: a log of a large installation is megabytes.
    protectedLogText = std::move(content);
    return keptProtectedLog(registration, protected_copy::keepLog(registration, protectedLogText, syncFolder),
                            failure);
}

bool Installer::keepProtectedLog(std::initializer_list<std::string_view> pieces, std::string* failure) {
    protectedLogMarked.reset();
    const std::string registration = registrationName();
    if (registration.empty()) {
        if (failure) *failure = "the product has no full name to keep it under";
        return false;
    }
    // Whoever needs the copy's text later reads it from the copy.
    protectedLogText.clear();
    return keptProtectedLog(registration, protected_copy::keepLog(registration, pieces), failure);
}

bool Installer::keptProtectedLog(const std::string& registration, platform::ErrorCode code, std::string* failure) {
    if (code == platform::err::Success) return true;
    RefString reason = win32ErrorText(uint32_t(code));
    log("ERROR: Could not keep the protected copy of the action log of \"%s\": %s", registration.c_str(),
        reason.c_str() ? reason.c_str() : "unknown error");
    if (failure) *failure = systemReason(code);
    return false;
}

platform::ErrorCode Installer::keepOwnDescription(const std::string& registration) {
    AliasData own;
    ErrorChain err;
    if (decompressFile(err, "install.xml", own, nullptr))
        return protected_copy::forget(registration, protected_copy::Kind::Description);
    const std::unique_ptr<char[]> held(own.data);
    // The packaged description ends with a NUL; the text ends at the first.
    const size_t size = own.data ? size_t(own.size) : 0;
    const std::string_view text(own.data ? own.data : "", size);
    return protected_copy::keepText(registration, protected_copy::Kind::Description, text.substr(0, text.find('\0')));
}

ErrorChain& Installer::copyLogToUse(ErrorChain& refused, const std::string& registration, const char* installedLog,
                                    const char* copy, InstallerUI* ui, bool* usedProtected,
                                    platform::FileAttributes* attributes, bool durable) {
    ErrorChain::release(refused);
    if (usedProtected) *usedProtected = false;
    if (!protected_copy::hasLog(registration))
        return copyTrustedLog(refused, installedLog, copy, "action log", ActionLogFormat::kMaxLogBytes, attributes,
                              durable);
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    if (copyTrustedLog(refused, kept.c_str(), copy, "action log", ActionLogFormat::kMaxLogBytes, attributes,
                       durable))
        return refused;
    if (usedProtected) *usedProtected = true;
    log("Using the protected copy %s of the action log of \"%s\"", kept.c_str(), registration.c_str());
    std::string content;
    if (readTrustedLog(refused, copy, content, "action log", ActionLogFormat::kMaxLogBytes)) return refused;
    noteInstalledLogDifference(installedLog, content, kept, ui);
    return refused;
}

void Installer::noteInstalledLogDifference(const char* installedLog, const std::string& content,
                                           const std::string& kept, InstallerUI* ui) {
    protectedNoted = true;
    std::string why;
    if (!installedLog || !*installedLog || protected_copy::installedCopyMatches(installedLog, content, &why)) return;
    noteDifferentInstalledLog(installedLog, why, kept, ui);
}

void Installer::noteDifferentInstalledLog(const char* installedLog, const std::string& why, const std::string& kept,
                                          InstallerUI* ui) {
    const std::string text = std::string("WARNING: The action log ") + installedLog +
                             " is not the one the installation wrote (" + why + "); going by its protected copy " +
                             kept;
    log("%s", text.c_str());
    if (ui) ui->addDetail(text.c_str(), true);
}

std::string Installer::protectedOr(protected_copy::Kind kind, const std::string& named) {
    if (protectedRegistration.empty() || named.empty()) return named;
    const std::string kept = protected_copy::pathOf(protectedRegistration, kind);
    if (kept.empty() || !platform::pathExists(kept.c_str())) return named;
    return kept;
}

void Installer::noteRegisteredLogDifference(InstallerUI* ui) {
    if (protectedRegistration.empty() || protectedNoted || !actionLogFile) return;
    // The registered uninstallation's child: its log is a copy of the
    // protected one; the installed copy is the one the registration names.
    char installed[kPathSize] = {};
    if (!getApplicationActionLog(protectedRegistration.c_str(), installed, kPathSize) || !installed[0]) return;
    // Compared piece by piece with the open copy: a log of a large
    // installation is not read into memory twice for it.
    protectedNoted = true;
    const long at = std::ftell(actionLogFile);
    std::fseek(actionLogFile, 0, SEEK_SET);
    std::string why;
    const bool same = protected_copy::installedCopyMatches(installed, actionLogFile, &why);
    std::clearerr(actionLogFile);
    std::fseek(actionLogFile, at < 0 ? 0 : at, SEEK_SET);
    if (!same)
        noteDifferentInstalledLog(installed, why,
                                  protected_copy::pathOf(protectedRegistration, protected_copy::Kind::Log), ui);
}

namespace {

// The registration's protected action log, read under the trust rules:
// false when there is none, or, with *refusal saying why, when it is
// refused.
bool readProtectedLog(const std::string& registration, std::string* content, std::string* refusal) {
    refusal->clear();
    if (!protected_copy::hasLog(registration)) return false;
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    ErrorChain refused;
    if (readTrustedLog(refused, kept.c_str(), *content, "action log", ActionLogFormat::kMaxLogBytes)) {
        *refusal = refused.newest()->text;
        return false;
    }
    return true;
}

}  // namespace

bool Installer::followProtectedLog(std::string* failure) {
    stopFollowingProtectedLog();
    const std::string registration = registrationName();
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    ErrorChain err;
    if (kept.empty() ||
        protectedLogWriter.Open(err, kept.c_str(),
                                PFileStream::AppendOrOpenExisting | PFileStream::NoFollow | PFileStream::Append, 0600)) {
        const RefString why = err ? ErrorChain::toString(err) : RefString();
        log("ERROR: Could not open the protected copy of the action log of \"%s\" for appending: %s",
            registration.c_str(), why.c_str() ? why.c_str() : "no state directory");
        if (failure) *failure = err ? failureReason(err) : "there is no state directory to keep it in";
        return false;
    }
    protectedLogWriter.flags = 0;
    // Each record is on the disk before the installed copy gets it, and so
    // before the change it describes.
    protectedLogWriter.flushEachWrite = 1;
    actionLogWriter.beforeWrite = [this, registration](const char* data, unsigned length) -> platform::ErrorCode {
        if (!protectedLogWriter.IsOpen()) return platform::err::Success;
        const platform::ErrorCode kept = protectedLogWriter.AppendDurably(std::string_view(data, length));
        if (!kept.failed()) return kept;
        return leaveProtectedLog(registration, kept);
    };
    actionLogWriter.beforeUnsyncedWrite = [this, registration](const char* data,
                                                               unsigned length) -> platform::ErrorCode {
        if (!protectedLogWriter.IsOpen()) return platform::err::Success;
        const platform::ErrorCode kept = protectedLogWriter.AppendUnsynced(std::string_view(data, length));
        if (!kept.failed()) return kept;
        return leaveProtectedLog(registration, kept);
    };
    return true;
}

platform::ErrorCode Installer::leaveProtectedLog(const std::string& registration, platform::ErrorCode why) {
    // A copy that lacks a record must not stand for the run's log. The
    // installed journal does from here on: what it holds goes to the disk
    // first (until now the copy alone held it there), then the copy goes,
    // and a recovery goes by the installed journal under the trust rules;
    // the end of the run writes the copy whole again. Should either fail,
    // the copy stays the truth and the record is not made durable: its
    // change is not made.
    ErrorChain synced;
    if (actionLogWriter.IsOpen() && actionLogWriter.Flush(synced)) {
        const int32_t code = synced.code();
        return code > 0 ? platform::ErrorCode(code) : platform::err::DiskFull;
    }
    if (const platform::ErrorCode gone = protected_copy::forget(registration, protected_copy::Kind::Log); gone.failed())
        return gone;
    ErrorChain ignored;
    protectedLogWriter.Close(ignored);
    actionLogWriter.flushEachWrite = 1;
    // Its name goes from the disk as it came there, with its folder's sync:
    // a copy that came back after a power loss would be trusted over the
    // installed journal and lack the records from here on. Should the sync
    // fail, this record is not made durable (its change is not made): a
    // copy that came back would still name every change made so far.
    if (const platform::ErrorCode folderSynced =
            platform::syncFolderOf(protected_copy::pathOf(registration, protected_copy::Kind::Log).c_str());
        folderSynced.failed())
        return folderSynced;
    const std::string text = withReason(
        "WARNING: The protected copy of the action log of \"" + registration +
            "\" could not be written; the installation goes on with the installed action log",
        why);
    log("%s", text.c_str());
    if (journalUi) journalUi->addDetail(text.c_str(), true);
    return platform::err::Success;
}

platform::ErrorCode Installer::journalRecord(PConsole* writer, const std::string& record) {
    if (!writer) return platform::err::Success;
    return writer->AppendDurably(record + "\r\n");
}

platform::ErrorCode Installer::recordMadeFolders(PConsole* writer, const platform::HeldFolderWalk& walk) {
    if (!writer || walk.madeFolders().empty()) return platform::err::Success;
    std::string records;
    for (const platform::HeldFolderWalk::MadeFolder& folder : walk.madeFolders())
        records += folderIdentityRecord(folder.path, folder.identity);
    return writer->AppendUnsynced(records);
}

void Installer::stopFollowingProtectedLog() {
    actionLogWriter.beforeWrite = nullptr;
    actionLogWriter.beforeUnsyncedWrite = nullptr;
    ErrorChain ignored;
    protectedLogWriter.Close(ignored);
}

// The protected log is edited as one text, not cut into a string per line:
// it holds a record for every file of the installation.

bool Installer::markProtectedLogUninstalling(std::string* failure, std::string_view held) {
    std::string content, refusal;
    std::string_view text;
    const std::string kept = protected_copy::pathOf(registrationName(), protected_copy::Kind::Log);
    // The copy as compared with the text held (its time), for a mark
    // appended to it.
    platform::FileAttributes compared;
    if (!held.empty() && protected_copy::hasLog(registrationName())) {
        // The same text on the disk is written from the one held; any
        // other answer (a difference, a refusal) reads it as before.
        bool same = false;
        std::string reason;
        if (platform::trustedFileEquals(kept.c_str(), ActionLogFormat::kMaxLogBytes, held, &same, &reason,
                                        &compared) == platform::err::Success &&
            same)
            text = held;
    }
    if (text.data() == nullptr) {
        if (!readProtectedLog(registrationName(), &content, &refusal)) {
            if (refusal.empty()) return true;
            log("%s", refusal.c_str());
            if (failure) *failure = refusal;
            return false;
        }
        text = content;
    }
    std::string backup = "-";
    size_t at = std::string::npos;
    size_t atEnd = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = logLineEnd(text, start);
        const std::string_view line = text.substr(start, end - start);
        if (isJournalMarkLine(line)) {
            std::string record(line);
            trimLineEnd(record);
            std::vector<std::string> parts = splitFields(recordFields(record));
            if (!parts.empty() && parts[0] == "UNINSTALL") return true;
            if (parts.size() >= 2 && !parts[1].empty()) backup = parts[1];
            at = start;
            atEnd = end;
            break;
        }
        start = end;
    }
    const std::string mark = std::string(ActionLogFormat::kJournalKey) + "\tUNINSTALL\t" + backup + "\r\n";
    // Without a mark, a copy that is the text held gets the mark at its end
    // (log_mark.h): one line synced, where the whole log written again
    // would be megabytes and two syncs before anything is removed.
    if (at == std::string::npos && text.data() == held.data() && text.ends_with('\n')) {
        platform::FileHandle appending = platform::kInvalidFile;
        std::string reason;
        bool appended = false;
        platform::ErrorCode code = platform::openTrustedForAppend(kept.c_str(), &appending, &reason);
        // A copy that cannot be opened for appending is written whole.
        if (code == platform::err::Success) {
            code = appendMarkLine(appending, text.size(), compared, mark, true, &appended);
            (void)platform::closeFile(appending);
            if (appended || code.failed()) {
                // The copy's text is no longer the one last kept.
                protectedLogMarked.reset();
                protectedLogText.clear();
                if (!keptProtectedLog(registrationName(), code, failure)) return false;
                protectedLogMarked = {registrationName(), text, std::string_view(), mark};
                return true;
            }
        }
    }
    // In place of the old mark, or after the variable section, where the
    // install run puts its mark; written around it, not put into a copy of
    // the log's text.
    if (at == std::string::npos) at = atEnd = journalMarkPosition(text);
    if (!keepProtectedLog(std::initializer_list<std::string_view>{text.substr(0, at), mark, text.substr(atEnd)},
                          failure))
        return false;
    // Written from the run's own log: what the copy is cut down from later.
    if (text.data() == held.data())
        protectedLogMarked = {registrationName(), text.substr(0, at), text.substr(atEnd), mark};
    return true;
}

std::string Installer::reduceProtectedLogToCleanup() {
    const std::string registration = registrationName();
    // Nothing kept: the removal's note finishes the rest.
    if (!protected_copy::hasLog(registration)) return std::string();
    // The header (with no backup file: its files are back), the variables,
    // the mark and the folders: what is left to do. Taken line by line as
    // the copy is read: a few lines of a log of megabytes are kept.
    std::string reduced;
    size_t index = 0;
    const auto take = [&](std::string_view line) {
        if (index == 1) {
            reduced += "\r\n";
        } else if (index == 0 || line.starts_with("NUMVARS\t") || line.starts_with("VAR\t") ||
                   line.starts_with("DIR\t") ||
                   recordIs(line, std::string(ActionLogFormat::kFolderIdentityKey) + "\t")) {
            reduced += line;
        } else if (isJournalMarkLine(line)) {
            reduced += std::string(ActionLogFormat::kJournalKey) + "\tUNINSTALL\t-\r\n";
        }
        ++index;
    };
    const std::string kept = protected_copy::pathOf(registration, protected_copy::Kind::Log);
    ErrorChain refused;
    if (protectedLogMarked && protectedLogMarked->registration == registration) {
        // The copy is what the mark wrote from the run's log: its lines are
        // taken from there, cut as the copy's reader cuts them.
        std::string cut;
        for (const std::string_view piece :
             {protectedLogMarked->before, std::string_view(protectedLogMarked->mark), protectedLogMarked->after})
            cutLogLines(piece, cut, take);
        if (!cut.empty()) take(cut);
    } else {
        readTrustedLogLines(refused, kept.c_str(), take, "action log", ActionLogFormat::kMaxLogBytes);
    }
    if (refused) {
        // A copy that cannot be read: a recovery refuses that one, and the
        // removal's note finishes the rest.
        log("%s", refused.newest()->text);
        return std::string();
    }
    // A copy not reduced keeps its UNINSTALL mark and every record: a run
    // killed from here on is finished by undoing them again, which finds
    // them undone.
    std::string why;
    if (!keepProtectedLog(reduced, &why)) return why.empty() ? std::string("unknown error") : why;
    return std::string();
}

bool Installer::journalMarkRemains() {
    const std::string registration = registrationName();
    std::string content, refusal;
    if (!readProtectedLog(registration, &content, &refusal)) {
        // A copy there that cannot be read stops the next run before it
        // keeps anything: as good as marked.
        if (!refusal.empty()) return true;
        // Without one the next run goes by the installed log.
        char own[kPathSize] = {};
        return getInstallLogFile(own, kPathSize) == 0 && own[0] && readJournalMark(own, nullptr, nullptr);
    }
    for (size_t start = 0; start < content.size();) {
        const size_t end = logLineEnd(content, start);
        if (isJournalMarkLine(std::string_view(content).substr(start, end - start))) return true;
        start = end;
    }
    return false;
}

bool Installer::markProtectedLogComplete(std::string* failure) {
    std::string content, refusal;
    if (!readProtectedLog(registrationName(), &content, &refusal)) {
        if (refusal.empty()) return true;
        log("%s", refusal.c_str());
        if (failure) *failure = refusal;
        return false;
    }
    // Every line but the in-progress mark, each with its own line end.
    std::string complete;
    complete.reserve(content.size());
    for (size_t start = 0; start < content.size();) {
        const size_t end = logLineEnd(content, start);
        const std::string_view line = std::string_view(content).substr(start, end - start);
        if (!isJournalMarkLine(line)) complete += line;
        start = end;
    }
    return complete == content || keepProtectedLog(complete, failure);
}
