// The installation description comes with a downloaded package: whatever
// its product texts, cancel messages, colour theme, UI configuration,
// command-line rules and dialogs hold, the installer must read them without
// a fault and every getter must keep to its buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/support/quiet_installer.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/param_list.h"

namespace {

// Answers every system operation with "nothing done".
class FuzzInstaller final : public QuietInstaller {
public:
    FuzzInstaller() : QuietInstaller(false) {}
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
    // The texts were read to their ends (a bad pointer faults there); keep
    // the reads from being optimised away.
    if (length == SIZE_MAX) __builtin_trap();
    return 0;
}
