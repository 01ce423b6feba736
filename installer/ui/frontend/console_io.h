// The console as the console dialogue uses it: text out, coloured text
// out, the visible window size, line and key reads, and the interruption of
// reads.
//
// The console front end and the input providers reach the terminal only
// through this interface. The standard console goes through the platform
// layer (standard output, the terminal's window size, standard input);
// tests put a scripted console in its place to drive whole dialogues
// headless, with the input they choose and a console size of their own.
//
// Texts from outside the program (the installation description, packaged
// documents, error texts) may hold control bytes and terminal escape
// sequences that would move the cursor, retitle the window or rewrite what
// the user sees; sanitizeConsoleText takes them out before such a text is
// printed, keeping line breaks and tabs.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "common/string_builder.h"
#include "platform/console_input.h"

#ifndef NORDA_PRINTF
#define NORDA_PRINTF(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#endif

// `text` with every line longer than `width` columns broken at its last
// blank that fits; a longer word keeps its own line whole.
std::string wrappedAtWords(const char* text, int width);

class ConsoleIO {
public:
    virtual ~ConsoleIO() = default;

    // Plain output; may be held until flush.
    virtual void write(const char* text, size_t length) = 0;
    virtual void flush() = 0;
    // Text with ANSI colour sequences: shown in colour when `colours` is
    // set, else written without the sequences. Pending plain output goes
    // first.
    virtual void printColoured(bool colours, const char* text) = 0;
    // The visible window of standard output; false when there is none.
    virtual bool windowSize(int& columns, int& rows) = 0;
    // Whether standard output is a terminal (colours need one).
    virtual bool outputIsTerminal() = 0;
    // How many rows of the window the output took since the person last
    // typed there (a line or a key), pending output included: what a page
    // of text may still add before the oldest of it scrolls out of sight.
    // 0 where nothing counts rows (a file or a pipe pages nothing).
    virtual int rowsSinceInput() { return 0; }
    // Whether the next output starts a line: the last thing written ended
    // its line, or the person ended it (Enter) since. A read that ended
    // otherwise (a key, a signal, the input's end) leaves the cursor where
    // the prompt left it. True where nothing is tracked.
    virtual bool atLineStart() { return true; }
    // Something else wrote to the console since (a program the run
    // waited for): whether its last line ended is not known, and the next
    // line that must start a line of its own starts one.
    virtual void lineMayBeOpen() {}

    // One line, without its line feed; at most maxBytes kept, the rest of
    // the line discarded.
    virtual platform::ConsoleRead readLine(std::string& line, size_t maxBytes) = 0;
    // Key presses without echo between beginKeyInput and endKeyInput.
    virtual void beginKeyInput() = 0;
    virtual platform::ConsoleRead readKey(int& key) = 0;
    virtual void endKeyInput() = 0;
    // Makes every waiting and later read end as interrupted; standard input
    // is replaced by the null device.
    virtual void interruptInput() = 0;

    void print(const char* text);
    void printf(const char* format, ...) NORDA_PRINTF(2, 3);
};

// The process's console, through the platform layer.
ConsoleIO& standardConsoleIO();

// Appends `text` to `out` without control bytes (0-31 and 127, the C1
// controls U+0080-U+009F) and without escape sequences (CSI, OSC and DCS
// strings, two-byte escapes). Line feeds and tabs stay; carriage returns
// go (a CR LF becomes a line feed), so a text cannot overwrite its own line.
void sanitizeConsoleText(StringBuilder& out, const char* text);
std::string sanitizedConsoleText(const char* text);

// A label as a window shows it, for a console that underlines nothing: the
// mnemonic marker "&" goes and "&&" stands for one "&" ("Save && E&xit"
// gives "Save & Exit"). A lone "&" at the end goes too.
std::string withoutMnemonics(const char* text);
