// Breaks the console's output at word boundaries to the terminal's width,
// as it goes to the terminal.
//
// A terminal cuts a line that is longer than its window at the last column,
// in the middle of a word ("installe" / "d in its place"). Every line the
// console dialogue prints (pages, status and detail lines, notices,
// messages, questions) passes through here on its way to a terminal, in the
// pieces the program writes it in: the breaker keeps the column the
// terminal's cursor is at between pieces, and puts a line break in place of
// the blanks before a word that would pass the edge. Blanks are never
// added; a word longer than the whole line keeps a line of its own (the
// terminal then cuts it, as it has to). Escape sequences (colours) take no
// columns. Each piece is written out whole (a question's last blank shows
// before the answer is read), so a word the program split over two pieces
// is never broken inside; it may then pass the edge.
#pragma once

#include <string>
#include <string_view>

class TerminalLineBreaker {
public:
    // `text` as it is to be written, with line breaks where a line would
    // pass `width` columns (at least 10; a wider line is counted as such).
    std::string broken(std::string_view text, int width);
    // The cursor went to the start of a line without output of the
    // program's (the person typed a line and Enter).
    void lineEnded() {
        column_ = 0;
        afterBlank_ = false;
    }

private:
    // Appends the blanks held back, at most as many as the line still has
    // room for (blanks past its end would only start a line of their own).
    void releaseBlanks(std::string& out, int width);

    int column_ = 0;
    // The last thing written was a blank: a word that follows in the next
    // piece may start a line.
    bool afterBlank_ = false;
    // Blanks after the last word of this piece: whether they are written
    // depends on what follows.
    std::string pendingBlanks_;
    int pendingColumns_ = 0;
};
