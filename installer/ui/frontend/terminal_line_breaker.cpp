#include "installer/ui/frontend/terminal_line_breaker.h"

#include <algorithm>

namespace {

constexpr int kTabColumns = 8;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsWord(char c) { return isBlank(c) || c == '\n' || c == '\r'; }

// The columns a word takes: one per character (UTF-8 continuation bytes
// take none), none for an escape sequence.
int wordColumns(std::string_view word) {
    int columns = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c == 0x1B) {
            if (i + 1 < word.size() && word[i + 1] == '[') {
                i += 2;
                while (i < word.size() && !(word[i] >= 0x40 && word[i] <= 0x7E)) ++i;
            } else {
                ++i;
            }
            continue;
        }
        if ((c & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

}  // namespace

void TerminalLineBreaker::releaseBlanks(std::string& out, int width) {
    if (pendingColumns_ == 0) return;
    const int room = std::max(0, width - column_);
    if (pendingColumns_ <= room) {
        out += pendingBlanks_;
        column_ += pendingColumns_;
    } else {
        out.append(size_t(room), ' ');
        column_ += room;
    }
    afterBlank_ = true;
    pendingBlanks_.clear();
    pendingColumns_ = 0;
}

std::string TerminalLineBreaker::broken(std::string_view text, int columns) {
    columns = std::max(columns, 11);
    // The columns a line may take: all but the last.
    const int width = columns - 1;
    std::string out;
    out.reserve(text.size() + 8);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            // Blanks at the end of a line show nothing.
            pendingBlanks_.clear();
            pendingColumns_ = 0;
            out += '\n';
            column_ = 0;
            ++rowsMoved_;
            afterBlank_ = false;
            ++i;
        } else if (c == '\r') {
            // Blanks that clear a line, up to its end.
            releaseBlanks(out, width);
            out += '\r';
            column_ = 0;
            afterBlank_ = false;
            ++i;
        } else if (isBlank(c)) {
            const int at = column_ + pendingColumns_;
            pendingColumns_ += c == '\t' ? kTabColumns - at % kTabColumns : 1;
            pendingBlanks_ += c;
            ++i;
        } else {
            size_t end = i;
            while (end < text.size() && !endsWord(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            const int wordWidth = wordColumns(word);
            const bool mayBreak = column_ > 0 && (pendingColumns_ > 0 || afterBlank_);
            if (mayBreak && column_ + pendingColumns_ + wordWidth > width) {
                out += '\n';
                column_ = 0;
                ++rowsMoved_;
                pendingBlanks_.clear();
                pendingColumns_ = 0;
            } else {
                out += pendingBlanks_;
                column_ += pendingColumns_;
                pendingBlanks_.clear();
                pendingColumns_ = 0;
            }
            out += word;
            column_ += wordWidth;
            // A word wider than the line: the terminal went on to the rows
            // below, a row of `columns` at a time, and the cursor is on the
            // last of them (at its edge when the word ended there).
            if (column_ > width) {
                rowsMoved_ += (column_ - 1) / columns;
                column_ = (column_ - 1) % columns + 1;
            }
            afterBlank_ = false;
            i = end;
        }
    }
    // The piece may end a question: its blanks show before the answer.
    releaseBlanks(out, width);
    return out;
}
