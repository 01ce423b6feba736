// The dialog manager's cancel: the question a person is asked, the
// rollback of an installation cancelled after its installation step, the
// lines that say what this machine holds afterwards (an earlier
// installation restored, or nothing of the product left), the run's end
// when a cancel or a failure left an installation half done, and the
// run's one ending (its last line on standard output, in every front end).
#include "common/error.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"

bool DialogManager::cancelRemovesInstallation() const {
    return installed_.load() && !reverted_.load() && !registered_.load() && installer_ && !installer_->hasActionLog();
}

bool DialogManager::installationComplete() const {
    return installed_.load() && !reverted_.load() && registered_.load() && installer_ && !installer_->hasActionLog();
}

std::string DialogManager::runEnding() {
    if (!ending_.empty()) return ending_;
    // Ended before its first page (the wait for another run, a stop
    // request before the lock or right after it).
    if (installer_ && installer_->runEndedByRequest) return installer_->requestEnding;
    // Did what it was started for: the front end's line for that (an
    // unattended run's; a person read the last page).
    if (ui_ && !cancelled_ && !stopAnswered_ && operationResult_ == 0 && !hasOperationFailed() && !endedBeforeItsWork())
        return ui_->successEnding();
    return {};
}

std::string DialogManager::restoredByRollback(bool withFolder) const {
    return installer_ && installer_->restoredByRollback() ? installer_->replacedInstallationText(withFolder)
                                                          : std::string();
}

std::string DialogManager::rollbackQuestion() {
    char name[512] = {};
    installer_->getFullname(name, sizeof name);
    std::string text;
    if (const std::string restored = restoredByRollback(); !restored.empty())
        // Over an earlier installation the cancel gives that one back: the
        // product stays, as it was before this run.
        text = std::string("This installation of ") + name + " is done.\nCancelling now undoes it and restores the "
               "earlier installation,\n" + restored + ", as it was before.\n\nRestore " + restored + " and cancel?";
    else
        text = std::string(name) + " is installed.\nCancelling now removes it again: everything this\n"
               "installation did is undone.\n\nRemove " + name + " and cancel?";
    std::string logged = text;
    for (char& c : logged)
        if (c == '\n') c = ' ';
    log("Asking: %s", logged.c_str());
    return text;
}

std::string DialogManager::rollbackHeading(int stage) {
    char name[512] = {};
    installer_->getFullname(name, sizeof name);
    std::string heading;
    if (const std::string restored = restoredByRollback(false); !restored.empty()) {
        // The rollback gives the earlier installation back: the heading
        // names that one (where it is takes more room than a heading has:
        // the lines below the heading say it).
        if (stage == 0)
            heading = "Cancelled: restoring " + restored;
        else if (stage > 0)
            heading = "Cancelled: " + restored + " is restored";
        else
            heading = std::string("Cancelled: ") + name + " could not be rolled back completely";
    } else if (stage == 0) {
        heading = std::string("Cancelled: removing ") + name;
    } else if (stage > 0) {
        heading = std::string("Cancelled: ") + name + " is removed";
    } else {
        heading = std::string("Cancelled: ") + name + " could not be removed completely";
    }
    log("The page is headed \"%s\"", heading.c_str());
    return heading;
}

bool DialogManager::requestCancel() {
    if (showsRollbackEnd_) {
        // The rollback is over and shown: closing asks nothing more.
        cancelled_ = 1;
        return true;
    }
    if (installationComplete() && !ui_->isGraphical() && !busy()) {
        // Registered, its post-install step run: no key undoes it. Ctrl+C
        // on the console's last pages ends the run as Finish (the wizard's
        // close box there) does, and the run's last line says it is kept.
        char name[512] = {};
        installer_->getFullname(name, sizeof name);
        ending_ = std::string("The installation of ") + name + " is kept: the run was cancelled after it was complete";
        log("%s", ending_.c_str());
        finished_ = 1;
        return true;
    }
    if ((removalDone_.load() || installationComplete()) && ui_->isGraphical() && !busy()) {
        // The removal is done (or the installation complete): there is
        // nothing to cancel, and a question about cancelling it would only
        // mislead. The wizard ends as its
        // last page's Finish ends it: the steps before that page (the end
        // of the registration) run as Next runs them, asking nothing. (The
        // console takes Ctrl+C at a question as its answer; it goes on as
        // it did.)
        log("The run is over: Cancel ends it as Finish does");
        for (int step = 0; step <= installer_->getDialogCount() && !finished_ && !cancelled_; ++step)
            if (busy() || nextDialog(1) != 0) break;
        // A step that still works (an operation on the worker) keeps the
        // window until it ends.
        if (busy() || cancelled_) return cancelled_ != 0;
        finished_ = 1;
        return true;
    }
    const bool confirmed = ui_->confirmCancel();
    if (busy()) {
        // The worker (or the Busy dialog's work) still uses the installer;
        // ending the run now would tear it down under that work.
        if (confirmed) log("WARNING: Cancel refused while the installer is busy (state %d)", installer_->getInstallerState());
        return false;
    }
    if (!confirmed) return false;
    if (cancelRemovesInstallation()) {
        rollBackCancelledInstallation();
        return true;
    }
    // Before the installation step (or the removal) nothing was changed.
    // The console said so as the key was answered ("[CTRL-C] Aborting
    // installation..."); a window is gone once the run ends, and whoever
    // started it reads the ending on standard output.
    if (ui_->isGraphical() && ending_.empty()) {
        char name[512] = {};
        installer_->getFullname(name, sizeof name);
        ending_ = installer_->hasActionLog()
                      ? std::string("The uninstallation of ") + name + " was cancelled before it removed anything"
                      : std::string("The installation of ") + name + " was cancelled before it changed anything";
        log("%s", ending_.c_str());
    }
    cancelled_ = 1;
    return true;
}

void DialogManager::rollBackCancelledInstallation() {
    char name[512] = {};
    installer_->getFullname(name, sizeof name);
    char text[4096];  // room for the restored installation's folder
    // Where an earlier installation comes back, the line says so: the
    // product stays installed, in the folder it was in before this run.
    // Said as the rollback begins, so it says what is under way: whether it
    // finished is for the line at its end (an undo that cannot finish
    // leaves what stays, and its last line says where).
    const std::string restored = restoredByRollback();
    if (!restored.empty())
        formatBounded(text, sizeof text, "Cancelled: rolling back the installation of %s, and restoring %s", name,
                      restored.c_str());
    else
        formatBounded(text, sizeof text, "Cancelled: rolling back the installation of %s", name);
    log("%s", text);
    ui_->sayCancelRollback(text, 0);
    if (!ui_->isThreaded()) {
        reverted_.store(true);
        const int result = installer_->revertInstallation(ui_);
        if (result != 0) recordOperationResult(result);
        sayRolledBack(result);
        cancelled_ = 1;
        return;
    }
    // On the worker, as an operation: navigation and Cancel wait for it,
    // and the window shows its progress; its end cancels the run.
    cancelAfterRevert_ = true;
    beginOperation(position_, 2);
}

// What an undo that could not finish left where, for its last line.
std::string DialogManager::staysSuffix() const {
    const std::string stays = installer_ ? installer_->whatStays() : std::string();
    return stays.empty() ? stays : ": " + stays;
}

void DialogManager::sayRolledBack(int result) {
    char name[512] = {};
    installer_->getFullname(name, sizeof name);
    char text[4096];
    if (result != 0)
        formatBounded(text, sizeof text,
                      "ERROR: The installation of %s was cancelled, but could not be rolled back completely%s", name,
                      staysSuffix().c_str());
    else if (const std::string restored = restoredByRollback(); !restored.empty())
        formatBounded(text, sizeof text,
                      "The installation of %s was cancelled and rolled back; %s is restored as it was before", name,
                      restored.c_str());
    else
        formatBounded(text, sizeof text, "The installation of %s was cancelled and rolled back; nothing of it is left",
                      name);
    log("%s", text);
    // A window still shown keeps the result on its page until the person
    // closes it (operationFinished); said once there, not in a box besides.
    // Standard output reads it once, as the run's last line (runEnding).
    if (ui_->isGraphical()) ui_->sayCancelRollback(text, result == 0 ? 1 : -1);
    ui_->setExitCode(result == 0 ? kCancelledExitCode : -1);
    ending_ = text;
    // A stop request's rollback whole: the program the request ended is no
    // failure of the run's.
    if (stopAnswered_) stopRolledBack_ = result == 0;
}

void DialogManager::sayFailureUndone(int result) {
    if (!ending_.empty()) return;
    char name[512] = {};
    installer_->getFullname(name, sizeof name);
    char text[4096];
    if (result != 0)
        formatBounded(text, sizeof text,
                      "ERROR: The installation of %s failed, and what it had done could not be undone completely%s",
                      name, staysSuffix().c_str());
    else if (const std::string restored = restoredByRollback(); !restored.empty())
        formatBounded(text, sizeof text, "The installation of %s failed and is undone; %s is restored as it was before",
                      name, restored.c_str());
    else
        formatBounded(text, sizeof text, "The installation of %s failed: %s is not installed; what it had done is undone",
                      name, name);
    log("%s", text);
    ending_ = text;
}

int DialogManager::endRun(int exitCode) {
    // A failed installation whose revert (a page of its own) ran: the run's
    // last line says what was undone.
    if (failureReverted_ && !cancelled_ && !stopAnswered_) sayFailureUndone(failureRevertResult_);
    if (!installer_ || installer_->hasActionLog() || !installed_.load() || reverted_.load() || keptAfterStop_)
        return exitCode;
    if (cancelled_ || hasOperationFailed()) {
        // Cancelled (or failed) after the installation step by a way that
        // did not roll it back: nothing of it may stay half done.
        if (!installer_->installationInProgress() && !cancelled_) return exitCode;
        reverted_.store(true);
        char name[512] = {};
        installer_->getFullname(name, sizeof name);
        char text[1024];
        formatBounded(text, sizeof text, "The installation of %s did not finish; rolling it back", name);
        log("%s", text);
        if (cancelled_)
            ui_->sayCancelLine(text);
        else
            ui_->addDetail(text, true);
        const int result = installer_->revertInstallation(ui_);
        if (result != 0) recordOperationResult(result);
        if (cancelled_) {
            sayRolledBack(result);
            return result == 0 ? kCancelledExitCode : -1;
        }
        sayFailureUndone(result);
        return exitCode;
    }
    // Finished without a registration step: the installation is complete.
    // A journal that could not be finished (here or at an earlier step)
    // leaves an installation the next run rolls back: never a success.
    if (installer_->installationInProgress() && !installer_->finishJournal()) {
        // The reason is in installer_->journalUnfinished, said below.
    }
    installer_->sayJournalMarkLeft(ui_);
    if (!installer_->journalUnfinished.empty()) {
        // The next run goes by the protected copy (else the installed log):
        // without a mark there it keeps the installation.
        const bool rolledBack = installer_->journalMarkRemains();
        char text[1024];
        formatBounded(text, sizeof text,
                      rolledBack ? "ERROR: The installation could not be marked complete (%s); the next run of the "
                                   "installer rolls it back"
                                 : "WARNING: The installation could not be marked complete in its action log (%s); "
                                   "the copy the next run of the installer goes by says it is, and that run keeps it",
                      installer_->journalUnfinished.c_str());
        log("%s", text);
        ui_->addDetail(text, true);
        if (!rolledBack) return exitCode;
        if (!ui_->isGraphical()) ui_->showMessage(text, nullptr, MessageError, 0);
        return exitCode == 0 ? -1 : exitCode;
    }
    return exitCode;
}
