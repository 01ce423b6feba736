/*
 * Turns the action log's text into records and back, and decides whether a log file may be used at
 * all. Lines come either from a stream or from a LogText that readLogText fills, whose position
 * the line readers move forward. A line is then trimmed and its TAB-separated fields are split and
 * parsed; the record builders write the same layouts the parsers expect, so the two sides have to
 * change together. The functions that open, copy or read a log clear the caller's error chain
 * first and leave the reason for a refusal in it.
 */
#include "installer/core/action_log.h"

#include "installer/core/held_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "common/log_console.h"
#include "common/streams.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/normal_path.h"
#include "platform/trusted_file.h"

namespace {

// Blank and the bytes 9 to 13 (TAB, LF, VT, FF, CR), compared by value so that the locale has no
// say. TAB is among them, which matters for records that end with an empty field.
bool isTrimmed(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The value 0 to 15, or -1 for any other byte. Capitals are read too, although the writers here
// use kHex and so produce small letters.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kHex[] = "0123456789abcdef";

// A failure that names a path and ends with its reason ("...: <reason>",
// code -1). A record's text is bounded, and a path long enough to fill it
// would cut off the reason, the one thing the person needs: the reason is
// then also the record's cause, a record of its own, and every place that
// shows the chain shows it whole.
ErrorChain& failureNamingAPath(ErrorChain& err, const char* origin, const std::string& reason, const char* format, ...)
    NORDA_PRINTF(4, 5);
ErrorChain& failureNamingAPath(ErrorChain& err, const char* origin, const std::string& reason, const char* format,
                               ...) {
    char whole[sizeof(ErrorRecord::text) - 1];
    va_list args;
    va_start(args, format);
    const int length = formatBoundedV(whole, sizeof whole, format, args);
    va_end(args);
    // Released only after the text is formatted, so that an argument pointing into the old chain
    // is still readable while it is needed.
    ErrorChain::release(err);
    // A negative length is taken as a text that did not fit. The reason has to go in before the
    // message, because pushError puts the message on top of what the chain already holds.
    if (length < 0) newError(err, origin, -1, "%s", reason.c_str());
    return pushError(err, origin, -1, "%s", whole);
}

}  // namespace

// Cuts the line in place. Trailing TABs go with the line end, so "VAR", TAB, "name", TAB, CR LF
// becomes "VAR", TAB, "name": an empty last field disappears together with its separator, and
// parsers have to accept the shorter form.
void trimLineEnd(char* line) {
    if (!line) return;
    size_t n = std::strlen(line);
    while (n > 0 && isTrimmed(line[n - 1])) --n;
    line[n] = 0;
}

void trimLineEnd(std::string& line) {
    size_t n = line.size();
    while (n > 0 && isTrimmed(line[n - 1])) --n;
    line.resize(n);
}

// The pieces keep their '\n', so joined together they give the content back byte for byte. "a\nb"
// gives "a\n" and "b"; empty content gives no lines.
std::vector<std::string> splitLogLines(const std::string& content) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        lines.emplace_back(content, start, end - start);
        start = end;
    }
    return lines;
}

namespace {

// One piece of a line as the stream reader gets it (at most 4,095 bytes,
// through the line's '\n'), added to `line` under the line cap; true when
// it ended the line. A NUL inside the piece ends what is taken of it; the
// rest of the piece is lost, which only shortens a malformed line.
bool appendLinePiece(std::string& line, const char* piece, size_t size, bool* overlong) {
    size_t n = strnlen(piece, size);
    // The '\n' is dropped here, but a CR before it stays for the caller to trim. If a NUL cut the
    // piece short, the '\n' is not seen, the line does not end, and the next piece is added to it.
    const bool ended = n > 0 && piece[n - 1] == '\n';
    if (ended) --n;
    // Past the cap, bytes are dropped while the caller goes on reading, so that the next read
    // starts at the next line and not in the middle of this one. A line of exactly kMaxLineBytes
    // is not overlong: its '\n' has already been taken off n.
    if (line.size() < ActionLogFormat::kMaxLineBytes) {
        size_t room = ActionLogFormat::kMaxLineBytes - line.size();
        if (n > room) {
            line.append(piece, room);
            if (overlong) *overlong = true;
        } else {
            line.append(piece, n);
        }
    } else if (n > 0 && overlong) {
        *overlong = true;
    }
    return ended;
}

// The size of the fgets buffer with its terminating NUL, so a piece holds at most 4,095 bytes. The
// reader of a LogText cuts at the same length, which keeps both readers' lines alike.
constexpr size_t kLinePiece = 4096;

}  // namespace

// True for an empty line as well; false means that nothing could be read, or that there is no
// file. The flag and the line are reset here because appendLinePiece only ever adds to them.
bool readLogLine(std::FILE* file, std::string& line, bool* overlong) {
    line.clear();
    if (overlong) *overlong = false;
    if (!file) return false;
    char chunk[kLinePiece];
    bool any = false;
    // One reader per log file: the stream's lock would be taken for each line.
    while (::fgets_unlocked(chunk, sizeof chunk, file)) {
        any = true;
        if (appendLinePiece(line, chunk, std::strlen(chunk), overlong)) break;
    }
    return any;
}

// On success out->text holds the whole log, as a view into out->view or out->owned, so neither may
// be changed while the text is in use. False can still leave the part that was read in out->text:
// a log beyond the byte limit or a read error ends that way, so the result has to be looked at.
bool readLogText(std::FILE* file, LogText* out) {
    out->text = {};
    out->owned.clear();
    out->view.reset();
    out->at = 0;
    if (!file) return false;
    std::string untrusted;
    // When the stream cannot be viewed, its bytes are copied through ordinary reads below. The
    // reason for that is not passed on.
    if (platform::viewTrustedStream(file, ActionLogFormat::kMaxLogBytes, &out->view, &untrusted) ==
        platform::err::Success) {
        out->text = out->view.bytes();
        return true;
    }
    // Remembered because the copy reads from the start to the end; the stream is put back here
    // afterwards.
    const long at = std::ftell(file);
    // Room for the whole log at once: grown by doubling, a log of a few
    // megabytes would pass through buffers of twice its size, each one
    // fresh memory the system has to hand over page by page.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) out->owned.reserve(std::min(size_t(size), size_t(ActionLogFormat::kMaxLogBytes)) + 1);
    }
    // The size query above left the stream at its end, so without this seek the loop would read
    // nothing.
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    char block[65536];
    bool whole = true;
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        // Tested before appending, so owned does not grow beyond the limit. A log of exactly
        // kMaxLogBytes is still whole; one byte more is not.
        if (out->owned.size() + got > ActionLogFormat::kMaxLogBytes) {
            whole = false;
            break;
        }
        out->owned.append(block, got);
    }
    // Asked before clearerr, which wipes the error mark along with the end-of-file mark.
    if (std::ferror(file)) whole = false;
    std::clearerr(file);
    // A position ftell could not tell is -1; the stream then goes back to its start.
    std::fseek(file, at < 0 ? 0 : at, SEEK_SET);
    out->text = out->owned;
    return whole;
}

// The counterpart of the stream reader for a text in memory, with the same results for the same
// bytes. log.at is both where the line starts and, afterwards, where the next one does.
bool readLogLine(LogText& log, std::string& line, bool* overlong) {
    line.clear();
    if (overlong) *overlong = false;
    const std::string_view text = log.text;
    bool any = false;
    while (log.at < text.size()) {
        any = true;
        // The piece one fgets of a stream of these bytes would take.
        const char* piece = text.data() + log.at;
        // A line of 5,000 bytes with its '\n' is taken as pieces of 4,095 and 905 bytes. The cut
        // matters when a NUL is inside: only the rest of its own piece is lost, not the rest of
        // the line.
        const size_t limit = std::min(text.size() - log.at, kLinePiece - 1);
        const void* end = std::memchr(piece, '\n', limit);
        const size_t size = end ? size_t(static_cast<const char*>(end) - piece) + 1 : limit;
        // Moves by the full piece, even where a NUL makes appendLinePiece use less of it; fgets
        // would have consumed those bytes too.
        log.at += size;
        if (appendLinePiece(line, piece, size, overlong)) break;
    }
    return any;
}

// Finds the next line from log.at on that begins with key and leaves log.at behind it, so repeated
// calls step through the lines of one kind. When there is none, log.at ends up at the end of the
// text, and a search for another key has to set it back first. log.at must stand at the start of a
// line on entry, since a match right there is accepted without looking at the byte before it.
bool readLogLineStartingWith(LogText& log, std::string_view key, std::string& line, bool* overlong) {
    const std::string_view text = log.text;
    // Without a NUL from here on, every line is its bytes up to its line
    // break, and the line wanted is the first place the key stands at a
    // line's start: the key is searched for through the whole text at once
    // instead of line by line (a log of megabytes is searched several times
    // for a kind of line it mostly does not have).
    if (log.nulNotedFor.data() != text.data() || log.nulNotedFor.size() != text.size()) {
        const void* nul = text.empty() ? nullptr : ::memrchr(text.data(), 0, text.size());
        log.lastNul = nul ? size_t(static_cast<const char*>(nul) - text.data()) : std::string_view::npos;
        log.nulNotedFor = text;
    }
    // Knowing the last NUL is enough: if it lies before log.at, no line still to be read can hold
    // one, and the quick search may be used.
    const bool nulAhead = log.lastNul != std::string_view::npos && log.lastNul >= log.at;
    if (!key.empty() && log.at < text.size() && !nulAhead) {
        for (size_t from = log.at; from < text.size();) {
            const void* found = ::memmem(text.data() + from, text.size() - from, key.data(), key.size());
            if (!found) break;
            const size_t at = size_t(static_cast<const char*>(found) - text.data());
            // A key in the middle of a line does not count. In "REGKEY\tDIR\tx\nDIR\t0" the key
            // "DIR\t" is first found at 7, after a TAB, so the search goes on from 8 and finds it
            // at 13, right after the '\n' at 12.
            if (at == log.at || text[at - 1] == '\n') {
                log.at = at;
                return readLogLine(log, line, overlong);
            }
            from = at + 1;
        }
        // Leaves the log as if all its lines had been read, the same end state the line-by-line
        // search below has.
        log.at = text.size();
        line.clear();
        if (overlong) *overlong = false;
        return false;
    }
    while (log.at < text.size()) {
        const size_t end = logLineEnd(text, log.at);
        const std::string_view raw = text.substr(log.at, end - log.at);
        if (raw.find('\0') == std::string_view::npos) {
            // Without a NUL the line read is these bytes (to its cap).
            if (raw.starts_with(key)) return readLogLine(log, line, overlong);
            // Passed over without being copied into line, since its raw bytes already show that it
            // does not match.
            log.at = end;
            continue;
        }
        // A NUL ends what a stream reader takes of the line: its line may
        // run on into the next one.
        if (!readLogLine(log, line, overlong)) break;
        // Tested on the line as read, because what follows a NUL may have been joined to it from
        // the next line.
        if (line.size() >= key.size() && std::string_view(line).starts_with(key)) return true;
    }
    line.clear();
    if (overlong) *overlong = false;
    return false;
}

// The position after the line's '\n', or the end of the text for a last line without one. With
// start at the end it returns the end, so loops that step by it stop.
size_t logLineEnd(std::string_view text, size_t start) {
    const size_t end = text.find('\n', start);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// The TAB is required, so a longer word that merely begins with the key is not taken for a mark.
// The size test keeps the look at the byte after the key inside the line.
bool isJournalMarkLine(std::string_view line) {
    const std::string_view key(ActionLogFormat::kJournalKey);
    return line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '\t';
}

// Where the in-progress mark belongs: after the NUMVARS line and the VAR lines directly following
// it. In "/d\n\nNUMVARS\t1\nVAR\ta\tb\nDIR..." the lines end at 3, 4, 14 and 22, so the answer is
// 22. The number in NUMVARS is not consulted; the VAR lines are followed for as long as they last.
size_t journalMarkPosition(std::string_view content) {
    size_t afterHeader = content.size();
    size_t index = 0;
    for (size_t start = 0; start < content.size(); ++index) {
        const size_t end = logLineEnd(content, start);
        // The end of the second line, the answer for a log without NUMVARS. A log of fewer than
        // two lines keeps the end of its content instead.
        if (index == 1) afterHeader = end;
        if (content.compare(start, 8, "NUMVARS\t") == 0) {
            size_t after = end;
            while (after < content.size() && content.compare(after, 4, "VAR\t") == 0) after = logLineEnd(content, after);
            return after;
        }
        start = end;
    }
    return afterHeader;
}

namespace {

// Whether any of the 8 bytes is below 0x20: the high bit of a byte below
// it survives the subtraction and the mask of bytes whose own high bit is
// clear. (A borrow can mark a byte above one that is below too, never when
// none is.)
constexpr bool holdsControlByte(uint64_t bytes) {
    // The byte 0x01 eight times over, so each product below repeats one byte. For a TAB, 0x09 -
    // 0x20 gives 0xE9, whose high bit is set, and 0x09 has its own clear: marked. For 'A', 0x41 -
    // 0x20 gives 0x21: not marked. For 0xC3, 0xA3 has the high bit, but so has 0xC3 itself, so
    // UTF-8 bytes are masked out.
    constexpr uint64_t kOnes = ~uint64_t(0) / 255;
    return ((bytes - kOnes * 0x20) & ~bytes & (kOnes * 0x80)) != 0;
}

}  // namespace

// Null when the text can stand as a field, else a phrase for a message. An empty text passes. A
// blank at the end is a fault because trimLineEnd would take it off when the record is read back,
// and the path would then be a different one.
const char* logFieldFault(std::string_view text) {
    // Asked of every path an install run records: eight bytes at a time up
    // to the word that holds the first control byte.
    size_t at = 0;
    for (uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        // Copied rather than read through a cast pointer, since the text may start at any address.
        std::memcpy(&word, text.data() + at, sizeof word);
        if (holdsControlByte(word)) break;
    }
    // Starts at the word that stopped the loop, or at the last bytes that do not fill a word, so
    // short texts are checked here alone.
    for (char c : text.substr(at))
        if (const char* fault = ActionLogFormat::controlByteFault(static_cast<unsigned char>(c))) return fault;
    if (!text.empty() && text.back() == ' ') return "it ends with a blank";
    return nullptr;
}

// Reports the first field at fault, in the order given, and an empty string when there is none.
// Fields marked inner must also not be empty.
std::string recordFieldsFault(std::initializer_list<NamedLogField> fields) {
    for (const NamedLogField& field : fields) {
        const char* found = field.inner ? innerLogFieldFault(field.text) : logFieldFault(field.text);
        if (!found) continue;
        // "it holds a TAB" said of the field: "the key holds a TAB".
        const std::string_view fault(found);
        return std::string(field.name) + (fault.starts_with("it ") ? std::string(fault.substr(2)) : ": " + std::string(fault));
    }
    return {};
}

// lineBytes is the record without its CR LF. The LF is left out of the sum because the reader
// drops it before applying the cap. A record of kMaxLineBytes - 1 bytes therefore still fits, and
// one of kMaxLineBytes does not.
std::string ActionLogFormat::overlongRecordFault(size_t lineBytes) {
    // The CR before the LF counts: the reader's cap is on the line it reads.
    if (lineBytes + 1 <= ActionLogFormat::kMaxLineBytes) return {};
    return "its record would be a line of " + std::to_string(lineBytes + 1) +
           " bytes; a line of the action log holds at most " + std::to_string(ActionLogFormat::kMaxLineBytes);
}

const char* innerLogFieldFault(std::string_view text) { return text.empty() ? "it is empty" : logFieldFault(text); }

std::string recordFields(const std::string& line) {
    return std::string(recordFieldsView(line));
}

// What follows the first TAB, with later TABs left in; empty for a line without one. The view
// points into the line, so the line has to outlive it, and the line end is still there unless the
// caller trimmed it.
std::string_view recordFieldsView(std::string_view line) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    return line.substr(tab + 1);
}

std::string shortcutUndoEntry(std::string_view path) { return "CREATE\t" + std::string(path); }

// Split into two at most, so a path containing a TAB comes back whole. An entry that is not a
// CREATE one gives an empty path.
std::string shortcutUndoPath(std::string_view entry) {
    const std::vector<std::string> fields = splitFields(entry, 2);
    return fields.size() == 2 && fields[0] == "CREATE" ? fields[1] : std::string();
}

// The result has three elements whatever the entry holds, so callers may index it without asking
// for its size. "CREATE\tPATH" gives "CREATE", "PATH" and an empty string.
std::vector<std::string> environmentUndoFields(std::string_view entry) {
    std::vector<std::string> fields = splitFields(entry, entry.starts_with("CREATE") ? 2 : 3);
    fields.resize(3);
    return fields;
}

// With a count, the last field takes the rest, TABs included: "a\tb\tc" with 2 gives "a" and
// "b\tc". A count of 0 splits at all TABs.
std::vector<std::string> splitFields(std::string_view text, size_t count) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The second half of the condition is for a TAB at the very end: "a\t" leaves start at 2, the
    // size, and one more empty field is due. An empty text gets there with no field yet and gives
    // none.
    while (start < text.size() || (start == text.size() && !fields.empty())) {
        const size_t tab = count > 0 && fields.size() + 1 == count ? std::string_view::npos : text.find('\t', start);
        const size_t end = tab == std::string_view::npos ? text.size() : tab;
        fields.emplace_back(text.substr(start, end - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Returns how many fields the text has, even when that is more than max; just the first max are
// stored. "1\tA\tB\tC" with room for three returns 4, which lets a caller tell a record with too
// many fields from a right one. Entries of out beyond the count are left as they were.
size_t splitFieldViews(std::string_view text, std::string_view* out, size_t max) {
    if (text.empty()) return 0;
    size_t count = 0;
    for (size_t start = 0;;) {
        const size_t tab = text.find('\t', start);
        const size_t end = tab == std::string_view::npos ? text.size() : tab;
        if (count < max) out[count] = text.substr(start, end - start);
        ++count;
        if (tab == std::string_view::npos) return count;
        start = tab + 1;
    }
}

// Expects a line already trimmed, as the line end would otherwise become part of the value. A
// missing value counts as empty, which is what trimming makes of a variable with an empty value. A
// value with a TAB would make a third field and is refused. name and value are untouched on
// failure.
bool parseVariableRecord(std::string_view line, std::string& name, std::string& value) {
    if (!line.starts_with("VAR\t")) return false;
    const std::vector<std::string> fields = splitFields(recordFieldsView(line));
    if (fields.empty() || fields.size() > 2 || fields[0].empty()) return false;
    name = fields[0];
    value = fields.size() == 2 ? fields[1] : std::string();
    return true;
}

// The leading ':' keeps the field from being empty, so an empty text is ":" and does not vanish
// when fields are split or trimmed. The '%' is escaped as well, or a literal "%09" in a name would
// be read back as a TAB: "a", TAB, "%" becomes ":a%09%25".
std::string escapeLogField(std::string_view text) {
    std::string out(":");
    out.reserve(text.size() + 1);
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || c == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes escapeLogField. On false, out may hold the part decoded up to the fault and is not to be
// used.
bool unescapeLogField(std::string_view field, std::string& out) {
    out.clear();
    if (field.empty() || field[0] != ':') return false;
    for (size_t i = 1; i < field.size(); ++i) {
        char c = field[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // Both digits have to be there. In ":%41" the '%' is at 1 and the size is 4, so it goes on
        // and gives 4 * 16 + 1 = 65, an 'A'; ":%4" has size 3 and is refused.
        if (i + 2 >= field.size()) return false;
        int hi = hexDigit(field[i + 1]), lo = hexDigit(field[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Two digits for a byte, so 0x0A 0xFF gives "0aff". No data is written as "-", since an empty
// field at the end of a line would be trimmed away.
std::string hexField(const uint8_t* data, size_t size) {
    if (!data || size == 0) return "-";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

// Undoes hexField: "-" is no data, whereas an empty field or an odd number of digits is damage. On
// false, out may hold the bytes before the fault.
bool parseHexField(std::string_view field, std::vector<uint8_t>& out) {
    out.clear();
    if (field == "-") return true;
    if (field.empty() || field.size() % 2 != 0) return false;
    out.reserve(field.size() / 2);
    for (size_t i = 0; i < field.size(); i += 2) {
        int hi = hexDigit(field[i]), lo = hexDigit(field[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

// Place, key, name, type and data, in the order parseOldStateRecord reads them. Key and name are
// escaped because they may hold any byte; the place is written as it is. The data comes last and
// is not empty, so a name ending with a blank is not at the line's end, where trimming would
// shorten it. The caller adds the line end.
std::string oldRegistryValueRecord(const OldRegistryValue& value) {
    std::string line = ActionLogFormat::kOldStateKey;
    line += "\tREGVAL\t";
    line += value.place;
    line += '\t';
    line += escapeLogField(value.key);
    line += '\t';
    line += escapeLogField(value.name);
    line += '\t';
    line += std::to_string(value.type);
    line += '\t';
    line += hexField(value.data.data(), value.data.size());
    return line;
}

std::string oldFirewallRecord(const std::string& firewallFields) {
    return std::string(ActionLogFormat::kOldStateKey) + "\tFIREWALL\t" + firewallFields;
}

namespace {

// "PORT" TAB port TAB protocols TAB name, split; false for anything else.
bool splitPortFields(const std::string& fields, std::string& port, std::vector<std::string>& protocols,
                     std::string& name) {
    // At most four parts, so the name keeps any TABs of its own.
    std::vector<std::string> parts = splitFields(fields, 4);
    if (parts.size() < 4 || parts[0] != "PORT") return false;
    port = parts[1];
    name = parts[3];
    protocols.clear();
    size_t start = 0;
    // Runs once more when start equals the size, so an empty list gives one empty protocol and
    // "TCP;" gives "TCP" and an empty one. The caller skips the empty ones.
    while (start <= parts[2].size()) {
        size_t end = parts[2].find(';', start);
        if (end == std::string::npos) end = parts[2].size();
        protocols.push_back(parts[2].substr(start, end - start));
        start = end + 1;
    }
    return true;
}

}  // namespace

// What is left of a firewall record once the states in oldStates are taken out of it; empty when
// nothing is left to remove. With "PORT\t80\tTCP;UDP\tWeb" recorded and "PORT\t80\tTCP\tWeb" as an
// old state, the result is "PORT\t80\tUDP\tWeb".
std::string firewallFieldsToRemove(const std::string& fields, const std::vector<std::string>& oldStates) {
    for (const std::string& old : oldStates)
        if (old == fields) return {};
    std::string port, name;
    std::vector<std::string> protocols;
    // Anything that is not a complete PORT record cannot be divided by protocol: without an exact
    // match above, it is returned whole.
    if (!splitPortFields(fields, port, protocols, name)) return fields;
    // Gathered from all old states of the same port and name, since the protocols may be spread
    // over several records.
    std::vector<std::string> kept;
    for (const std::string& old : oldStates) {
        std::string oldPort, oldName;
        std::vector<std::string> oldProtocols;
        if (splitPortFields(old, oldPort, oldProtocols, oldName) && oldPort == port && oldName == name)
            kept.insert(kept.end(), oldProtocols.begin(), oldProtocols.end());
    }
    if (kept.empty()) return fields;
    std::string remaining;
    for (const std::string& protocol : protocols) {
        if (protocol.empty() || std::find(kept.begin(), kept.end(), protocol) != kept.end()) continue;
        remaining += (remaining.empty() ? "" : ";") + protocol;
    }
    return remaining.empty() ? std::string() : "PORT\t" + port + "\t" + remaining + "\t" + name;
}

// Takes the fields after the record's key, as recordFields returns them. On failure kind is empty,
// but value may already be partly filled, so the result has to be tested before value is used.
bool parseOldStateRecord(const std::string& fields, std::string& kind, OldRegistryValue& value,
                         std::string& firewallFields) {
    kind.clear();
    firewallFields.clear();
    const std::vector<std::string> split = splitFields(fields, 2);
    if (split.size() != 2 || split[1].empty()) return false;
    const std::string& head = split[0];
    const std::string& rest = split[1];
    if (head == "FIREWALL") {
        kind = head;
        firewallFields = rest;
        return true;
    }
    if (head != "REGVAL") return false;
    std::vector<std::string> parts = splitFields(rest);
    if (parts.size() != 5 || parts[0].empty()) return false;
    value = OldRegistryValue{};
    value.place = parts[0];
    if (!unescapeLogField(parts[1], value.key) || !unescapeLogField(parts[2], value.name)) return false;
    // A key is required, while an empty name is let through: it is written as ":" and is a name
    // like any other here.
    if (value.key.empty()) return false;
    const std::string& type = parts[3];
    // Ten digits are enough for 4,294,967,295, the largest type, and far too few to overflow the
    // 64-bit number. The range can therefore be tested once, after the loop.
    if (type.empty() || type.size() > 10) return false;
    uint64_t number = 0;
    for (char c : type) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + uint64_t(c - '0');
    }
    if (number > 0xFFFFFFFFu) return false;
    value.type = uint32_t(number);
    if (!parseHexField(parts[4], value.data)) return false;
    kind = head;
    return true;
}

// Builds a text for comparing values: two spellings of the same one give the same result. ASCII
// capitals become small, and in the key '/' counts as '\', runs of them as one, and those at its
// end are dropped, so "Software//App\" becomes "software\app". In the name, slashes are kept as
// they are. The result is not meant to be turned back into a key.
std::string registryValueIdentity(const std::string& place, const std::string& key, const std::string& name) {
    std::string out;
    out.reserve(place.size() + key.size() + name.size() + 2);
    auto add = [&out](const std::string& text, bool path) {
        char previous = 0;
        for (char c : text) {
            if (path && c == '/') c = '\\';
            if (path && c == '\\' && previous == '\\') continue;
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            out += c;
            previous = c;
        }
    };
    add(place, false);
    // Keeps the three parts apart, so that a key's last letters and a name's first ones cannot be
    // shifted against each other and give the same text. It also stops the removal of trailing
    // backslashes from reaching into the place.
    out += '\x01';
    add(key, true);
    while (out.size() > 1 && out.back() == '\\') out.pop_back();
    out += '\x01';
    add(name, false);
    return out;
}

// Judges ownership data the caller has already fetched and touches no file itself; what and path
// serve the message alone. The chain comes back empty when the file may be used.
ErrorChain& checkOwnershipTrust(ErrorChain& err, const platform::FileOwnership& owner, const char* what,
                                const char* path) {
    ErrorChain::release(err);
    static const char* const kOrigin = "checkActionLogTrust";
    const char* shown = path ? path : "";
    if (!owner.regular) return newError(err, kOrigin, -1, "ERROR: The %s is not a plain file (%s)", what, shown);
    // 022 is the write permission of group and others: mode 0664 leaves 020 and is refused, mode
    // 0644 leaves 0 and passes.
    if (owner.mode & 022)
        return newError(err, kOrigin, -1,
                        "ERROR: The %s can be changed by users other than its owner (%s, mode %03o); it is not used",
                        what, shown, owner.mode & 0777);
    // Asked only when running as root, for whom a file of another user could be rewritten by that
    // user at any time. Other users may work with a log that is not root's.
    if (platform::effectiveUserId() == 0 && owner.owner != 0)
        return newError(err, kOrigin, -1,
                        "ERROR: The %s does not belong to the administrator (%s, owner %u); it is not used", what,
                        shown, owner.owner);
    return err;
}

// Asks about the open stream and not about the path, so the answer is for the very file that will
// be read, even if the path has come to name another one.
ErrorChain& checkActionLogTrust(ErrorChain& err, std::FILE* log, const char* path) {
    ErrorChain::release(err);
    platform::FileOwnership owner;
    if (platform::streamOwnership(log, &owner) != platform::err::Success)
        return newError(err, "checkActionLogTrust", -1, "ERROR: Cannot tell who owns the action log (%s)",
                        path ? path : "");
    return checkOwnershipTrust(err, owner, "action log", path);
}

ErrorChain& openActionLogForAppending(ErrorChain& err, PFileConsole& console, const char* path, HeldLog* held) {
    ErrorChain::release(err);
    if (!path || !*path) return newError(err, "openActionLogForAppending", -1, "ERROR: No action log");
    // Checked on what was opened, and then written through that alone.
    std::string reason;
    // An invalid handle is how both ways of opening report a refusal, with the reason filled in. A
    // given HeldLog supplies the handle; otherwise the log is opened here.
    platform::FileHandle handle = platform::kInvalidFile;
    if (held) {
        handle = held->forAppending(path, &reason);
    } else if (platform::openTrustedForAppend(path, &handle, &reason) != platform::err::Success) {
        handle = platform::kInvalidFile;
    }
    if (handle == platform::kInvalidFile)
        return failureNamingAPath(err, "checkActionLogTrust", reason, "ERROR: The action log %s is refused: %s", path,
                                  reason.c_str());
    // From here on the console writes through the handle. A chain that tests true is a failure,
    // and the console's flags are then left alone.
    if (console.Adopt(err, handle, path)) return err;
    console.flags = 0;
    return err;
}

// Checks the two header lines: the first must be the full path of the saved installation
// description, the second empty or the full path of a backup file. A keptDescription that exists
// as a file stands in for the saved one, which may then be gone. shownAs, when given, replaces the
// path in the messages about damage, but not in the one about opening.
ErrorChain& checkActionLogHead(ErrorChain& err, const char* path, const char* shownAs, const char* keptDescription) {
    constexpr const char* kOrigin = "checkActionLogHead";
    constexpr size_t kLongestPath = 1559;
    ErrorChain::release(err);
    if (!path) return newError(err, kOrigin, -1, "No action log given");
    std::string reason;
    std::FILE* file = platform::openPlainStream(path, ActionLogFormat::kMaxLogBytes, &reason);
    if (!file)
        return failureNamingAPath(err, kOrigin, reason, "The action log %s cannot be opened: %s", path, reason.c_str());
    std::string lines[2];
    bool overlong[2] = {false, false};
    bool present[2] = {false, false};
    // Kept apart from the text because a second line that is empty is allowed and one that is
    // missing is not.
    for (int i = 0; i < 2; ++i) present[i] = readLogLine(file, lines[i], &overlong[i]);
    std::fclose(file);
    auto damaged = [&](const char* why) -> ErrorChain& {
        return failureNamingAPath(err, kOrigin, why, "The action log %s is damaged: %s", shownAs ? shownAs : path, why);
    };
    for (int i = 0; i < 2; ++i) {
        std::string& line = lines[i];
        // The CR belongs to the line end and not to the path; left in, it would count toward the
        // length and be looked up as part of the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (overlong[i] || line.size() > kLongestPath) return damaged("a header line is too long");
        if (headLineFault(line)) return damaged("a header line holds control characters");
    }
    // Has to come before the look at the first character below, which needs a line that is not
    // empty.
    if (!present[0] || lines[0].empty()) return damaged("it names no saved installation description");
    if (lines[0][0] != '/' && lines[0][0] != '\\')
        return damaged("its first line is no full path of a saved installation description");
    const bool kept = keptDescription && *keptDescription && platform::pathExists(keptDescription) &&
                      !platform::isDirectory(keptDescription);
    if (!kept && (!platform::pathExists(lines[0].c_str()) || platform::isDirectory(lines[0].c_str())))
        return damaged("the saved installation description it names does not exist");
    if (!present[1]) return damaged("it ends after its first line");
    if (!lines[1].empty() && lines[1][0] != '/' && lines[1][0] != '\\')
        return damaged("its second line is no full path of a backup file");
    return err;
}

// Milder than logFieldFault: a blank at the end is no fault here.
const char* headLineFault(std::string_view line) {
    for (char c : line)
        if (const char* fault = ActionLogFormat::controlByteFault(static_cast<unsigned char>(c))) return fault;
    return nullptr;
}

// Built complete with its CR LF, unlike the old-state records. The path stands last so that the
// parser can take all the rest of the line as the path.
std::string folderIdentityRecord(std::string_view path, platform::FileIdentity identity) {
    return std::string(ActionLogFormat::kFolderIdentityKey) + "\t" + std::to_string(identity.device) + "\t" +
           std::to_string(identity.inode) + "\t" + std::string(path) + "\r\n";
}

// Needs a trimmed line, since everything after the second TAB is taken as the folder. On false,
// out may already hold one or both numbers.
bool parseFolderIdentityRecord(std::string_view line, FolderIdentityRecord* out) {
    if (!recordIs(line, std::string(ActionLogFormat::kFolderIdentityKey) + "\t")) return false;
    // device TAB inode TAB the folder (the rest, as a DIR record's folder)
    const std::string_view rest = recordFieldsView(line);
    const size_t first = rest.find('\t');
    const size_t second = first == std::string_view::npos ? first : rest.find('\t', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view fields[3] = {rest.substr(0, first), rest.substr(first + 1, second - first - 1),
                                        rest.substr(second + 1)};
    auto number = [](std::string_view field, std::uint64_t* value) {
        if (field.empty() || field.size() > 20 || field.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        std::uint64_t n = 0;
        for (char c : field) {
            const std::uint64_t digit = std::uint64_t(c - '0');
            // Asks before multiplying whether n * 10 + digit would still fit. The limit of 20
            // digits alone is not enough: 18446744073709551615 is the largest value, and
            // 99999999999999999999 has 20 digits as well.
            if (n > (UINT64_MAX - digit) / 10) return false;
            n = n * 10 + digit;
        }
        *value = n;
        return true;
    };
    // Only a full path names a folder the undo may be asked to know again.
    if (!number(fields[0], &out->identity.device) || !number(fields[1], &out->identity.inode) || fields[2].empty() ||
        fields[2][0] != '/')
        return false;
    // Normalized before the comparison, so that other spellings which normalizePath turns into "/"
    // are refused like the root itself.
    out->path = platform::normalizePath(std::string(fields[2]));
    return out->path != "/";
}

// Tells whether a record has a form the undo can work with; nothing is looked up on the machine.
// The line must be trimmed, or a line end would stick to its last field. An unknown key makes the
// record unreadable, so a new kind of record has to be added here too.
bool isReadableRecord(const std::string& line) {
    if (line.empty()) return true;
    // Read through views: the uninstallation asks this of every record.
    const std::string_view text(line);
    const std::string_view key = text.substr(0, text.find('\t'));
    std::string_view fields[3];
    const size_t count = splitFieldViews(recordFieldsView(text), fields, 3);
    auto isNumber = [](std::string_view field) {
        return !field.empty() && field.size() <= 10 && field.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Entries the undo operations read themselves (an empty one changed
    // nothing).
    if (key == "ENV" || key == "INI" || key == "SHORTCUT" || key == "MODIFYFILE") return true;
    // More than two fields are accepted, because a folder's name may itself contain a TAB. The
    // count is tested first, so fields[0] is known to be filled.
    if (key == "DIR") return count >= 2 && isNumber(fields[0]);
    if (key == ActionLogFormat::kFolderIdentityKey) {
        FolderIdentityRecord record;
        return parseFolderIdentityRecord(text, &record);
    }
    if (key == "FILE") return count >= 2 && (fields[0] == "CREATE" || fields[0] == "OVER");
    if (key == "FIREWALL") return count >= 2 && (fields[0] == "APP" || fields[0] == "PORT");
    if (key == "REGKEY") return count == 3 && isNumber(fields[0]);
    // Two fields are what trimming leaves of a record whose third one is empty.
    if (key == "REGVAL") return count == 2 || count == 3;
    // The in-progress mark of a run killed before it finished.
    if (key == ActionLogFormat::kJournalKey) return count >= 1 && (fields[0] == "INSTALL" || fields[0] == "UNINSTALL");
    if (key == ActionLogFormat::kOldStateKey) {
        std::string kind, firewall;
        OldRegistryValue value;
        return parseOldStateRecord(recordFields(line), kind, value, firewall);
    }
    return false;
}

namespace {

ErrorChain& refuse(ErrorChain& err, const char* what, const char* path, const std::string& reason) {
    return failureNamingAPath(err, "checkActionLogTrust", reason, "ERROR: The %s %s is refused: %s",
                              what ? what : "file", path ? path : "", reason.c_str());
}

}  // namespace

// Puts lines together from pieces that may be cut anywhere. "ab\ncd" followed by "e\n" gives
// "ab\n" and then "cde\n", with "cd" waiting in cut between the calls. What remains in cut after
// the last piece is a line without '\n', which the caller has to hand on itself. The view given to
// the callback is good for that one call, as cut is cleared afterwards.
void cutLogLines(std::string_view piece, std::string& cut, const std::function<void(std::string_view)>& line) {
    while (!piece.empty()) {
        const size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            cut.append(piece);
            return;
        }
        // With nothing waiting, the line is passed straight out of the piece without a copy.
        if (cut.empty()) {
            line(piece.substr(0, end + 1));
        } else {
            cut.append(piece.substr(0, end + 1));
            line(cut);
            cut.clear();
        }
        piece.remove_prefix(end + 1);
    }
}

// The callback runs while the file is still being read, before it is known whether the reading
// succeeds. A caller that collects from the lines should rely on the result only once the chain
// has come back empty.
ErrorChain& readTrustedLogLines(ErrorChain& err, const char* path, const std::function<void(std::string_view)>& line,
                                const char* what, uint64_t maxBytes) {
    ErrorChain::release(err);
    std::string reason;
    // The start of a line that the piece read so far cut.
    std::string cut;
    const platform::ErrorCode code = platform::readTrustedFilePieces(
        path, maxBytes, [&](std::string_view piece) { cutLogLines(piece, cut, line); }, &reason);
    if (code != platform::err::Success) return refuse(err, what, path, reason);
    // The last line when the log does not end with a '\n'; a failed read returns before this, so a
    // half-read line is not passed off as a whole one.
    if (!cut.empty()) line(cut);
    return err;
}

// Null with the reason in err when the log is refused; otherwise the stream is the caller's to
// close.
std::FILE* openTrustedLog(ErrorChain& err, const char* path, const char* what, uint64_t maxBytes) {
    ErrorChain::release(err);
    std::string reason;
    std::FILE* file = platform::openTrustedStream(path, maxBytes, &reason);
    if (!file) refuse(err, what, path, reason);
    return file;
}

ErrorChain& copyTrustedLog(ErrorChain& err, const char* path, const char* destination, const char* what,
                           uint64_t maxBytes, platform::FileAttributes* attributes, bool durable) {
    ErrorChain::release(err);
    std::string reason;
    if (platform::copyTrustedFile(path, maxBytes, destination, &reason, attributes, durable) != platform::err::Success)
        refuse(err, what, path, reason);
    return err;
}

ErrorChain& readTrustedLog(ErrorChain& err, const char* path, std::string& content, const char* what,
                           uint64_t maxBytes) {
    ErrorChain::release(err);
    std::string reason;
    if (platform::readTrustedFile(path, maxBytes, &content, &reason) != platform::err::Success)
        refuse(err, what, path, reason);
    return err;
}

// Leaves the content in the caller's view instead of a string, so that view has to be kept for as
// long as its bytes are read.
ErrorChain& viewTrustedLog(ErrorChain& err, const char* path, platform::TrustedFileView& view, const char* what,
                           uint64_t maxBytes) {
    ErrorChain::release(err);
    std::string reason;
    if (platform::viewTrustedFile(path, maxBytes, &view, &reason) != platform::err::Success)
        refuse(err, what, path, reason);
    return err;
}
