// The graphical front end's one entry, as the program reaches it: a table
// of plain functions behind one exported C name.
//
// The installer program does not link the toolkit. It carries the front end
// as a module inside itself and loads it only for a graphical run
// (platform/embedded_module.h, installer/app/graphical_front_end.h); the
// module finds the core's code in the program. This table is all the
// program calls in it, so the module's inside can change freely. Programs
// that link the front end as a library (tools, tests) call the same entry
// directly.
#pragma once

class InstallExchangeInfo;
class StartupFrontEnd;

struct GraphicalFrontEndEntry {
    // kGraphicalFrontEndVersion of the module's build; a program refuses
    // any other (both come from the same build, so this only catches a
    // mismatch of build rules).
    unsigned version;
    // The graphical front end of an installation (uninstall false) or an
    // uninstallation, made with new, exchanging values with `installer`.
    StartupFrontEnd* (*createFrontEnd)(bool uninstall, InstallExchangeInfo* installer);
    // The start-up failure message box (startup_message.h's hook).
    void (*showStartupMessage)(const char* text, const char* title);
};

inline constexpr unsigned kGraphicalFrontEndVersion = 1;

// The exported name the program looks the entry up by.
inline constexpr const char* kGraphicalFrontEndSymbol = "nordaGraphicalFrontEnd";

extern "C" const GraphicalFrontEndEntry* nordaGraphicalFrontEnd();
