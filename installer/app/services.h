// The wiring of the installer executable: which installer object, front
// end and dialog manager start-up gets.
//
// The installer object is Wini (it reads the package, the description and
// embedded installations, installs and uninstalls through the platform,
// and starts programs), elevated because the program runs only with
// administrator rights. The front end is the graphical one (with a display
// and -gui not 0) or the console one; the dialog manager runs the
// description's dialogs, and their operations, on its worker thread.
#pragma once

#include <memory>

#include "installer/core/startup_seams.h"

class Installer;

StartupServices installerStartupServices();
// The installer object of those services on its own, elevated (the demo
// tools drive it without start-up).
std::unique_ptr<Installer> createSystemInstaller(int graphical);
