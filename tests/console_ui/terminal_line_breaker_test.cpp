// The console's output broken at words to the terminal's width, in the
// pieces the program writes it in. Each case names the terminal's columns:
// a line may take all but the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/ui/frontend/terminal_line_breaker.h"

namespace {

struct BreakCase {
    const char* what;
    std::vector<std::string> pieces;  // written one after the other
    int columns;        // the terminal's width
    std::string shown;  // what reaches the terminal
};

TEST(TerminalLineBreaker, BreaksAtBlanksAcrossPiecesAndAddsNone) {
    const BreakCase cases[] = {
        {"a line that fits", {"short line\n"}, 21, "short line\n"},
        {"broken at the last blank before the edge",
         {"Norda Demo Tools 1.2 is installed in its place\n"},
         21,
         "Norda Demo Tools 1.2\nis installed in its\nplace\n"},
        {"a word that would pass the edge in the next piece",
         {"Install into: ", "[/opt/norda-demo]: "},
         21,
         "Install into: \n[/opt/norda-demo]: "},
        {"a word split over two pieces is never broken inside", {"abcd ef", "gh ijkl\n"}, 21, "abcd efgh ijkl\n"},
        {"a word longer than the line keeps its own line",
         {"Create /a/very/long/path/that/fits/nowhere\n"},
         13,
         "Create\n/a/very/long/path/that/fits/nowhere\n"},
        // The terminal cuts a word wider than the line a row at a time:
        // 18 columns of a 12-column terminal end at its 6th column, where
        // " abcdef" no longer fits.
        {"after a word wider than the line, the next is broken at the terminal's edge",
         {std::string(18, 'p') + " abcdef\n"},
         12,
         std::string(18, 'p') + "\nabcdef\n"},
        {"a word over more than two rows", {std::string(30, 'p') + " abcdef\n"}, 12,
         std::string(30, 'p') + "\nabcdef\n"},
        // The terminal's cursor waits at the edge of the row the word
        // filled: a blank there would start the next row.
        {"a word that ends at the terminal's edge", {"Create " + std::string(24, 'p') + " abc def\n"}, 12,
         "Create\n" + std::string(24, 'p') + "\nabc def\n"},
        {"a question after a word wider than the line keeps its blank",
         {std::string(15, 'p') + " ", "[yes]: "},
         12,
         std::string(15, 'p') + " [yes]: "},
        {"blanks that clear a line stop at its end", {"\r", std::string(78, ' '), "\r\n"}, 21,
         std::string("\r").append(20, ' ').append("\r\n")},
        {"blanks at a line's end are dropped, not wrapped", {"end of line      \nnext\n"}, 13,
         "end of line\nnext\n"},
        {"colour sequences take no columns", {"\x1b[0;32m[Caption]\x1b[0m text here\n"}, 21,
         "\x1b[0;32m[Caption]\x1b[0m text here\n"},
        {"characters, not bytes, are counted", {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 abcd\n"}, 11,
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 abcd\n"},
    };
    for (const BreakCase& c : cases) {
        TerminalLineBreaker breaker;
        std::string shown;
        for (const std::string& piece : c.pieces) shown += breaker.broken(piece, c.columns);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

// The person's Enter ends the line: what follows starts at the left edge.
TEST(TerminalLineBreaker, ALineTheUserEndedStartsAfresh) {
    TerminalLineBreaker breaker;
    EXPECT_EQ(breaker.broken("Accept the licence ([no] or yes): ", 41), "Accept the licence ([no] or yes): ");
    breaker.lineEnded();
    EXPECT_EQ(breaker.broken("Installing the files of the product\n", 41), "Installing the files of the product\n");
}

}  // namespace
