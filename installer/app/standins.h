// Stand-ins that let the installer executable start before the installer
// object, the dialog manager and the front ends are part of the build.
//
// The front end is the console one. The installer stand-in answers the
// start-up steps that need no package and reports that installing is not
// available yet; the installer object replaces it. The dialog-manager
// stand-in is replaced by the dialog manager.
#pragma once

#include "installer/core/startup_seams.h"

StartupServices standinStartupServices();
