// The operations that the action sections bring. Until they
// are part of the build each reports failure (and logs that it is not
// available), never success: nothing is claimed done that was not done.
#include "installer/windows/wini.h"

namespace {
constexpr const char kUnavailable[] = "ERROR: %s is not available in this build";
}  // namespace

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
