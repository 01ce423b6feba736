// The graphical front end: run, the main window, the splash screen,
// messages and questions. The worker-thread hand-off is in
// wx_gui_handoff.cpp.
#include "installer/ui/gui/wx_gui.h"

#include <cwchar>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "common/file_utils.h"
#include "installer/core/colour_theme.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/web_address.h"
#include "installer/ui/frontend/console_io.h"
#include "installer/ui/gui/gui_hooks.h"
#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/installer_app.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/splash_screen.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

std::atomic<WxGUI*> runningFrontEnd{nullptr};

// The toolkit's start in this process: whether the running start reached
// the application, and whether an earlier one could not start at all (no
// display, or one that cannot be reached): every later run then fails as
// the first did, without a second start.
std::atomic<bool> toolkitReached{false};
std::atomic<bool> toolkitFailedToStart{false};

// Dialog sizes when the description gives none usable.
constexpr int kDefaultDialogWidth = 760;
constexpr int kDefaultDialogHeight = 520;
// argv[0] holds at most this many characters of the installer's path.
constexpr size_t kProgramPathLength = 520;



}  // namespace

WxGUI::WxGUI(int uninstall) : GenericUI(uninstall != 0, 0) { yieldWatch_.Start(); }

WxGUI::~WxGUI() {
    // The dialog manager may be gone already (start-up deletes it first):
    // run gave it its own queue back when the toolkit ended.
    deleteSplashScreen();
    attachWindow(nullptr);
    WxGUI* self = this;
    runningFrontEnd.compare_exchange_strong(self, nullptr);
}

WxGUI* WxGUI::running() { return runningFrontEnd.load(); }

void WxGUI::noteToolkitStarted() { toolkitReached.store(true); }

bool WxGUI::toolkitStartFailed() { return toolkitFailedToStart.load(); }

void WxGUI::noteToolkitStartFailed() { toolkitFailedToStart.store(true); }

int WxGUI::callRunCallback() { return callback_ ? callback_(context_) : -1; }

void WxGUI::setDialogManager(DialogManager* manager) {
    DialogManager* old = getDialogManager();
    if (old && old != manager && old->eventSink() == &completionSink_) old->setEventSink(nullptr);
    GenericUI::setDialogManager(manager);
    completionSink_.manager.store(manager);
    if (manager) manager->setEventSink(&completionSink_);
}

int WxGUI::run(StartupRunCallback callback, StartupContext* context, DialogManager* manager) {
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    if (callback) {
        callback_ = callback;
        context_ = context;
    }
    if (manager) setDialogManager(manager);

    static wchar_t programPath[kProgramPathLength + 1];
    const char* path = InstallerFileUtils::getInstallerPath();
    const wxString wide = wxString::FromUTF8(path ? path : "");
    std::wcsncpy(programPath, wide.wc_str(), kProgramPathLength);
    programPath[kProgramPathLength] = L'\0';
    int argc = 1;
    wxChar* argv[2] = {programPath, nullptr};

    if (toolkitFailedToStart.load()) return -1;
    registerInstallerApp();
    runningFrontEnd.store(this);
    toolkitReached.store(false);
    const int result = wxEntry(argc, argv);
    if (!toolkitReached.load()) toolkitFailedToStart.store(true);
    // Also when the start failed and the application never ran its exit.
    removeGuiMessagePump();
    runningFrontEnd.store(nullptr);
    // No application takes events any more: what the worker still posts
    // goes to the manager's own queue.
    if (DialogManager* bound = getDialogManager(); bound && bound->eventSink() == &completionSink_)
        bound->setEventSink(nullptr);
    return exitCodeSet() ? forcedExitCode() : result;
}

int WxGUI::startUI() {
    wxFrame* window = createMainFrame();
    if (window && wxTheApp) {
        wxTheApp->SetTopWindow(window);
        // The window's end ends the run (a start-up notice that closed
        // before it held this off).
        wxTheApp->SetExitOnFrameDelete(true);
    }
    deleteSplashScreen();
    if (window) {
        window->Show();
        window->SetFocus();
        wxCommandEvent show(wxEVT_MENU, kEventShowWindow);
        window->GetEventHandler()->AddPendingEvent(show);
    }
    return 0;
}

wxFrame* WxGUI::createMainFrame() {
    if (!installer_) return nullptr;
    char title[400] = "";
    if (installer_->getTitle(title, int(sizeof title)) != 0) title[0] = '\0';
    int width = installer_->getDialogWidth(0);
    int height = installer_->getDialogHeight(0);
    if (width <= 0) width = kDefaultDialogWidth;
    if (height <= 0) height = kDefaultDialogHeight;
    const double scale = uiScale();
    // A client size: what the window manager adds around it is its own.
    const wxSize clientSize(int(width * scale), int(height * scale));
    const UIConfiguration* configuration = installer_->getUIConfiguration();
    const bool frameless = configuration && configuration->dialogsStyle == 1;
    const long style = frameless ? kMainFrameFramelessStyle : kMainFrameFramedStyle;
    wxFrame* window = windowFactory_ ? windowFactory_(*this, wxString::FromUTF8(title), clientSize, style)
                                     : new MainFrame(*this, wxString::FromUTF8(title), clientSize, style);
    attachWindow(window);
    if (window) {
        // A description without an exit confirmation simply has none.
        ErrorChain err;
        createExitConfirmationControls(err);
        ErrorChain::release(err);
    }
    if (window && getDialogManager()) getDialogManager()->showFirstDialog();
    return window;
}

void WxGUI::attachWindow(wxFrame* window) {
    wxFrame* old = nullptr;
    {
        CriticalSectionLock hold(windowLock_);
        old = mainWindow_;
        mainWindow_ = window;
        if (!window) hasDetailList_ = false;
    }
    if (old) {
        old->Unbind(wxEVT_TEXT, &WxGUI::onProgressEvent, this, kEventProgress);
        old->Unbind(wxEVT_TEXT, &WxGUI::onDetailsEvent, this, kEventDetails);
        old->Unbind(wxEVT_TEXT, &WxGUI::onStatusEvent, this, kEventStatus);
        old->Unbind(wxEVT_DESTROY, &WxGUI::onWindowDestroy, this);
    }
    if (!window) {
        detailList_ = nullptr;
        statusText_ = nullptr;
        progress_ = nullptr;
        return;
    }
    window->Bind(wxEVT_TEXT, &WxGUI::onProgressEvent, this, kEventProgress);
    window->Bind(wxEVT_TEXT, &WxGUI::onDetailsEvent, this, kEventDetails);
    window->Bind(wxEVT_TEXT, &WxGUI::onStatusEvent, this, kEventStatus);
    window->Bind(wxEVT_DESTROY, &WxGUI::onWindowDestroy, this);
}

void WxGUI::onWindowDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != mainWindow_) return;  // a child going
    {
        CriticalSectionLock hold(windowLock_);
        mainWindow_ = nullptr;
        hasDetailList_ = false;
    }
    detailList_ = nullptr;
    statusText_ = nullptr;
    progress_ = nullptr;
}

void WxGUI::exitUI() {
    deleteSplashScreen();
    releasePageFields();
    if (wxTheApp) wxTheApp->ExitMainLoop();
}

void WxGUI::deleteSplashScreen() {
    SplashScreen* splash = splash_;
    if (!splash) return;
    splash_ = nullptr;
    splash->Unbind(wxEVT_DESTROY, &WxGUI::onSplashDestroy, this);
    splash->Hide();
    splash->Destroy();
}

void WxGUI::onSplashDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == splash_) splash_ = nullptr;
}

void WxGUI::showSplashScreen(const ImageData* image, int width, int height) {
    if (!image || !image->bytes || image->size <= 0 || width <= 0 || height <= 0) return;
    const wxImage decoded = createImageFromData(image->bytes, image->size);
    if (!decoded.IsOk() || decoded.GetWidth() <= 0 || decoded.GetHeight() <= 0) return;
    const wxImage scaled = createScaledImage(decoded, width, height);
    if (!scaled.IsOk() || scaled.GetWidth() <= 0 || scaled.GetHeight() <= 0) return;
    deleteSplashScreen();
    splash_ = new SplashScreen(wxBitmap(scaled), scaled.GetSize(), kSplashScreenStyle);
    splash_->Bind(wxEVT_DESTROY, &WxGUI::onSplashDestroy, this);
    splash_->Show();
    splash_->SetFocus();
    splash_->Refresh();
    splash_->Update();
}

namespace {
// A cancel undoes what the run did so far: a hasty Enter keeps the run.
constexpr long kCancelQuestion = wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION;
}  // namespace

bool WxGUI::confirmCancel() {
    if (!installer_) return true;
    const int state = installer_->getInstallerState();
    RefString text;
    int skip = 0;
    installer_->getAbortMessages(text, state, skip);
    const bool busy = state == 1 || state == 5;
    if (skip) return !busy;
    const wxString caption = "Cancel information";
    if (!text.empty()) {
        const wxString message = wxString::FromUTF8(text.c_str());
        if (busy) {
            guiPassingMessageBox(message, caption);
            return false;
        }
        return guiMessageBox(message, caption, kCancelQuestion) == wxYES;
    }
    // Said while the operation runs: the box goes when the operation ends
    // (InstallerApp::onInstallationDone), never left over the next page.
    if (state == 1) {
        guiPassingMessageBox("The installation is running and can not be aborted!", caption);
        return false;
    }
    if (state == 5) {
        guiPassingMessageBox("The installer is busy and cannot be interrupted", caption);
        return false;
    }
    char fullname[200] = "";
    if (installer_->getFullname(fullname, int(sizeof fullname)) != 0) fullname[0] = '\0';
    // After the installation step the product is there: a cancel rolls it
    // back, and the question says what that does to this machine (the page
    // above may read "successful").
    DialogManager* manager = getDialogManager();
    if (manager && manager->cancelRemovesInstallation())
        return guiMessageBox(wxString::FromUTF8(manager->rollbackQuestion().c_str()), "Cancel confirmation",
                             kCancelQuestion) == wxYES;
    // The uninstaller cancels a removal, not an installation.
    const wxString what = installer_->isUninstallation() ? "removal" : "installation";
    const wxString message =
        "This will cancel the " + what + " of\n" + wxString::FromUTF8(fullname) + "\nAre you sure?";
    return guiMessageBox(message, "Cancel confirmation", kCancelQuestion) == wxYES;
}

bool WxGUI::askQuestion(const char* text, int kind) {
    long style = 0;
    switch (kind) {
    case 0: style = wxOK | wxCANCEL; break;
    case 1: style = wxOK; break;
    case 2: style = wxYES_NO; break;
    default: break;
    }
    const int answer = guiMessageBox(wxString::FromUTF8(text ? text : ""), "Installation", style);
    switch (kind) {
    case 0: return answer == wxOK;
    case 1: return true;
    case 2: return answer == wxYES;
    default: return false;
    }
}

void WxGUI::showMessage(const char* text, const char* caption, int kind, int flags) {
    if (!text || !*text) return;
    if ((!caption || !*caption) && !(flags & kMessageUntitled)) caption = defaultMessageCaption(kind);
    long icon = wxICON_ERROR;  // what a caller outside 0..2 gets
    if (kind == MessageInformation) icon = wxICON_INFORMATION;
    if (kind == MessageWarning) icon = wxICON_WARNING;
    guiMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption ? caption : ""), wxOK | icon);
}

void WxGUI::sayCancelLine(const char* text) {
    if (!text || !*text) return;
    setStatus(text);
    addDetail(text, true);
    // Whoever started the wizard from a terminal or a script reads there
    // how it ended, as a console run would have said.
    ConsoleIO& out = standardConsoleIO();
    out.printf("%s\n", sanitizedConsoleText(text).c_str());
    out.flush();
}

namespace {

// The page's heading: its shown Text in the largest font, the topmost of
// those.
wxStaticText* pageHeading(MainFrame& frame) {
    wxStaticText* best = nullptr;
    int bestSize = 0, bestY = 0;
    for (Table<PageElement>* table : {&frame.dialogElements, &frame.subDialogElements}) {
        for (PageElement& element : *table) {
            wxWindow* panel = element.window.get();
            if (element.type != ElementType::Text || !panel || !panel->IsShown()) continue;
            for (wxWindow* child : panel->GetChildren()) {
                auto* text = dynamic_cast<wxStaticText*>(child);
                if (!text) continue;
                const int size = text->GetFont().GetPointSize();
                if (!best || size > bestSize || (size == bestSize && element.y < bestY)) {
                    best = text;
                    bestSize = size;
                    bestY = element.y;
                }
            }
        }
    }
    return best;
}

}  // namespace

void WxGUI::sayCancelRollback(const char* text, int stage) {
    if (!text || !*text) return;
    DialogManager* manager = getDialogManager();
    const wxString heading = manager ? wxString::FromUTF8(manager->rollbackHeading(stage).c_str()) : wxString();
    // The page says it (its heading over the bar, the status line under
    // it; the list keeps the undoing's own lines), in the page's theme.
    onMainThread([this, heading, ended = stage != 0] {
        MainFrame* frame = page();
        if (!frame) return;
        wxStaticText* title = heading.empty() ? nullptr : pageHeading(*frame);
        if (title) title->SetLabelText(heading);
        if (!ended) return;
        // The run is over: one button closes the window, the rest go.
        for (Table<ButtonEntry>* table : {&frame->dialogButtons, &frame->subDialogButtons}) {
            for (ButtonEntry& entry : *table) {
                wxWindow* window = entry.window.get();
                if (!window) continue;
                if ((entry.flags & ButtonFlags::Shift) && entry.dialogShift > 0) {
                    window->SetLabel("&Close");
                    window->Enable();
                    window->Show();
                    window->Refresh();
                    window->SetFocus();
                } else {
                    window->Hide();
                }
            }
        }
    });
    if (stage == 0) return;
    // A line that names a folder may not fit the page's status line (two
    // rows above the list): the list, as wide as the page, ends with it
    // whole, and the status line says where to read it.
    if (stage > 0 && manager && !manager->restoredByRollback().empty()) {
        setStatus("Rolled back: the earlier installation is restored as it was before.");
        addDetail(text, true);
    } else if (stage < 0) {
        setStatus("Not rolled back completely: the list ends with what stays, and where.");
        addDetail(text, true);
    } else {
        setStatus(text);
    }
    // Whoever started the wizard from a terminal or a script reads there
    // how it ended, once, while the page waits for the person: it is the
    // run's ending, which the run's end does not say again.
    sayRunEnding(text);
}

void WxGUI::sayRunEnding(const char* text) {
    if (!text || !*text || saidEnding_ == text) return;
    saidEnding_ = text;
    ConsoleIO& out = standardConsoleIO();
    if (!out.atLineStart()) out.print("\n");
    out.printf("%s\n", sanitizedConsoleText(text).c_str());
    out.flush();
}

void WxGUI::showHelp() {
    char url[4096] = "";
    if (!installer_ || installer_->getInstallHelpURL(url, int(sizeof url)) != 0) {
        guiMessageBox("Sorry, no help is available for this product", "Error", wxOK | wxICON_INFORMATION);
        return;
    }
    // The one opening call of the installer: web addresses only (the
    // installer runs as root and the address comes from the package).
    bool opened;
    {
        wxBusyCursor busy;
        opened = openWebAddress(url, nullptr);
    }
    if (!opened) guiMessageBox("The help WebPage could not be opened.", "Error", wxOK | wxICON_ERROR);
}

void WxGUI::windowAction(int action) {
    if (!mainWindow_) return;
    switch (action) {
    case 1:
        mainWindow_->Show();
        mainWindow_->Update();
        mainWindow_->Refresh();
        break;
    case 2: mainWindow_->Hide(); break;
    case 3: mainWindow_->Iconize(true); break;
    case 4:
        // Restores a maximised window and an iconized one alike.
        mainWindow_->Iconize(false);
        mainWindow_->Maximize(false);
        break;
    default: break;
    }
}
