// The graphical front end: the toolkit's application for the length of the
// run, the main window, message boxes and questions, the splash screen, and
// the hand-off of progress, status and detail lines from the dialog
// manager's worker thread to the main window.
//
// The worker never touches a window. It stores the newest progress value
// atomically, appends detail lines to a buffer under a lock, and queues
// events that the main thread handles (AddPendingEvent copies the event, so
// the sender never runs a handler). The window pointer the worker queues to
// is read under a lock of its own and cleared when the window is destroyed.
// Only the main thread ever lets the toolkit process events, at most once
// every 65 ms and never re-entrantly.
//
// The dialog manager's worker ends its initialisation and its operations by
// posting a completion event; the front end binds the manager's event sink
// to queued toolkit events for the application object, which hands them
// back to the manager on the main thread (runUI, operationFinished).
//
// The main window is a MainFrame (main_frame.h). The page operations
// (wx_gui_pages.cpp) build its tables from the dialogs the dialog manager
// enters, keep them current as variables change, and swap the page with
// the exit confirmation and back (wx_gui_exit_confirmation.cpp).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/event.h>
#include <wx/stopwatch.h>

#include "common/containers.h"
#include "common/critical_section.h"
#include "common/string_builder.h"
#include "installer/core/dialog_events.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/frontend/generic_ui.h"
#include "installer/ui/gui/gui_seams.h"

class DialogField;
class MainFrame;
class ProgressBarInterface;
class SplashScreen;
class StartupNoticeWindow;
struct ButtonEntry;
struct PageElement;
class wxStaticText;
class wxTextCtrl;

// Ids of the front end's queued command events (all of type wxEVT_TEXT).
enum GuiEventId : int {
    kEventInitialisationDone = kDialogEventRunUI,  // 4312, to the application
    kEventProgress = 4313,            // to the main window
    kEventDetails = 4314,             // to the main window
    kEventStatus = 4315,              // to the main window, text in the event
    kEventOperationDone = kDialogEventOperationDone,  // 4316, to the application
    kEventShowWindow = 405,           // wxEVT_MENU to the main window
};

class WxGUI : public GenericUI {
public:
    explicit WxGUI(int uninstall);
    ~WxGUI() override;

    // The seams (main thread, before run).
    void setInstaller(InstallExchangeInfo* installer) { installer_ = installer; }
    InstallExchangeInfo* installer() const { return installer_; }
    void setMainWindowFactory(MainWindowFactory factory) { windowFactory_ = std::move(factory); }

    // InstallerUI.
    // Also binds the manager's completion events to the application's
    // queued events (and gives a manager set before back its own queue).
    void setDialogManager(DialogManager* manager) override;
    int startUI() override;
    int finishUI() override { return 0; }
    // ---- dialog pages (wx_gui_pages.cpp, wx_gui_exit_confirmation.cpp) ----
    int showDialog(int dialog) override;
    int showSubDialog(int dialog, int subDialog) override;
    void updateNavigation(int dialog, int subDialog) override;
    int refreshDialog(int dialog, int subDialog, int flags, bool relayout) override;
    int updateFieldStates(int dialog, int subDialog) override;
    void updateElementVisibility() override;
    ErrorChain& setExitConfirmationDialog(ErrorChain& err) override;
    ErrorChain& returnFromExitConfirmationDialog(ErrorChain& err) override;
    void showElements(int dialog, int subDialog, bool visible) override;
    int leaveDialog(int dialog) override;
    int leaveSubDialog(int dialog, int subDialog) override;
    int storeDialogValues(int dialog) override;
    int storeSubDialogValues(int dialog, int subDialog) override;
    void clearTaskList() override;
    void destroySubDialog() override;
    void keepElement(const char* elementName) override;
    void enableButtons(bool enable) override;
    // ---- end of dialog pages ----
    void exitUI() override;
    bool confirmCancel() override;
    bool isThreaded() override { return true; }
    void processEvents() override;
    int setProgress(int percent) override;
    int setStatus(const char* text) override;
    void keepAlive() override;
    int addDetail(const char* text, bool flush) override;
    // A failure line is said on standard output as well, and kept for the
    // last page when the page it came on has no list to show it.
    void addNotice(const char* text) override;
    void programWroteToConsole() override;
    void clearDetails() override;
    bool askQuestion(const char* text, int kind) override;
    int beginProgress() override { return 0; }
    int endProgress() override { return 0; }
    int isGraphical() override { return 1; }
    int ignoreErrors() override { return 0; }
    int setTaskState(const char* taskName, const char* text, int state) override;  // wx_gui_pages.cpp
    void windowAction(int action) override;
    void showHelp() override;
    const char* getName() override { return "WxGUI"; }
    void showMessage(const char* text, const char* caption, int kind, int flags) override;
    // In the window (status line and list) and on standard output.
    void sayCancelLine(const char* text) override;
    // On the page: its heading says what happened, the status line how the
    // rollback ended, and its one button closes the window; the end is the
    // run's ending, said on standard output at once.
    void sayCancelRollback(const char* text, int stage) override;
    // On standard output alone (the window may be gone), once.
    void sayRunEnding(const char* text) override;
    void showLastPageFailures(const ErrorList* errors, const char* title) override;
    void showSplashScreen(const ImageData* image, int width, int height) override;
    int run(StartupRunCallback callback, StartupContext* context, DialogManager* manager) override;
    // The start-up notice (wx_gui_notice.cpp): a window of its own before
    // the main window, whose list, status line and bar take the detail
    // lines and progress meanwhile.
    void startupNotice(StartupNotice kind, const char* text) override;
    bool endStartupNotice(bool confirm) override;
    bool startupNoticeCancelled() override;
    bool attended() override { return true; }
    // The notice's window while it is open (main thread; null otherwise).
    StartupNoticeWindow* noticeWindow() const { return notice_; }

    // Creates the main window (null without an installer) and shows the
    // first dialog.
    wxFrame* createMainFrame();
    wxFrame* mainWindow() const { return mainWindow_; }
    SplashScreen* splashScreen() const { return splash_; }

    // ---- dialog pages: the building steps (wx_gui_pages.cpp) ----
    // The main window when it is the real one (a test factory may make
    // another kind): null otherwise.
    MainFrame* page() const;
    // Buttons, elements and fields of a dialog (subDialog < 0) or
    // sub-dialog into the given table, replacing what it held.
    void createButtons(int dialog, int subDialog, Table<ButtonEntry>& table);
    void createElements(int dialog, int subDialog, Table<PageElement>& table);
    int createFields(int dialog, int subDialog, Table<DialogField*>& table);
    // Places every field again from the top of the page.
    void layoutFields(Table<DialogField*>& table);
    // Loads every field's value and applies its Enable expression.
    void reloadFields(Table<DialogField*>& table);
    void updateButtonConditions();
    // Finds the detail list, status line and progress bar of the page.
    void findDetailControls();
    // Deletes every field of the page (the real one and one set aside for
    // the exit confirmation) as the window ends: the fields are the front
    // end's, and no page is left to store them.
    void releasePageFields();
    // Prepares the exit-confirmation page (hidden) once the window exists
    // (wx_gui_exit_confirmation.cpp).
    ErrorChain& createExitConfirmationControls(ErrorChain& err);
    // A new page while the exit confirmation stands (an operation that
    // ended moved the run on): the confirmation steps back, hidden and
    // intact, and the page it set aside returns, for the new page to
    // replace as usual.
    void endExitConfirmation();
    // ---- end of dialog pages ----

    // The controls that show progress, status and detail lines (each may be
    // null): the page code finds them on the page.
    void setDetailControls(wxTextCtrl* detailList, wxStaticText* statusText, ProgressBarInterface* progress);

    // The main window's handlers of events 4313, 4314 and 4315.
    void showQueuedProgress();
    void showQueuedDetails();
    void showQueuedStatus(const wxString& text);
    // Called once a second by the main window: while an operation runs on a
    // page that shows no progress bar (a post-install program may take long),
    // the status line's trailing dots grow from one to three and again, so
    // the page is seen to work; its own text comes back when the operation
    // ends or a new status arrives.
    void showActivity();

    // The running front end and the callback it runs (for the application).
    static WxGUI* running();
    int callRunCallback();
    // Called by the application once the toolkit is up (it reached its
    // initialisation): a run that ends without this never had a toolkit.
    static void noteToolkitStarted();
    // Whether the toolkit could not start in this process (no display, or
    // one that cannot be reached), by a run or by whoever else started it
    // and said so: it is never started again after that, since a second
    // start finds half of the first's state and crashes.
    static bool toolkitStartFailed();
    static void noteToolkitStartFailed();
    int lastProgress() const { return lastProgress_.load(); }

private:
    // Turns the dialog manager's completion events into queued toolkit
    // events for the application (any thread); with no application running
    // they go to the manager's own queue instead of being lost.
    class CompletionSink final : public DialogEventSink {
    public:
        void postDialogEvent(int eventId) override;
        std::atomic<DialogManager*> manager{nullptr};
    };

    // Makes `window` the target of queued events (null: none).
    void attachWindow(wxFrame* window);
    void queueToWindow(wxEvent& event);
    void onProgressEvent(wxCommandEvent& event);
    void onDetailsEvent(wxCommandEvent& event);
    void onStatusEvent(wxCommandEvent& event);
    void onWindowDestroy(wxWindowDestroyEvent& event);
    void onSplashDestroy(wxWindowDestroyEvent& event);
    void deleteSplashScreen();
    // Runs `work` on the main thread: at once there, else queued to it.
    void onMainThread(std::function<void()> work);
    // Main thread: shows the notice's window with its first line; asks
    // for Continue; closes it unless a new notice has begun meanwhile.
    void openNotice(bool waiting, const wxString& text);
    void closeNotice();

    InstallExchangeInfo* installer_ = nullptr;
    CompletionSink completionSink_;
    MainWindowFactory windowFactory_;

    wxStopWatch yieldWatch_;
    bool yielding_ = false;
    wxFrame* mainWindow_ = nullptr;
    StringBuilder details_{1024};
    // The failure lines ("FAILED ...", "ERROR ...") the current list holds.
    std::unordered_set<std::string> listedFailures_;
    std::string saidEnding_;  // the run's ending, once said
    // Failure lines said on a page without a list, for the last page.
    std::vector<std::string> unlistedFailures_;
    wxTextCtrl* detailList_ = nullptr;
    // The current list is the last page's summary of the run's failures:
    // read from its first line, not followed to its newest.
    bool detailsFromFirstLine_ = false;
    wxStaticText* statusText_ = nullptr;
    ProgressBarInterface* progress_ = nullptr;
    // The status line's own text while showActivity shows it with other
    // dots, and how many (0 to 2 for one to three); -1: its own text shows.
    wxString activityText_;
    int activityStep_ = -1;
    StartupRunCallback callback_ = nullptr;
    StartupContext* context_ = nullptr;
    // Top-level windows go through Destroy; the toolkit may also destroy
    // them when the loop ends, so the pointers are cleared as they go.
    SplashScreen* splash_ = nullptr;
    // Guards the detail buffer.
    platform::CriticalSection lock_{criticalSectionInit()};
    std::atomic<int> lastProgress_{0};
    // Guards what the worker reads of the window side: the window it
    // queues to and whether a detail list exists.
    platform::CriticalSection windowLock_{criticalSectionInit()};
    bool hasDetailList_ = false;
    // Whether a start-up notice is going on (under windowLock_: a notice
    // that begins as the last one's window closes keeps the window).
    bool noticeShown_ = false;
    StartupNoticeWindow* notice_ = nullptr;
    // The person's answer in the notice's window: 0 none yet, else a
    // StartupNoticeWindow::Answer.
    std::atomic<int> noticeAnswer_{0};
    // The newest further line of the notice (the other run, the end of an
    // undoing): the heading once the notice asks to continue. Under
    // windowLock_.
    wxString noticeLastLine_;
};

// Queued by the dialog manager's worker (through the sink WxGUI binds) when
// its initialisation (4312) or an operation (4316) ended; handled on the
// main thread by the application. Dropped when no application runs.
void queueInitialisationDone();
void queueOperationDone();
