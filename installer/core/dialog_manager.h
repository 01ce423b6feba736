// The dialog manager: sequences the dialogs of an installation or
// uninstallation. It keeps the current position (dialog, sub-dialog; -1 is
// the dialog's own page), moves forward and back under the dialogs'
// conditions and blocking conditions, tells the front end what to show,
// keeps the task list of a dialog with sub-dialogs up to date, runs the
// triggers at their moments, and starts the installer's initialisation,
// the operations behind operation dialogs and the post-install step: on a
// worker thread of its own thread manager when the front end is threaded
// (its window stays alive meanwhile), else on the caller's thread.
//
// The front end drives it from one thread (the graphical one from its event
// handlers, the console one from its loop). Work on the worker thread ends
// by posting an event (dialog_events.h) that the driving thread hands back
// through handleEvent. While an operation runs or a Busy dialog is entered
// the installer object is not the driving thread's to touch, so navigation
// and cancelling are refused then, here as well as in the front ends.
//
// A failed operation stays failed for the rest of the run, even though
// later dialogs report their own results: hasOperationFailed() keeps it,
// and start-up turns it into the run's exit code.
//
// The operation and special dialogs and the button actions are separate
// virtual members (startOperationDialog, runOperation, handleSpecialDialog,
// performButtonActions, performUIAction; dialog_operations.cpp), so that a
// test double can observe or replace them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "common/error.h"
#include "common/log_console.h"
#include "common/thread_manager.h"
#include "installer/core/dialog_events.h"
#include "installer/core/dialog_records.h"
#include "installer/core/startup_seams.h"
#include "installer/core/triggers.h"

class Installer;
class InstallerUI;
class VariableManager;
class DialogManager;
namespace platform {
class CancelKeyNoted;
}

// The exit code of a run cancelled after its installation step (the
// installation rolled back).
inline constexpr int kCancelledExitCode = -6;

// A place in the dialog sequence; subDialog -1 is the dialog's own page.
struct DialogPosition {
    int dialog = -1;
    int subDialog = -1;
};

// The operation dialogs by name (compared exactly); the index is the
// operation type. -1 for any other name.
int operationDialogType(const char* name);

// The operation type of the post-install step: no operation dialog's, run
// by the "PostInstall" special dialog. With a threaded front end it runs on
// the worker as the operations do, so that the window stays alive while
// its programs work.
inline constexpr int kPostInstallOperation = 6;

// Runs the installer's initialisation on the worker thread.
class FullInstallerInitializationProcedure final : public TUtils::ThreadProcedure {
public:
    explicit FullInstallerInitializationProcedure(DialogManager* manager) : manager_(manager) {}
    ~FullInstallerInitializationProcedure() override { ErrorChain::release(error); }
    void run(void* data) override;
    const char* name() override { return "initInstaller"; }

    // The initialisation's error; null on success. Written by run before it
    // posts its event, read by the driving thread after the event.
    ErrorChain error;
    // True from just before the procedure is handed to a thread until run
    // has returned (its last write); the owner deletes it only when false.
    std::atomic<bool> active{false};

private:
    DialogManager* manager_;
};

// Runs one operation (its type) on the worker thread.
class InstallationProcedure final : public TUtils::ThreadProcedure {
public:
    InstallationProcedure(DialogManager* manager, int type) : manager_(manager), type_(type) {}
    void run(void* data) override;
    const char* name() override { return "InstallOp"; }
    int type() const { return type_; }

    std::atomic<int> running{0};  // 1 while run executes
    std::atomic<bool> active{false};

private:
    DialogManager* manager_;
    int type_;
};

class DialogManager : public StartupDialogManager {
public:
    DialogManager(Installer* installer, InstallerUI* ui, PConsole* log);
    // Ends the worker threads first; a procedure whose run has not returned
    // is waited for (it uses this object and the installer), never deleted
    // under it.
    ~DialogManager() override;
    DialogManager(const DialogManager&) = delete;
    // Ends the worker threads and waits for work still running, then
    // deletes the procedures. The destructor calls it; a derived class
    // whose operations use its own members calls it first in its own
    // destructor, because the worker's calls reach the derived object only
    // until that destructor begins.
    void stopWork();
    DialogManager& operator=(const DialogManager&) = delete;

    // ---- start-up ----
    DialogManager* dialogManager() override { return this; }
    // Threaded front end (and not uninstalling): starts the initialisation
    // on the worker and returns; the run-UI event follows. Otherwise
    // initialises and runs the front end here.
    ErrorChain& start(ErrorChain& err) override;
    // A run a stop request ended (its rollback whole, or its uninstallation
    // ended where it was) ends with the stop's code, not as failed.
    bool operationFailed() override { return hasOperationFailed() && !stopRolledBack_ && !stopEndedUninstall_; }
    // An installation this run made and did not finish: cancelled (or
    // failed and not reverted), it is rolled back now; otherwise it is
    // complete (a description without a registration step) and its log's
    // in-progress mark goes.
    int endRun(int exitCode) override;
    // The run's ending (installer/core/startup_seams.h): after a stop
    // request, a cancel, a failure whose installation was undone, an end
    // before the first page; empty when the pages said how it ended.
    std::string runEnding() override;
    ErrorChain& initInstaller(ErrorChain& err);
    ErrorChain& runUI(ErrorChain& err);

    // ---- navigation ----
    void showFirstDialog();
    // -1 for a position outside the tables; else 1 when the sequence should
    // move on by itself, 0 otherwise.
    int setDialog(DialogPosition position);
    int setSubDialog(DialogPosition position);
    // 0, or -1 when a blocking condition keeps the user on the dialog (or
    // navigation is refused while the installer is busy).
    int nextDialog(int n);
    void previousDialog(int n);
    // n > 0 forward, n < 0 back, 0 nothing; refused while busy.
    void shiftDialog(int n);
    // The Cancel request of a button or the window's close box: asks the
    // front end, and cancels only when it confirms and no operation runs
    // and no Busy dialog is being entered. True when confirmed. After the
    // installation step the installation is rolled back first (on the
    // worker with a threaded front end: the run is cancelled when that has
    // ended), and the run ends with kCancelledExitCode. Once the wizard's
    // run is over (its removal done) nothing is asked: the run ends as
    // Finish ends it (isFinished), not as cancelled.
    bool requestCancel();
    // True on a page that ends the run when left forward (a Finish page:
    // the success, the failure, the removal's end): leaving it cancels
    // nothing, so the window's close box means its Finish there.
    bool onFinishPage();
    // A cancel now would remove an installation this run made (the
    // installation step ran, and nothing rolled it back yet): the question
    // says so.
    bool cancelRemovesInstallation() const;
    // The installation this run made is complete: registered (and its
    // post-install step, which nothing interrupts, run or running). No key
    // and no stop undoes it: a cancel ends the run as Finish does, with the
    // line that it is kept.
    bool installationComplete() const;
    // The earlier installation a cancel's rollback gives back ("Norda Demo
    // Tools 1.2 in /opt/x"): the one this run removed before it installed,
    // saved whole. "" when a rollback leaves nothing of the product.
    // Without `withFolder` only its name and version, for a heading.
    std::string restoredByRollback(bool withFolder = true) const;
    // The question a cancel asks while cancelRemovesInstallation holds:
    // what Yes does to this machine (the product removed, or the earlier
    // installation restored). Logged, as the question a person was asked.
    std::string rollbackQuestion();
    // The heading of the page a window shows while such a rollback runs
    // (`stage` 0), once it ended whole (1) or not (-1). Logged as well.
    std::string rollbackHeading(int stage);
    // A graphical run whose installation was cancelled and rolled back
    // shows how that ended until the person closes the window: any button,
    // the close box or Escape then ends the run as cancelled.
    bool showsRollbackEnd() const { return showsRollbackEnd_; }

    void evaluateTriggers(int bit, DialogPosition position);
    // 0 no record at the current position, 2 it has no blocking condition,
    // else 1 (nothing blocks) or 0; also stored in the DlgCondition role.
    int checkDialogCondition();
    // The operation that ran on the worker has ended (4316 handler).
    void operationFinished();
    void setTaskState(DialogPosition position, int index, int state);
    void updateTaskStates();

    // ---- events of the worker ----
    // Where the worker's events go; null restores the own queue.
    void setEventSink(DialogEventSink* sink);
    DialogEventSink* eventSink() { return sink_.load(); }
    DialogEventQueue& eventQueue() { return queue_; }
    // Handles one event on the driving thread: 4312 runs runUI (releasing
    // its error), 4316 operationFinished.
    void handleEvent(int eventId);
    // Handles every event of the own queue; returns how many.
    int dispatchQueuedEvents();

    // ---- state ----
    DialogPosition* getCurrentPosition() { return &position_; }
    int getOperationResult() const { return operationResult_; }
    int isCancelled() const { return cancelled_; }
    int isFinished() const { return finished_; }
    // A stop request taken while the run waits for the person (the wizard
    // on a page): the run ends as endForStopRequest says. False when there
    // is none, or while an operation runs (its end answers it).
    bool answerStopRequestBetweenSteps();
    // A stop request ended the run: its ending (runEnding) says how: the
    // installation kept (exit code 128 + the signal), rolled back (250, or
    // 255 when the rollback failed), or nothing changed (128 + the signal).
    bool stopAnswered() const { return stopAnswered_; }
    // True once any operation of this run failed; never cleared.
    bool hasOperationFailed() const { return operationFailed_.load(); }
    // True when the sequence holds the dialog of its work (the installation
    // or uninstallation run, or an embedded installation) and the run ended
    // without entering it: a refused licence, a "keep it" answer. Such a run
    // did nothing it was started for.
    bool endedBeforeItsWork();
    Installer* installer() { return installer_; }
    InstallerUI* ui() { return ui_; }
    FullInstallerInitializationProcedure* initProcedure() { return initProcedure_; }
    InstallationProcedure* operationProcedure() { return operationProcedure_; }

    // ---- operation and special dialogs, button and UI actions ----
    // True when the name is an operation dialog and its operation was run
    // or started.
    virtual bool startOperationDialog(DialogPosition position, const char* dialogName);
    // Runs the operation of that type (or kPostInstallOperation) on the
    // calling thread; 0 success.
    virtual int runOperation(int type);
    // The fixed work of a special dialog; true when the name was one. For
    // every dialog its result becomes the operation result, the elements
    // are shown, and a Busy dialog's busy state ends; the post-install
    // step of a threaded front end is only started here (its result comes
    // with the end of the operation).
    virtual bool handleSpecialDialog(DialogPosition position, DialogDescriptor& record, int& postInstallDone,
                                     bool& elementsShown);
    virtual void performButtonActions(const char* actionList);
    virtual void performUIAction(const char* action);

    // Stores an operation's result; a failure also makes the sticky failure.
    // Safe on the worker thread.
    void recordOperationResult(int result);

protected:
    // Starts operation `type` for the dialog at the position: state 1 and,
    // unthreaded, runs it here and moves on; threaded, hands it to the
    // worker. True when it ran or was started.
    bool beginOperation(DialogPosition position, int type);
    int enterDialog(DialogPosition position, DialogDescriptor& record);
    // 1 when the sequence moves on by itself from the entered record whose
    // work is done: an AutoNext one (unless its AutoCondition is false),
    // or a successful post-install step; else 0.
    int movesOnFrom(const DialogDescriptor& record, int postInstallDone);
    // A dialog's or sub-dialog's condition text: an error counts as true,
    // except for a dialog whose entry deletes or runs something: there it
    // is false, with a warning, and the run counts as failed.
    bool dialogShown(const DialogDescriptor* record);
    bool busy() const;
    void log(const char* format, ...) NORDA_PRINTF(2, 3);
    void setRoleVariable(int role, const char* value);
    // A record at a position, null outside the tables.
    DialogDescriptor* record(DialogPosition position);
    // Deletes a finished procedure; waits for one still running.
    template <class Procedure>
    void retire(Procedure*& procedure);

    int cancelled_ = 0;
    int operationResult_ = 0;
    int finished_ = 0;
    bool endTriggersDone_ = false;
    InstallerUI* ui_;
    Installer* installer_;
    PConsole* log_;
    VariableManager* variables_;
    DialogPosition position_;
    FullInstallerInitializationProcedure* initProcedure_ = nullptr;
    InstallationProcedure* operationProcedure_ = nullptr;
    TUtils::WinThreadManager* threadManager_ = nullptr;

private:
    // Rolls back what this run installed, saying so; with a threaded front
    // end on the worker, the run being cancelled when it has ended.
    void rollBackCancelledInstallation();
    // Says how the rollback of a cancel ended, and sets the exit code.
    void sayRolledBack(int result);
    std::string staysSuffix() const;
    // The ending of a failed installation whose changes were undone
    // (`result` 0) or not all: what this machine holds now.
    void sayFailureUndone(int result);
    // Runs a step that completes the installation (its registration, the
    // post-install step) as the installation step runs: on the console,
    // Ctrl+C meanwhile does not cut it off but is answered once it is done.
    int runCompletingStep(const std::function<int()>& step);
    // A stop request (SIGTERM, SIGHUP, or SIGINT where no console answers
    // it) taken while the run waited for a program: once the step that
    // waited has ended, the run ends as a cancel there would, with a line
    // naming the signal. Before the installation is complete (its journal
    // still marked) it is rolled back; after, it is kept and the run ends
    // with 128 + the signal. True when the run ends so. `inStep`: a step
    // ran when the request came (its line says the run ends after it);
    // otherwise the run was at a page and ends before its next step.
    bool endForStopRequest(bool inStep = true);

    std::atomic<bool> operationFailed_{false};
    bool workBegun_ = false;  // an operation of type 1 or 5 was begun
    // On the console, from the start of the installation step until the
    // post-install step is done (or a page ends the run), Ctrl+C is noted
    // instead of ending the process: a run ended between these steps would
    // leave its journal marked, and the next run would take the finished
    // installation for an interrupted one and roll it back. A question
    // asked meanwhile takes the key as a cancel, as always.
    std::unique_ptr<platform::CancelKeyNoted> installKeyNoted_;
    // The installation step of this run has run; a revert has run since.
    std::atomic<bool> installed_{false};
    std::atomic<bool> reverted_{false};
    // The removal step of this uninstallation has run and succeeded: the
    // product is gone, nothing is left for a cancel to stop or undo.
    std::atomic<bool> removalDone_{false};
    bool cancelAfterRevert_ = false;
    bool showsRollbackEnd_ = false;
    // A stop request was answered; the installation stays as it is.
    bool stopAnswered_ = false;
    bool keptAfterStop_ = false;
    // The registration of this run's installation succeeded.
    std::atomic<bool> registered_{false};
    // A failed installation's revert (not a cancel's) ran: its result.
    bool failureReverted_ = false;
    int failureRevertResult_ = 0;
    std::string ending_;  // the run's last line (runEnding)
    bool stopRolledBack_ = false;  // a stop request's rollback left nothing
    bool stopEndedUninstall_ = false;
    DialogEventQueue queue_;
    // Read by the worker when it posts.
    std::atomic<DialogEventSink*> sink_{&queue_};

    friend class FullInstallerInitializationProcedure;
    friend class InstallationProcedure;
};
