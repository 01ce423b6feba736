/*
 * Words store errors for the user and, while a StoreWaitsSaid lives, passes wait notices to the
 * run's log and front end.
 */
#include "installer/core/store_failure.h"

#include "common/failure_reason.h"
#include "common/log_console.h"
#include "installer/core/installer_ui.h"
#include "platform/store_database.h"

std::string storeFailureReason(platform::ErrorCode code) {
    const std::string reason = systemReason(code);
    const std::string store = platform::store::failedStore(code);
    // Without a system reason the result stays empty, even when a store is named.
    return store.empty() || reason.empty() ? reason : reason + " in " + store;
}

std::string storeFailureBeforeChange() {
    const platform::ErrorCode code = platform::store::checkStoreFiles();
    if (!code.failed()) return {};
    const std::string store = platform::store::failedStore(code);
    // The store is named at the line's start; the reason is the system's alone.
    return withReason("FAILED to read " + (store.empty() ? std::string("the stores") : store), code.value());
}

StoreWaitsSaid::StoreWaitsSaid(InstallerUI* ui, PConsole* log) {
    // The callback keeps both raw pointers, so whichever is not null must outlive this object; the
    // destructor removes the callback.
    platform::store::setWaitNotice([ui, log](const std::string& store) {
        const std::string text = "Waiting for another process to finish its change of " + store;
        if (log) log->Printf("%s", text.c_str());
        if (ui) ui->addNotice(text.c_str());
    });
}

StoreWaitsSaid::~StoreWaitsSaid() { platform::store::setWaitNotice(nullptr); }
