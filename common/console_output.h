// Coloured text on the console.
//
// The console front end's texts carry ANSI colour sequences (ESC, "[",
// parameters, "m"). With colours on, the known sequences become console text
// attributes (foreground only; the background the console had stays) and
// the console's attributes are restored after each print; with colours off
// every sequence is removed.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef NORDA_PRINTF
#define NORDA_PRINTF(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#endif

// Where console text goes. The process's standard output is one; tests
// supply their own.
class ConsoleTarget {
public:
    virtual ~ConsoleTarget() = default;
    // False when the target has no usable handle.
    virtual bool valid() = 0;
    // The current text attributes; false when the target is no console.
    virtual bool readAttributes(uint16_t& attributes) = 0;
    virtual void write(const char* text, size_t length) = 0;
    virtual void setAttributes(uint16_t attributes) = 0;
    // A diagnostic of the printer itself, written through the C runtime's
    // standard output.
    virtual void reportError(const char* message) = 0;
};

// The process's standard output.
ConsoleTarget& standardOutputTarget();

// The console attributes when a print started, and their background bits.
struct SavedConsoleState {
    uint16_t attributes = 0x07;
    uint16_t background = 0;
};

// Writes `length` bytes of text, then applies the colour of `sequence`
// (null: only writes): the first known sequence that is a prefix of it
// decides; the reset sequence restores the saved attributes, a colour sets
// its foreground over the saved background; an unknown sequence changes
// nothing.
void writeColoured(ConsoleTarget& target, const char* text, size_t length, const char* sequence,
                   const SavedConsoleState& saved);

// Writes the text to standard output (to the target), turning colour
// sequences into attributes or removing them. Nothing happens for a null or
// empty text. A sequence longer than 63 bytes ends the print with a
// diagnostic; what came before it is still written.
void tutils_cprint(bool useColours, const char* text);
void tutils_cprint(ConsoleTarget& target, bool useColours, const char* text);

// printf-style front end of tutils_cprint. Callers that print a ready text
// pass it as an argument ("%s"), never as the format.
void consolePrintf(bool useColours, const char* format, ...) NORDA_PRINTF(2, 3);
void consolePrintf(ConsoleTarget& target, bool useColours, const char* format, ...) NORDA_PRINTF(3, 4);

// Size of the visible window of the standard-output console; false (outputs
// untouched) when standard output is invalid or no console.
bool consoleWindowSize(int& columns, int& rows);
