// The start-up message: how the program reports a failure that happens
// before any front end exists (an unreadable command line, a processor it
// cannot run on, a bad option).
//
// When the run is graphical and a display is there, the graphical front end
// shows it as a message box through a hook it sets when it is linked in;
// until then, and whenever there is no display, the text goes to the
// standard error stream.
#pragma once

// Shows `text` with `title` as an error message box.
using StartupMessageHook = void (*)(const char* text, const char* title);

// Set by the graphical front end; null to go back to the standard error
// stream.
void setStartupMessageHook(StartupMessageHook hook);

// The title of start-up message boxes.
inline constexpr const char* kStartupMessageTitle = "Norda Software installer";

// Graphical (and a hook set and a display there): a message box; otherwise
// the text and "\n" on the standard error stream.
void showStartupMessageBox(const char* text, bool graphical);
