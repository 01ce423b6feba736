// The Wini object itself: construction, destruction, temporary names,
// child installers, the help page and the configuration-file path.
#include "installer/windows/wini.h"

#include <memory>
#include <string>

#include "installer/core/placed_file.h"
#include "installer/core/web_address.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/open_document.h"
#include "platform/run_folder.h"

namespace {

// The opener of web addresses for links, help pages and "URL:" actions:
// the desktop's handler, through the one platform call.
bool openWithDesktop(const char* address) { return platform::openDocument(address) == platform::err::Success; }

}  // namespace

Wini::Wini(int debugLevel, int graphical, int ignoreErrors, bool elevatedFlag)
    : debugOption(debugLevel), graphicalOption(graphical), ignoreErrorsOption(ignoreErrors) {
    elevated = elevatedFlag ? 1 : 0;
    setWebAddressOpener(openWithDesktop);
}

Wini::~Wini() {
    if (threadManager) {
        // A pool thread whose program still runs is left running with its
        // procedure: the run that waits for it owns it together with the
        // thread, and the last of the two frees it.
        threadManager->terminateThreads(true);
        delete threadManager;
        threadManager = nullptr;
    }
}

Wini* Wini::makeChild(bool elevatedFlag) const {
    return new Wini(debugOption, graphicalOption, ignoreErrorsOption, elevatedFlag);
}

int Wini::getTempFileName(char* buffer, int size) { return makeRunTempFileName(buffer, size); }

ErrorChain& Wini::createEmbeddedInstaller(ErrorChain& err, const InstallationEntry& entry, bool elevatedFlag) {
    ErrorChain::release(err);
    Installer* child = makeChild(elevatedFlag);
    commonInitEmbeddedInstaller(err, child, entry);
    // Null once this installer's table took it; a child that failed its
    // initialisation is not kept.
    delete child;
    return err;
}

int Wini::runIntegratedUninstall(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                 bool ownProduct) {
    // A temporary installer with this one's option values and elevation,
    // living for this call only; an InstallerError passes through.
    std::unique_ptr<Wini> uninstaller(makeChild(isElevated()));
    return integratedUninstall(uninstaller.get(), ui, applicationName, actionLogPath, ownProduct);
}

bool Wini::openHelpURL() {
    char url[4096];
    if (getInstallHelpURL(url, sizeof url) != 0 || !url[0]) {
        log("WARNING: No help url is specified in the installation!");
        return false;
    }
    // A help page is a web address, opened (or refused with a warning) as
    // every link is.
    return openWebAddress(url, logConsole);
}

void Wini::setConfigFilePath(const char* path) {
    if (!path) return;
    copyBounded(configFilePath, path, kPathSize);
}

bool Wini::getConfigFilePath(char* buffer, int size) {
    if (buffer && size > 0) copyBounded(buffer, configFilePath, size);
    return true;
}
