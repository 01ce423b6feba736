// INI values written by an installation and put back at its uninstallation,
// through the safe INI writer of the core utilities (a locked rewrite of the
// whole file, renamed into place).
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_files.h"
#include "common/log_console.h"
#include "common/secret_values.h"
#include "installer/core/action_log.h"
#include "installer/core/folder_rule.h"
#include "platform/fault_injection.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"
#include "installer/core/installer_ui.h"
#include "installer/windows/same_folder.h"
#include "installer/windows/system_operations.h"

using platform::ErrorCode;
namespace err = platform::err;

namespace {

// Why the file would read a key back as something else (a comment, a
// section header, a key cut at its '=', a broken line), said of the key;
// empty when it reads back as written.
std::string keyFault(const char* key) {
    if (!key || !*key) return "the key is empty";
    if (key[0] == '[') return "the key begins with \"[\", which the file would read as a section";
    if (key[0] == ';') return "the key begins with \";\", which the file would read as a comment";
    if (std::strchr(key, '=')) return "the key holds \"=\", where the file would cut it";
    for (const char* p = key; *p; ++p)
        if (*p == '\r' || *p == '\n')
            return "the key " + std::string(ActionLogFormat::controlByteFault(static_cast<unsigned char>(*p)) + 3) +
                   ", which would break its line in the file";
    return {};
}

bool keyReadsBack(const char* key) { return keyFault(key).empty(); }

std::string lowerAscii(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Whether the file has a section of that name (ignoring ASCII case, as the
// INI writer matches sections); the unnamed one counts as present.
bool hasSection(const char* file, const char* section) {
    if (!*section) return true;
    std::vector<char> names(65536);
    const int size = readIniValue(file, nullptr, nullptr, "", names.data(), int(names.size()));
    // A list that may have been cut could hide the name: count it present.
    if (size >= int(names.size()) - 2) return true;
    const std::string wanted = lowerAscii(section);
    for (int at = 0; at < size && names[size_t(at)];) {
        const std::string name(names.data() + at);
        if (lowerAscii(name.c_str()) == wanted) return true;
        at += int(name.size()) + 1;
    }
    return false;
}

std::string cut(const std::string& text, size_t size) { return text.size() > size ? text.substr(0, size) : text; }

std::string iniLine(const char* verb, const std::string& section, const std::string& key, const std::string& file) {
    return cut(std::string(verb) + "[" + section + "]/" + key + " in " + file, 1559);
}

void setEntry(char* entry, int entrySize, const std::string& text) {
    if (entry && entrySize > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(entrySize - 1));
        std::memcpy(entry, text.data(), n);
        entry[n] = 0;
    }
}

// What an INI operation did: its result and the detail line to show
// (empty: none).
struct IniOutcome {
    bool ok;
    std::string line;
};

// The line of a change: the verb for success, else the failed verb with
// one reason: what stands in the way of the file's folder, else the
// system's.
std::string changeLine(bool ok, const char* verb, const char* failedVerb, const std::string& section,
                       const std::string& key, const std::string& file, ErrorCode reason) {
    if (ok) return iniLine(verb, section, key, file);
    // What stands in the way of the file's folder (a file, a dangling
    // link) is the reason, said alone as a failed file write says it: the
    // system's own words for it say only that no folder is there.
    const size_t slash = file.rfind('/');
    const std::string inTheWay =
        slash == std::string::npos ? std::string() : whatIsInTheWay(file.substr(0, slash == 0 ? 1 : slash));
    const std::string line = iniLine(failedVerb, section, key, file);
    return cut(inTheWay.empty() ? withReason(line, reason) : withReasonText(line, inTheWay), 1559);
}

// The line of a change refused because its entry could not be recorded;
// a long name is cut in the line, never the reason.
std::string unrecordable(const std::string& section, const std::string& key, const std::string& file,
                         const std::string& why) {
    // The reason is what is wrong with the entry, said first: no system
    // refused anything.
    const std::string reason = shownText(": the change cannot be recorded in the action log: " + why);
    const std::string line = shownText("FAILED to change [" + section + "]/" + key + " in " + file);
    if (line.size() + reason.size() <= 1559 || reason.size() + 3 > 1559) return cut(line + reason, 1559);
    size_t head = 1559 - reason.size() - 3;
    while (head > 0 && (static_cast<unsigned char>(line[head]) & 0xC0) == 0x80) --head;  // not inside a character
    return line.substr(0, head) + "..." + reason;
}

// Sets the key; the entry keeps the value it replaced ("REPLACE") or says
// that the key, and with it maybe its section or file, came with this
// installation ("CREATE", "CREATE_NEWSECTION", "CREATE_NEWFILE").
IniOutcome updateIniValue(const char* file, const char* section, const char* key, const char* value, char* entry,
                          int entrySize, InstallerUI* ui, bool isPath, const char* beforeKey,
                          IniCreations* creations, const std::function<ErrorCode(const std::string&)>& recordBefore) {
    // For a run that writes its log as it goes, the entry reaches the log
    // before the change is made; one that did not reach it stops the change.
    auto setEntry = [&](char* entry, int entrySize, const std::string& text) -> ErrorCode {
        ::setEntry(entry, entrySize, text);
        if (recordBefore && text != "NONE" && entry && entrySize > 0) return recordBefore(entry);
        return err::Success;
    };
    if (isPath && iniSectionHasSameDirectory(file, section, value)) {
        // "NONE" is never recorded: nothing can fail.
        (void)setEntry(entry, entrySize, "NONE");
        return {true, ""};
    }
    if (ui) ui->keepAlive();
    // The value the key has now is kept whole, however long: the
    // uninstallation gives back exactly what was there. A file that is
    // there but cannot be read is left alone (the write could not read it
    // either), before any record could call a key of it new.
    IniLines lines;
    ErrorCode unreadable = err::Success;
    if (!lines.load(file, &unreadable))
        return {false, changeLine(false, "Change ", "FAILED to change ", section, key, file, unreadable)};
    std::string present;
    // A key that is there with an empty value is the user's all the same:
    // it is replaced (its empty value saved), never recorded as new, or
    // the uninstallation would take the user's line away.
    const bool replaced = readWholeIniValue(lines, section, key, &present);
    lines.clear();
    // An entry the action log could not carry is refused before the change.
    // The file and the key stand before other fields of the entry: never
    // empty. The section may be (the file's unnamed one): its readers have
    // always split the entry at each TAB.
    const std::string fault = recordFieldsFault({{"the file's path", file, true},
                                                 {"the key", key, true},
                                                 {"the section", section},
                                                 {"the value", value},
                                                 {"the value it replaces", present}});
    if (!fault.empty()) return {false, unrecordable(section, key, file, fault)};
    const std::string sectionId = std::string(file) + "\n" + lowerAscii(section);
    const std::string keyId = sectionId + "\n" + key;
    if (replaced && creations && creations->keys.count(keyId)) {
        // The key came with this installation: undoing its creation takes
        // it away, whatever it was set to later.
        // "NONE" is never recorded: nothing can fail.
        (void)setEntry(entry, entrySize, "NONE");
        ErrorCode reason = err::Success;
        const bool ok = ::writeIniValue(file, section, key, value, beforeKey, &reason) == 1;
        return {ok, changeLine(ok, "Replace ", "FAILED to replace ", section, key, file, reason)};
    }
    bool newFile = false, newSection = false;
    if (!replaced && creations) {
        newFile = creations->files.count(file) || !platform::pathExists(file);
        newSection = creations->sections.count(sectionId) || !hasSection(file, section);
    }
    const std::string text =
        replaced ? std::string("REPLACE\t") + file + "\t" + section + "\t" + key + "\t" + present
                 : std::string(newFile ? "CREATE_NEWFILE" : newSection ? "CREATE_NEWSECTION" : "CREATE") + "\t" + file +
                       "\t" + section + "\t" + key + "\t" + secret_values::forActionLog(value);
    // An entry is never cut: a cut value would be given back cut. One whose
    // record ("INI", TAB, the entry) is longer than a line the log's reader
    // takes whole, or longer than the caller takes, is refused before the
    // change, and the refusal says which limit: the line's, as the other
    // records' refusals do.
    const std::string overlong = ActionLogFormat::overlongRecordFault(std::strlen("INI\t") + text.size());
    if (!overlong.empty() || (entry && entrySize > 0 && text.size() >= size_t(entrySize))) {
        const std::string what = replaced ? "the value it replaces is " + std::to_string(present.size()) + " bytes long"
                                          : "its entry would be " + std::to_string(text.size()) + " bytes long";
        return {false, unrecordable(section, key, file,
                                    what + ", and " +
                                        (overlong.empty() ? "an entry holds at most " + std::to_string(entrySize - 1)
                                                          : overlong))};
    }
    const ErrorCode recorded = setEntry(entry, entrySize, text);
    if (recorded.failed())
        return {false, replaced ? changeLine(false, "Replace ", "FAILED to replace ", section, key, file, recorded)
                                : changeLine(false, "Create ", "FAILED to create ", section, key, file, recorded)};
    ErrorCode reason = err::Success;
    const bool ok = ::writeIniValue(file, section, key, value, beforeKey, &reason) == 1;
    if (ok && newFile) creations->files.insert(file);
    if (ok && (newFile || newSection)) creations->sections.insert(sectionId);
    if (ok && !replaced && creations) creations->keys.insert(keyId);
    return {ok, replaced ? changeLine(ok, "Replace ", "FAILED to replace ", section, key, file, reason)
                         : changeLine(ok, "Create ", "FAILED to create ", section, key, file, reason)};
}

// One entry to undo, as its record gives it.
struct IniUndo {
    const std::string &file, &section, &key, &value;
    bool replace = false;
    bool newSection = false;
    bool newFile = false;
};

// The line of an undo that failed: the failed verb with the reason.
IniOutcome undoFailed(const IniUndo& undo, ErrorCode reason) {
    return {false, changeLine(false, "", undo.replace ? "FAILED to restore " : "FAILED to remove ", undo.section,
                              undo.key, undo.file, reason)};
}

// The file of an entry, reached by the undo's walk: a folder its run made
// is entered only while it is that folder, so a user who exchanged it for
// one of their own never has root read or rewrite a file of theirs. The
// leaf is the name itself; a link there leads on only under the link
// rule, as the change was written through it. `absent` tells that no file
// is there (nothing to undo). The lock the INI writer takes beside the
// name (not beside what a link there leads to) is taken in the folder held.
ErrorCode reachIniFile(platform::HeldFolderWalk& walk, const std::string& file, platform::SafePath& followed,
                       platform::SafePath** at, bool* absent, std::optional<platform::RewriteLock>& lock) {
    *absent = false;
    // What was held before may have been moved meanwhile: walked afresh.
    walk.forget();
    ErrorCode code = walk.open(file.c_str(), at);
    if (code == err::PathNotFound || code == err::FileNotFound) *absent = true;
    if (code.failed()) return code;
    platform::EntryStatus status;
    if (ErrorCode e = (*at)->status(&status); e.failed()) return e;
    if (status.type == platform::EntryType::Missing) {
        *absent = true;
        return err::Success;
    }
    lock.emplace((*at)->folder(), (*at)->leaf());
    if (!lock->locked()) return lock->error().failed() ? lock->error() : ErrorCode(err::AccessDenied);
    if (status.type != platform::EntryType::Link) return err::Success;
    code = followed.open(file.c_str(), platform::LeafLinks::FollowTrusted);
    if (code.failed()) return code;
    *at = &followed;
    return err::Success;
}

// The edit of the loaded lines that undoes the entry: false when the
// change is not there (the key the run created is gone, or the key holds
// the value it had before), and nothing is to be written. The key is
// looked for as the edit finds it (its section's name in any case).
// `deleteFile` tells that the file the run brought is left blank and goes.
bool undoIniLines(const IniUndo& undo, IniLines& lines, bool* deleteFile, ErrorCode* reason) {
    *deleteFile = false;
    const int count = lines.count();
    const std::string before = undo.replace ? lines.serialize() : std::string();
    if (!editIniLines(lines, undo.section.c_str(), undo.key.c_str(), undo.replace ? undo.value.c_str() : nullptr,
                      nullptr)) {
        *reason = err::NotEnoughMemory;
        return true;
    }
    if (undo.replace ? lines.count() == count && lines.serialize() == before : lines.count() == count) return false;
    if (undo.newSection) (void)dropEmptyIniSections(lines, undo.section.c_str());
    *deleteFile = undo.newFile && iniLinesBlank(lines);
    return true;
}

// Undoes one entry in the file reached by descriptor: read, edited and
// written back (or deleted) in the folder held, under the INI writer's
// lock. Says "Restore"/"Remove" only for a change it undid.
IniOutcome undoInFile(platform::HeldFolderWalk& walk, const IniUndo& undo) {
    // Walked to first, always: the walk's replacedFolder() is then this
    // file's.
    platform::SafePath followed;
    platform::SafePath* at = nullptr;
    bool absent = false;
    std::optional<platform::RewriteLock> lock;
    ErrorCode code = reachIniFile(walk, undo.file, followed, &at, &absent, lock);
    // A line break in a value or name given back would write lines other
    // than the one it was; a ']' in a section would name another.
    for (const std::string* text : {&undo.key, &undo.value, &undo.section})
        if (text->find_first_of(text == &undo.section ? "]\r\n" : "\r\n") != std::string::npos)
            return undoFailed(undo, err::InvalidParameter);
    if (code == err::FolderReplaced) {
        // The file stays where the folder the run made went; the run's
        // last line says where, with the count of what stays there.
        return {false, cut("Kept " + iniLine("", undo.section, undo.key, undo.file) + ": the folder " +
                               walk.replacedFolder() + " is no longer the one the installation made, and is not entered",
                           1559)};
    }
    if (absent) return {true, ""};
    if (code.failed()) return undoFailed(undo, code);
    std::string text;
    code = at->readAll(&text, kMaxIniFileBytes);
    if (code == err::FileNotFound) return {true, ""};
    if (code.failed()) return undoFailed(undo, code);
    IniLines lines;
    if (!lines.parse(text.data(), text.size())) return undoFailed(undo, err::NotEnoughMemory);
    text.clear();
    bool deleteFile = false;
    ErrorCode reason = err::Success;
    if (!undoIniLines(undo, lines, &deleteFile, &reason)) return {true, ""};
    if (reason.failed()) return undoFailed(undo, reason);
    if (deleteFile) {
        if (!platform::faults::shouldFail(platform::faults::FileDelete, &code)) code = at->unlink();
        if (code == err::FileNotFound) code = err::Success;
    } else {
        platform::ReplaceOptions options;
        options.syncFolder = true;
        options.keepReplacedAttributes = true;
        code = at->replace(lines.serialize(), options);
    }
    if (code.failed()) return undoFailed(undo, code);
    return {true, iniLine(undo.replace ? "Restore " : "Remove ", undo.section, undo.key, undo.file)};
}

}  // namespace

int SystemOperations::writeIniValue(const char* file, const char* section, const char* key, const char* value, int type,
                                    const char* beforeKey) {
    if (type < 1 || type > 3) return 0;
    if (!keyReadsBack(key)) {
        if (log)
            log->Printf("ERROR: INI key \"%s\" cannot be written: it would not read back as written",
                        shownText(key ? key : "").c_str());
        return 0;
    }
    if (type == 1) return ::writeIniValue(file, section, key, value, nullptr);
    if (type == 2) return ::writeIniValue(file, section, key, value, beforeKey);
    return ::writeIniValue(file, section, key, nullptr, nullptr);
}

bool SystemOperations::applyIniChange(const char* file, const char* section, const char* key, const char* value,
                                      int operation, char* entry, int entrySize, InstallerUI* ui, bool isPath,
                                      const char* beforeKey) {
    if (operation != 1) return true;
    if (!file || !section || !value) return false;
    if (const std::string fault = keyFault(key); !fault.empty()) {
        if (log)
            log->Printf("ERROR: INI key \"%s\" cannot be written: it would not read back as written (%s)",
                        shownText(key ? key : "").c_str(), fault.c_str());
        detail(ui, false, cut(withReasonText(iniLine("FAILED to create ", section, key ? key : "", file), fault), 1559));
        return false;
    }
    const IniOutcome outcome =
        updateIniValue(file, section, key, value, entry, entrySize, ui, isPath, beforeKey, iniCreations, recordBefore);
    if (!outcome.line.empty()) detail(ui, outcome.ok, outcome.line);
    return outcome.ok;
}

bool SystemOperations::undoIniChange(const char* entry, InstallerUI* ui, platform::HeldFolderWalk* walk) {
    if (!entry) return false;
    // The section may be empty (the file's unnamed one); the value takes
    // the rest. Every field is taken whole: a cut one would name another
    // file or key, or give back a cut value.
    std::vector<std::string> f = splitFields(entry, 5);
    f.resize(5);
    IniUndo undo{f[1], f[2], f[3], f[4]};
    if (f[0].rfind("REPLACE", 0) == 0) {
        undo.replace = true;
    } else if (f[0].rfind("CREATE", 0) == 0) {
        undo.newFile = f[0] == "CREATE_NEWFILE";
        undo.newSection = undo.newFile || f[0] == "CREATE_NEWSECTION";
    } else {
        return false;
    }
    platform::HeldFolderWalk own;
    const IniOutcome outcome = undoInFile(walk ? *walk : own, undo);
    if (ui) ui->keepAlive();
    if (!outcome.line.empty()) detail(ui, outcome.ok, outcome.line);
    return outcome.ok;
}
