/*
 * Sends a start-up error text to the registered hook or to standard error, deciding afresh on each
 * call.
 */
#include "installer/core/startup_message.h"

#include <atomic>
#include <cstdio>

#include "platform/process_info.h"

namespace {
std::atomic<StartupMessageHook> messageHook{nullptr};
}

void setStartupMessageHook(StartupMessageHook hook) { messageHook.store(hook); }

void showStartupMessageBox(const char* text, bool graphical) {
    if (!text) text = "";
    // Loaded once, so the pointer tested is the pointer called.
    StartupMessageHook hook = messageHook.load();
    if (graphical && hook && !platform::graphicalDisplayMissingReason()) {
        hook(text, kStartupMessageTitle);
        return;
    }
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}
