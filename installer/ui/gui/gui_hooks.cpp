/*
 * Connects the toolkit to the start-up message hook and the platform's message pump, both of which
 * are plain functions set at run time. Messages go to a box when the toolkit is usable on this
 * thread and to standard error otherwise.
 */
#include "installer/ui/gui/gui_hooks.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/thread.h>

#include "installer/core/startup_message.h"
#include "installer/ui/gui/installer_app.h"
#include "installer/ui/gui/gui_seams.h"
#include "platform/threads.h"

namespace {
void toStandardError(const char* text) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}
}  // namespace

void showGuiStartupMessage(const char* text, const char* title) {
    if (!text) text = "";
    if (!title) title = "";
    const long style = wxOK | wxICON_ERROR;
    if (wxTheApp) {
        // Windows may be used on the main thread only, so another thread's text goes to standard
        // error, without the title.
        if (!wxIsMainThread()) return toStandardError(text);
        guiMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), style);
        return;
    }
    // Before the front end runs: bring the toolkit up for this one box.
    registerInstallerApp();
    // Lives until the function returns, which shuts the toolkit down again after the box.
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return toStandardError(text);
    guiMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(title), style);
}

void installGuiStartupHooks() { setStartupMessageHook(showGuiStartupMessage); }

void pumpGuiMessage() {
    static thread_local bool inside = false;
    if (inside || !wxTheApp || !wxIsMainThread()) return;
    inside = true;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Dispatch would block on an empty queue, so Pending is asked first.
    if (loop && loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    inside = false;
}

void installGuiMessagePump() { platform::setMessagePump(pumpGuiMessage); }
void removeGuiMessagePump() { platform::setMessagePump(nullptr); }
