// The blocking conditions of dialogs: programs that must be closed, USB
// devices that must be plugged in or out, other products that must be
// uninstalled first. Each asks the installer's system operations and
// answers 1 when nothing blocks, 0 when the user must stay on the dialog.
//
// The installer's system-specific part fills the entry tables from the
// dialog's description element; the front ends check the condition again
// while the dialog is shown, so the running-programs condition redraws its
// list only when the set of running programs changed.
#pragma once

#include <cstdint>

#include "common/containers.h"
#include "common/strings.h"
#include "installer/core/dlg_condition.h"

struct TerminateAppEntry {
    static constexpr uint8_t kListed = 1;   // listed at the last report
    static constexpr uint8_t kRunning = 2;  // running at the last check

    RefString processName;
    RefString directory;  // null when not given
    uint8_t flags = 0;
};

struct UsbDeviceEntry {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t mustBeAttached = 0;
};

struct ExternalAppEntry {
    RefString applicationName;
    int flags = 0;  // bit 0: the 32-bit registry view
};

class RunningAppsCondition final : public DlgCondition {
public:
    int check(Installer* installer, InstallerUI* ui) override;
    Table<TerminateAppEntry> entries{100};
};

class AttachedUsbCondition final : public DlgCondition {
public:
    int check(Installer* installer, InstallerUI* ui) override;
    Table<UsbDeviceEntry> entries{100};
};

class ExternalInstallationCondition final : public DlgCondition {
public:
    int check(Installer* installer, InstallerUI* ui) override;
    Table<ExternalAppEntry> entries{100};
};
