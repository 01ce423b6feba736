// The installer executable: hands its arguments to the start-up steps, with
// the graphical front end's message box bound for start-up failures.
#include "installer/app/graphical_front_end.h"
#include "installer/app/services.h"
#include "installer/core/startup.h"
#include "installer/core/startup_message.h"

int main(int argc, char** argv) {
    // Start-up failures of a graphical run become message boxes (the front
    // end is loaded for one when it is not yet).
    setStartupMessageHook(showGraphicalStartupMessage);
    const StartupServices services = installerStartupServices();
    return installerEntry(argc, argv, services);
}
