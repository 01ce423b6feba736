// The installer executable: hands its arguments to the start-up steps, with
// the graphical front end's message box bound for start-up failures.
#include "installer/app/services.h"
#include "installer/core/startup.h"
#include "installer/ui/gui/gui_hooks.h"

int main(int argc, char** argv) {
    // Start-up failures of a graphical run become message boxes.
    installGuiStartupHooks();
    const StartupServices services = installerStartupServices();
    return installerEntry(argc, argv, services);
}
