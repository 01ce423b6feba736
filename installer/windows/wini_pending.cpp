// The operations that the uninstall registration, the environment, INI,
// shortcut and firewall operations and the install run bring. Until they
// are part of the build each reports failure (and logs that it is not
// available), never success: nothing is claimed done that was not done.
#include "installer/windows/wini.h"

namespace {
constexpr const char kUnavailable[] = "ERROR: %s is not available in this build";
}  // namespace

int Wini::countMakerInstallations() { return 0; }

bool Wini::applyEnvironmentChange(const char* variable, const char*, int, RefString* entry, InstallerUI*, int) {
    if (entry) entry->release();
    log(kUnavailable, "Changing environment variables");
    (void)variable;
    return false;
}

bool Wini::undoEnvironmentChange(const char*, InstallerUI*) {
    log(kUnavailable, "Undoing environment changes");
    return false;
}

bool Wini::broadcastEnvironmentChange() { return false; }

bool Wini::writeIniValue(const char*, const char*, const char*, const char*, int, const char*) {
    log(kUnavailable, "Writing INI values");
    return false;
}

bool Wini::applyIniChange(const char*, const char*, const char*, const char*, int, char* entry, int entrySize,
                          InstallerUI*, bool, const char*) {
    if (entry && entrySize > 0) entry[0] = 0;
    log(kUnavailable, "Changing INI files");
    return false;
}

bool Wini::undoIniChange(const char*, InstallerUI*) {
    log(kUnavailable, "Undoing INI changes");
    return false;
}

bool Wini::createShortcut(int, const char*, const char*, const char*, const char*, const char*, const char*,
                          char* entry, int entrySize, bool, InstallerUI*) {
    if (entry && entrySize > 0) entry[0] = 0;
    log(kUnavailable, "Creating shortcuts");
    return false;
}

bool Wini::removeShortcut(const char*, InstallerUI*) {
    log(kUnavailable, "Removing shortcuts");
    return false;
}

int Wini::addFirewallApplication(const char*, const char*) {
    log(kUnavailable, "Adding firewall exceptions");
    return 2;
}

int Wini::removeFirewallApplication(const char*) {
    log(kUnavailable, "Removing firewall exceptions");
    return 2;
}

int Wini::addFirewallPort(const char*) {
    log(kUnavailable, "Adding firewall exceptions");
    return 2;
}

int Wini::removeFirewallPort(const char*) {
    log(kUnavailable, "Removing firewall exceptions");
    return 2;
}

int Wini::runFiles(InstallerUI*, const char* tag) {
    if (!tag) return -1;
    log(kUnavailable, "Running additional actions");
    return 0;
}

void Wini::initRunningAppsCondition(RunningAppsCondition&, DialogDescriptor&, InstallerUI*) {
    log(kUnavailable, "The running-applications condition");
}

void Wini::initAttachedUsbCondition(AttachedUsbCondition&, DialogDescriptor&) {
    log(kUnavailable, "The attached-USB condition");
}
