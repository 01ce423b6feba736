// Breaks the console's output at word boundaries to the terminal's width,
// as it goes to the terminal.
//
// A terminal cuts a line that is longer than its window at the last column,
// in the middle of a word ("installe" / "d in its place"). Every line the
// console dialogue prints (pages, status and detail lines, notices,
// messages, questions) passes through here on its way to a terminal, in the
// pieces the program writes it in: the breaker keeps the column the
// terminal's cursor is at between pieces, and puts a line break in place of
// the blanks before a word that would pass the edge. The last column is
// left free: a line that fills it makes some terminals start an empty line.
// Blanks are never added; a word longer than the whole line keeps a line of
// its own (the terminal then cuts it, as it has to, a row of the window's
// width at a time, and the breaker follows the cursor to where the word
// ends). Escape sequences (colours) take no columns. Each piece is written
// out whole (a question's last blank shows before the answer is read), so a
// word the program split over two pieces is never broken inside; it may
// then pass the edge.
#pragma once

#include <string>
#include <string_view>

class TerminalLineBreaker {
public:
    // `text` as it is to be written to a terminal `columns` wide (at least
    // 11), with line breaks where a line would reach its last column.
    std::string broken(std::string_view text, int columns);
    // The cursor went to the start of a line without output of the
    // program's (the person typed a line and Enter).
    void lineEnded() {
        column_ = 0;
        afterBlank_ = false;
    }
    // How many rows the text broken so far moved the cursor down: its line
    // breaks and the rows the terminal continued a too-wide word on.
    long rowsMoved() const { return rowsMoved_; }

private:
    // Appends the blanks held back, at most as many as the line still has
    // room for (blanks past its end would only start a line of their own).
    void releaseBlanks(std::string& out, int width);

    // The terminal's cursor: 0 at the start of a row, `columns` after a
    // word that filled a row to its edge (the terminal moves to the next
    // row only with the next character).
    int column_ = 0;
    long rowsMoved_ = 0;
    // The last thing written was a blank: a word that follows in the next
    // piece may start a line.
    bool afterBlank_ = false;
    // Blanks after the last word of this piece: whether they are written
    // depends on what follows.
    std::string pendingBlanks_;
    int pendingColumns_ = 0;
};
