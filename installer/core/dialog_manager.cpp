// The dialog manager's sequencing: start, the initialisation and its
// procedures, entering dialogs, moving forward and back, task states and
// the events of the worker thread.
#include "installer/core/dialog_manager.h"

#include <cstdarg>
#include <cstring>

#include "common/strings.h"
#include "installer/core/conditions.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/variable_manager.h"
#include "platform/clock.h"
#include "platform/console_input.h"
#include "platform/process.h"
#include "platform/program_wait.h"

namespace {

// The order is part of the contract: isWork treats indexes 1 (CopyProgress) and 5
// (EmbeddedInstall) as the run's work, and a seventh entry would get type 6, which is
// kPostInstallOperation.
constexpr const char* kOperationDialogs[] = {"Uninstall",           "CopyProgress",        "RevertInstallation",
                                             "RevertUninstallation", "InstallationCleanup", "EmbeddedInstall"};

// Special dialogs whose entry changes the system beyond the dialogs: they
// run programs, stop processes, run uninstallers or remove registrations.
constexpr const char* kActingSpecialDialogs[] = {"PreUninstall", "PostInstall", "RunningApps", "ExternalUninstall",
                                                 "UnregisterApplication"};

// Asked by dialogShown when a condition cannot be evaluated. Every operation dialog counts as
// acting, and so do the special ones listed above; the match is exact, so a renamed dialog
// silently stops counting.
bool entryActs(const char* name) {
    if (operationDialogType(name) >= 0) return true;
    for (const char* acting : kActingSpecialDialogs)
        if (std::strcmp(name, acting) == 0) return true;
    return false;
}

// How long the destructor waits between notes that it is still waiting.
constexpr uint32_t kWaitNoteMs = 5000;

}  // namespace

int operationDialogType(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < int(sizeof kOperationDialogs / sizeof kOperationDialogs[0]); ++i)
        if (std::strcmp(name, kOperationDialogs[i]) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Procedures

void FullInstallerInitializationProcedure::run(void*) {
    ErrorChain result;
    manager_->initInstaller(result);
    ErrorChain::assign(error, result);
    ErrorChain::release(result);
    // The error must be stored before this post, because runUI reads it as soon as the event is
    // handled. The driving thread may get there while active is still true; retire waits out that
    // gap.
    manager_->sink_.load()->postDialogEvent(kDialogEventRunUI);
    // Last: after this the owner may delete the procedure.
    active.store(false);
}

// The result is recorded before the event goes out, since operationFinished reads it. Clearing
// active comes last because retire may delete this object right after it.
void InstallationProcedure::run(void*) {
    running.store(1);
    manager_->recordOperationResult(manager_->runOperation(type_));
    manager_->sink_.load()->postDialogEvent(kDialogEventOperationDone);
    running.store(0);
    active.store(false);
}

// ---------------------------------------------------------------------------
// Construction and destruction

DialogManager::DialogManager(Installer* installer, InstallerUI* ui, PConsole* log)
    : ui_(ui), installer_(installer), log_(log), variables_(installer ? installer->getVariableManager() : nullptr) {}

// Called in the destructor body, while queue_, sink_ and the other members still exist: a run that
// is just ending still records its result and posts to them.
DialogManager::~DialogManager() { stopWork(); }

void DialogManager::stopWork() {
    // The threads first: their work uses the procedures.
    delete threadManager_;
    // Cleared so that a second call does nothing: a derived destructor may call stopWork before
    // the base destructor calls it again.
    threadManager_ = nullptr;
    retire(operationProcedure_);
    retire(initProcedure_);
}

// Takes the pointer by reference and leaves it null, so a field can be retired repeatedly. It
// polls active until run has ended, so it must not be called from within that same run: it would
// wait forever.
template <class Procedure>
void DialogManager::retire(Procedure*& procedure) {
    if (!procedure) return;
    if (procedure->active.load()) {
        // Its run still uses this manager and the installer: deleting it, or
        // going on to delete them, would pull memory from under a thread.
        log("Waiting for the background work \"%s\" to end", procedure->name());
        uint32_t noted = platform::tickCount();
        while (procedure->active.load()) {
            platform::sleepMs(2);
            if (platform::tickCount() - noted >= kWaitNoteMs) {
                log("Still waiting for the background work \"%s\" to end", procedure->name());
                noted = platform::tickCount();
            }
        }
        log("The background work \"%s\" has ended", procedure->name());
    }
    delete procedure;
    procedure = nullptr;
}

void DialogManager::log(const char* format, ...) {
    if (!log_) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    formatBoundedV(line, sizeof line, format, args);
    va_end(args);
    log_->WriteLine(line);
}

// The installer maps the role to a variable name. A role without a name, or a manager without an
// installer, sets nothing.
void DialogManager::setRoleVariable(int role, const char* value) {
    if (!installer_ || !variables_) return;
    const char* name = installer_->getControlVariableName(role);
    if (name && *name) variables_->setValue(name, value);
}

DialogDescriptor* DialogManager::record(DialogPosition position) {
    return installer_ ? installer_->getDialog(position.dialog, position.subDialog) : nullptr;
}

// beginOperation sets Running and enterDialog sets Busy. Moving on needs Idle again, which is why
// the ends of operations set that state before they call nextDialog.
bool DialogManager::busy() const {
    const int state = installer_->getInstallerState();
    return state == InstallerState::Running || state == InstallerState::Busy;
}

// ---------------------------------------------------------------------------
// Start, initialisation, front end

ErrorChain& DialogManager::start(ErrorChain& err) {
    ErrorChain::release(err);
    if (ui_->isThreaded() && !installer_->isUninstallation()) {
        retire(initProcedure_);
        delete threadManager_;
        threadManager_ = TUtils::createThreadManager();
        initProcedure_ = new FullInstallerInitializationProcedure(this);
        // Set before the hand-over. Set afterwards, it could overwrite the false of a run that had
        // already ended, and retire would then wait forever.
        initProcedure_->active.store(true);
        // Without a pool thread the work runs here; the front end still gets
        // its event, so both ways look the same to it.
        if (!threadManager_ || threadManager_->startProcedure(initProcedure_, nullptr) != 0) {
            log("WARNING: No worker thread for the initialisation; it runs on this thread");
            initProcedure_->run(nullptr);
        }
        // An initialisation error is not returned this way, even when the work ran on this thread:
        // it stays in the procedure, and runUI reports it when the event is handled.
        return err;
    }
    if (initInstaller(err)) return err;
    return runUI(err);
}

ErrorChain& DialogManager::initInstaller(ErrorChain& err) {
    ErrorChain::release(err);
    if (!installer_->isUninstallation()) {
        if (installer_->loadRemainingPackageData(err)) return err;
        if (installer_->initEmbeddedInstallations(err)) return err;
    }
    const int result = installer_->initialize(ui_);
    // A refusal text gives the chain a specific inner error under the general message; without one
    // the general message stands alone with the result code.
    if (result != 0 && !installer_->loadRefusal.empty()) {
        newError(err, "Installer::readFileSets", result, "%s", installer_->loadRefusal.c_str());
        return wrapError(err, err, "DialogManager::initInstaller", result,
                         "Exctacting information for installation failed.");
    }
    if (result != 0)
        return newError(err, "DialogManager::initInstaller", result, "Exctacting information for installation failed.");
    return err;
}

ErrorChain& DialogManager::runUI(ErrorChain& err) {
    ErrorChain::release(err);
    // Only the threaded start creates this procedure. On the other path start has already returned
    // the initialisation error and does not get here.
    if (initProcedure_ && initProcedure_->error) {
        RefString text = ErrorChain::toString(initProcedure_->error);
        log("Failed to initialize the installer: %s", text.c_str());
        ui_->exitUI();
        return newError(err, "DialogManager::runUI", -1, "Failed to initialize the installer");
    }
    log("Starting installation UI");
    const int result = ui_->startUI();
    // Called before the result is looked at, so the front end is finished after a failed startup
    // too.
    ui_->finishUI();
    if (result != 0) {
        log("ERROR: There were errors during the installation UI startup %d", result);
        return newError(err, "DialogManager::runUI", -1, "installation UI startup failed");
    }
    return err;
}

// ---------------------------------------------------------------------------
// Events

void DialogManager::setEventSink(DialogEventSink* sink) { sink_.store(sink ? sink : &queue_); }

// Runs on the driving thread. The error of runUI is dropped because runUI has already logged it,
// and an unknown event id is ignored.
void DialogManager::handleEvent(int eventId) {
    if (eventId == kDialogEventRunUI) {
        ErrorChain err;
        runUI(err);
        ErrorChain::release(err);
    } else if (eventId == kDialogEventOperationDone) {
        operationFinished();
    }
}

// take releases the queue's lock before the handler runs, so a handler may post again. Such an
// event is handled in the same call: if operationFinished moves to an operation that finds no
// worker thread, its event is taken next and the count is 2.
int DialogManager::dispatchQueuedEvents() {
    int handled = 0;
    int eventId = 0;
    while (queue_.take(eventId)) {
        handleEvent(eventId);
        ++handled;
    }
    return handled;
}

// ---------------------------------------------------------------------------
// Operation results

void DialogManager::recordOperationResult(int result) {
    // operationResult_ holds the latest result, while operationFailed_ stays set. With results 3,
    // 0 and 5 it ends as 5, and the error line and the role variable are written once, for the 3.
    operationResult_ = result;
    if (result == 0) return;
    if (!operationFailed_.exchange(true)) {
        log("ERROR: An operation failed (result %d); the run ends as failed", result);
        // A front end that ignores errors leaves the error variables alone,
        // as the installation run does.
        if (ui_->ignoreErrors() == 0)
            setRoleVariable(installer_->hasActionLog() ? UninstallErrorRole : InstallErrorRole, "1");
    }
}

namespace {
// The operations that do what a run is started for.
bool isWork(int type) { return type == 1 || type == 5; }
}  // namespace

// Looks at each dialog's own page and then its sub-dialogs for a name of type 1 or 5. Condition
// texts are not asked, so a work dialog that was passed over still counts as one the run did not
// enter.
bool DialogManager::endedBeforeItsWork() {
    if (workBegun_ || !installer_) return false;
    for (int dialog = 0; dialog < installer_->getDialogCount(); ++dialog) {
        const DialogDescriptor* own = record({dialog, -1});
        if (own && isWork(operationDialogType(own->name))) return true;
        const int subDialogs = installer_->getSubDialogCount(dialog);
        for (int sub = 0; sub < subDialogs; ++sub) {
            const DialogDescriptor* at = record({dialog, sub});
            if (at && isWork(operationDialogType(at->name))) return true;
        }
    }
    return false;
}

// Without a threaded front end the operation is over when this returns and the state is Idle
// again. With one the state stays Running until operationFinished handles the event, and
// navigation is refused until then.
bool DialogManager::beginOperation(DialogPosition position, int type) {
    if (isWork(type)) workBegun_ = true;
    ui_->showElements(position.dialog, position.subDialog, true);
    installer_->setInstallerState(InstallerState::Running);
    ui_->updateNavigation(position.dialog, position.subDialog);
    if (!ui_->isThreaded()) {
        // Made once and kept in a member, so it outlives this operation; the local one in the
        // block below ends with the operation it covers.
        if (type == 1 && !installKeyNoted_) installKeyNoted_ = std::make_unique<platform::CancelKeyNoted>();
        {
            // Ctrl+C while the operation runs on this thread (the console)
            // does not cut it off midway: the front end says that it runs
            // and cannot be aborted, as it reports its progress and once
            // more at its end for a key pressed after its last report.
            platform::CancelKeyNoted noted;
            recordOperationResult(runOperation(type));
            if (platform::takeCancelKey()) (void)ui_->confirmCancel();
        }
        // Must come before nextDialog, which refuses to move while the state is Running.
        installer_->setInstallerState(InstallerState::Idle);
        ui_->updateNavigation(-1, -1);
        if (endForStopRequest()) return true;
        DialogDescriptor* current = record(position_);
        // Without a graphical front end the move is left to the return value of enterDialog, which
        // movesOnFrom makes 1 for an AutoNext dialog.
        if (current && (current->flags & DialogFlags::AutoNext) && ui_->isGraphical()) nextDialog(1);
        return true;
    }
    if (!threadManager_) threadManager_ = TUtils::createThreadManager();
    // The previous procedure is kept until now because operationFinished reads its type. That
    // handler can lead straight here through nextDialog while the old run is still in its last
    // lines, so retire may wait briefly.
    retire(operationProcedure_);
    operationProcedure_ = new InstallationProcedure(this, type);
    operationProcedure_->active.store(true);
    if (!threadManager_ || threadManager_->startProcedure(operationProcedure_, nullptr) != 0) {
        log("WARNING: No worker thread for the operation; it runs on this thread");
        // This run also posts its event, so the state stays Running and operationFinished still
        // does the rest, as after a worker's run.
        operationProcedure_->run(nullptr);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Entering dialogs

int DialogManager::enterDialog(DialogPosition position, DialogDescriptor& entered) {
    log("Setting dialog \"%s\" (%d, %d)", entered.name.c_str(), position.dialog, position.subDialog);
    setRoleVariable(DlgConditionRole, "0");
    bool elementsShown = false;
    // The state is set before the DlgEval triggers run, so navigation is refused during them.
    // elementsShown tells handleSpecialDialog that the elements are already on display.
    if (entered.flags & DialogFlags::Busy) {
        installer_->setInstallerState(InstallerState::Busy);
        ui_->updateNavigation(position.dialog, position.subDialog);
        ui_->showElements(position.dialog, position.subDialog, true);
        elementsShown = true;
        evaluateTriggers(TriggerMoment::DlgEval, position);
    }
    int postInstallDone = 0;
    bool started = startOperationDialog(position, entered.name);
    if (!started) {
        handleSpecialDialog(position, entered, postInstallDone, elementsShown);
        // The post-install step handed to the worker: its end moves on.
        started = installer_->getInstallerState() == InstallerState::Running;
    }
    // Nothing may move on yet: operationFinished decides that once the worker has ended. A 1 here
    // would count as a further step in nextDialog.
    if (ui_->isThreaded() && started) return 0;
    return movesOnFrom(entered, postInstallDone);
}

// A false AutoCondition also holds back a finished post-install step: with AutoNext set and
// postInstallDone 1 the result is 0. Without AutoNext the condition is not asked and the result is
// postInstallDone.
int DialogManager::movesOnFrom(const DialogDescriptor& entered, int postInstallDone) {
    if (!(entered.flags & DialogFlags::AutoNext)) return postInstallDone;
    const char* autoCondition = entered.autoCondition.c_str();
    if (autoCondition && *autoCondition && variables_->evaluateCondition(autoCondition) == 0) return 0;
    return 1;
}

// Retained elements, stored values and End triggers belong to the dialog being left, so they come
// while position_ still names it. Then position_ moves, and the Start triggers run before the new
// page is shown.
int DialogManager::setDialog(DialogPosition position) {
    if (position.dialog < 0 || position.dialog >= installer_->getDialogCount()) return -1;
    if (DialogDescriptor* current = record(position_)) {
        for (RefString& name : current->retained) ui_->keepElement(name.c_str());
    }
    ui_->storeDialogValues(position_.dialog);
    ui_->clearTaskList();
    ui_->destroySubDialog();
    // nextDialog may already have run these for the dialog being left, and then sets the flag so
    // that they run once. It is cleared here for the next departure.
    if (!endTriggersDone_) evaluateTriggers(TriggerMoment::End, position_);
    endTriggersDone_ = false;
    // A sub-dialog in the argument is dropped: this always lands on the dialog's own page, and
    // callers follow with setSubDialog where there is one.
    position_ = {position.dialog, -1};
    evaluateTriggers(TriggerMoment::Start, position_);
    ui_->leaveDialog(position.dialog);
    ui_->showDialog(position.dialog);
    return enterDialog(position_, *record(position_));
}

// Keeps the same order as setDialog. Coming from the dialog's own page, it runs that page's End
// triggers before the Start triggers of the sub-dialog.
int DialogManager::setSubDialog(DialogPosition position) {
    if (position.dialog < 0 || position.dialog >= installer_->getDialogCount() || position.subDialog < 0) return -1;
    DialogDescriptor* target = record(position);
    if (!target) return -1;
    if (DialogDescriptor* current = record(position_)) {
        for (RefString& name : current->retained) ui_->keepElement(name.c_str());
    }
    ui_->storeSubDialogValues(position_.dialog, position_.subDialog);
    if (!endTriggersDone_) evaluateTriggers(TriggerMoment::End, position_);
    endTriggersDone_ = false;
    position_ = position;
    evaluateTriggers(TriggerMoment::Start, position_);
    DialogDescriptor* main = record({position.dialog, -1});
    // Task i belongs to sub-dialog i. The list may be shorter than the sub-dialogs, and then there
    // is no task to mark as current.
    if (position.subDialog < main->tasks.count) {
        TaskDescriptor& task = main->tasks[position.subDialog];
        task.state = 1;
        char label[512];
        copyBounded(label, task.currentLabel, sizeof label);
        ui_->setTaskState(task.name, label, 1);
    }
    ui_->leaveSubDialog(position.dialog, position.subDialog);
    ui_->showSubDialog(position.dialog, position.subDialog);
    return enterDialog(position_, *target);
}

// Dialog 0 is entered without asking dialogShown, and the results of setDialog and setSubDialog
// are not used here.
void DialogManager::showFirstDialog() {
    position_ = {0, -1};
    setDialog(position_);
    DialogDescriptor* first = record({0, -1});
    if (first && (first->flags & DialogFlags::HasSubDialogs)) {
        position_.subDialog = 0;
        setSubDialog(position_);
    }
}

void DialogManager::evaluateTriggers(int bit, DialogPosition position) {
    if (DialogDescriptor* at = record(position)) installer_->evaluateTriggers(bit, at->triggers, ui_);
}

// A dialog without a blocking condition returns 2, but the role variable becomes "1" as for a
// condition that holds; only 0 is stored as "0".
int DialogManager::checkDialogCondition() {
    DialogDescriptor* current = record(position_);
    int result = 0;
    if (current) result = current->condition ? (current->condition->check(installer_, ui_) != 0 ? 1 : 0) : 2;
    setRoleVariable(DlgConditionRole, result != 0 ? "1" : "0");
    return result;
}

bool DialogManager::dialogShown(const DialogDescriptor* shown) {
    if (!shown || !shown->conditionText[0]) return true;
    const int result = variables_->evaluateCondition(shown->conditionText);
    if (result != kConditionError) return result != 0;
    // The same unreadable condition is decided by the kind of dialog: an ordinary page is shown,
    // while CopyProgress is passed over and the run fails.
    if (!entryActs(shown->name)) {
        log("WARNING: The condition of dialog \"%s\" could not be evaluated and counts as true: %s", shown->name.c_str(),
            shown->conditionText.c_str());
        return true;
    }
    // Entering this dialog would change the system on a condition nobody
    // can read: it is passed over, and the run does not end as a success.
    log("WARNING: The condition of dialog \"%s\" could not be evaluated; the dialog is passed over: %s", shown->name.c_str(),
        shown->conditionText.c_str());
    if (!operationFailed_.exchange(true)) log("ERROR: The run ends as failed: a dialog that acts was passed over");
    return false;
}

// ---------------------------------------------------------------------------
// Moving

void DialogManager::shiftDialog(int n) {
    if (n > 0)
        nextDialog(n);
    else if (n < 0)
        previousDialog(-n);
}

// A Finish flag on the dialog's own page holds for all its sub-dialogs; one on a sub-dialog counts
// only while that one is current. The answer is about position_, not about a place nextDialog is
// probing.
bool DialogManager::onFinishPage() {
    if (showsRollbackEnd_) return true;
    DialogDescriptor* main = record({position_.dialog, -1});
    if (!main) return false;
    if (main->flags & DialogFlags::Finish) return true;
    if (main->flags & DialogFlags::HasSubDialogs) {
        DialogDescriptor* sub = record(position_);
        if (sub && position_.subDialog >= 0 && (sub->flags & DialogFlags::Finish)) return true;
    }
    return false;
}

// Returns -1 only before anything has moved on. Once the loop is reached the answer is 0, also
// when the run ends or stops early at a blocking condition.
int DialogManager::nextDialog(int n) {
    if (busy()) {
        log("WARNING: Navigation refused while the installer is busy (state %d)", installer_->getInstallerState());
        return -1;
    }
    // Must precede the onFinishPage test, which is true in this state as well and would end the
    // run as finished instead of cancelled.
    if (showsRollbackEnd_) {
        cancelled_ = 1;
        return 0;
    }
    if (onFinishPage()) {
        finished_ = 1;
        return 0;
    }

    // The blocking conditions of the dialog being left.
    if (DialogDescriptor* main = record({position_.dialog, -1})) {
        if (main->condition && main->condition->check(installer_, ui_) == 0 &&
            !(main->flags & DialogFlags::WeakCondition)) {
            // The page is entered again, which repeats its triggers and its special work, and the
            // condition is then asked a second time. Only if it still fails does the user stay
            // here.
            setDialog(position_);
            main = record({position_.dialog, -1});
            if (main && main->condition && main->condition->check(installer_, ui_) == 0) return -1;
        }
        main = record({position_.dialog, -1});
        if (main && (main->flags & DialogFlags::HasSubDialogs)) {
            DialogDescriptor* sub = record(position_);
            if (sub && position_.subDialog >= 0 && sub->condition && sub->condition->check(installer_, ui_) == 0 &&
                !(sub->flags & DialogFlags::WeakCondition)) {
                setSubDialog(position_);
                sub = record(position_);
                if (sub && sub->condition && sub->condition->check(installer_, ui_) == 0) return -1;
            }
        }
    }

    const int count = installer_->getDialogCount();
    // p runs ahead of position_: passing over a hidden dialog changes p alone, and position_
    // follows when setDialog or setSubDialog enters a page.
    DialogPosition p = position_;
    // n counts the steps still owed. A pass that enters a plain page turns 1 into 1 + 0 - 1 = 0
    // and stops; an AutoNext page returns 1, so 1 + 1 - 1 = 1 and another pass follows.
    // Passed-over dialogs cost nothing.
    while (n >= 1) {
        if (finished_) return 0;
        DialogDescriptor* at = record({p.dialog, -1});
        // Running past the last dialog ends the run as failed, so a sequence has to reach a Finish
        // page before its table ends.
        if (p.dialog >= count ||
            (at && (at->flags & DialogFlags::HasSubDialogs) && p.subDialog >= at->subDialogs.count)) {
            log("ERROR: Bad dialog next shifting. Current dialogs: (%d, %d) - Next dialogs: (%d, %d)",
                position_.dialog, position_.subDialog, p.dialog, p.subDialog);
            recordOperationResult(1);
            finished_ = 1;
            return 0;
        }
        // Asked again on every pass, because an earlier pass may have entered a Finish page that
        // returned 1.
        if (onFinishPage()) {
            finished_ = 1;
            return 0;
        }
        // Run before the condition texts of the dialogs ahead are evaluated. The flag keeps
        // further passes over hidden dialogs, and the setDialog that follows, from running them
        // again.
        if (!endTriggersDone_) {
            evaluateTriggers(TriggerMoment::End, position_);
            endTriggersDone_ = true;
        }
        // With three sub-dialogs the own page (-1) leads to 0, then 1, then 2; at 2 the test 2 < 2
        // fails and the next dialog is due.
        if (at && (at->flags & DialogFlags::HasSubDialogs) && p.subDialog < at->subDialogs.count - 1) {
            p.subDialog += 1;
            if (!dialogShown(&at->subDialogs[p.subDialog])) continue;
            // The task of the sub-dialog being left is done.
            if (operationResult_ == 0) {
                // Uses position_ because p already names the next sub-dialog. On the dialog's own
                // page the index is -1, which setTaskState ignores.
                setTaskState(position_, position_.subDialog, 2);
            } else if (DialogDescriptor* main = record({position_.dialog, -1})) {
                // The last operation failed, so the task is marked 3 instead of 2; the finish
                // label is used for both, or the current label if there is none.
                if (position_.subDialog >= 0 && position_.subDialog < main->tasks.count) {
                    TaskDescriptor& task = main->tasks[position_.subDialog];
                    task.state = 3;
                    char label[512];
                    copyBounded(label, task.finishLabel[0] ? task.finishLabel : task.currentLabel, sizeof label);
                    ui_->setTaskState(task.name, label, 3);
                }
            }
            n += setSubDialog(p);
        } else {
            p.dialog += 1;
            p.subDialog = 0;
            // There is no record to read at this index; the next pass takes the error branch
            // above.
            if (p.dialog >= count) continue;
            DialogDescriptor& next = installer_->dialogs[p.dialog];
            const bool withSubDialogs = (next.flags & DialogFlags::HasSubDialogs) != 0;
            // An empty sub-dialog list needs -1: with 0 the next pass would see 0 >= 0 and report
            // a bad position.
            if (withSubDialogs && next.subDialogs.count == 0) p.subDialog = -1;
            // When hidden, a dialog with three sub-dialogs leaves p.subDialog at 2, so the next
            // pass fails 2 < 2 and goes to the next dialog. With none it is -1, and -1 < -1 fails
            // as well.
            if (!dialogShown(&next)) {
                // Passed over whole: the next pass moves to the dialog after.
                p.subDialog = next.subDialogs.count - 1;
                continue;
            }
            n += setDialog(p);
            if (withSubDialogs && next.subDialogs.count > 0) n += setSubDialog(p);
        }
        // An operation now runs on the worker: nothing more moves until it
        // has ended.
        if (busy()) return 0;
        DialogDescriptor* reached = record({p.dialog, -1});
        // A blocking condition that already holds leads straight on, as n gains the step this pass
        // uses up. One that fails stops the move here and drops any steps still owed.
        if (reached && reached->condition) {
            if (reached->condition->check(installer_, ui_) == 0) return 0;
            n += 1;
        }
        if (reached && (reached->flags & DialogFlags::HasSubDialogs)) {
            DialogDescriptor* sub = record(p);
            if (sub && p.subDialog >= 0 && sub->condition) {
                if (sub->condition->check(installer_, ui_) == 0) return 0;
                n += 1;
            }
        }
        n -= 1;
    }
    return 0;
}

// Unlike nextDialog, this enters only the final target. From dialog 3 with n = 2 and dialog 2
// hidden, p goes to 2 without counting, to 1 (n = 1) and to 0 (n = 0), and only dialog 0 is shown.
void DialogManager::previousDialog(int n) {
    if (n <= 0) return;
    if (busy()) {
        log("WARNING: Navigation refused while the installer is busy (state %d)", installer_->getInstallerState());
        return;
    }
    DialogPosition p = position_;
    while (n > 0) {
        DialogDescriptor* at = record({p.dialog, -1});
        // Going back with no shown dialog left before the current one ends here and makes the run
        // a failed one.
        if (p.dialog < 0 || (at && (at->flags & DialogFlags::HasSubDialogs) && p.subDialog < 0)) {
            log("ERROR: Bad dialog back shifting. Current dialog: %d, current subdialog: %d", position_.dialog,
                position_.subDialog);
            recordOperationResult(1);
            finished_ = 1;
            return;
        }
        if (at && (at->flags & DialogFlags::HasSubDialogs) && p.subDialog > 0) {
            // Each sub-dialog stepped back over has its task reset to unreached, including one
            // that dialogShown hides.
            setTaskState(p, p.subDialog, 0);
            p.subDialog -= 1;
            if (dialogShown(&at->subDialogs[p.subDialog])) {
                n -= 1;
                if (n == 0) {
                    setSubDialog(p);
                    return;
                }
            }
            continue;
        }
        p.dialog -= 1;
        if (p.dialog < 0) continue;
        DialogDescriptor& previous = installer_->dialogs[p.dialog];
        const bool withSubDialogs = (previous.flags & DialogFlags::HasSubDialogs) != 0;
        // An empty list gives 0 here, not -1, because a negative sub-dialog counts as a bad
        // position when going back.
        p.subDialog = withSubDialogs ? (previous.subDialogs.count > 0 ? previous.subDialogs.count - 1 : 0) : -1;
        if (!dialogShown(&previous)) {
            // With 0 the next pass skips this dialog's sub-dialogs and goes on to the dialog
            // before it.
            p.subDialog = 0;
            continue;
        }
        // The dialog is shown but its last sub-dialog is not: p stays in this dialog, and the next
        // passes look backwards through its other sub-dialogs.
        if (withSubDialogs && previous.subDialogs.count > 0 && !dialogShown(&previous.subDialogs[p.subDialog]))
            continue;
        n -= 1;
        if (n == 0) {
            setDialog(p);
            if (withSubDialogs && previous.subDialogs.count > 0) setSubDialog(p);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Tasks

void DialogManager::setTaskState(DialogPosition position, int index, int state) {
    // An index without a task is ignored; callers rely on this when they stand on a dialog's own
    // page.
    DialogDescriptor* main = record({position.dialog, -1});
    if (!main || index < 0 || index >= main->tasks.count) return;
    TaskDescriptor& task = main->tasks[index];
    int shown = state;
    // 4 is only a way of showing a task whose enable condition does not hold. The real state is
    // kept, so updateTaskStates can bring it back when the condition holds again.
    if (state != 4) task.state = state;
    // A task reset to 0 with a false condition is therefore stored as 0 but shown as 4.
    if (state == 0 && task.enableCondition[0] && variables_->evaluateCondition(task.enableCondition) == 0) shown = 4;
    const char* label = "";
    switch (shown) {
    case 0:
    case 4: label = task.unreachedLabel[0] ? task.unreachedLabel : task.currentLabel; break;
    case 1: label = task.currentLabel; break;
    case 2:
    case 3: label = task.finishLabel[0] ? task.finishLabel : task.currentLabel; break;
    default: break;
    }
    char text[512];
    copyBounded(text, label, sizeof text);
    ui_->setTaskState(task.name, text, shown);
}

void DialogManager::updateTaskStates() {
    DialogDescriptor* main = record({position_.dialog, -1});
    if (!main) return;
    // Only tasks after the current sub-dialog are refreshed; on the dialog's own page -1 + 1 = 0
    // covers the whole list.
    for (int i = position_.subDialog + 1; i < main->tasks.count; ++i) {
        TaskDescriptor& task = main->tasks[i];
        if (!task.enableCondition[0]) continue;
        // Any result other than 1, an evaluation error included, shows the task as 4.
        if (variables_->evaluateCondition(task.enableCondition) == 1)
            setTaskState(position_, i, task.state);
        else
            setTaskState(position_, i, 4);
    }
}

void DialogManager::operationFinished() {
    installer_->setInstallerState(InstallerState::Idle);
    ui_->updateNavigation(-1, -1);
    // When a cancel's rollback has just ended, the stop request is not answered here; the branch
    // below ends that run.
    if (!cancelAfterRevert_ && endForStopRequest()) return;
    if (cancelAfterRevert_) {
        cancelAfterRevert_ = false;
        sayRolledBack(operationResult_);
        // The window stays on the page that says how the rollback ended;
        // the person's next press or the close box ends the run. A stop
        // request ends it at once: nobody may be there to press.
        if (ui_->isGraphical() && !stopAnswered_)
            showsRollbackEnd_ = true;
        else
            cancelled_ = 1;
        return;
    }
    // Still the dialog that started the operation, because navigation was refused while it ran.
    DialogDescriptor* current = record(position_);
    if (operationProcedure_ && operationProcedure_->type() == kPostInstallOperation) {
        // As the step on this thread would have: a successful one is left
        // by itself, with or without AutoNext.
        if (current && movesOnFrom(*current, operationResult_ == 0 ? 1 : 0)) nextDialog(1);
        return;
    }
    // The result is not asked: a failed operation on an AutoNext dialog moves on too, and
    // nextDialog then marks the task of the sub-dialog being left as 3.
    if (current && (current->flags & DialogFlags::AutoNext) && ui_->isGraphical()) nextDialog(1);
}
