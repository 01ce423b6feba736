// What the graphical front end plugs into the layers below it: the message
// box for start-up failures, and the message pump that waits on the main
// thread use to keep windows responsive.
#pragma once

// Start-up failures of a graphical run are shown in an error message box
// (the toolkit is brought up for it when it is not running yet).
void installGuiStartupHooks();

// The start-up message box itself (text and title in UTF-8).
void showGuiStartupMessage(const char* text, const char* title);

// Waits on the main thread dispatch one pending toolkit event at a time;
// other threads and nested calls dispatch nothing.
void installGuiMessagePump();
void removeGuiMessagePump();
void pumpGuiMessage();
