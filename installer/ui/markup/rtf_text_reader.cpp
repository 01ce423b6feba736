/*
 * Converts RTF to plain text in one pass over the input, with an optional second pass that wraps
 * and justifies. convert tracks the brace depth and hands characters to putChar and control words
 * to controlWord; both add to output_ and report to the callback. Growth goes through ensure, and
 * the append helpers keep the buffer NUL-terminated. The wrapping pass splits the finished text at
 * line breaks and rebuilds it line by line with appendWrapped. The buffer stays with the reader
 * and is reused by the next conversion.
 */
#include "installer/ui/markup/rtf_text_reader.h"

#include <cstring>

#include "common/memory.h"

namespace {

constexpr int32_t kMaxWordLength = 111;
// Twips (1/1440 inch) to tenths of a millimetre.
constexpr double kTwipsToTenthMm = 0.17638888888888887;

// Digits and '-' belong to the word so that a parameter stays attached: "li-720" is read as one
// word.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Matching by prefix lets a parameter follow the name, but callers must test the longer of two
// overlapping names first.
bool startsWith(const char* word, const char* prefix) { return std::strncmp(word, prefix, std::strlen(prefix)) == 0; }

// The "%d" number at the start of the text (0 when there is none), clamped
// to the 32-bit range.
int32_t leadingNumber(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Capping in the loop keeps the next multiplication from overflowing. The cap is one above
        // INT32_MAX so that -2147483648 still comes out exactly.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// A stretch of a line that is all blanks or all non-blanks. start indexes into the line; columns
// differs from length because a tab counts as 8.
struct Run {
    int32_t start;
    int32_t length;
    int64_t columns;
    bool blank;
};

// Only a lone space may be dropped at a line end or stretched; tabs and longer blank runs are kept
// as they are.
bool isOneBlank(const Run& run, const char* line) { return run.blank && run.length == 1 && line[run.start] == ' '; }

}  // namespace

RtfTextReader::~RtfTextReader() { freeOwned(output_); }

bool RtfTextReader::ensure(int64_t n) {
    if (n < 0 || n > INT32_MAX - 2) return false;
    const int64_t needed = int64_t(outputLength_) + n + 1;
    if (output_ && needed < outputCapacity_) return true;
    // Grow by a quarter at a time, or to what is needed when that is more.
    int64_t capacity = int64_t(outputCapacity_) + outputCapacity_ / 4;
    // With capacity 1000 and length 990, 20 more bytes need 1011 and the quarter step gives 1250;
    // 400 more need 1391, so the capacity becomes 1392.
    if (capacity < needed + 1) capacity = needed + 1;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    if (capacity < needed + 1) return false;
    char* grown = static_cast<char*>(memRealloc(output_, size_t(capacity)));
    if (!grown) return false;
    output_ = grown;
    outputCapacity_ = int32_t(capacity);
    return true;
}

// The bytes must not lie inside output_, because ensure may move the buffer before they are
// copied.
bool RtfTextReader::appendRaw(const char* bytes, int64_t n) {
    if (!ensure(n)) return false;
    std::memcpy(output_ + outputLength_, bytes, size_t(n));
    outputLength_ += int32_t(n);
    output_[outputLength_] = 0;
    return true;
}

bool RtfTextReader::appendRepeated(char c, int64_t n) {
    if (n <= 0) return true;
    if (!ensure(n)) return false;
    std::memset(output_ + outputLength_, c, size_t(n));
    outputLength_ += int32_t(n);
    output_[outputLength_] = 0;
    return true;
}

bool RtfTextReader::putChar(char c, bool withoutCallback) {
    // Text in a nested group is dropped but still counts as success, since false means that the
    // output could not grow.
    if (depth_ > 1) return true;
    if (!appendRaw(&c, 1)) return false;
    if (callback_ && !withoutCallback) {
        const char one[2] = {c, 0};
        callback_->writeText(one);
    }
    return true;
}

bool RtfTextReader::appendText(const char* text) {
    if (depth_ > 1) return true;
    if (!appendRaw(text, int64_t(std::strlen(text)))) return false;
    if (callback_) callback_->writeText(text);
    return true;
}

bool RtfTextReader::controlWord(const char* word, bool ansiMode) {
    // In ANSI mode the sequence becomes part of the text, so the callback sees it through
    // writeText and gets no setStyle.
    const auto style = [&](int32_t kind, bool on, const char* sequence) {
        if (ansiMode) return appendText(sequence);
        if (callback_) callback_->setStyle(kind, on);
        return true;
    };
    if (startsWith(word, "tab")) return putChar('\t', false);
    if (startsWith(word, "endash")) return putChar('-', false);
    // Must stand before "par", whose prefix test would also match "pard" and add a line break.
    if (startsWith(word, "pard")) {
        if (callback_) callback_->resetParagraph();
        return true;
    }
    if (startsWith(word, "par")) {
        if (callback_) callback_->newParagraph();
        return putChar('\n', true);
    }
    if (callback_) {
        if (startsWith(word, "qc")) callback_->setAlignment(RichTextCallback::Centre);
        else if (startsWith(word, "ql")) callback_->setAlignment(RichTextCallback::Left);
        else if (startsWith(word, "qr")) callback_->setAlignment(RichTextCallback::Right);
        else if (startsWith(word, "qj")) callback_->setAlignment(RichTextCallback::Justified);
    }
    // The closing forms come first, because the test for "b" also matches "b0"; the same order
    // holds for "i0" and "ulnone".
    if (startsWith(word, "b0")) return style(RichTextCallback::Bold, false, "\033[0m");
    if (startsWith(word, "b")) return style(RichTextCallback::Bold, true, "\033[1m");
    if (startsWith(word, "i0")) return style(RichTextCallback::Italic, false, "\033[0m");
    if (startsWith(word, "i")) return style(RichTextCallback::Italic, true, "\033[1m");
    if (startsWith(word, "ulnone")) return style(RichTextCallback::Underline, false, "\033[0m");
    if (startsWith(word, "ul")) return style(RichTextCallback::Underline, true, "\033[4m");
    if (callback_ && startsWith(word, "li")) {
        // The fraction is cut off: "li1000" gives 176.
        callback_->setLeftIndent(int32_t(leadingNumber(word + 2) * kTwipsToTenthMm));
    }
    if (startsWith(word, "rquote")) return putChar('\'', false);
    if (startsWith(word, "ldblquote") || startsWith(word, "rdblquote")) return putChar('"', false);
    if (startsWith(word, "restorenormaltextmode")) {
        if (ansiMode) return appendText("\033[0m");
        if (callback_) callback_->resetParagraph();
    }
    return true;
}

const char* RtfTextReader::convert(const char* text, int32_t mode, int32_t width) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    // Half the 32-bit range leaves room for the extra tenth and the 1000 bytes below, so the
    // capacity still fits an int32_t.
    if (length > size_t(INT32_MAX / 2)) return nullptr;
    inputLength_ = int32_t(length);
    const int64_t capacity = 1000 + int64_t(double(length) * 1.1);
    char* fresh = static_cast<char*>(memRealloc(output_, size_t(capacity)));
    if (!fresh) return nullptr;
    output_ = fresh;
    outputCapacity_ = int32_t(capacity);
    outputLength_ = 0;
    output_[0] = 0;
    depth_ = 0;
    const bool ansi = mode == 0;

    // Empties the result but keeps the buffer for the next conversion or the destructor. Reports
    // already made to the callback are not taken back.
    const auto fail = [&]() -> const char* {
        outputLength_ = 0;
        output_[0] = 0;
        return nullptr;
    };

    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        // Raw breaks and tabs only lay out the RTF source; those in the output come from the
        // control words "par" and "tab".
        if (c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '{') {
            ++depth_;
            ++i;
        } else if (c == '}') {
            if (depth_ == 0) return fail();
            --depth_;
            ++i;
        } else if (c != '\\') {
            if (!putChar(c, false)) return fail();
            ++i;
        } else if (i + 1 >= length) {
            ++i;  // a backslash that ends the text escapes nothing
        } else if (const char next = text[i + 1]; next == '\\' || next == '{' || next == '}') {
            if (!putChar(next, false)) return fail();
            i += 2;
        } else if (isWordChar(next)) {
            size_t end = i + 1;
            while (end < length && isWordChar(text[end])) ++end;
            char word[kMaxWordLength + 1];
            // A longer word is cut to fit the buffer, but end has already passed all of it, so the
            // rest does not turn up as text.
            const size_t wordLength = end - (i + 1) < size_t(kMaxWordLength) ? end - (i + 1) : size_t(kMaxWordLength);
            std::memcpy(word, text + i + 1, wordLength);
            word[wordLength] = 0;
            // One space after a control word only ends it and is swallowed; a second one is text.
            if (end < length && text[end] == ' ') ++end;
            // Only the text group's own control words count: those of
            // nested groups (tables, document information) are skipped.
            if (depth_ <= 1 && !controlWord(word, ansi)) return fail();
            i = end;
        } else if (next == '\'') {
            if (i + 3 >= length) break;  // cut short by the end of the text
            // "\'a9" gives 10 * 16 + 9 = 169, which is 0xA9 and adds "(c)". Codes other than the
            // two below add nothing.
            const int value = hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]);
            if (value == 0xA9 && !appendText("(c)")) return fail();
            if (value == 0xAE && !appendText("(r)")) return fail();
            i += 4;
        } else {
            if (next == '_' && !putChar('-', false)) return fail();
            if (next == '~' && !putChar(' ', false)) return fail();
            i += 2;
        }
    }
    if (depth_ != 0) return fail();
    if (!controlWord("restorenormaltextmode", ansi)) return fail();
    if (callback_) callback_->flush();
    // The callback has received the unwrapped text by now; the width affects only the returned
    // string.
    if (width <= 0) return output_;

    // Re-wrap: the plain output becomes the input of the wrapper.
    char* plain = output_;
    const int32_t plainLength = outputLength_;
    int64_t wrappedCapacity = int64_t(plainLength) * 3 / 2 + 16;
    output_ = static_cast<char*>(memAlloc(size_t(wrappedCapacity)));
    if (!output_) {
        // Puts the old buffer back so that the reader still owns it and fail has a buffer to
        // empty.
        output_ = plain;
        return fail();
    }
    outputCapacity_ = int32_t(wrappedCapacity);
    outputLength_ = 0;
    output_[0] = 0;
    bool ok = true;
    int32_t start = 0;
    for (int32_t p = 0; p <= plainLength && ok; ++p) {
        if (p == plainLength || plain[p] == '\n') {
            // An empty line inside the text is kept, but the empty rest after a final line break
            // adds no further line.
            if (p < plainLength || p > start) ok = appendWrapped(plain + start, p - start, width);
            start = p + 1;
        }
    }
    memFree(plain);
    if (!ok) return fail();
    return output_;
}

// Fills each line greedily with runs and pads it to the width; the last line is left unpadded.
// With width 10, "one two three" passes the width at "three", the blank before it goes, and the 3
// missing columns widen the only gap, giving "one", four spaces, "two", then "three" alone.
bool RtfTextReader::appendWrapped(const char* line, int32_t length, int32_t width) {
    if (width < 1) width = 1;
    if (length <= 0) return appendRaw("\n", 1);

    // Each run holds at least one byte, so length entries are enough.
    Run* runs = static_cast<Run*>(memAlloc(sizeof(Run) * size_t(length)));
    if (!runs) return false;
    int32_t count = 0;
    for (int32_t p = 0; p < length;) {
        const bool blank = line[p] == ' ' || line[p] == '\t';
        Run run{p, 0, 0, blank};
        while (p < length && (line[p] == ' ' || line[p] == '\t') == blank) {
            run.columns += line[p] == '\t' ? 8 : 1;
            ++p;
        }
        run.length = p - run.start;
        runs[count++] = run;
    }

    const auto emit = [&](int32_t from, int32_t to) {
        for (int32_t r = from; r < to; ++r) {
            if (!appendRaw(line + runs[r].start, runs[r].length)) return false;
        }
        return true;
    };

    bool ok = true;
    bool wrote = false;
    int32_t r = 0;
    while (ok && r < count) {
        // A single blank never starts a line.
        if (isOneBlank(runs[r], line)) {
            ++r;
            if (r == count) {
                // A line that is just one blank still gives an empty line; after earlier output, a
                // trailing blank adds nothing.
                if (!wrote) ok = appendRaw("\n", 1);
                break;
            }
        }
        int64_t columns = 0;
        int32_t next = r;
        while (next < count && columns <= width) columns += runs[next++].columns;
        if (columns <= width) {
            ok = emit(r, count) && appendRaw("\n", 1);
            break;
        }
        wrote = true;
        if (next - 1 == r) {
            // A run wider than the whole line stands on a line of its own.
            ok = emit(r, next) && appendRaw("\n", 1);
            r = next;
            continue;
        }
        // The run that passed the width goes to the next line; a single
        // blank before it is left out, and the missing columns are spread
        // over the single-blank gaps so that the line is exactly full.
        int32_t end = next - 1;
        columns -= runs[end].columns;
        // At least one run remains in the line, because runs[r] is not a single blank here.
        if (isOneBlank(runs[end - 1], line)) {
            --end;
            columns -= 1;
        }
        const int64_t missing = width - columns;
        int64_t gaps = 0;
        for (int32_t k = r; k < end; ++k) gaps += isOneBlank(runs[k], line) ? 1 : 0;
        int64_t gap = 0;
        for (int32_t k = r; k < end && ok; ++k) {
            ok = emit(k, k + 1);
            if (ok && gaps > 0 && isOneBlank(runs[k], line)) {
                ++gap;
                // Differences of rounded-down shares add up to exactly missing: 5 columns over 2
                // gaps give 2, then 3.
                ok = appendRepeated(' ', missing * gap / gaps - missing * (gap - 1) / gaps);
            }
        }
        ok = ok && appendRaw("\n", 1);
        // Resumes at the run that did not fit; if it is a single blank, the top of the loop skips
        // it.
        r = next - 1;
    }
    memFree(runs);
    return ok;
}
