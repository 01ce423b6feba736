/*
 * Passes start-up's calls to the one installer object the bridge owns, and hands back the
 * installer's own results and error chains. The bridge keeps no state besides that pointer: the
 * constructor and init write fields of the installer directly, and the lock failure and request
 * queries read its fields at the moment of the call.
 */
#include "installer/core/startup_installer.h"

#include <utility>

StartupInstallerBridge::StartupInstallerBridge(std::unique_ptr<Installer> installer)
    : installer_(std::move(installer)) {
    // The pointer must not be null: it is dereferenced here and by the later calls without a
    // check.
    installer_->elevated = 1;
}

void StartupInstallerBridge::setLogging(PConsole* console, int debugLevel) {
    installer_->setLogging(console, debugLevel);
}

void StartupInstallerBridge::setConfigFilePath(const char* path) { installer_->setConfigFilePath(path); }

void StartupInstallerBridge::setCommandLine(const ParamList* params) { installer_->setCommandLine(params); }

void StartupInstallerBridge::setGraphical(int graphical) { installer_->setGraphical(graphical); }

ErrorChain& StartupInstallerBridge::initVariables(ErrorChain& err, const char* alias, PConsole* console) {
    return installer_->initVariables(err, alias, console);
}

// Each flag adds its bit independently. Default flags give BackupPrevious alone; an
// uninstallation, which sets uninstall and clears backup, gives Uninstall alone.
uint8_t StartupInstallerBridge::modeFlags(const InitFlags& flags) {
    uint8_t mode = 0;
    if (flags.uninstall) mode |= InstallerMode::Uninstall;
    if (flags.backup) mode |= InstallerMode::BackupPrevious;
    if (flags.loadPackagedFiles) mode |= InstallerMode::LoadFiles;
    return mode;
}

ErrorChain& StartupInstallerBridge::init(ErrorChain& err, const char* path, int32_t offset, const InitFlags& flags) {
    // Stored before init runs, since the mode byte cannot carry a name. An empty name is stored
    // too, so none lingers from an earlier call.
    installer_->protectedRegistration = flags.protectedRegistration;
    return installer_->init(err, path, offset, modeFlags(flags));
}

ErrorChain& StartupInstallerBridge::executeCommandLineOverrides(ErrorChain& err, InstallerUI* ui) {
    return installer_->executeCommandLineOverrides(err, ui);
}

void StartupInstallerBridge::readSplashScreen(InstallerUI* ui) { installer_->readSplashScreen(ui); }

bool StartupInstallerBridge::copyFile(const char* from, const char* to) { return installer_->copyFile(from, to); }

void StartupInstallerBridge::closeActionLog() { installer_->closeActionLog(); }

int StartupInstallerBridge::takeTurnToUninstall(const char* name, const char* logPath, InstallerUI* ui) {
    return installer_->takeTurnToUninstall(name, logPath, ui);
}

std::string StartupInstallerBridge::lockFailure() { return installer_->productLockFailure; }

void StartupInstallerBridge::releaseProductLock() { installer_->releaseProductLock(); }

// Tells a cancelled wait from one that timed out when takeTurnToUninstall returns a negative turn.
bool StartupInstallerBridge::endedByRequest() { return installer_->runEndedByRequest; }

int StartupInstallerBridge::requestExitCode() { return installer_->requestExitCode; }

std::unique_ptr<platform::FileLock> StartupInstallerBridge::takeProductLock() { return installer_->takeProductLock(); }

void StartupInstallerBridge::adoptProductLock(std::unique_ptr<platform::FileLock> lock) {
    installer_->adoptProductLock(std::move(lock));
}
