// Filling the blocking conditions of the special dialogs from their
// description elements: "RunningApps" (programs to stop at once, action
// lists to run at once, programs that must be closed) and "AttachUSB" /
// "DetachUSB" (devices that must be plugged in or out). The conditions'
// checks then ask isAppRunning and isUsbDeviceAttached.
#include <strings.h>

#include <cstring>

#include "common/text_utils.h"
#include "installer/core/dialog_conditions.h"
#include "installer/windows/wini.h"

namespace {

// A hexadecimal id, a leading "0x" allowed; an absent or unreadable one
// counts as 0. The low 16 bits are kept.
uint16_t hexId(const char* text) {
    if (!text || !*text) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    uint32_t value = 0;
    if (!parseUIntStrict(value, text, 16)) return 0;
    return uint16_t(value & 0xFFFF);
}

}  // namespace

void Wini::initRunningAppsCondition(RunningAppsCondition& condition, DialogDescriptor& dialog, InstallerUI* ui) {
    condition.entries.resize(0, false);
    Table<int> children;
    if (dialog.nodeIndex >= 0) document.GetChildren(dialog.nodeIndex, children);
    for (int child : children) {
        if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
        const char* name = document[child].name ? document[child].name : "";
        const char* text = document[child].text;
        const char* directoryText = document.GetAttribute(child, "Directory");
        char directory[kPathSize] = {};
        if (directoryText && expandInto(directoryText, directory, sizeof directory, "Directory", name) != 0) continue;
        if (strcasecmp(name, "TerminateApp") == 0) {
            const char* service = document.GetAttribute(child, "Service");
            stopApplication(text ? text : "", service && strcasecmp(service, "true") == 0,
                            directoryText ? directory : nullptr);
        } else if (strcasecmp(name, "TerminateSequence") == 0) {
            if (text) runFiles(ui, text);
        } else if (strcasecmp(name, "TestApp") == 0) {
            TerminateAppEntry entry;
            entry.processName.assign(text ? text : "");
            if (directoryText) entry.directory.assign(directory);
            condition.entries.append(entry);
        }
    }
}

void Wini::initAttachedUsbCondition(AttachedUsbCondition& condition, DialogDescriptor& dialog) {
    const uint8_t mustBeAttached = std::strcmp(dialog.name, "AttachUSB") == 0 ? 1 : 0;
    Table<int> children;
    if (dialog.nodeIndex >= 0) document.GetChildren(dialog.nodeIndex, children);
    for (int child : children) {
        const char* name = document[child].name;
        if (!name || strcasecmp(name, "TestUsb") != 0) continue;
        if (evaluateCondition(document.GetAttribute(child, "Condition")) == 0) continue;
        UsbDeviceEntry entry;
        entry.vendorId = hexId(document.GetAttribute(child, "VID"));
        entry.productId = hexId(document.GetAttribute(child, "PID"));
        entry.mustBeAttached = mustBeAttached;
        if (entry.vendorId && entry.productId) condition.entries.append(entry);
    }
}
