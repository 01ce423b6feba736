/*
 * Turns a text into line records and works out which records form one block. split cuts at
 * newlines and hands each line to classify, which measures the indentation and then picks a kind
 * from the first character after it. blockEnd reads only the finished records, comparing the kind
 * and level of each line with those of the starting line. The blank record that split puts at the
 * end matters there, since it is left out of the last block.
 */
#include "installer/ui/markup/markdown_lines.h"

#include "installer/ui/markup/markdown_document.h"

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Skips white space from position i; returns the first other position.
int32_t skipSpace(const char* raw, int32_t length, int32_t i) {
    while (i < length && isSpace(raw[i])) ++i;
    return i;
}

void setContent(MarkdownLine& record, const char* raw, int32_t length, int32_t from) {
    if (from > length) from = length;
    // A content that is empty stays a null handle (RefString::assign of 0
    // characters), which every reader treats as empty.
    record.content.assign(raw + from, size_t(length - from));
}

}  // namespace

namespace MarkdownLines {

MarkdownLine classify(const char* raw, int32_t length, uint8_t flags, int32_t indentWidth) {
    MarkdownLine record;
    record.line.assign(raw, size_t(length));
    if (!record.line.c_str()) record.line.assign("");

    // Indentation: a tab is one level, every full run of indentWidth blanks
    // one level; indentation short of a full level is still level 1.
    int32_t level = 0, blanks = 0;
    bool indented = false;
    int32_t i = 0;
    for (; i < length && isSpace(raw[i]); ++i) {
        if (raw[i] == '\t') {
            ++level;
            // A tab discards an unfinished run of blanks: with indentWidth 4, two blanks, a tab
            // and two more blanks give level 1.
            blanks = 0;
            indented = true;
        } else if (raw[i] == ' ') {
            indented = true;
            if (++blanks == indentWidth) {
                ++level;
                blanks = 0;
            }
        }
    }
    if (i == length) {
        record.kind = kMdBlank;
        return record;
    }
    record.level = (level == 0 && indented) ? 1 : level;

    const char c = raw[i];
    // Looking past the end gives a zero, which is neither blank nor tab, so a lone "-" or "1."
    // stays plain. The lettered test checks for the end of the line itself, so with its flag set a
    // lone "a." is an item.
    const auto at = [&](int32_t p) { return p < length ? raw[p] : '\0'; };
    if ((flags & kMdLetteredLists) && c >= 'a' && c <= 'z' && at(i + 1) == '.' &&
        (i + 2 == length || isBlankOrTab(at(i + 2)))) {
        record.kind = kMdLetters;
        setContent(record, raw, length, skipSpace(raw, length, i + 2));
    } else if (c == '#') {
        int32_t marks = 0;
        while (i + marks < length && raw[i + marks] == '#') ++marks;
        // Seven or more marks make a quote, and only seven are removed: eight marks leave a "#" at
        // the start of the content. Below that the heading kinds must have consecutive values, as
        // three marks give kMdHeading1 + 2.
        if (marks >= 7) {
            record.kind = kMdQuote;
            marks = 7;
        } else {
            record.kind = kMdHeading1 + marks - 1;
        }
        setContent(record, raw, length, skipSpace(raw, length, i + marks));
    } else if (c == '*' || c == '+' || c == '-') {
        // The blank separates a bullet from emphasis: "**bold** text" also starts with a star, but
        // stays plain and keeps its markers in the content.
        if (isBlankOrTab(at(i + 1))) {
            record.kind = kMdBullets;
            setContent(record, raw, length, skipSpace(raw, length, i + 1));
        } else {
            record.kind = kMdPlain;
            setContent(record, raw, length, i);
        }
    } else if (c >= '0' && c <= '9') {
        int32_t j = i;
        while (j < length && raw[j] >= '0' && raw[j] <= '9') ++j;
        // "12. x" is an item, while "3.5 mm" is plain because no blank follows the point.
        if (at(j) == '.' && isBlankOrTab(at(j + 1))) {
            record.kind = kMdNumbers;
            setContent(record, raw, length, skipSpace(raw, length, j + 1));
        } else {
            record.kind = kMdPlain;
            setContent(record, raw, length, i);
        }
    } else if (c == '>') {
        // The character after ">" is dropped whatever it is: writers put a
        // blank there, and texts written for this rule rely on it.
        record.kind = kMdQuote;
        setContent(record, raw, length, i + 1 < length ? i + 2 : i + 1);
    } else {
        record.kind = kMdPlain;
        setContent(record, raw, length, i);
    }
    return record;
}

bool split(const char* text, uint8_t flags, int32_t indentWidth, Table<MarkdownLine>& lines) {
    lines.clear();
    const char* start = text;
    for (;;) {
        const char* end = start;
        while (*end && *end != '\n') ++end;
        const int64_t length = end - start;
        if (length > INT32_MAX) return false;
        if (!lines.append(classify(start, int32_t(length), flags, indentWidth))) return false;
        if (!*end) {
            // "a" with or without a final newline gives the records "a" and blank; an empty text
            // gives one blank record.
            if (length > 0 && !lines.append(classify("", 0, flags, indentWidth))) return false;
            return true;
        }
        start = end + 1;
    }
}

int32_t blockEnd(const Table<MarkdownLine>& lines, int32_t start, uint8_t flags, int32_t limit) {
    const int32_t kind = lines[start].kind;
    if (kind == kMdBlank || isMarkdownHeading(kind)) return start;
    const int32_t last = lines.count - 1;
    if (limit > last) limit = last;
    const int32_t level0 = lines[start].level;
    const bool plain = kind == kMdPlain;
    const bool listJoins = (flags & kMdListJoinsParagraph) != 0;

    // Each state describes the line just read: Lazy is a plain line that joined the block, Deeper
    // a line reached through further indentation, and End a line that no longer belongs to it.
    enum State { Inside, AfterBlank, Deeper, Lazy, End };
    State state = Inside;
    bool blankSeen = false;
    for (int32_t i = start + 1; i <= limit; ++i) {
        const int32_t k = lines[i].kind;
        const int32_t level = lines[i].level;
        switch (state) {
        case Inside:
            if (k == kMdBlank) state = AfterBlank;
            else if (level < level0) state = k == kMdPlain ? Lazy : End;
            else if (k == kMdPlain) state = Lazy;
            else if (!plain) state = level > level0 ? Deeper : Inside;
            else if (k == kMdQuote) state = End;
            else if (isMarkdownList(k) && !listJoins) state = End;
            else state = level > level0 ? Deeper : Inside;
            break;
        // After a blank, only a deeper line or one of the same list or quote kind at the same
        // level continues the block. Two plain lines at one level with a blank between them are
        // therefore two blocks.
        case AfterBlank:
            if (k == kMdBlank) state = AfterBlank;
            else if (level < level0) state = End;
            else if (level > level0) state = Deeper;
            else if (k == kind && !plain) state = Inside;
            else state = End;
            break;
        case Deeper:
            if (k == kMdBlank) state = AfterBlank;
            else if (level < level0) state = k == kMdPlain ? Lazy : End;
            else state = Deeper;
            break;
        case Lazy: {
            const bool switchesList = !blankSeen && ((kind == kMdBullets && (k == kMdNumbers || k == kMdLetters)) ||
                                                     (k == kMdBullets && (kind == kMdNumbers || kind == kMdLetters)));
            if (k == kMdPlain) state = Lazy;
            else if (k == kMdBlank) state = AfterBlank;
            else if (plain && k == kMdQuote) state = End;
            else if (level < level0) state = End;
            else if (level > level0) state = Deeper;
            else if (k == kind || switchesList) state = Inside;
            else state = (plain && listJoins && !blankSeen && isMarkdownList(k)) ? Lazy : End;
            break;
        }
        case End:
            break;
        }
        if (state == AfterBlank) blankSeen = true;
        // The line that ended the block is excluded, but a blank just before it is not: for "- a",
        // a blank and "text", the result is the index of the blank.
        if (state == End) return i - 1;
    }
    // Cut off at the limit: the block reaches at least that far.
    if (limit < last) return limit;
    // At the end of the records the final blank is left out, so "a" and its blank give the index
    // of "a".
    return (state == AfterBlank && last > start) ? last - 1 : last;
}

}  // namespace MarkdownLines
