// The graphical front end as the installer program reaches it: loaded on
// the first call from the module the program carries inside itself
// (installer/ui/gui/gui_module.h), so that a console run, and the
// uninstaller's copy of the program in one, never binds the toolkit.
//
// Programs that link the front end as a library define graphicalFrontEnd()
// to return its entry directly.
#pragma once

#include <string>

struct GraphicalFrontEndEntry;

// The front end's entry; null, with *why saying why, when it cannot be
// loaded (the first failure is kept: the next call gives the same answer).
const GraphicalFrontEndEntry* graphicalFrontEnd(std::string* why);

// startup_message.h's hook: the message box of the loaded front end, or the
// text on the standard error stream when it cannot be loaded.
void showGraphicalStartupMessage(const char* text, const char* title);
