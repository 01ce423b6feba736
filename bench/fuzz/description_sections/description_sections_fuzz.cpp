// The installation description comes with a downloaded package: whatever
// its product texts, cancel messages, colour theme, UI configuration,
// command-line rules and dialogs hold, the installer must read them without
// a fault and every getter must keep to its buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/param_list.h"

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

// A front end that checks what it is shown and otherwise does nothing.
class QuietUI final : public InstallerUI {
public:
    int startUI() override { return 0; }
    int finishUI() override { return 0; }
    int showDialog(int) override { return 0; }
    int showSubDialog(int, int) override { return 0; }
    void updateNavigation(int, int) override {}
    int refreshDialog(int, int, int, bool) override { return 0; }
    int updateFieldStates(int, int) override { return 0; }
    void updateElementVisibility() override {}
    void showElements(int, int, bool) override {}
    int leaveDialog(int) override { return 0; }
    int leaveSubDialog(int, int) override { return 0; }
    int storeDialogValues(int) override { return 0; }
    int storeSubDialogValues(int, int) override { return 0; }
    void clearTaskList() override {}
    void destroySubDialog() override {}
    void keepElement(const char*) override {}
    bool confirmCancel() override { return false; }
    void enableButtons(bool) override {}
    bool isThreaded() override { return false; }
    void setDialogManager(DialogManager*) override {}
    DialogManager* getDialogManager() override { return nullptr; }
    void processEvents() override {}
    int setProgress(int) override { return 0; }
    int setStatus(const char*) override { return 0; }
    void keepAlive() override {}
    int addDetail(const char*, bool) override { return 0; }
    void clearDetails() override {}
    bool askQuestion(const char*, int) override { return false; }
    int isGraphical() override { return 0; }
    int ignoreErrors() override { return 0; }
    int setTaskState(const char*, const char*, int) override { return 0; }
    void windowAction(int) override {}
    void setExitCode(int) override {}
    void showMessage(const char* text, const char* caption, int, int) override {
        if (text) length += std::strlen(text);
        if (caption) length += std::strlen(caption);
    }
    size_t length = 0;
};

// Every getter writes a terminated text within its buffer: the bytes past
// the terminator's room keep their guard value.
template <class Getter>
void checkGetter(Getter getter) {
    char buffer[40];
    std::memset(buffer, 0x5A, sizeof buffer);
    getter(buffer, 32);
    if (!std::memchr(buffer, 0, 32)) __builtin_trap();
    for (size_t i = 32; i < sizeof buffer; ++i)
        if (buffer[i] != 0x5A) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t length = 0;
    FuzzInstaller installer;
    ErrorChain err;
    installer.initVariables(err, "HostInstallation", nullptr);
    installer.variables.setValue("A", "1");
    installer.document.ParseTags(err, text.c_str(), -1, 0x7F);
    if (err) return 0;

    static const char* const kOptions[] = {"-auto", "-quiet=1", "-mode=a;b", "-bin=/tmp/x", "-h"};
    ParamList params;
    params.fromArguments(5, kOptions);
    installer.setCommandLine(&params);

    checkGetter([&](char* b, int n) { installer.getFullname(b, n); });
    checkGetter([&](char* b, int n) { installer.getTitle(b, n); });
    checkGetter([&](char* b, int n) { installer.getVersion(b, n); });
    checkGetter([&](char* b, int n) { installer.getInstallLogFile(b, n); });
    checkGetter([&](char* b, int n) { installer.getUninstallCmd(b, n); });
    for (int state : {0, 1, 5}) {
        RefString message;
        int skip = 0;
        installer.getAbortMessages(message, state, skip);
        if (skip < -1 || skip > 1) __builtin_trap();
    }
    installer.readColourTheme();
    installer.readUIConfiguration();
    QuietUI ui;
    installer.executeCommandLineOverrides(err, &ui);

    // The dialogs, their triggers and the control variables; then the
    // questions later asked of them.
    installer.readDialogs((size & 1) != 0);
    installer.readControlVariableNames();
    for (int d = -1; d <= installer.getDialogCount(); ++d) {
        for (int s = -1; s <= installer.getSubDialogCount(d); ++s) {
            installer.getVariableUsage("A", d, s);
            if (DialogDescriptor* record = installer.getDialog(d, s)) {
                for (ElementDescriptor& element : record->elements)
                    if (element.text) length += std::strlen(element.text);
            }
        }
    }
    installer.initFieldVariables();
    return 0;
}
