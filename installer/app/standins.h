// Stand-ins that let the installer executable start before the dialog
// manager and the graphical front end are part of the build.
//
// The front end is the console one. Start-up drives the real installer
// object (Wini: it reads the package, the description and embedded
// installations, and starts programs); the operations on the machine that
// later parts bring report that they are not available yet. The
// dialog-manager stand-in is replaced by the dialog manager.
#pragma once

#include "installer/core/startup_seams.h"

StartupServices standinStartupServices();
