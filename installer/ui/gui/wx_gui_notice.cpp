// The start-up notice of the graphical front end: the window that says a
// run waits for another run of its product or undoes an interrupted one,
// before the main window exists. The run calls in from the dialog
// manager's worker (an installation's initialisation) or from the main
// thread (an uninstallation's); the window lives on the main thread only.
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "installer/ui/gui/startup_notice_window.h"
#include "installer/ui/gui/wx_gui.h"
#include "platform/threads.h"

namespace {
constexpr uint32_t kAnswerPollMs = 20;
}  // namespace

void WxGUI::onMainThread(std::function<void()> work) {
    if (wxIsMainThread()) {
        work();
        return;
    }
    if (wxTheApp) wxTheApp->CallAfter(std::move(work));
}

void WxGUI::startupNotice(StartupNotice kind, const char* text) {
    const wxString line = wxString::FromUTF8(text ? text : "");
    if (kind != StartupNotice::Line) {
        noticeAnswer_.store(0);
        {
            // Lines sent from now on wait in the buffer for the window's
            // list.
            CriticalSectionLock hold(windowLock_);
            noticeShown_ = true;
            hasDetailList_ = true;
            noticeLastLine_.clear();
        }
        // The first line is the window's heading: said once.
        onMainThread([this, waiting = kind == StartupNotice::Waiting, line] { openNotice(waiting, line); });
        return;
    }
    {
        CriticalSectionLock hold(windowLock_);
        noticeLastLine_ = line;
    }
    addDetail(text, true);
}

bool WxGUI::startupNoticeCancelled() { return noticeAnswer_.load() == StartupNoticeWindow::kCancel; }

bool WxGUI::endStartupNotice(bool confirm) {
    {
        CriticalSectionLock hold(windowLock_);
        if (!noticeShown_) return !startupNoticeCancelled();
    }
    if (confirm && noticeAnswer_.load() == 0) {
        wxString result;
        {
            CriticalSectionLock hold(windowLock_);
            result = noticeLastLine_;
        }
        onMainThread([this, result] {
            // The lines sent before it are in the list first: the last one
            // becomes the heading and leaves the list.
            showQueuedDetails();
            if (notice_) notice_->askToContinue(result);
        });
        // The window answers Cancel for its close box too: an answer comes.
        while (noticeAnswer_.load() == 0) {
            if (wxIsMainThread()) processEvents();
            platform::sleepMs(kAnswerPollMs);
        }
    }
    {
        CriticalSectionLock hold(windowLock_);
        noticeShown_ = false;
    }
    onMainThread([this] { closeNotice(); });
    return !startupNoticeCancelled();
}

void WxGUI::openNotice(bool waiting, const wxString& text) {
    // A splash screen would stand over it.
    deleteSplashScreen();
    if (!notice_) {
        notice_ = new StartupNoticeWindow([this](int answer) { noticeAnswer_.store(answer); }, installer_);
        attachWindow(notice_);
        notice_->Centre();
        notice_->Show();
    }
    notice_->begin(text, waiting);
    notice_->Raise();
    setDetailControls(notice_->detailList(), notice_->statusLine(), notice_->progressBar());
    showQueuedDetails();
}

void WxGUI::closeNotice() {
    {
        CriticalSectionLock hold(windowLock_);
        // A notice begun since keeps the window.
        if (noticeShown_ || !notice_) return;
        hasDetailList_ = false;
    }
    detailList_ = nullptr;
    statusText_ = nullptr;
    progress_ = nullptr;
    {
        CriticalSectionLock hold(lock_);
        details_.clear();
    }
    // The first page's bar starts from nothing.
    lastProgress_.store(0);
    StartupNoticeWindow* window = notice_;
    notice_ = nullptr;
    if (mainWindow_ == window) attachWindow(nullptr);
    // The last top-level window going would end the main loop before the
    // wizard's own window exists (startUI lets its end end the loop again).
    if (wxTheApp) wxTheApp->SetExitOnFrameDelete(false);
    window->Hide();
    window->Destroy();
}
