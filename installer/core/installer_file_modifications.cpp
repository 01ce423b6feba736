// The ModifyFiles step and the undo of its records: lines inserted after
// anchors into existing text files (file_modification.h does the text
// work). Each applied modification is one "MODIFYFILE" record; the
// uninstallation undoes these before every other record.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/file_modification.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/filesystem.h"
#include "platform/trusted_file.h"

namespace {

constexpr int kModifyPathSize = 512;
constexpr int kEntrySize = 4096;
constexpr size_t kMaxSourceBytes = kMaxModificationSourceBytes;

enum Outcome { Done = 0, Failed = 1, Missing = 2 };

constexpr const char* kUnreadableSource = "the modification source cannot be read or is malformed";

bool loadSource(const char* path, ModifyFileSource& source) {
    std::string text;
    if (!path || !*path || platform::readRegularFile(path, kMaxSourceBytes, &text) != platform::err::Success)
        return false;
    return source.load(text);
}

// The source of a logged modification, read again to undo it: it chooses
// which lines root takes out of a system file, so only a source that
// passes the trusted-file checks is used (`why` says otherwise).
bool loadTrustedSource(const char* path, ModifyFileSource& source, std::string& why) {
    std::string text;
    why.clear();
    if (!path || !*path) return false;
    if (platform::readTrustedFile(path, kMaxSourceBytes, &text, &why) != platform::err::Success) return false;
    return source.load(text);
}

// Why a modification's record (target and source) could not be read back
// as written, or null.
const char* recordFault(const char* target, const char* source) {
    const char* fault = innerLogFieldFault(target);
    return fault ? fault : logFieldFault(source ? source : "");
}

}  // namespace

void Installer::reportModification(InstallerUI* ui, int outcome, const char* const words[3], const char* target,
                                   const std::string& reason) {
    std::string detail = std::string(words[outcome]) + (target ? target : "");
    if (outcome == Failed) detail = withReasonText(detail, reason);
    if (outcome == Failed) log("ERROR: %s", detail.c_str());
    if (!ui) {
        if (outcome == Failed && errorList) errorList->add(detail.c_str());
        return;
    }
    ui->keepAlive();
    if (outcome == Failed && errorList) errorList->add(detail.c_str());
    ui->addDetail(detail.c_str(), false);
}

bool Installer::applyFileModification(const char* target, const char* sourceFile, int command, char* entry,
                                      int entrySize, InstallerUI* ui) {
    if (entry && entrySize > 0) entry[0] = 0;
    if (command != 1) return true;
    int outcome = Failed;
    const std::string record = std::string("ADDAFTER\t") + (target ? target : "") + "\t" + (sourceFile ? sourceFile : "");
    ModifyFileSource source;
    std::string why;
    if (!target || !*target) {
        log("ERROR: File modification without a target file");
        why = "no target file is named";
    } else if (const char* fault = recordFault(target, sourceFile)) {
        // The record names the target and the source: a path the log could
        // not carry would split it, and the uninstallation would take the
        // lines out of another file or of none.
        log("ERROR: The modification of \"%s\" cannot be recorded in the action log: %s", target, fault);
        why = std::string("its record cannot be carried by the action log: ") + fault;
    } else if (!entry || entrySize <= 0 || record.size() >= size_t(entrySize)) {
        // A record that does not fit could not be undone: change nothing.
        log("ERROR: The file modification's record does not fit its buffer: %s", target);
        why = "its record does not fit the action log";
    } else if (!loadSource(sourceFile, source)) {
        log("ERROR: The modification source \"%s\" cannot be read or is malformed", sourceFile ? sourceFile : "");
        why = kUnreadableSource;
    } else {
        ModifyFileSession session(target);
        outcome = session.applyAddAfter(source);
        // For a run that writes its log as it goes, the record reaches the
        // disk before the file is written: a refused record changes nothing.
        if (outcome != Failed && writeAheadRecord) {
            if (const platform::ErrorCode e = writeAheadRecord(record); e.failed()) {
                why = "its record could not be written: " + systemReason(e);
                outcome = Failed;
            }
        }
        if (outcome != Failed && !session.commit(why)) {
            log("ERROR: Modifying \"%s\": %s", target, why.c_str());
            outcome = Failed;
        }
        if (outcome == Failed && !session.readable()) {
            why = withReason("the file cannot be read", session.readError());
            log("ERROR: Modifying \"%s\": %s", target, why.c_str());
        }
        if (outcome != Failed) std::memcpy(entry, record.c_str(), record.size() + 1);
    }
    static const char* const kWords[3] = {"Modifying ", "ERROR modifying ", "Missing modification source "};
    reportModification(ui, outcome, kWords, target, why);
    return outcome != Failed;
}

bool Installer::undoFileModification(const char* entry, InstallerUI* ui) {
    const std::string text = entry ? entry : "";
    // ADDAFTER TAB target TAB source.
    std::vector<std::string> fields = splitFields(text, 3);
    fields.resize(3);
    const std::string& verb = fields[0];
    const std::string& target = fields[1];
    const std::string sourcePath = modificationSourceOf(text);
    int outcome = Missing;
    std::string why;
    if (strcasecmp(verb.c_str(), "ADDAFTER") == 0) {
        ModifyFileSource source;
        outcome = Failed;
        if (target.empty() || target[0] != '/') {
            log("ERROR: Refusing to undo a modification of a relative or empty path \"%s\"", target.c_str());
            why = "it is not a full path";
        } else if (!platform::pathExists(target.c_str())) {
            // The file is gone, and the lines with it: done.
            outcome = Done;
        } else if (std::string refused; !loadTrustedSource(sourcePath.c_str(), source, refused)) {
            // A source that is gone (a retry after an uninstallation that
            // deleted it) cannot say which lines to take out: what is
            // left is reported, and the uninstallation goes on.
            if (!sourcePath.empty() && !platform::pathExists(sourcePath.c_str())) {
                outcome = Missing;
            } else if (!refused.empty()) {
                const std::string refusal =
                    "ERROR: The modification source " + sourcePath + " is refused: " + refused;
                log("%s", refusal.c_str());
                if (errorList) errorList->add(refusal.c_str());
                why = "the modification source is refused: " + refused;
            } else {
                log("ERROR: The modification source \"%s\" cannot be read or is malformed", sourcePath.c_str());
                why = kUnreadableSource;
            }
        } else {
            ModifyFileSession session(target);
            outcome = session.undoAddAfter(source);
            if (outcome != Failed && !session.commit(why)) {
                log("ERROR: Undoing modifications to \"%s\": %s", target.c_str(), why.c_str());
                outcome = Failed;
            }
            if (outcome == Failed && why.empty() && !session.readable()) why = "the file cannot be read";
        }
    }
    static const char* const kWords[3] = {"Undoing modifications to ", "ERROR undoing modifications to ",
                                          "Missing modification source in "};
    reportModification(ui, outcome, kWords, target.c_str(), why);
    return outcome != Failed;
}

int Installer::modifyFiles(PConsole* writer, InstallerUI* ui) {
    int result = 0;
    for (int node = document.FindNode("ModifyFiles", -1); node >= 0; node = document.FindNode("ModifyFiles", node)) {
        if (evaluateCondition(document.GetAttribute(node, "Condition")) == 0) continue;
        Table<int> children;
        document.GetChildren(node, children);
        for (int child : children) {
            const char* name = document[child].name;
            const char* pathText = document.GetAttribute(child, "Path");
            const char* command = document.GetAttribute(child, "Command");
            const char* sourceText = document[child].text;
            if (!name || strcasecmp(name, "File") != 0) continue;
            if (!pathText || !command || strcasecmp(command, "AddAfter") != 0 || !sourceText || !*sourceText) continue;
            char path[kModifyPathSize];
            char sourcePath[kModifyPathSize];
            // An expansion that does not fit is an error, never a cut path.
            if (expandText(pathText, path, sizeof path) > int(sizeof path) ||
                expandText(sourceText, sourcePath, sizeof sourcePath) > int(sizeof sourcePath)) {
                log("ERROR: Modifying files: the path is too long after expansion: \"%s\"", pathText);
                if (errorList) errorList->add("ERROR modifying (path too long)");
                result = 1;
                continue;
            }
            collapseSlashes(path);
            collapseSlashes(sourcePath);
            char entry[kEntrySize] = {};
            bool recorded = false;
            if (writer) writeAheadRecord = [&](const std::string& text) {
                const platform::ErrorCode e = journalRecord(writer, "MODIFYFILE\t" + text);
                recorded = !e.failed();
                return e;
            };
            const bool applied = applyFileModification(path, sourcePath, 1, entry, sizeof entry, ui);
            writeAheadRecord = nullptr;
            if (!applied) {
                log("ERROR: Modifying files: \"%s\"", path);
                result = 1;
            } else if (recorded) {
                // On the disk before the change.
            } else if (const platform::ErrorCode e = journalRecord(writer, std::string("MODIFYFILE\t") + entry); e.failed()) {
                const std::string line = withReason(std::string("FAILED to record the change of ") + path, e);
                log("ERROR: %s", line.c_str());
                if (errorList) errorList->add(line.c_str());
                result = 1;
            }
        }
        if (ui) ui->addDetail(nullptr, true);
    }
    return result;
}
