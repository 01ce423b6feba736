// graphical_front_end.h for programs that link the graphical front end as a
// library (the tools and the test programs built on the installer's wiring):
// its entry directly, nothing loaded.
#include "installer/app/graphical_front_end.h"
#include "installer/ui/gui/gui_hooks.h"
#include "installer/ui/gui/gui_module.h"

const GraphicalFrontEndEntry* graphicalFrontEnd(std::string*) { return nordaGraphicalFrontEnd(); }

void showGraphicalStartupMessage(const char* text, const char* title) { showGuiStartupMessage(text, title); }
