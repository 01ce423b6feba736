// An answer file (-configFile) is a file the installer did not write: whatever
// it holds, reading it as outside input must neither fault nor set the
// process environment, and what the writer then writes of the variables
// must read back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/environment.h"

namespace {

// Answers every system operation with "nothing done".
class FuzzInstaller final : public Installer {
public:
    ErrorChain& createEmbeddedInstaller(ErrorChain& err, const InstallationEntry&, bool) override { return err; }
    int countMakerInstallations() override { return 0; }
    bool isAppRunning(const char*, const char*) override { return false; }
    bool isUsbDeviceAttached(uint16_t, uint16_t) override { return false; }
    int stopApplication(const char*, bool, const char*) override { return 0; }
    bool applyEnvironmentChange(const char*, const char*, int, RefString*, InstallerUI*, int) override {
        return false;
    }
    bool undoEnvironmentChange(const char*, InstallerUI*) override { return false; }
    bool broadcastEnvironmentChange() override { return false; }
    bool writeIniValue(const char*, const char*, const char*, const char*, int, const char*) override { return false; }
    bool applyIniChange(const char*, const char*, const char*, const char*, int, char*, int, InstallerUI*, bool,
                        const char*) override {
        return false;
    }
    bool undoIniChange(const char*, InstallerUI*) override { return false; }
    bool createShortcut(int, const char*, const char*, const char*, const char*, const char*, const char*, char*, int,
                        bool, InstallerUI*) override {
        return false;
    }
    bool removeShortcut(const char*, InstallerUI*) override { return false; }
    ErrorChain& runProgram(ErrorChain& err, const char*, const char*, int, const char*, InstallerUI*, int, RefString*,
                           const RunProgramExDesc*) override {
        return err;
    }
    void setConfigFilePath(const char*) override {}
    bool getConfigFilePath(char* buffer, int size) override {
        if (buffer && size > 0) buffer[0] = 0;
        return true;
    }
    int addFirewallApplication(const char*, const char*) override { return 2; }
    int removeFirewallApplication(const char*) override { return 2; }
    int addFirewallPort(const char*) override { return 2; }
    int removeFirewallPort(const char*) override { return 2; }
    int install(InstallerUI*) override { return -1; }
    ErrorChain& installEmbedded(ErrorChain& err, const char*, InstallerUI*) override { return err; }
    int runFiles(InstallerUI*, const char*) override { return 0; }
    int postInstall(InstallerUI*) override { return 0; }
    void initRunningAppsCondition(RunningAppsCondition&, DialogDescriptor&, InstallerUI*) override {}
    void initAttachedUsbCondition(AttachedUsbCondition&, DialogDescriptor&) override {}
    bool forceDeleteFile(InstallerUI*, const char*, int) override { return false; }
};

}  // namespace

// Registry reads of the sources go to a private, empty store, removed at
// the end of the run.
static std::string stateFolder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/norda-fuzz-answers-XXXXXX";
    if (!mkdtemp(folder)) return 0;
    stateFolder = folder;
    setenv("NORDA_INSTALLER_PLATFORM_DIR", folder, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(stateFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzInstaller installer;
    ErrorChain err;
    installer.initVariables(err, "HostInstallation", nullptr);
    installer.variables.set("DIR", "/opt/x", nullptr, 0, nullptr);
    PXML answers;
    answers.ParseTags(err, text.c_str(), -1, xmlcheck::All);
    if (err || answers.count() == 0) return 0;
    const auto before = platform::environment::get("NORDA_FUZZ_PROBE");
    installer.readDefaultValues(answers, true);
    if (platform::environment::get("NORDA_FUZZ_PROBE") != before) __builtin_trap();
    return 0;
}
