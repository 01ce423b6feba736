// The front-end interface: the one way the installer core drives a front
// end (the graphical wizard or the console dialogue).
//
// Start-up, the dialog manager, the install and uninstall runs, conditions
// and actions call these operations and never learn which front end is
// behind them. The order of the virtual operations is fixed (every front
// end keeps each operation in its place), and the few operations with a
// body here give the behaviour a front end inherits when it has nothing of
// its own to do. The shared front-end base and the two front ends derive
// from this class.
//
// Threads: setProgress, setStatus, addDetail, keepAlive, processEvents,
// beginProgress, endProgress, ignoreErrors, getName and isThreaded may be
// called from the dialog manager's worker thread while it runs the
// initialisation or an operation; every other operation belongs to the main
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "installer/core/error_list.h"

class DialogManager;

// Image bytes handed to the splash screen; the front end copies what it
// keeps.
struct ImageData {
    int64_t size = 0;
    const uint8_t* bytes = nullptr;
};

// What a run says before its first page when it must wait for another run
// of its product or undo an interrupted one (startupNotice).
enum class StartupNotice : int {
    Waiting = 1,     // another run holds the product's lock; the person may cancel
    Recovering = 2,  // an interrupted run is undone first; its progress follows
    Line = 3,        // a further line of the same notice (the lock's holder, the result)
};

// Severities of showMessage.
enum MessageKind : int {
    MessageInformation = 0,
    MessageWarning = 1,
    MessageError = 2,
};

// showMessage flags: bit 0 keeps an empty caption empty instead of the
// severity's default caption.
inline constexpr int kMessageUntitled = 1;

class InstallerUI {
public:
    InstallerUI() noexcept = default;
    InstallerUI(const InstallerUI&) = delete;
    InstallerUI& operator=(const InstallerUI&) = delete;

    // 0: front ends are deleted through this.
    virtual ~InstallerUI() = default;
    // 1: starts the interactive part; 0 when started.
    virtual int startUI() = 0;
    // 2: right after startUI.
    virtual int finishUI() = 0;
    // 3, 4: build and show the page of a dialog or sub-dialog (-1: the
    // dialog's own content).
    virtual int showDialog(int dialog) = 0;
    virtual int showSubDialog(int dialog, int subDialog) = 0;
    // 5: enables or disables navigation from the installer state; (-1, -1)
    // is the current position.
    virtual void updateNavigation(int dialog, int subDialog) = 0;
    // 6: flags 1 element conditions, 2 store and lay out fields, 4 task
    // states, 8 button conditions; 31 all.
    virtual int refreshDialog(int dialog, int subDialog, int flags, bool relayout) = 0;
    // 7, 8
    virtual int updateFieldStates(int dialog, int subDialog) = 0;
    virtual void updateElementVisibility() = 0;
    // 9: closes the splash screen and leaves the main loop.
    virtual void exitUI() {}
    // 10, 11: switch to and back from the exit-confirmation page; here
    // there is none and nothing fails.
    virtual ErrorChain& setExitConfirmationDialog(ErrorChain& err) {
        ErrorChain::release(err);
        return err;
    }
    virtual ErrorChain& returnFromExitConfirmationDialog(ErrorChain& err) {
        ErrorChain::release(err);
        return err;
    }
    // 12
    virtual void showElements(int dialog, int subDialog, bool visible) = 0;
    // 13 - 19: page changes driven by the dialog manager.
    virtual int leaveDialog(int dialog) = 0;
    virtual int leaveSubDialog(int dialog, int subDialog) = 0;
    virtual int storeDialogValues(int dialog) = 0;
    virtual int storeSubDialogValues(int dialog, int subDialog) = 0;
    virtual void clearTaskList() = 0;
    virtual void destroySubDialog() = 0;
    virtual void keepElement(const char* elementName) = 0;
    // 20: true when the user confirms cancelling.
    virtual bool confirmCancel() = 0;
    // 21
    virtual void enableButtons(bool enable) = 0;
    // 22: true when the initialisation and operations run on a worker
    // thread.
    virtual bool isThreaded() = 0;
    // 23, 24
    virtual void setDialogManager(DialogManager* manager) = 0;
    virtual DialogManager* getDialogManager() = 0;
    // 25
    virtual void processEvents() = 0;
    // 26: percent 0..100.
    virtual int setProgress(int percent) = 0;
    // 27
    virtual int setStatus(const char* text) = 0;
    // 28: once per handled item of long loops.
    virtual void keepAlive() = 0;
    // 29: a null text with flush only flushes pending lines.
    virtual int addDetail(const char* text, bool flush) = 0;
    // 30
    virtual void clearDetails() = 0;
    // 31: kind 0 OK/Cancel, 1 OK, 2 Yes/No; true for OK or Yes.
    virtual bool askQuestion(const char* text, int kind) = 0;
    // 32, 33: a front end without a progress display reports -1.
    virtual int beginProgress() { return -1; }
    virtual int endProgress() { return -1; }
    // 34: 1 graphical, 0 console.
    virtual int isGraphical() = 0;
    // 35
    virtual int ignoreErrors() = 0;
    // 36: states 0..4 (not started, current, good, bad, inactive).
    virtual int setTaskState(const char* taskName, const char* text, int state) = 0;
    // 37: 1 show, 2 hide, 3 iconize, 4 maximize.
    virtual void windowAction(int action) = 0;
    // 38
    virtual void showHelp() {}
    // 39
    virtual const char* getName() { return "Unknown"; }
    // 40: forces the exit code of the run.
    virtual void setExitCode(int code) = 0;
    // 41: kind 0 information, 1 warning, 2 error; nothing for a null or
    // empty text; an empty caption becomes the kind's default caption
    // unless flags has kMessageUntitled.
    virtual void showMessage(const char* text, const char* caption, int kind, int flags) = 0;
    // 42
    virtual void showSplashScreen(const ImageData* image, int width, int height) {
        (void)image;
        (void)width;
        (void)height;
    }

    // The start-up notice (any thread): a run that must wait or recover
    // before its first page says so where the person looks. A front end
    // without a window of its own shows each line once, as a notice line
    // (addNotice).
    virtual void startupNotice(StartupNotice kind, const char* text) {
        (void)kind;
        addNotice(text);
    }
    // The notice is over. With `confirm` a front end with a window lets the
    // person read its result and choose; false when the person chose to
    // end the run (also when they cancelled the wait before).
    virtual bool endStartupNotice(bool confirm) {
        (void)confirm;
        return !startupNoticeCancelled();
    }
    // True once the person has asked to end the run from the notice.
    virtual bool startupNoticeCancelled() { return false; }
    // True when a person runs this front end and can end a wait: such a
    // run waits for another run of its product as long as they let it; an
    // unattended one gives up after its limit.
    virtual bool attended() { return false; }
    // A line of a cancel that rolls the installation back (its start, and
    // whether anything is left), said once where the person reads the run:
    // a front end without a window of its own shows it as a detail line; a
    // graphical one in its window and on standard output as well.
    virtual void sayCancelLine(const char* text) { addDetail(text, true); }
    // A line that a quiet run shows too: what whoever started an unattended
    // run must learn of it (a wait for another run and whose, an interrupted
    // run undone, the protected copy of the uninstaller, a failure and its
    // reason). Elsewhere it is a detail line like any other.
    virtual void addNotice(const char* text) { addDetail(text, true); }
    // The rollback of an installation cancelled after its installation
    // step: `stage` 0 as it begins, 1 when it ended with nothing left, -1
    // when something could not be undone. A front end with a window says
    // the end once, on the page the person sees (its heading too) and on
    // standard output; the others say each line as sayCancelLine does.
    virtual void sayCancelRollback(const char* text, int stage) {
        (void)stage;
        sayCancelLine(text);
    }
    // The run's ending: one line, the last the run says on standard
    // output (also in a quiet run), on a line of its own, once the front
    // end has ended; the exit code says the same. A window is gone by
    // then: a graphical front end writes it to standard output alone.
    virtual void sayRunEnding(const char* text) { addNotice(text); }
    // A program the run waited for had the run's console and wrote there
    // as it liked: it may have left its last line open (a prompt it was
    // ended at), and the run's next line is to start a line of its own.
    virtual void programWroteToConsole() {}
    // The last page's list of the run's failures (`errors` may be null or
    // empty; `title` first), as the dialogs' summary lists them. A front
    // end whose last page may have no list of its own (a window) finds the
    // failures a place there, also those said on a page without a list (a
    // failed post-install program leaves the product installed, and the
    // page's heading says so).
    virtual void showLastPageFailures(const ErrorList* errors, const char* title) {
        if (errors && errors->count() > 0) errors->show(this, title);
    }
    // The ending of a run that did what it was started for, in this front
    // end ("" where its last page said so to the person who watched it).
    virtual std::string successEnding() { return {}; }
};

// The default caption of a message of `kind` (kind outside 0..2 counts as
// an error).
inline const char* defaultMessageCaption(int kind) {
    switch (kind) {
    case MessageInformation: return "Norda Group Installer Information";
    case MessageWarning: return "Norda Group Installer Warning";
    default: return "Norda Group Installer Error";
    }
}
