/*
 * Writes the begin/end calls and texts of a walk into one output buffer. A text goes straight to
 * the output when wrapping is off, into a second buffer while a span is open and collection is on,
 * and otherwise through wrap. Four counters track the open spans, and the collected text is
 * wrapped as one when the last of them closes. The pending-prefix flag links items to wrapping: it
 * tells wrap that the item's marker already stands on the current line, so the first line gets no
 * indent.
 */
#include "installer/ui/markup/plain_text_translator.h"

#include <cstring>

#include "common/containers.h"

namespace {

int32_t decimalDigits(int64_t value) {
    int32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

struct Word {
    const char* text;
    int32_t length;
};

struct WrappedLine {
    int32_t first;  // index of the first word
    int32_t count;
    // Stays 0 for the last line of a text, because it is filled in only when a following line
    // starts.
    int32_t slack;
};

}  // namespace

InstallerPlainTextTranslator::InstallerPlainTextTranslator(const TextTranslatorOptions& options)
    : options_(options), markers_(options.bulletChar) {}

void InstallerPlainTextTranslator::beginHeading(int32_t) {
    prefixPending_ = false;
    if (options_.flags & TextTranslatorOptions::AnsiStyles) out_.append("\033[1m");
}

void InstallerPlainTextTranslator::endHeading(int32_t) {
    if (options_.flags & TextTranslatorOptions::AnsiStyles) out_.append("\033[0m");
    out_.append("\n\n");
}

void InstallerPlainTextTranslator::beginList(int32_t kind) {
    markers_.push(kind);
    prefixPending_ = true;
    textSinceItem_ = false;
}

void InstallerPlainTextTranslator::endList(int32_t) { markers_.pop(); }

void InstallerPlainTextTranslator::beginItem() {
    // Unwrapped texts end without a line break; an item (a nested one
    // right after its parent's text) always starts a line of its own.
    if (out_.length() > 0 && out_.c_str()[out_.length() - 1] != '\n') out_.appendChar('\n');
    prefixPending_ = true;
    textSinceItem_ = false;
    // The outermost list is not indented: depth 3 with indentWidth 2 gives 4 characters.
    if ((options_.flags & TextTranslatorOptions::ListIndent) && markers_.depth() > 1) {
        out_.appendRepeated(options_.indentChar, int64_t(markers_.depth() - 1) * options_.indentWidth);
    }
    markers_.writePrefix(out_);
}

void InstallerPlainTextTranslator::endItem() { out_.appendChar('\n'); }

void InstallerPlainTextTranslator::flushCompound() {
    // writeText appends to the output when nothing is open, so the
    // collected text can be handed over before it is emptied.
    writeText(compoundText_.c_str());
    compoundText_.clear();
}

void InstallerPlainTextTranslator::beginSpan(int32_t& counter) {
    if (collecting() && !anyOpen()) compoundText_.clear();
    ++counter;
}

void InstallerPlainTextTranslator::endSpan(int32_t& counter) {
    // An end without a begin must not make the counter negative, as anyOpen would then report an
    // open span.
    if (counter > 0) --counter;
    if (collecting() && !anyOpen()) flushCompound();
}

void InstallerPlainTextTranslator::beginStyle(int32_t& counter) {
    // The span is opened first, because opening the outermost one clears the collected text and
    // would wipe out the escape sequence.
    beginSpan(counter);
    if (options_.flags & TextTranslatorOptions::AnsiStyles) (collecting() ? compoundText_ : out_).append("\033[1m");
}

void InstallerPlainTextTranslator::endStyle(int32_t& counter) {
    // Written before the span closes, since closing the last span hands over the collected text
    // and a later reset would miss it.
    if (options_.flags & TextTranslatorOptions::AnsiStyles) (collecting() ? compoundText_ : out_).append("\033[0m");
    endSpan(counter);
}

void InstallerPlainTextTranslator::beginParagraph() {
    if (prefixPending_ && textSinceItem_) prefixPending_ = false;
    beginSpan(paragraph_);
}

void InstallerPlainTextTranslator::endParagraph() {
    endSpan(paragraph_);
    out_.appendChar('\n');
}

void InstallerPlainTextTranslator::writeText(const char* text) {
    if (!text || !*text) return;
    textSinceItem_ = true;
    if (!(options_.flags & TextTranslatorOptions::WordWrap)) {
        out_.append(text);
    } else if (collecting() && anyOpen()) {
        compoundText_.append(text);
    } else {
        wrap(text);
    }
}

void InstallerPlainTextTranslator::reserve(int64_t size) {
    if (size <= 0 || size >= INT64_MAX / 2) return;
    out_.reserve(size * 2);
    compoundText_.reserve(size);
}

int32_t InstallerPlainTextTranslator::prefixWidth() const {
    if (!(options_.flags & TextTranslatorOptions::ListIndent) || markers_.empty()) return 0;
    int64_t width;
    switch (markers_.topKind()) {
    // The number is followed by a point and a blank: topCounter 9 is measured as 10, so 2 digits +
    // 2 give 4, and a second level with indentWidth 2 makes that 6.
    case 1: width = decimalDigits(int64_t(markers_.topCounter()) + 1) + 2; break;
    case 2: width = 3; break;
    default: width = 2; break;
    }
    width += int64_t(markers_.depth() - 1) * options_.indentWidth;
    return width > INT32_MAX / 2 ? INT32_MAX / 2 : width < 0 ? 0 : int32_t(width);
}

void InstallerPlainTextTranslator::wrap(const char* text) {
    const int32_t prefix = prefixWidth();
    const int64_t length = int64_t(std::strlen(text));
    const int32_t width = options_.width;
    // The first line follows the item prefix; every other line (and every
    // later text of the item) is indented under it.
    const bool indentFirst = !prefixPending_;
    prefixPending_ = false;

    // A text that fits is written with its own blanks. A longer one is cut into words, which drops
    // the original runs of blanks.
    if (int64_t(width) >= length + prefix) {
        if (indentFirst) out_.appendRepeated(options_.indentChar, prefix);
        out_.append(text).appendChar('\n');
        return;
    }

    const int64_t room64 = int64_t(width) - prefix;
    const int32_t room = room64 < 1 ? 1 : int32_t(room64);
    Table<Word> words(64);
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        int64_t n = p - start;
        // Words longer than the room are cut into pieces that fit.
        while (n > room) {
            words.append(Word{start, room});
            start += room;
            n -= room;
        }
        if (n > 0) words.append(Word{start, int32_t(n)});
    }

    Table<WrappedLine> lines(16);
    int64_t filled = 0;
    for (int32_t w = 0; w < words.count; ++w) {
        const int64_t needed = int64_t(words[w].length) + 1;
        // Testing filled > 0 gives each line at least one word, even a piece as long as the room,
        // which would not fit together with its blank. This keeps line.count from being 0 when it
        // is used as a divisor below.
        if (lines.count == 0 || (filled > 0 && filled + needed > room)) {
            if (lines.count > 0) {
                // A piece that fills the room counts as room + 1 with its blank, so the difference
                // can be -1.
                const int64_t slack = room - filled;
                lines.last().slack = slack < 0 ? 0 : int32_t(slack);
            }
            lines.append(WrappedLine{w, 0, 0});
            filled = 0;
        }
        ++lines.last().count;
        filled += needed;
    }

    for (int32_t l = 0; l < lines.count; ++l) {
        const WrappedLine& line = lines[l];
        if (l > 0 || indentFirst) out_.appendRepeated(options_.indentChar, prefix);
        const int32_t slack = (options_.flags & TextTranslatorOptions::Ragged) ? 0 : line.slack;
        // With slack 4 and three words, gap is 2 and wider is 1, so the two gaps get 3 and 2
        // blanks.
        const int32_t gap = slack / line.count + 1;
        const int32_t wider = slack % line.count;
        for (int32_t k = 0; k < line.count; ++k) {
            if (k > 0) out_.appendRepeated(' ', gap + (k <= wider ? 1 : 0));
            out_.appendCount(words[line.first + k].text, words[line.first + k].length);
        }
        out_.appendChar('\n');
    }
}
