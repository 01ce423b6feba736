/*
 * Answers each query about an installation with a fixed value and keeps nothing between calls, so
 * the methods can be called in any order. Text queries report a negative result, counts and sizes
 * are zero, and object lookups give null. Three methods do more than return a constant: two fill
 * in the object the caller passed, and one records an error.
 */
#include "installer/core/install_exchange_info.h"

// The defaults: an exchange without an installation behind it answers
// "nothing there" to everything.

InstallExchangeInfo::~InstallExchangeInfo() = default;

// The buffer and its size are ignored here and in the getters below: on -1 the buffer holds
// whatever the caller had in it, not an empty string, so the result must be tested before the text
// is read.
int InstallExchangeInfo::getFullname(char*, int) { return -1; }
int InstallExchangeInfo::getTitle(char*, int) { return -1; }
int InstallExchangeInfo::getMajorVersion(char*, int) { return -1; }
int InstallExchangeInfo::getVersion(char*, int) { return -1; }
int InstallExchangeInfo::getWebsite(char*, int) { return -1; }
int InstallExchangeInfo::getSupportEmail(char*, int) { return -1; }
int InstallExchangeInfo::getInstallLogFile(char*, int) { return -1; }
int InstallExchangeInfo::getInstallBackupFile(char*, int) { return -1; }
int InstallExchangeInfo::getUninstallCmd(char*, int) { return -1; }
int InstallExchangeInfo::getUninstallXmlFile(char*, int) { return -1; }
int InstallExchangeInfo::getTempFileName(char*, int) { return -1; }
int InstallExchangeInfo::getInstallHelpURL(char*, int) { return -1; }
int InstallExchangeInfo::getPreviousInstallationType() { return 0; }
bool InstallExchangeInfo::isUninstallation() { return false; }

// Both outputs are overwritten, so neither a message left in `text` nor an earlier `skip` survives
// the call. The reference returned is the caller's own `text`.
RefString& InstallExchangeInfo::getAbortMessages(RefString& text, int, int& skip) {
    skip = 0;
    text.assign("");
    return text;
}

// Failure travels through `err` rather than a return code; the AliasData argument is left
// unfilled.
ErrorChain& InstallExchangeInfo::GetAliasData(ErrorChain& err, const char*, AliasData&) {
    return newError(err, "InstallExchangeInfo::GetAliasData", -1, "Not implemented");
}

int InstallExchangeInfo::getAliasDestination(const char*, char*, int) { return -1; }

// Null goes together with the zero counts below: a loop from 0 up to getDialogCount() never runs,
// but a direct lookup by index must check for null.
DialogDescriptor* InstallExchangeInfo::getExitConfirmationDialog() { return nullptr; }
DialogDescriptor* InstallExchangeInfo::getDialog(int, int) { return nullptr; }
int InstallExchangeInfo::getDialogCount() { return 0; }
int InstallExchangeInfo::getDialogWidth(int) { return 0; }
int InstallExchangeInfo::getDialogHeight(int) { return 0; }
int InstallExchangeInfo::getSubDialogCount(int) { return 0; }
int InstallExchangeInfo::getVariableUsage(const char*, int, int) { return 0; }
ElementDescriptor* InstallExchangeInfo::getElement(int, int, int) { return nullptr; }
int InstallExchangeInfo::getElementCount(int, int) { return 0; }
ButtonDescriptor* InstallExchangeInfo::getButton(int, int, int) { return nullptr; }
int InstallExchangeInfo::getButtonCount(int, int) { return 0; }
DialogFieldDescriptor* InstallExchangeInfo::getField(int, int, int) { return nullptr; }
int InstallExchangeInfo::getTaskCount(int) { return 0; }
TaskDescriptor* InstallExchangeInfo::getTask(int, int) { return nullptr; }
int InstallExchangeInfo::getFieldCount(int, int) { return 0; }

// Both return 1, unlike the -1 of the text getters above. The path passed in is not kept, and the
// getter writes nothing to its buffer.
int InstallExchangeInfo::setInstallerDirectory(const char*) { return 1; }
int InstallExchangeInfo::getInstallerDirectory(char*, int) { return 1; }
DiskSpaceEvaluator* InstallExchangeInfo::getDiskSpaceEvaluator() { return nullptr; }
// The state passed in is dropped: getInstallerState still gives -1 afterwards.
int InstallExchangeInfo::setInstallerState(int) { return -1; }
int InstallExchangeInfo::getInstallerState() { return -1; }
bool InstallExchangeInfo::isColourThemeEnabled() { return false; }
Colour InstallExchangeInfo::getThemeColour(int) { return kColourUnset; }

// Both colours are set, whatever the indices, so the caller's object need not be initialised
// first.
DialogColours& InstallExchangeInfo::getDialogColours(DialogColours& colours, int, int) {
    colours.background = kColourUnset;
    colours.foreground = kColourUnset;
    return colours;
}

UIConfiguration* InstallExchangeInfo::getUIConfiguration() { return nullptr; }
VariableManager* InstallExchangeInfo::getVariableManager() { return nullptr; }
