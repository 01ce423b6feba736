// Stand-ins that let the installer executable run before the operations
// are part of the build.
//
// The front end is the graphical one (with a display and -gui not 0) or the
// console one, driven by the dialog manager. Start-up drives the real
// installer object (Wini: it reads the package, the description and
// embedded installations, and starts programs); the operations on the
// machine that later parts bring report that they are not available yet.
// An operation dialog fails the same way, so such a run ends as failed.
#pragma once

#include <memory>

#include "installer/core/startup_seams.h"

class Installer;

StartupServices standinStartupServices();
// The installer object of those services on its own, elevated (the demo
// tools drive it without start-up).
std::unique_ptr<Installer> createSystemInstaller(int graphical);
