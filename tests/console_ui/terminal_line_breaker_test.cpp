// The console's output broken at words to the terminal's width, in the
// pieces the program writes it in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/ui/frontend/terminal_line_breaker.h"

namespace {

struct BreakCase {
    const char* what;
    std::vector<std::string> pieces;  // written one after the other
    int width;
    std::string shown;  // what reaches the terminal
};

TEST(TerminalLineBreaker, BreaksAtBlanksAcrossPiecesAndAddsNone) {
    const BreakCase cases[] = {
        {"a line that fits", {"short line\n"}, 20, "short line\n"},
        {"broken at the last blank before the edge",
         {"Norda Demo Tools 1.2 is installed in its place\n"},
         20,
         "Norda Demo Tools 1.2\nis installed in its\nplace\n"},
        {"a word that would pass the edge in the next piece",
         {"Install into: ", "[/opt/norda-demo]: "},
         20,
         "Install into: \n[/opt/norda-demo]: "},
        {"a word split over two pieces is never broken inside", {"abcd ef", "gh ijkl\n"}, 20, "abcd efgh ijkl\n"},
        {"a word longer than the line keeps its own line",
         {"Create /a/very/long/path/that/fits/nowhere\n"},
         12,
         "Create\n/a/very/long/path/that/fits/nowhere\n"},
        {"blanks that clear a line stop at its end", {"\r", std::string(78, ' '), "\r\n"}, 20,
         "\r" + std::string(20, ' ') + "\r\n"},
        {"blanks at a line's end are dropped, not wrapped", {"end of line      \nnext\n"}, 12,
         "end of line\nnext\n"},
        {"colour sequences take no columns", {"\x1b[0;32m[Caption]\x1b[0m text here\n"}, 20,
         "\x1b[0;32m[Caption]\x1b[0m text here\n"},
        {"characters, not bytes, are counted", {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 abcd\n"}, 10,
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 abcd\n"},
    };
    for (const BreakCase& c : cases) {
        TerminalLineBreaker breaker;
        std::string shown;
        for (const std::string& piece : c.pieces) shown += breaker.broken(piece, c.width);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

// The person's Enter ends the line: what follows starts at the left edge.
TEST(TerminalLineBreaker, ALineTheUserEndedStartsAfresh) {
    TerminalLineBreaker breaker;
    EXPECT_EQ(breaker.broken("Accept the licence ([no] or yes): ", 40), "Accept the licence ([no] or yes): ");
    breaker.lineEnded();
    EXPECT_EQ(breaker.broken("Installing the files of the product\n", 40), "Installing the files of the product\n");
}

}  // namespace
