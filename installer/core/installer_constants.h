// The names the installer object's users share with it: the states the
// front ends read while a dialog is shown, the bits of the object's mode,
// and the roles of the control variables.
//
// They are plain constants, apart from the class, because the front ends,
// the dialog manager and the tests name them far more often than they name
// the class's members, and a reader looking up what a state or a role
// means finds it here without going through the whole object.
#pragma once

#include <cstdint>

// Installer states that the front ends read.
namespace InstallerState {
inline constexpr int Idle = 0;
inline constexpr int Running = 1;      // an operation runs; cannot be cancelled
inline constexpr int Blocked = 3;      // the dialog's condition holds the user
inline constexpr int InvalidInput = 4; // a field holds an invalid value
inline constexpr int Busy = 5;         // a Busy dialog is shown
}  // namespace InstallerState

// Bits of Installer::modeFlags.
namespace InstallerMode {
inline constexpr uint8_t Uninstall = 1;
inline constexpr uint8_t BackupPrevious = 2;  // the -backup option
inline constexpr uint8_t LoadFiles = 4;       // load the packaged files at init
}  // namespace InstallerMode

// The roles of control variables: variables named by the description
// that the installer sets or reads to steer the dialogs. Slot 0 is unused.
enum ControlRole : int {
    PreviousInstallationRole = 1,
    LegacyInstallationRole = 2,
    ShouldUninstallRole = 3,
    CustomizeSettingsRole = 4,
    ProgressDetailsRole = 5,
    InstallErrorRole = 6,
    UninstallErrorRole = 7,
    DlgConditionRole = 8,
    ExternalLegacyInstallationRole = 9,
    InstallationsCountRole = 10,
    CleanupLogFileRole = 11,
    RestoredInstallationRole = 12,
    kControlRoleCount = 13
};
