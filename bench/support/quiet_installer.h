// An installer whose system operations do nothing, for the fuzz targets and
// benchmarks that drive the core's own readers, initialisation and undo.
//
// Those programs need a concrete `Installer` but must never touch the
// machine's registry, environment, firewall or programs. Every operation
// answers with one fixed outcome chosen at construction: "done" (true, 0)
// for a run that should go its whole way, or "nothing done" (false, 2, -1)
// for one that should meet the failure paths. A program that needs a
// particular answer overrides that one operation.
#pragma once

#include <cstdint>

#include "installer/core/installer.h"

class QuietInstaller : public Installer {
public:
    explicit QuietInstaller(bool succeed) : succeed_(succeed) {}

    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry&, bool) override { return err; }
    int countMakerInstallations() override { return 0; }
    bool isAppRunning(const char*, const char*) override { return false; }
    bool isUsbDeviceAttached(uint16_t, uint16_t) override { return false; }
    int stopApplication(const char*, bool, const char*) override { return 0; }
    bool applyEnvironmentChange(const char*, const char*, int, RefString*, InstallerUI*, int) override {
        return succeed_;
    }
    bool undoEnvironmentChange(const char*, InstallerUI*) override { return succeed_; }
    bool broadcastEnvironmentChange() override { return succeed_; }
    bool writeIniValue(const char*, const char*, const char*, const char*, int, const char*) override {
        return succeed_;
    }
    bool applyIniChange(const char*, const char*, const char*, const char*, int, char*, int, InstallerUI*, bool,
                        const char*) override {
        return succeed_;
    }
    bool undoIniChange(const char*, InstallerUI*) override { return succeed_; }
    bool createShortcut(int, const char*, const char*, const char*, const char*, const char*, const char*, char*, int,
                        bool, InstallerUI*) override {
        return succeed_;
    }
    bool removeShortcut(const char*, InstallerUI*) override { return succeed_; }
    ErrorChain& runProgram(ErrorChain& err, const char*, const char*, int, const char*, InstallerUI*, int, RefString*,
                           const RunProgramExDesc*) override {
        return err;
    }
    void setConfigFilePath(const char*) override {}
    bool getConfigFilePath(char* buffer, int size) override {
        if (buffer && size > 0) buffer[0] = 0;
        return true;
    }
    int addFirewallApplication(const char*, const char*) override { return firewallResult(); }
    int removeFirewallApplication(const char*) override { return firewallResult(); }
    int addFirewallPort(const char*) override { return firewallResult(); }
    int removeFirewallPort(const char*) override { return firewallResult(); }
    int install(InstallerUI*) override { return succeed_ ? 0 : -1; }
    ErrorChain& installEmbedded(ErrorChain& err, const char*, InstallerUI*) override { return err; }
    int runFiles(InstallerUI*, const char*) override { return 0; }
    int postInstall(InstallerUI*) override { return 0; }
    void initRunningAppsCondition(RunningAppsCondition&, DialogDescriptor&, InstallerUI*) override {}
    void initAttachedUsbCondition(AttachedUsbCondition&, DialogDescriptor&) override {}
    bool forceDeleteFile(InstallerUI*, const char*, int) override { return false; }

private:
    // 0 is "done"; 2 is the firewall's "service not available".
    int firewallResult() const { return succeed_ ? 0 : 2; }

    bool succeed_;
};
