// The read interface through which the front ends and the dialog manager
// see one installation: product texts, the dialogs with their fields,
// elements, buttons and tasks, the colour theme, the UI configuration, the
// variables and the packaged files.
//
// Every operation has a harmless default (-1, 0, null, an unset colour), so
// that a front end can be driven without an installation behind it; the
// installer object gives them their meaning. Texts are UTF-8; a buffer and
// size pair is a caller buffer of `size` bytes. The order of the virtual
// operations is part of the interface.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/strings.h"
#include "installer/core/dialog_records.h"

class DiskSpaceEvaluator;
class VariableManager;
struct UIConfiguration;
struct AliasData;

// A dialog's own background and foreground colours.
struct DialogColours {
    Colour background = kColourUnset;
    Colour foreground = kColourUnset;
};

class InstallExchangeInfo {
public:
    InstallExchangeInfo() noexcept = default;
    InstallExchangeInfo(const InstallExchangeInfo&) = delete;
    InstallExchangeInfo& operator=(const InstallExchangeInfo&) = delete;
    virtual ~InstallExchangeInfo();

    // Product description.
    virtual int getFullname(char* buffer, int size);
    virtual int getTitle(char* buffer, int size);
    virtual int getMajorVersion(char* buffer, int size);
    virtual int getVersion(char* buffer, int size);
    virtual int getWebsite(char* buffer, int size);
    virtual int getSupportEmail(char* buffer, int size);
    virtual int getInstallLogFile(char* buffer, int size);
    virtual int getInstallBackupFile(char* buffer, int size);
    virtual int getUninstallCmd(char* buffer, int size);
    virtual int getUninstallXmlFile(char* buffer, int size);
    virtual int getTempFileName(char* buffer, int size);
    virtual int getInstallHelpURL(char* buffer, int size);
    virtual int getPreviousInstallationType();
    virtual bool isUninstallation();
    // The cancel-confirmation text for the installer state, and whether the
    // question may be skipped (1 yes, 0 no, -1 the Skip condition failed).
    virtual RefString& getAbortMessages(RefString& text, int state, int& skip);
    virtual ErrorChain& GetAliasData(ErrorChain& err, const char* alias, AliasData& data);
    virtual int getAliasDestination(const char* alias, char* buffer, int size);

    // Dialogs. A sub-dialog index below 0 means the dialog itself.
    virtual DialogDescriptor* getExitConfirmationDialog();
    virtual DialogDescriptor* getDialog(int dialog, int subDialog);
    virtual int getDialogCount();
    virtual int getDialogWidth(int dialog);
    virtual int getDialogHeight(int dialog);
    virtual int getSubDialogCount(int dialog);
    virtual int getVariableUsage(const char* name, int dialog, int subDialog);
    virtual ElementDescriptor* getElement(int dialog, int index, int subDialog);
    virtual int getElementCount(int dialog, int subDialog);
    virtual ButtonDescriptor* getButton(int dialog, int index, int subDialog);
    virtual int getButtonCount(int dialog, int subDialog);
    virtual DialogFieldDescriptor* getField(int dialog, int index, int subDialog);
    virtual int getTaskCount(int dialog);
    virtual TaskDescriptor* getTask(int dialog, int index);
    virtual int getFieldCount(int dialog, int subDialog);

    // Installer directory, state and the rest.
    virtual int setInstallerDirectory(const char* path);
    virtual int getInstallerDirectory(char* buffer, int size);
    virtual DiskSpaceEvaluator* getDiskSpaceEvaluator();
    virtual int setInstallerState(int state);
    virtual int getInstallerState();
    virtual bool isColourThemeEnabled();
    virtual Colour getThemeColour(int index);
    virtual DialogColours& getDialogColours(DialogColours& colours, int dialog, int subDialog);
    virtual UIConfiguration* getUIConfiguration();
    virtual VariableManager* getVariableManager();
};
