// The defaults of the installer's operating-system operations. The
// system-specific installer overrides them; these answers are what an
// installer without that part gives ("nothing registered", "nothing
// done").
#include "installer/core/installer.h"

int Installer::runIntegratedUninstall(InstallerUI*, const char*, const char*, bool) { return -1; }

bool Installer::openHelpURL() { return false; }

bool Installer::isApplicationInstalled(const char*, int) { return false; }

int Installer::registrationFound(const char* applicationName) {
    return isApplicationInstalled(applicationName, 0) ? 1 : 0;
}

int Installer::findApplicationsByPublisher(Table<RefString>*, const char*, const char*, int) { return 0; }

bool Installer::runApplicationUninstaller(const char*, int, InstallerUI*, const char*) { return true; }

ErrorChain& Installer::registerApplication(ErrorChain& err) {
    ErrorChain::release(err);
    return err;
}

bool Installer::unregisterApplication(const char*) { return true; }

bool Installer::getApplicationActionLog(const char*, char*, int) { return false; }
