// The process's console: standard output as a Windows-style console handle.
//
// Console text attributes keep their Windows meaning: bits 0-3 are the
// foreground (1 blue, 2 green, 4 red, 8 intensity), bits 4-7 the background
// in the same order. On a terminal they become ANSI colour sequences; a
// handle that is not a terminal (a file or a pipe) is no console: its buffer
// information cannot be read and its attributes cannot be set, but text can
// still be written to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error_codes.h"

namespace platform {

using ConsoleAttributes = uint16_t;

// What a terminal shows before any attribute is set: light grey on black,
// standing for the terminal's own default colours.
inline constexpr ConsoleAttributes kDefaultConsoleAttributes = 0x07;

struct ConsoleHandle {
    int fd = -1;
    bool valid() const noexcept { return fd >= 0; }
};

struct ConsoleRect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ConsoleScreenBufferInfo {
    ConsoleAttributes attributes = kDefaultConsoleAttributes;
    // The visible window, in character cells (inclusive edges).
    ConsoleRect window;
};

// Standard output; invalid when the process has none (descriptor closed).
ConsoleHandle standardOutputHandle();
// A handle for another descriptor (a terminal opened by the caller).
ConsoleHandle consoleHandleFor(int fd);

// Whether the handle is a console (a terminal).
bool isConsole(ConsoleHandle handle);

// InvalidHandle when the handle is invalid or not a console. The attributes
// are the last ones set through this layer on that terminal (the default
// before any).
ErrorCode getConsoleScreenBufferInfo(ConsoleHandle handle, ConsoleScreenBufferInfo& info);

// Sets the attributes of the text written from now on: on a terminal writes
// the matching ANSI sequence. InvalidHandle when the handle is invalid or no
// console.
ErrorCode setConsoleTextAttribute(ConsoleHandle handle, ConsoleAttributes attributes);

// Writes all bytes (retrying after interruptions and partial writes).
ErrorCode writeConsoleText(ConsoleHandle handle, const char* text, size_t length);

// The ANSI sequence that shows text in the given attributes: "\x1b[0m" for
// the default attributes; otherwise a reset followed by the foreground
// (30-37, or 90-97 with intensity; left out for plain light grey) and the
// background (40-47, or 100-107 with intensity; left out for black), so the
// terminal's own colours stay where the attributes ask for the default ones.
std::string ansiSequenceForAttributes(ConsoleAttributes attributes);

// The colour switch of console output: colours are on unless the
// environment variable NORDA_INSTALLER_COLOR_OUTPUT holds an integer
// (read as by "%i") equal to 0. Read at every call.
bool consoleColoursEnabled();

}  // namespace platform
