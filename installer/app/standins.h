// Stand-ins that let the installer executable run before the
// system-specific installer and the operations are part of the build.
//
// The front end is the graphical one (with a display and -gui not 0) or the
// console one, driven by the dialog manager. Start-up drives the real
// installer object (it reads the package, the description and embedded
// installations); only its operations on the machine are stand-ins that
// report they are not available yet, until the system-specific installer
// replaces them. An operation dialog fails the same way, so such a run
// ends as failed.
#pragma once

#include <memory>

#include "installer/core/startup_seams.h"

class Installer;

StartupServices standinStartupServices();
// The installer object of those services on its own (the demo tools drive
// it without start-up).
std::unique_ptr<Installer> createSystemInstallerStandin();
