// PENDING: steps of the initialisation that other parts of the core build.
//
// The initialisation (installer_init.cpp) and the set-up of embedded
// installations (installer_embedded.cpp) call these in a fixed order. Until
// each part lands, its steps here do nothing and report success ("nothing
// to read"), so that an installation description can be initialised end to
// end. Each part replaces its bodies (and moves them to its own file):
//   - default values and the answer file: readExcludedVariables,
//     loadConfigurationFile;
//   - the action log: readOpenLogVariables, readPreviousLogVariables,
//     closeActionLog (here it only releases the package data and closes
//     the open log; the temporary files of a run come with it);
//   - the installations cleanup log: InstallsCleanupLog::getPath;
//   - previous and legacy installations: findLegacyApplications,
//     findPreviousInstallation, findExternalLegacyApplications.
#include <cstring>

#include "installer/core/installer.h"

void Installer::readExcludedVariables() {}

int Installer::readOpenLogVariables() { return 0; }

void Installer::readPreviousLogVariables(const char*) {}

int Installer::findLegacyApplications(bool) { return 0; }

bool Installer::findPreviousInstallation(bool) { return false; }

int Installer::findExternalLegacyApplications() { return 0; }

RefString InstallsCleanupLog::getPath() { return RefString(); }

int Installer::closeActionLog() {
    clearFileSets();
    if (actionLogFile) {
        std::fclose(actionLogFile);
        actionLogFile = nullptr;
    }
    return 0;
}

bool Installer::readLogVariable(const char*, const char*, char*, int) { return false; }

bool Installer::isVariableIncluded(const char* name, int target) {
    if (!name) return false;
    for (const ExcludedVariable& entry : excludedVariables)
        if (entry.name.c_str() && std::strcmp(entry.name.c_str(), name) == 0 && (entry.targets & target)) return false;
    return true;
}
