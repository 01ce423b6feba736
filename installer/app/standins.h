// Stand-ins that let the installer executable start before the
// system-specific installer, the dialog manager and the front ends are part
// of the build.
//
// The front end is the console one. Start-up drives the real installer
// object (it reads the package, the description and embedded
// installations); only its operations on the machine are stand-ins that
// report they are not available yet, until the system-specific installer
// replaces them. The dialog-manager stand-in is replaced by the dialog
// manager.
#pragma once

#include "installer/core/startup_seams.h"

StartupServices standinStartupServices();
