// The exchange interface of the installer: the product texts of the
// description, the cancel messages and the dialog accessors the front ends
// and the dialog manager read.
#include "installer/core/installer.h"

#include <cstring>

namespace {

constexpr const char* kFullnamePath = "NordaGroupInstallation/Desc/ProductDesc/Fullname";
constexpr const char* kMajorVersionPath = "NordaGroupInstallation/Desc/ProductDesc/MajorVersion";
constexpr const char* kWebsitePath = "NordaGroupInstallation/Desc/ProductDesc/Website";
constexpr const char* kSupportEmailPath = "NordaGroupInstallation/Desc/ProductDesc/Supportemail";
constexpr const char* kHelpUrlPath = "NordaGroupInstallation/Desc/ProductDesc/InstallHelpURL";
constexpr const char* kTitlePath = "NordaGroupInstallation/Desc/ProductDesc/Title";
constexpr const char* kAbortMessagesPath = "NordaGroupInstallation/Desc/ProductDesc/AbortMessages";
constexpr const char* kInstallLogPath = "NordaGroupInstallation/Installation/Uninstall/InstallLogFile";
constexpr const char* kBackupFilePath = "NordaGroupInstallation/Installation/Uninstall/InstallBackupFile";
constexpr const char* kUninstallCmdPath = "NordaGroupInstallation/Installation/Uninstall/UninstallCmd";
constexpr const char* kUninstallXmlPath = "NordaGroupInstallation/Installation/Uninstall/UninstallXmlFile";
// These three stand directly under ProductDesc below the root, without the Desc level of the paths
// above. getVersion reads them, while getMajorVersion reads the MajorVersion under Desc, so the
// two can give different texts.
constexpr const char* kVersionMajorPath = "NordaGroupInstallation/ProductDesc/MajorVersion";
constexpr const char* kVersionMinorPath = "NordaGroupInstallation/ProductDesc/MinorVersion";
constexpr const char* kVersionMinestPath = "NordaGroupInstallation/ProductDesc/MinestVersion";

// Appends a piece only when all of it and the terminator fit; the buffer
// holds a terminated text before and after.
void appendWhole(char* buffer, int size, int& length, const char* piece) {
    const size_t n = std::strlen(piece);
    // The terminator counts too: with size 8 and length 5 a piece of two characters fits (7 < 8),
    // one of three is dropped whole (8 >= 8) and the text stays as it was.
    if (size_t(length) + n >= size_t(size)) return;
    // The n + 1 bytes bring the piece's own terminator along, which keeps the buffer terminated
    // for the next call.
    std::memcpy(buffer + length, piece, n + 1);
    length += int(n);
}

// Plain texts: the buffer is zeroed and the text copied with a bound of
// size - 1 bytes, so at most size - 2 characters arrive. Front ends size
// their buffers with that in mind; keeping the bound keeps what they show.
int plainText(const char* text, char* buffer, int size) {
    if (!buffer) return -1;
    // Emptied before the text is looked at, so a caller that gets -1 for a missing text still
    // holds an empty string.
    if (size > 0) buffer[0] = 0;
    if (!text) return -1;
    // With no room there is nothing to write, yet 0 tells that the text exists; -1 is kept for a
    // null buffer or a missing text.
    if (size <= 0) return 0;
    std::memset(buffer, 0, size_t(size));
    copyBounded(buffer, text, size - 1);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Product texts

int Installer::getFullname(char* buffer, int size) {
    return plainText(documentText(kFullnamePath), buffer, size);
}

int Installer::getMajorVersion(char* buffer, int size) {
    return plainText(documentText(kMajorVersionPath), buffer, size);
}

int Installer::getWebsite(char* buffer, int size) {
    return plainText(documentText(kWebsitePath), buffer, size);
}

int Installer::getSupportEmail(char* buffer, int size) {
    return plainText(documentText(kSupportEmailPath), buffer, size);
}

int Installer::getInstallHelpURL(char* buffer, int size) {
    return plainText(documentText(kHelpUrlPath), buffer, size);
}

// Expanded texts: 0 when the expansion produced text, 1 when it produced
// nothing, -1 when the element or its text is missing, or when the
// expansion does not fit the buffer (then empty: these texts are paths the
// run writes to, and a cut path names another file).
int Installer::expandedDocumentText(const char* path, char* buffer, int size) {
    if (!buffer) return -1;
    if (size > 0) buffer[0] = 0;
    const char* text = documentText(path);
    if (!text || size <= 0) return -1;
    // The size expandText returns counts the terminator: for a buffer of 260 bytes a result of 261
    // means 260 characters, one more than the 259 that fit, and the text is refused.
    if (const int needed = expandText(text, buffer, size); needed > size) {
        buffer[0] = 0;
        log("ERROR: The text of %s is %d bytes long after expansion; it may have at most %d: \"%s\"", path,
            needed - 1, size - 1, text);
        return -1;
    }
    // An element that is there but expands to nothing gives 1, so callers can tell it from a
    // missing one (-1); the buffer is empty in both cases.
    return buffer[0] ? 0 : 1;
}

int Installer::getInstallLogFile(char* buffer, int size) { return expandedDocumentText(kInstallLogPath, buffer, size); }

int Installer::getInstallBackupFile(char* buffer, int size) {
    return expandedDocumentText(kBackupFilePath, buffer, size);
}

int Installer::getUninstallCmd(char* buffer, int size) { return expandedDocumentText(kUninstallCmdPath, buffer, size); }

int Installer::getUninstallXmlFile(char* buffer, int size) {
    return expandedDocumentText(kUninstallXmlPath, buffer, size);
}

// Joins the parts with dots, so "3", "1" and "4" give "3.1.4". The third part is optional. Without
// the major or the minor part the result is -1, though the buffer may then hold the parts that
// were found; callers go by the result, as getTitle does.
int Installer::getVersion(char* buffer, int size) {
    if (!buffer || size < 1) return -1;
    buffer[0] = 0;
    const char* major = documentText(kVersionMajorPath);
    const char* minor = documentText(kVersionMinorPath);
    int length = 0;
    if (major) {
        // Pieces go in whole or not at all, so a number is never cut into a different one, such as
        // "12" into "1".
        appendWhole(buffer, size, length, major);
        appendWhole(buffer, size, length, ".");
    }
    if (minor) appendWhole(buffer, size, length, minor);
    if (const char* minest = documentText(kVersionMinestPath)) {
        appendWhole(buffer, size, length, ".");
        appendWhole(buffer, size, length, minest);
    }
    buffer[size - 1] = 0;
    return major && minor ? 0 : -1;
}

// Takes the description's title when it has one, otherwise builds one from the full name and the
// version. The buffer gets a text to show even when the result is -1.
int Installer::getTitle(char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    if (const char* title = documentText(kTitlePath); title && *title) {
        expandText(title, buffer, size);
        // A title whose expansion comes out empty is shown as it is written in the description.
        if (!buffer[0]) copyBounded(buffer, title, size);
        return 0;
    }
    char fullname[200];
    // Fails only when the element or its text is missing; a full name longer than 198 characters
    // arrives cut by plainText's bound.
    if (getFullname(fullname, sizeof fullname) != 0) {
        copyBounded(buffer, "Unknown title", size);
        return -1;
    }
    copyBounded(buffer, fullname, size);
    char version[200];
    // An incomplete version is left out altogether: the title is then the full name alone, and
    // still counts as success.
    if (getVersion(version, sizeof version) == 0) {
        int length = int(std::strlen(buffer));
        // Each piece is cut to what still fits, as a bounded append does.
        for (const char* piece : {" - ver. ", static_cast<const char*>(version)}) {
            // The bound shrinks with what is already there. With size 20 and a full name of 10
            // characters, " - ver. " brings the length to 18, and the 2 bytes left take one
            // character of the version and the terminator.
            copyBounded(buffer + length, piece, size - length);
            length = int(std::strlen(buffer));
        }
    }
    return 0;
}

RefString& Installer::getAbortMessages(RefString& text, int state, int& skip) {
    // Both outputs are reset first, so each early return below means no message and no skipping.
    skip = 0;
    text.release();
    const int messages = document.FindPathFrom(kAbortMessagesPath, -1, nullptr);
    if (messages < 0) return text;
    // Any state other than Busy and Running falls to the "Cancel" message.
    const char* childName = state == InstallerState::Busy      ? "AbortBusy"
                            : state == InstallerState::Running ? "AbortInstall"
                                                               : "Cancel";
    const int child = document.FindChild(messages, childName, -1);
    if (child < 0) return text;
    text = expandToString(document[child].text);
    const char* skipCondition = document.GetAttribute(child, "Skip");
    // Evaluated at each call, so the answer follows the condition's present value; a missing or
    // empty Skip attribute leaves 0.
    if (skipCondition && *skipCondition) skip = evaluateCondition(skipCondition);
    return text;
}

// ---------------------------------------------------------------------------
// Dialogs

DialogDescriptor* Installer::getExitConfirmationDialog() {
    // The descriptor stays a member of the installer; callers get a pointer to it, or null when
    // there is no such dialog.
    return hasExitConfirmationDialog ? &exitConfirmationDialog : nullptr;
}

DialogDescriptor* Installer::getDialog(int dialog, int subDialog) { return dialogRecord(dialog, subDialog); }

int Installer::getDialogWidth(int dialog) {
    // The -1 stands for no sub-dialog: the dialog's own record is meant.
    const DialogDescriptor* record = dialogRecord(dialog, -1);
    return record ? record->width : -1;
}

int Installer::getDialogHeight(int dialog) {
    const DialogDescriptor* record = dialogRecord(dialog, -1);
    return record ? record->height : -1;
}

int Installer::getSubDialogCount(int dialog) {
    const DialogDescriptor* record = dialogRecord(dialog, -1);
    return record ? record->subDialogs.count : 0;
}

ElementDescriptor* Installer::getElement(int dialog, int index, int subDialog) {
    DialogDescriptor* record = dialogRecord(dialog, subDialog);
    if (!record || index < 0 || index >= record->elements.count) return nullptr;
    // Points into the record's own table, so changes made through it reach the dialog itself.
    // Buttons, fields and tasks are handed out the same way, with null for an unknown dialog or an
    // index outside the table.
    return &record->elements[index];
}

int Installer::getElementCount(int dialog, int subDialog) {
    const DialogDescriptor* record = dialogRecord(dialog, subDialog);
    return record ? record->elements.count : 0;
}

ButtonDescriptor* Installer::getButton(int dialog, int index, int subDialog) {
    DialogDescriptor* record = dialogRecord(dialog, subDialog);
    if (!record || index < 0 || index >= record->buttons.count) return nullptr;
    return &record->buttons[index];
}

int Installer::getButtonCount(int dialog, int subDialog) {
    const DialogDescriptor* record = dialogRecord(dialog, subDialog);
    return record ? record->buttons.count : 0;
}

DialogFieldDescriptor* Installer::getField(int dialog, int index, int subDialog) {
    DialogDescriptor* record = dialogRecord(dialog, subDialog);
    if (!record || index < 0 || index >= record->fields.count) return nullptr;
    return &record->fields[index];
}

int Installer::getFieldCount(int dialog, int subDialog) {
    const DialogDescriptor* record = dialogRecord(dialog, subDialog);
    return record ? record->fields.count : 0;
}

int Installer::getTaskCount(int dialog) {
    const DialogDescriptor* record = dialogRecord(dialog, -1);
    // Unlike the other counts, which give 0 for an unknown dialog, this one gives -1, so a dialog
    // without tasks can be told from no dialog.
    return record ? record->tasks.count : -1;
}

TaskDescriptor* Installer::getTask(int dialog, int index) {
    DialogDescriptor* record = dialogRecord(dialog, -1);
    if (!record || index < 0 || index >= record->tasks.count) return nullptr;
    return &record->tasks[index];
}

Colour Installer::getThemeColour(int index) {
    if (index < 0 || index >= kThemeColourCount) return kColourUnset;
    return themeColours[index];
}

DialogColours& Installer::getDialogColours(DialogColours& colours, int dialog, int subDialog) {
    const DialogDescriptor* record = dialogRecord(dialog, subDialog);
    // Both colours are set in either case, so nothing from an earlier use of the caller's object
    // remains when the dialog is unknown.
    colours.background = record ? record->background : kColourUnset;
    colours.foreground = record ? record->foreground : kColourUnset;
    return colours;
}
