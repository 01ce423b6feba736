/*
 * Reduces each entry table to one answer by asking the installer afresh on every call: one
 * blocking entry gives 0, while an empty table or a null installer gives 1. Only the
 * running-programs check keeps state between calls, in its entries' flag bits.
 */
#include "installer/core/dialog_conditions.h"

#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"

int RunningAppsCondition::check(Installer* installer, InstallerUI* ui) {
    if (!installer || !ui) return 1;
    int result = 1;
    bool changed = false;
    // No early exit at the first running program: the redraw below needs every entry's kRunning
    // bit fresh.
    for (TerminateAppEntry& entry : entries) {
        const bool running = installer->isAppRunning(entry.processName.c_str(), entry.directory.c_str());
        if (running) {
            entry.flags |= TerminateAppEntry::kRunning;
            result = 0;
        } else {
            entry.flags &= uint8_t(~TerminateAppEntry::kRunning);
        }
        const bool listed = (entry.flags & TerminateAppEntry::kListed) != 0;
        // kListed still holds the last report here, so flags of 2 (just started) or 1 (just
        // closed) both force a redraw.
        if (listed != running) changed = true;
    }
    if (changed) {
        ui->clearDetails();
        for (TerminateAppEntry& entry : entries) {
            entry.flags &= uint8_t(~TerminateAppEntry::kListed);
            if (entry.flags & TerminateAppEntry::kRunning) {
                ui->addDetail(entry.processName.c_str(), false);
                entry.flags |= TerminateAppEntry::kListed;
            }
        }
        ui->addDetail(nullptr, true);
    }
    return result;
}

int AttachedUsbCondition::check(Installer* installer, InstallerUI*) {
    if (!installer) return 1;
    for (const UsbDeviceEntry& entry : entries) {
        const bool attached = installer->isUsbDeviceAttached(entry.vendorId, entry.productId);
        // Blocks on a required device that is absent and equally on an unwanted one that is
        // present.
        if (attached != (entry.mustBeAttached != 0)) return 0;
    }
    return 1;
}

int ExternalInstallationCondition::check(Installer* installer, InstallerUI*) {
    if (!installer) return 1;
    int result = 1;
    for (const ExternalAppEntry& entry : entries) {
        if (installer->isApplicationInstalled(entry.applicationName.c_str(), entry.flags)) result = 0;
    }
    return result;
}
