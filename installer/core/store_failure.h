// How a run speaks of the stores (the settings, registry hives, firewall
// rules, shortcuts) when they fail or make it wait: a failure line names the
// store and its file besides the system's reason, a damaged store stops a
// run before its first change, and a wait for another process's change of
// a store is said once.
#pragma once

#include <functional>
#include <string>

#include "platform/error_codes.h"

// The reason of a failed store operation: the system's ("The data is not
// valid (13)"), then the store and its file when the failure was the
// store's ("... in the machine's registry, /var/lib/.../machine.db").
std::string storeFailureReason(platform::ErrorCode code);

// Before a run's first change: the failure line of the first store that
// cannot be read (damaged, or not the run's to use), or empty when every
// store can be.
std::string storeFailureBeforeChange();

class InstallerUI;
class PConsole;

// While it lives, a wait for a store that another process is changing is
// said once, as it begins (it lasts a minute at most), in the run's log and
// as a notice line of its front end, as the wait for another run is.
class StoreWaitsSaid {
public:
    StoreWaitsSaid(InstallerUI* ui, PConsole* log);
    ~StoreWaitsSaid();
    StoreWaitsSaid(const StoreWaitsSaid&) = delete;
    StoreWaitsSaid& operator=(const StoreWaitsSaid&) = delete;
};
