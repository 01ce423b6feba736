#include "installer/app/standins.h"

#include <cstdio>
#include <memory>
#include <string>

#include "installer/core/installer.h"
#include "installer/core/startup_installer.h"
#include "installer/ui/console/console_ui.h"

namespace {

// The installer object with stand-ins for the operations of the
// system-specific installer: it reads packages, descriptions and embedded
// installations for real, and reports every change to the machine as not
// available yet.
class SystemInstallerStandin final : public Installer {
public:
    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry& entry, bool childElevated) override {
        Installer* child = new SystemInstallerStandin;
        child->elevated = childElevated ? 1 : 0;
        commonInitEmbeddedInstaller(err, child, entry);
        delete child;  // null once this installer took it
        return err;
    }
    int countMakerInstallations() override { return 0; }
    bool isAppRunning(const char*, const char*) override { return false; }
    bool isUsbDeviceAttached(uint16_t, uint16_t) override { return false; }
    int stopApplication(const char*, bool, const char*) override { return unavailable("stopping applications", -1); }
    bool applyEnvironmentChange(const char*, const char*, int, RefString*, InstallerUI*, int) override {
        return unavailable("environment changes", false);
    }
    bool undoEnvironmentChange(const char*, InstallerUI*) override { return unavailable("environment changes", false); }
    bool broadcastEnvironmentChange() override { return false; }
    bool writeIniValue(const char*, const char*, const char*, const char*, int, const char*) override {
        return unavailable("INI changes", false);
    }
    bool applyIniChange(const char*, const char*, const char*, const char*, int, char* entry, int entrySize,
                        InstallerUI*, bool, const char*) override {
        if (entry && entrySize > 0) entry[0] = 0;
        return unavailable("INI changes", false);
    }
    bool undoIniChange(const char*, InstallerUI*) override { return unavailable("INI changes", false); }
    bool createShortcut(int, const char*, const char*, const char*, const char*, const char*, const char*, char* entry,
                        int entrySize, bool, InstallerUI*) override {
        if (entry && entrySize > 0) entry[0] = 0;
        return unavailable("shortcuts", false);
    }
    bool removeShortcut(const char*, InstallerUI*) override { return unavailable("shortcuts", false); }
    ErrorChain& runProgram(ErrorChain& err, const char*, const char*, int, const char*, InstallerUI*, int, RefString*,
                           const void*) override {
        return newError(err, "installer", -1, "Running programs is not part of this build yet.");
    }
    void setConfigFilePath(const char* path) override {
        if (path) copyBounded(configFilePath_, path, sizeof configFilePath_);
    }
    bool getConfigFilePath(char* buffer, int size) override {
        if (buffer && size > 0) copyBounded(buffer, configFilePath_, size);
        return true;
    }
    int addFirewallApplication(const char*, const char*) override { return unavailable("firewall rules", 2); }
    int removeFirewallApplication(const char*) override { return unavailable("firewall rules", 2); }
    int addFirewallPort(const char*) override { return unavailable("firewall rules", 2); }
    int removeFirewallPort(const char*) override { return unavailable("firewall rules", 2); }
    int install(InstallerUI*) override { return unavailable("installing", -1); }
    ErrorChain& installEmbedded(ErrorChain& err, const char*, InstallerUI*) override {
        return newError(err, "installer", -1, "Installing is not part of this build yet.");
    }
    int runFiles(InstallerUI*, const char* tag) override { return tag ? unavailable("running programs", 0) : -1; }
    int postInstall(InstallerUI*) override { return 0; }
    void initRunningAppsCondition(RunningAppsCondition&, DialogDescriptor&, InstallerUI*) override {}
    void initAttachedUsbCondition(AttachedUsbCondition&, DialogDescriptor&) override {}
    bool forceDeleteFile(InstallerUI*, const char*, int) override { return unavailable("deleting files", false); }

private:
    template <class T>
    T unavailable(const char* what, T result) {
        log("ERROR: %s: not part of this build yet", what);
        return result;
    }

    char configFilePath_[kPathSize] = {};
};

class DialogManagerStandin final : public StartupDialogManager {
public:
    DialogManager* dialogManager() override { return nullptr; }
    ErrorChain& start(ErrorChain& err) override {
        return newError(err, "installer", -1, "The dialogs are not part of this build yet.");
    }
};

}  // namespace

StartupServices standinStartupServices() {
    StartupServices services;
    services.createInstaller = [](const CommandLineArguments&) -> std::shared_ptr<StartupInstaller> {
        return std::make_shared<StartupInstallerBridge>(std::make_unique<SystemInstallerStandin>());
    };
    services.createFrontEnd = [](const FrontEndRequest& request, StartupInstaller& installer) -> StartupFrontEnd* {
        if (request.graphical) return nullptr;
        auto* ui = new ConsoleUI(request.uninstall, request.ignoreErrors, request.quiet);
        if (auto* bridge = dynamic_cast<StartupInstallerBridge*>(&installer)) ui->setInstaller(&bridge->installer());
        return ui;
    };
    services.createDialogManager = [](StartupInstaller&, StartupFrontEnd&, PFileConsole&) -> StartupDialogManager* {
        return new DialogManagerStandin();
    };
    // No graphical front end is built yet: every run is a console run.
    services.graphicalMissingReason = [] { return "this build has no graphical front end yet"; };
    return services;
}
