// The hand-off between the dialog manager's worker thread and the main
// thread: progress, status and detail lines travel as queued events; only
// the main thread lets the toolkit process events.
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <cstring>

#include "installer/core/dialog_manager.h"
#include "installer/ui/gui/native_toolkit.h"
#include "installer/ui/gui/progress_bar_interface.h"
#include "installer/ui/gui/wx_gui.h"

namespace {
// Long main-thread loops let the toolkit run at most this often.
constexpr long kYieldIntervalMs = 65;
// Installer state while an operation runs.
constexpr int kStateOperationRuns = 1;

bool queueToApplication(int id) {
    wxAppConsole* app = wxTheApp;
    if (!app) return false;
    wxCommandEvent event(wxEVT_TEXT, id);
    app->AddPendingEvent(event);
    return true;
}
}  // namespace

void queueInitialisationDone() { queueToApplication(kEventInitialisationDone); }
void queueOperationDone() { queueToApplication(kEventOperationDone); }

void WxGUI::CompletionSink::postDialogEvent(int eventId) {
    if ((eventId == kDialogEventRunUI || eventId == kDialogEventOperationDone) && queueToApplication(eventId)) return;
    // No application to take it: the manager's own queue keeps it.
    if (DialogManager* bound = manager.load()) bound->eventQueue().postDialogEvent(eventId);
}

void WxGUI::queueToWindow(wxEvent& event) {
    CriticalSectionLock hold(windowLock_);
    if (mainWindow_) mainWindow_->GetEventHandler()->AddPendingEvent(event);
}

int WxGUI::setProgress(int percent) {
    if (percent != 0 && percent == lastProgress_.load()) return 0;
    lastProgress_.exchange(percent);
    wxCommandEvent event(wxEVT_TEXT, kEventProgress);
    queueToWindow(event);
    return 0;
}

int WxGUI::setStatus(const char* text) {
    wxCommandEvent event(wxEVT_TEXT, kEventStatus);
    event.SetString(wxString::FromUTF8(text ? text : ""));
    queueToWindow(event);
    return 0;
}

int WxGUI::addDetail(const char* text, bool flush) {
    {
        CriticalSectionLock hold(windowLock_);
        if (!hasDetailList_) return 0;
    }
    if (text) {
        CriticalSectionLock hold(lock_);
        // A failure the list shows already (said as it happened) is not
        // listed again by the error summary that follows on the same page.
        const bool failure = std::strncmp(text, "FAILED", 6) == 0 || std::strncmp(text, "ERROR", 5) == 0;
        if (!failure || listedFailures_.insert(text).second) details_.append(text).appendChar('\n');
    }
    if (flush) {
        bool pending;
        {
            CriticalSectionLock hold(lock_);
            pending = details_.length() > 0;
        }
        // Queued after the lock is left: no event goes out under it.
        if (pending) {
            wxCommandEvent event(wxEVT_TEXT, kEventDetails);
            queueToWindow(event);
        }
    }
    return 0;
}

void WxGUI::clearDetails() {
    if (detailList_) detailList_->Clear();
    CriticalSectionLock hold(lock_);
    listedFailures_.clear();
}

void WxGUI::setDetailControls(wxTextCtrl* detailList, wxStaticText* statusText, ProgressBarInterface* progress) {
    if (detailList != detailList_) {
        // Another page's list: it lists every failure afresh, and follows
        // its newest line until it is known as the last page's summary.
        CriticalSectionLock hold(lock_);
        listedFailures_.clear();
        detailsFromFirstLine_ = false;
    }
    detailList_ = detailList;
    // A new status line shows its own text; the old one may be gone.
    activityStep_ = -1;
    statusText_ = statusText;
    progress_ = progress;
    // Progress sent before the page had its control shows at once.
    if (progress_) progress_->setValue(lastProgress_.load());
    CriticalSectionLock hold(windowLock_);
    hasDetailList_ = detailList != nullptr;
}

void WxGUI::processEvents() {
    if (!wxIsMainThread()) return;
    if (installer_ && installer_->getInstallerState() == kStateOperationRuns && isThreaded()) return;
    if (yieldWatch_.Time() < kYieldIntervalMs) return;
    yieldWatch_.Start();
    if (yielding_ || !wxTheApp) return;
    yielding_ = true;
    wxTheApp->Yield(false);
    yielding_ = false;
}

void WxGUI::keepAlive() {
    if (!installer_ || installer_->getInstallerState() != kStateOperationRuns || !isThreaded()) processEvents();
}

void WxGUI::showQueuedProgress() {
    if (progress_) progress_->setValue(lastProgress_.load());
}

void WxGUI::showQueuedDetails() {
    CriticalSectionLock hold(lock_);
    if (detailList_ && details_.length() > 0) {
        detailList_->AppendText(wxString::FromUTF8(details_.c_str()));
        if (detailList_->IsMultiLine() && detailsFromFirstLine_) {
            // The last page's summary is read from its heading down.
            if (!showFromFirstLine(detailList_)) detailList_->ShowPosition(0);
        } else if (detailList_->IsMultiLine() && !followNewestLine(detailList_)) {
            // The newest line in sight, every shown line whole: a list that
            // fits shows from its first line (a scroll to the very end would
            // cut it).
            detailList_->ShowPosition(detailList_->GetLastPosition());
        }
    }
    details_.clear();
}

void WxGUI::showQueuedStatus(const wxString& text) {
    // Shown as sent: an '&' in a file name is no mnemonic. The sign of
    // activity starts again from the new text.
    activityStep_ = -1;
    if (statusText_) statusText_->SetLabelText(text);
}

void WxGUI::showActivity() {
    const bool running = installer_ && installer_->getInstallerState() == kStateOperationRuns;
    // A page with a bar shows its progress there; the start-up notice's
    // window is not a page.
    if (!statusText_ || !running || progress_ || notice_) {
        if (statusText_ && activityStep_ >= 0) statusText_->SetLabelText(activityText_);
        activityStep_ = -1;
        return;
    }
    if (activityStep_ < 0) {
        activityText_ = statusText_->GetLabelText();
        if (activityText_.empty()) return;
    }
    activityStep_ = (activityStep_ + 1) % 3;
    wxString stem = activityText_;
    while (stem.EndsWith(".")) stem.RemoveLast();
    statusText_->SetLabelText(stem + wxString('.', size_t(activityStep_ + 1)));
}

void WxGUI::onProgressEvent(wxCommandEvent&) { showQueuedProgress(); }
void WxGUI::onDetailsEvent(wxCommandEvent&) { showQueuedDetails(); }
void WxGUI::onStatusEvent(wxCommandEvent& event) { showQueuedStatus(event.GetString()); }
