/*
 * Inserts lines after anchor lines in a text file, or takes them out again, driven by a parsed
 * list of anchor and addition pairs. ModifyFileSource::load() reads those pairs; a
 * ModifyFileSession locks and reads the target into copy_, and applyAddAfter() or undoAddAfter()
 * writes the full new text to out_ through the shared search slide(). Nothing reaches the disk
 * until commit(), which writes whatever out_ holds, so one of those two must run first.
 */
#include "installer/core/file_modification.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "common/failure_reason.h"
#include "installer/core/action_log.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/error_codes.h"

namespace {

// A modification source or a target larger than this is refused: both are
// text files, and a hostile one must not exhaust memory.
constexpr size_t kMaxFileBytes = size_t(256) << 20;

// Reads a count line: leading white space (blank lines included) skipped,
// then decimal digits; the rest of the line is ignored. False when no
// count is there.
bool readCount(const std::vector<std::string>& lines, size_t& at, size_t& count) {
    while (at < lines.size()) {
        const std::string& line = lines[at];
        size_t i = 0;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i == line.size()) {
            ++at;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
        size_t value = 0;
        for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
            value = value * 10 + size_t(line[i] - '0');
            // Tested after each digit, so a long run of digits is refused before the value can
            // overflow. The limit is coarse; readBlockHalf() then compares the count with the
            // lines that remain.
            if (value > lines.size()) return false;  // more lines than the file has
        }
        count = value;
        ++at;
        return true;
    }
    return false;
}

bool readBlockHalf(const std::vector<std::string>& lines, size_t& at, LineList& out) {
    size_t count = 0;
    if (!readCount(lines, at, count)) return false;
    // readCount() leaves the position just past the count line, at most at the end, so this
    // subtraction cannot wrap below zero.
    if (lines.size() - at < count) return false;
    out.lines.assign(lines.begin() + long(at), lines.begin() + long(at + count));
    at += count;
    return true;
}

// Lets load() accept blank lines after the last block, which would otherwise be taken for the
// start of a block without a count.
bool onlyWhiteSpaceFrom(const std::vector<std::string>& lines, size_t at) {
    for (; at < lines.size(); ++at)
        for (char c : lines[at])
            if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// "a\r\n\r\nb" gives "a", "" and "b". A final line break adds no empty line after it, and an empty
// text gives no lines at all.
std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        size_t stop = end;
        if (!last && stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text.substr(start, stop - start));
        start = last ? end : end + 1;
    }
    return lines;
}

std::string modificationSourceOf(const std::string& entry) {
    const std::vector<std::string> fields = splitFields(entry, 3);
    return fields.size() < 3 ? std::string() : fields[2];
}

// The lines "1", "[main]", "2", "x=1", "y=2" give one pair: anchor "[main]" and two additions.
// Both vectors are filled in step, so the same index names the two halves of a pair; a broken
// block empties both, dropping the pairs already read.
bool ModifyFileSource::load(std::string_view text) {
    anchors.clear();
    additions.clear();
    const std::vector<std::string> lines = splitTextLines(text);
    size_t at = 0;
    while (!onlyWhiteSpaceFrom(lines, at)) {
        LineList anchor, addition;
        if (!readBlockHalf(lines, at, anchor) || !readBlockHalf(lines, at, addition)) {
            anchors.clear();
            additions.clear();
            return false;
        }
        anchors.push_back(std::move(anchor));
        additions.push_back(std::move(addition));
    }
    return !anchors.empty();
}

ModifyFileSession::ModifyFileSession(const std::string& targetPath) : targetPath_(targetPath) {
    // Taken before the read and held as long as the session lives, so that the text written by
    // commit() derives from the one read under the same lock. Without the lock read_ stays false,
    // and the apply, undo and commit calls all refuse.
    lock_ = std::make_unique<platform::RewriteLock>(targetPath);
    if (!lock_->locked()) return;
    std::string text;
    // Bounded before it is read: another user may have put a vast file
    // there.
    readError_ = platform::readRegularFile(targetPath.c_str(), kMaxFileBytes, &text);
    if (readError_ != platform::err::Success) return;
    useText(text);
}

void ModifyFileSession::useText(std::string_view text) {
    read_ = true;
    // The file's own line ends: those of its first line break.
    const size_t firstBreak = text.find('\n');
    // Only the first break decides; a text without any break keeps the default "\n".
    if (firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') lineEnd_ = "\r\n";
    copy_ = splitTextLines(text);
}

ModifyFileSession ModifyFileSession::overText(std::string_view text) {
    ModifyFileSession session;
    session.useText(text);
    return session;
}

// Defined here, as is the destructor, because the header only forward-declares RewriteLock and
// unique_ptr needs the complete type to delete it.
ModifyFileSession::ModifyFileSession(ModifyFileSession&&) noexcept = default;

ModifyFileSession::~ModifyFileSession() = default;

// Each line gets the ending chosen in useText(), including a last line that had none in the file.
void ModifyFileSession::put(const std::string& line) {
    out_ += line;
    out_ += lineEnd_;
}

namespace {

// The sliding search shared by applying and undoing: for each pair the
// window of anchor-sized lines moves over the copy until it equals the
// anchor; `onMatch` writes what follows a match and may consume lines.
template <typename OnMatch>
int slide(const std::vector<std::string>& copy, const ModifyFileSource& source, OnMatch onMatch,
          void (*put)(void*, const std::string&), void* self) {
    // The position carries over from pair to pair, so anchors must occur in the file in the order
    // of the source, and each pair matches once, at the first place found. For the lines A B C D
    // and the anchor B C, the window A B fails, A is written, and the window B C matches.
    size_t pos = 0;
    size_t found = 0;
    std::vector<std::string> window;
    bool ended = false;
    for (size_t i = 0; i < source.anchors.size() && !ended; ++i) {
        const LineList& anchor = source.anchors[i];
        window.clear();
        while (window.size() < anchor.lines.size() && pos < copy.size()) window.push_back(copy[pos++]);
        if (window.size() < anchor.lines.size()) {
            ended = true;
            break;
        }
        for (;;) {
            // An anchor of zero lines equals the empty window at once, so front() below is not
            // reached with an empty window.
            if (window == anchor.lines) {
                for (const std::string& line : window) put(self, line);
                window.clear();
                onMatch(i, pos);
                ++found;
                break;
            }
            put(self, window.front());
            window.erase(window.begin());
            if (pos >= copy.size()) {
                ended = true;
                break;
            }
            window.push_back(copy[pos++]);
        }
    }
    // Whatever the search left over is copied too, so the output is complete even when an anchor
    // is missing. Pairs after a missing one are not tried, but the insertions or removals of
    // earlier pairs remain in it.
    for (const std::string& line : window) put(self, line);
    for (; pos < copy.size(); ++pos) put(self, copy[pos]);
    return found == source.anchors.size() ? 0 : 2;
}

}  // namespace

int ModifyFileSession::applyAddAfter(const ModifyFileSource& source) {
    if (!read_) return 1;
    // Each call starts again from copy_, which stays unchanged, so repeated calls replace the
    // result instead of adding to it.
    out_.clear();
    auto put = [](void* self, const std::string& line) { static_cast<ModifyFileSession*>(self)->put(line); };
    return slide(
        copy_, source,
        [&](size_t i, size_t&) {
            for (const std::string& line : source.additions[i].lines) this->put(line);
        },
        put, this);
}

int ModifyFileSession::undoAddAfter(const ModifyFileSource& source) {
    if (!read_) return 1;
    out_.clear();
    auto put = [](void* self, const std::string& line) { static_cast<ModifyFileSession*>(self)->put(line); };
    return slide(
        copy_, source,
        [&](size_t i, size_t& pos) {
            const std::vector<std::string>& addition = source.additions[i].lines;
            // Near the end of the file fewer lines may remain than were added; the shorter run
            // then differs from the addition and is written back.
            const size_t take = std::min(addition.size(), copy_.size() - pos);
            const std::vector<std::string> next(copy_.begin() + long(pos), copy_.begin() + long(pos + take));
            pos += take;
            // Only an exact match is left out; lines that differ are kept. The pair counts as
            // found either way, since slide() counts anchors.
            if (next != addition)
                for (const std::string& line : next) this->put(line);
        },
        put, this);
}

bool ModifyFileSession::commit(std::string& error) {
    // A session made by overText() has no lock and stops here, as it has no target path to write
    // to.
    if (!read_ || !lock_) {
        error = "the file could not be read";
        return false;
    }
    // An edit: the file stays its owner's, with its mode.
    platform::ReplaceOptions options;
    options.keepReplacedAttributes = true;
    const platform::ErrorCode code = platform::replaceFileAtPath(targetPath_, out_, options);
    if (code != platform::err::Success) {
        error = withReason("the file could not be rewritten", code);
        return false;
    }
    return true;
}
