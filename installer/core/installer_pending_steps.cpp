// PENDING: steps of the initialisation that other parts of the core build.
//
// The initialisation (installer_init.cpp) and the set-up of embedded
// installations (installer_embedded.cpp) call these in a fixed order. Until
// each part lands, its steps here do nothing and report success ("nothing
// to read"), so that an installation description can be initialised end to
// end. Each part replaces its bodies (and moves them to its own file):
//   - default values and the answer file: loadConfigurationFile;
//   - previous and legacy installations: findLegacyApplications,
//     findPreviousInstallation, findExternalLegacyApplications.
#include "installer/core/installer.h"

int Installer::loadConfigurationFile() { return 0; }

int Installer::findLegacyApplications(bool) { return 0; }

bool Installer::findPreviousInstallation(bool) { return false; }

int Installer::findExternalLegacyApplications() { return 0; }
