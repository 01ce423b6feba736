// The action log's text format: reading its lines, matching its records,
// splitting their fields, the escaped fields of the old-state records, and
// the check that a log may be trusted at all.
//
// The log is TAB-separated text, one record per line, lines ending in
// CR LF. Line 1 names the saved installation description, line 2 the
// backup file, then comes the variable section ("NUMVARS", then "VAR"
// lines) and the records, each a key and its fields. The uninstaller runs
// as root and does what these records say, so:
// - a line is read whole, however long (a value may exceed any fixed
//   buffer), up to a bound that keeps a hostile file from exhausting
//   memory; the field limits are applied after that;
// - a log, and the saved description and backup file it names, are used
//   only when the original passes the trusted-file checks
//   (platform/trusted_file.h: a plain file of root or the effective user
//   that nobody else can write, below a size cap, in folders nobody else
//   can write, opened without following a link or waiting on a FIFO), and
//   every copy is taken from the descriptor that was checked: whoever can
//   edit the log chooses what the uninstaller deletes.
//
// Old state. A record "OLDSTATE" says what a change replaced, so that the
// undo puts it back instead of removing it:
//   OLDSTATE TAB "REGVAL" TAB place TAB :key TAB :name TAB type TAB hexdata
//     a registry value existed before; the "REGVAL" record of the same
//     place, key and name (compared ignoring case) then restores this value
//     (type: the decimal value type; hexdata: the data as lower-case hex
//     digit pairs, "-" for no data) instead of deleting the value;
//   OLDSTATE TAB "FIREWALL" TAB the fields of a "FIREWALL" record
//     that exception existed before; the "FIREWALL" record with the same
//     fields is not removed. For a port the fields name only the
//     protocols whose rule was there ("PORT" TAB port TAB "TCP" TAB name
//     before a record of "TCP;UDP"): the undo removes the others.
// Text fields written ":"-prefixed are escaped: "%" followed by two hex
// digits stands for '%' and for every byte below 0x20 (TAB, CR, LF), so an
// empty text (":") and any text fit one field. An OLDSTATE record is
// written before the record of its change; logs without such records read
// as before, and older readers pass over the unknown key.
//
// In progress. A run writes its log at the final path as it goes; until it
// is complete the log holds a record JOURNAL TAB "INSTALL" or "UNINSTALL"
// TAB the unfinished backup file ("-" for none), after the variable
// section. Older readers pass over it as well.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "platform/filesystem.h"
#include "platform/trusted_file.h"

namespace ActionLogFormat {

// The readers' rules, held here once: the readers go by them, and every
// writer checks its record against them before the change it describes
// (what a reader refuses, the writer refuses first).
//
// A line longer than this is malformed: its rest is skipped.
inline constexpr size_t kMaxLineBytes = 1 << 20;

// Why a field written as it is (not escaped) may not hold each byte below
// 0x20, indexed by the byte: a TAB ends the field, a line break the record
// (and what follows would be read as a record of its own), the readers
// trim TAB to CR from a line's end, and the head's reader refuses every
// one of them (checkActionLogHead). Each names its byte, for the line that
// says why a change was refused.
inline constexpr const char* kControlByteFaults[0x20] = {
    "it holds a NUL byte (0x00)",
    "it holds the control character 0x01",
    "it holds the control character 0x02",
    "it holds the control character 0x03",
    "it holds the control character 0x04",
    "it holds the control character 0x05",
    "it holds the control character 0x06",
    "it holds the control character 0x07 (bell)",
    "it holds the control character 0x08 (backspace)",
    "it holds a TAB",
    "it holds a line break",
    "it holds the control character 0x0b (vertical tab)",
    "it holds the control character 0x0c (form feed)",
    "it holds a carriage return (CR)",
    "it holds the control character 0x0e",
    "it holds the control character 0x0f",
    "it holds the control character 0x10",
    "it holds the control character 0x11",
    "it holds the control character 0x12",
    "it holds the control character 0x13",
    "it holds the control character 0x14",
    "it holds the control character 0x15",
    "it holds the control character 0x16",
    "it holds the control character 0x17",
    "it holds the control character 0x18",
    "it holds the control character 0x19",
    "it holds the control character 0x1a",
    "it holds the control character 0x1b (escape)",
    "it holds the control character 0x1c",
    "it holds the control character 0x1d",
    "it holds the control character 0x1e",
    "it holds the control character 0x1f",
};

// The fault of a byte of an unescaped field; null for a byte the readers
// take as it is.
constexpr const char* controlByteFault(unsigned char byte) { return byte < 0x20 ? kControlByteFaults[byte] : nullptr; }

// Why a record of `lineBytes` bytes (its line end not counted) cannot be
// read back whole; empty when it can.
std::string overlongRecordFault(size_t lineBytes);

inline constexpr const char* kOldStateKey = "OLDSTATE";
// The in-progress mark of a run's log (installer_journal.cpp): JOURNAL TAB
// "INSTALL" or "UNINSTALL" TAB the unfinished backup file or "-".
inline constexpr const char* kJournalKey = "JOURNAL";
// The identity a folder had when the run made it: FOLDERID TAB device TAB
// inode TAB the folder's normalised path (the rest of the line). Written
// right after the folder is made, before anything is put in it; an undo
// enters a folder so recorded only while it has that identity. A log
// without these records (an older one) is undone by the owners of the
// entries alone.
inline constexpr const char* kFolderIdentityKey = "FOLDERID";

// The largest action log read or copied; a larger one is refused.
inline constexpr uint64_t kMaxLogBytes = uint64_t(64) << 20;
// The largest saved installation description: what the description
// parser takes at all.
inline constexpr uint64_t kMaxDescriptionBytes = 2147483647u;

}  // namespace ActionLogFormat

// Removes, in place, trailing blanks and characters TAB (9) to CR (13).
void trimLineEnd(char* line);
void trimLineEnd(std::string& line);

// Reads the next whole line (without its LF) from the stream; false at the
// end of the file with nothing read. A line over kMaxLineBytes is cut there
// and *overlong set (may be null). The line is not trimmed.
bool readLogLine(std::FILE* file, std::string& line, bool* overlong = nullptr);

// A log's text read once, for a reader that goes over it several times (the
// uninstallation: a record for every file): its lines are those readLogLine
// gives from a stream of the same bytes.
struct LogText {
    std::string_view text;  // the log's bytes: `view` or `owned`
    size_t at = 0;          // where the next line begins
    // A trusted log is seen where it lies; another is read into `owned`.
    platform::TrustedFileView view;
    std::string owned;
    // Where the text's last NUL stands (npos: none), noted once for the
    // text `nulNotedFor` by the first readLogLineStartingWith: looked for
    // afresh at each call, it made finding every record of a kind
    // quadratic in the log's length.
    std::string_view nulNotedFor;
    size_t lastNul = 0;
};
// The whole stream, from its start, up to the log cap (the stream is left
// where it was); false when it cannot be read or is larger (*out then holds
// what was read). A stream over a trusted file (platform/trusted_file.h) is
// not copied: a log of megabytes would take as much fresh memory.
bool readLogText(std::FILE* file, LogText* out);
bool readLogLine(LogText& log, std::string& line, bool* overlong = nullptr);
// The next line readLogLine would give that begins with `key`, the lines
// before it passed over without being copied: a log of many records is
// searched for its few lines of one kind. False at the end of the text.
bool readLogLineStartingWith(LogText& log, std::string_view key, std::string& line, bool* overlong = nullptr);

// A log's text cut into its lines, each with its own line end (the last
// one may have none): joined again they are the text.
std::vector<std::string> splitLogLines(const std::string& content);

// For editing a log's whole text in place (a log of many records is not
// cut into lines): the end of the line that starts at `start` (past its
// '\n'), or of the text.
size_t logLineEnd(std::string_view text, size_t start);
// True for a line of the in-progress mark (ActionLogFormat::kJournalKey).
bool isJournalMarkLine(std::string_view line);
// Where the mark goes in a log's text without one: after the variable
// section, else after the two header lines, else at the end.
size_t journalMarkPosition(std::string_view content);

// True when the line begins with the key. Inline: the uninstallation asks it
// several times of every record, and a key known when compiling is then
// compared without being measured first.
inline bool recordIs(std::string_view line, std::string_view key) { return line.starts_with(key); }

// True when a record line (trimmed) is one the uninstallation can act on:
// blank, or one of the record keys followed by the fields that key needs.
// Anything else (a damaged or unknown line) is counted as unreadable.
bool isReadableRecord(const std::string& line);

// A folder identity record (ActionLogFormat::kFolderIdentityKey): the
// folder's normalised path and the identity it had when made. False for a
// line that is no such record or whose fields cannot be read.
struct FolderIdentityRecord {
    std::string path;
    platform::FileIdentity identity;
};
bool parseFolderIdentityRecord(std::string_view line, FolderIdentityRecord* out);
// The record (its line end included) of the folder `path` made with
// `identity`.
std::string folderIdentityRecord(std::string_view path, platform::FileIdentity identity);

// Why a text cannot be a field of a record and be read back as written, or
// null when it can: any byte below 0x20 (ActionLogFormat::kControlByteFaults
// says why each, naming it), and a blank at the end, which the readers trim
// from a line's end. The same holds for the lines of the cleanup log.
// Checked before the change a record describes is made.
const char* logFieldFault(std::string_view text);
// The same for a field that is not its record's last: an empty one is
// refused too ("it is empty"). Readers of earlier versions took a run of
// TABs for one separator, so an empty field in the middle shifted every
// field after it (a value's key read as its name); such a record is never
// written, and the readers here never merge TABs.
const char* innerLogFieldFault(std::string_view text);

// A field of a record, named as a refusal names it ("the key", "the value
// it replaces"); `inner` for one that stands before others (innerLogFieldFault).
struct NamedLogField {
    const char* name;
    std::string_view text;
    bool inner = false;
};
// Why the first of the fields could not be read back as written, said of
// that field ("the key holds a carriage return (CR)"); empty when every one
// can. A change whose record holds such a field is refused before it is
// made, and its failure line says this, not a system's code.
std::string recordFieldsFault(std::initializer_list<NamedLogField> fields);

// The record's fields: the text after the TAB that ends its key (empty
// when the line has no TAB).
std::string recordFields(const std::string& line);
// The same as a view into `line`, for a reader of many records that keeps
// no copy of each.
std::string_view recordFieldsView(std::string_view line);

// The undo entry of a launcher (the fields of its "SHORTCUT" record):
// "CREATE" TAB the whole path written.
std::string shortcutUndoEntry(std::string_view path);
// The path the undo of a launcher's entry removes, whole; empty for an
// entry of another kind.
std::string shortcutUndoPath(std::string_view entry);
// The fields of an environment change's undo entry (the fields of its
// "ENV" record): the change, the variable's whole name and the value (the
// last taking the rest), missing ones empty. A creation's name takes the
// rest of its entry.
std::vector<std::string> environmentUndoFields(std::string_view entry);

// The one splitter of record fields (action log, removal note, saved
// state): at each TAB, so that an empty field keeps its place ("a<TAB><TAB>b"
// is three fields, the middle one empty); the empty text has none. With
// `count` above 0 there are at most `count` fields, the last taking the
// rest of the text with its TABs.
std::vector<std::string> splitFields(std::string_view text, size_t count = 0);
// The same pieces as views into `text`: the first `max` of them in `out`;
// returns how many pieces there are in all.
size_t splitFieldViews(std::string_view text, std::string_view* out, size_t max);

// A line of the variable section, "VAR" TAB name TAB value, without its line
// end (never trimmed: a value keeps its blanks): false unless the name is
// there and neither part holds a TAB. The value is taken as written, also
// when it is empty; a line whose TAB before an empty value was trimmed away
// reads as that empty value too. The widths are the caller's to check.
bool parseVariableRecord(std::string_view line, std::string& name, std::string& value);

// ":" and the text with '%' and bytes below 0x20 written as "%XX".
std::string escapeLogField(std::string_view text);
// The text of an escaped field; false when it does not begin with ':' or
// holds a malformed escape.
bool unescapeLogField(std::string_view field, std::string& out);

// Lower-case hex of the bytes ("-" for none), and back (false for odd
// lengths or other characters).
std::string hexField(const uint8_t* data, size_t size);
bool parseHexField(std::string_view field, std::vector<uint8_t>& out);

// The registry value that a change replaced.
struct OldRegistryValue {
    std::string place;
    std::string key;
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// The record line (without line end) for an old registry value.
std::string oldRegistryValueRecord(const OldRegistryValue& value);
// The record line for a firewall exception that existed before, from the
// fields of its "FIREWALL" record.
std::string oldFirewallRecord(const std::string& firewallFields);

// What the uninstallation removes of a "FIREWALL" record's fields, given
// the fields of the old-state firewall records: the fields themselves when
// nothing of it existed before; empty when all of it did (the same fields
// recorded, as older logs do for a port when any of its protocols was
// there); for a port whose old state names some of its protocols (same
// port and name), the record with only the others.
std::string firewallFieldsToRemove(const std::string& fields, const std::vector<std::string>& oldStates);

// Parses the fields of an OLDSTATE record (the text after its key). kind
// receives "REGVAL" or "FIREWALL"; for "REGVAL" the value, for "FIREWALL"
// the firewall fields. False for anything malformed.
bool parseOldStateRecord(const std::string& fields, std::string& kind, OldRegistryValue& value,
                         std::string& firewallFields);

// The identity of a registry value for matching an OLDSTATE record with
// its "REGVAL" record: place, key and name joined, ASCII lower case.
std::string registryValueIdentity(const std::string& place, const std::string& key, const std::string& name);

namespace platform {
struct FileOwnership;
struct FileAttributes;
}

// Refuses a file the uninstaller would act on (`what` names it in the
// message) that anyone but its owner can write, that is not a plain file,
// or that root does not own when the process runs as root. Errors (origin
// "checkActionLogTrust", code -1) name the path.
ErrorChain& checkOwnershipTrust(ErrorChain& err, const platform::FileOwnership& owner, const char* what,
                                const char* path);

// Refuses an action log whose head is damaged, before anything is undone
// on its strength: line 1 must name the saved installation description (an
// absolute path of an existing file that is no folder), line 2 the backup
// file (empty or an absolute path); neither may hold a control character
// other than its line end. Errors (origin "checkActionLogHead", code -1)
// read "The action log <path> is damaged: <why>", naming `shownAs` when
// given (the original of a private copy that was read). With `keptDescription`
// (the protected copy of the description, which the uninstallation goes
// by), that file existing is enough for the first line.
ErrorChain& checkActionLogHead(ErrorChain& err, const char* path, const char* shownAs = nullptr,
                               const char* keptDescription = nullptr);
// Why checkActionLogHead refuses a head line's bytes (its line end gone),
// or null: a byte ActionLogFormat::controlByteFault names.
const char* headLineFault(std::string_view line);

class PFileConsole;
class HeldLog;

// Opens the final action log for records written after the installation
// run (registry actions run later): in append mode, never through a link,
// never waiting, and only when what was opened is a plain file of root (or
// the effective user) that nobody else can write, with one name
// (platform::openTrustedForAppend). With `held`, through the log the run
// holds (held_log.h), opened by name only when the run holds none. The
// console's line prefixes are cleared, so lines are text and CR LF.
ErrorChain& openActionLogForAppending(ErrorChain& err, PFileConsole& console, const char* path,
                                      HeldLog* held = nullptr);

// Opens an action log (or another file of the uninstallation, named by
// `what` in messages) for reading when the original passes the
// trusted-file checks with the cap `maxBytes`; null otherwise, with an
// error (origin "checkActionLogTrust", code -1) naming the file and why.
std::FILE* openTrustedLog(ErrorChain& err, const char* path, const char* what = "action log",
                          uint64_t maxBytes = ActionLogFormat::kMaxLogBytes);

// Copies a file of the uninstallation to `destination` (a new file, 0600)
// from the descriptor on which the original passed the trusted-file checks;
// errors as openTrustedLog's.
// `attributes` (may be null) receives the original's owner, group, mode and
// times; `durable` as platform::copyTrustedFile's.
ErrorChain& copyTrustedLog(ErrorChain& err, const char* path, const char* destination,
                           const char* what = "action log", uint64_t maxBytes = ActionLogFormat::kMaxLogBytes,
                           platform::FileAttributes* attributes = nullptr, bool durable = true);

// The whole content of such a file; errors as openTrustedLog's.
ErrorChain& readTrustedLog(ErrorChain& err, const char* path, std::string& content, const char* what,
                           uint64_t maxBytes);
// The same seen where it lies (platform::TrustedFileView), not copied;
// errors as openTrustedLog's.
ErrorChain& viewTrustedLog(ErrorChain& err, const char* path, platform::TrustedFileView& view, const char* what,
                           uint64_t maxBytes);

// Each line of such a file (with its line end, the last one without when
// it has none) handed to `line` as it is read, the file never held whole;
// errors as openTrustedLog's. Lines seen before a failure count for nothing.
ErrorChain& readTrustedLogLines(ErrorChain& err, const char* path, const std::function<void(std::string_view)>& line,
                                const char* what, uint64_t maxBytes);
// The cut readTrustedLogLines makes, for text that comes in pieces: each
// whole line of `piece` (with its line break) handed to `line` after `cut`,
// the start of a line an earlier piece ended in; what `piece` ends in is
// left in `cut` (handed over last by the caller, when not empty).
void cutLogLines(std::string_view piece, std::string& cut, const std::function<void(std::string_view)>& line);

// Refuses an action log that anyone but its owner can write, that is not a
// plain file, or that root does not own when the process runs as root.
// Errors (origin "checkActionLogTrust", code -1) name the path.
ErrorChain& checkActionLogTrust(ErrorChain& err, std::FILE* log, const char* path);
