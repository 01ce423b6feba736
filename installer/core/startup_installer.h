// The installer object as start-up drives it: a bridge from the start-up
// seam (startup_seams.h) to an installer object it owns.
//
// Start-up sees the installer only through that seam, so that the entry can
// be tested with recording doubles. The bridge keeps the installer object's
// own class free of start-up's flag record and ownership rules: it turns the
// seam's initialisation flags into the installer's mode bits and hands
// every other step on unchanged. The system-specific installer class, or a
// stand-in until it exists, is what the bridge owns.
#pragma once

#include <memory>

#include "installer/core/installer.h"
#include "installer/core/startup_seams.h"

class StartupInstallerBridge final : public StartupInstaller {
public:
    // Takes the installer; the top installation runs with administrator
    // rights (start-up refuses to run without them).
    explicit StartupInstallerBridge(std::unique_ptr<Installer> installer);

    Installer& installer() { return *installer_; }

    void setLogging(PConsole* console, int debugLevel) override;
    void setConfigFilePath(const char* path) override;
    void setCommandLine(const ParamList* params) override;
    void setGraphical(int graphical) override;
    ErrorChain& initVariables(ErrorChain& err, const char* alias, PConsole* console) override;
    ErrorChain& init(ErrorChain& err, const char* path, int32_t offset, const InitFlags& flags) override;
    ErrorChain& executeCommandLineOverrides(ErrorChain& err, InstallerUI* ui) override;
    void readSplashScreen(InstallerUI* ui) override;
    [[nodiscard]] bool copyFile(const char* from, const char* to) override;
    void closeActionLog() override;
    int takeTurnToUninstall(const char* name, const char* logPath, InstallerUI* ui) override;
    std::string lockFailure() override;
    bool endedByRequest() override;
    int requestExitCode() override;
    void releaseProductLock() override;
    std::unique_ptr<platform::FileLock> takeProductLock() override;
    void adoptProductLock(std::unique_ptr<platform::FileLock> lock) override;

    // The installer's mode bits for the seam's flags.
    static uint8_t modeFlags(const InitFlags& flags);

private:
    std::unique_ptr<Installer> installer_;
};
