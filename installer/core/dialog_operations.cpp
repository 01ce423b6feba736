// What the dialog manager does when it enters a dialog whose name means
// work: the operation dialogs (install or uninstall, revert, cleanup,
// embedded installations, removing older installations) and the special
// dialogs (registration, pre-uninstall and post-install steps, blocking
// conditions, the error summary), and the actions of dialog buttons and of
// UI triggers.
//
// An operation's result is only recorded; a failure also sets the run's
// sticky failure (recordOperationResult), so a later dialog that reports
// success never turns a failed installation or uninstallation into a
// successful run.
#include <strings.h>

#include <cstring>
#include <string>

#include "common/failure_reason.h"
#include "common/text_utils.h"
#include "installer/core/dialog_conditions.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/protected_copy.h"
#include "installer/core/installer_ui.h"
#include "installer/core/triggers.h"
#include "installer/core/variable_manager.h"
#include "installer/core/web_address.h"
#include "platform/console_input.h"

namespace {

bool beginsWith(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool DialogManager::startOperationDialog(DialogPosition position, const char* dialogName) {
    const int type = operationDialogType(dialogName);
    if (type < 0) return false;
    return beginOperation(position, type);
}

int DialogManager::runOperation(int type) {
    switch (type) {
    case 0: return installer_->uninstallLegacyApplications(ui_);
    case 1:
        installer_->initFieldVariables();
        if (installer_->hasActionLog()) {
            const int result = installer_->uninstall(ui_, nullptr);
            if (result == 0) removalDone_.store(true);
            return result;
        }
        installed_.store(true);
        return installer_->install(ui_);
    case 2: {
        reverted_.store(true);
        const int result = installer_->revertInstallation(ui_);
        if (cancelAfterRevert_) return result;  // a cancel's: sayRolledBack says how it ended
        // A failed installation's revert: the run's last line says what this
        // machine holds now (an earlier installation given back, or nothing
        // of the product). A window's list ends with it as well, above the
        // failure page's errors.
        failureReverted_ = true;
        failureRevertResult_ = result;
        const std::string restored = restoredByRollback();
        // The failure page that follows says it as well, in every front end.
        setRoleVariable(RestoredInstallationRole, result == 0 && !restored.empty() ? "1" : "0");
        if (result == 0 && !restored.empty() && ui_->isGraphical()) {
            char name[512] = {};
            installer_->getFullname(name, sizeof name);
            const std::string text = std::string("The installation of ") + name + " is undone; " + restored +
                                     " is restored as it was before";
            log("%s", text.c_str());
            ui_->addNotice(text.c_str());
        }
        return result;
    }
    case 3: return installer_->revertUninstallation(ui_);
    case 4: return installer_->processCleanupLog(ui_);
    case 5: {
        installer_->initFieldVariables();
        DialogDescriptor* current = record(position_);
        const char* alias = current ? current->installerAlias.c_str() : nullptr;
        if (!alias || !*alias) {
            if (log_) log_->Alert("A \"EmbeddedInstall\" dialog without specified \"InstallerAlias\" attribute");
            return -1;
        }
        ErrorChain err;
        installer_->installEmbedded(err, alias, ui_);
        if (!err) return 0;
        RefString text = ErrorChain::toString(err);
        log("ERROR: %s", text.c_str());
        const int code = err.code();
        ErrorChain::release(err);
        // A failure never reads as success, whatever code it carries.
        return code != 0 ? code : -1;
    }
    case kPostInstallOperation: return installer_->postInstall(ui_);
    default: return 0;
    }
}

bool DialogManager::handleSpecialDialog(DialogPosition position, DialogDescriptor& entered, int& postInstallDone,
                                        bool& elementsShown) {
    const char* name = entered.name;
    auto showElements = [&] {
        if (!elementsShown) ui_->showElements(position.dialog, position.subDialog, true);
        elementsShown = true;
    };
    auto hold = [&] {
        ui_->showElements(position.dialog, position.subDialog, true);
        installer_->setInstallerState(InstallerState::Blocked);
        ui_->updateNavigation(position.dialog, position.subDialog);
    };
    int r = 0;
    bool special = true;
    // A failure that fails the run, not only this dialog.
    bool runFails = false;
    if (std::strcmp(name, "RegisterApplication") == 0) {
        if (installer_->hasActionLog()) {
            log("WARNING: Tried to register application during uninstallation");
            r = 1;
        } else {
            ErrorChain err;
            if (runCompletingStep([&] { return installer_->registerApplication(err) ? 1 : 0; }) == 0) {
                // Complete from here: no key and no stop undoes it.
                registered_.store(installed_.load());
            } else {
                RefString text = ErrorChain::toString(err);
                log("ERROR: RegisterApplication failed: %s", text.empty() ? "<Unknown>" : text.c_str());
                // A product left unregistered has no uninstall command: the
                // person is told why, and the run ends as failed.
                const std::string reason = failureReason(err);
                const std::string line = "FAILED to register the installation: " +
                                         (reason.empty() ? std::string("unknown error") : reason);
                if (ErrorList* errors = installer_->getErrorList()) errors->add(line.c_str());
                ui_->addDetail(line.c_str(), true);
                ErrorChain::release(err);
                r = 1;
                runFails = true;
            }
        }
    } else if (std::strcmp(name, "UnregisterApplication") == 0) {
        if (installer_->hasActionLog()) {
            char fullName[1024] = {};
            if (installer_->removalKeptForAnotherTry) {
                // The removal failed: the registered command is what
                // another try runs.
                log("The registration is kept: the uninstallation failed");
                r = 1;
            } else if (installer_->getFullname(fullName, sizeof fullName) != 0)
                r = 1;
            else
                r = installer_->unregisterApplication(fullName) ? 0 : 1;
            // The uninstalled product's protected copies go with it.
            if (r == 0) protected_copy::removeAll(fullName);
        }
    } else if (std::strcmp(name, "CleanupDetails") == 0) {
        installer_->showCleanupDetails(ui_);
        showElements();
    } else if (std::strcmp(name, "PreUninstall") == 0) {
        showElements();
        r = installer_->prepareUninstall(ui_, nullptr);
    } else if (std::strcmp(name, "PostInstall") == 0) {
        if (ui_->isThreaded()) {
            // On the worker, as the installation step: the window stays
            // alive while its programs run, navigation and Cancel answer
            // as they do while an operation runs, and the operation's end
            // (operationFinished) takes the step's result and moves on.
            beginOperation(position, kPostInstallOperation);
            return true;
        }
        r = runCompletingStep([&] { return installer_->postInstall(ui_); });
        if (r == 0) postInstallDone = 1;
        // A failure it reports (a journal it could not mark complete, a
        // registry write that failed) is the run's: the dialogs after it
        // do not make it a success.
        else runFails = true;
        // The installation's work is done: Ctrl+C has its usual effect again.
        installKeyNoted_.reset();
    } else if (std::strcmp(name, "AttachUSB") == 0 || std::strcmp(name, "DetachUSB") == 0) {
        if (!entered.condition) {
            auto* condition = new AttachedUsbCondition;
            installer_->initAttachedUsbCondition(*condition, entered);
            entered.condition = SharedPtr<DlgCondition>(condition);
        }
        if (entered.condition->check(installer_, ui_) == 0) {
            log("Found an attached USB device to the computer");
            hold();
        }
    } else if (std::strcmp(name, "RunningApps") == 0) {
        setRoleVariable(DlgConditionRole, "2");
        installer_->setInstallerState(InstallerState::Busy);
        ui_->updateNavigation(position.dialog, position.subDialog);
        // Built afresh at each entry: the programs running now count.
        auto* condition = new RunningAppsCondition;
        SharedPtr<DlgCondition> held(condition);
        installer_->initRunningAppsCondition(*condition, entered, ui_);
        setRoleVariable(DlgConditionRole, "0");
        const int passes = condition->check(installer_, ui_);
        if (passes == 0) {
            if (!ui_->isGraphical())
                condition->report(ui_,
                                  "The installation can not continue, because the processes listed above are running.");
            log("Running applications found");
            hold();
        } else {
            installer_->setInstallerState(InstallerState::Idle);
        }
        entered.condition = held;
    } else if (std::strcmp(name, "ExternalUninstall") == 0) {
        if (!entered.condition) {
            auto* condition = new ExternalInstallationCondition;
            installer_->uninstallExternalLegacyApplications(condition, &entered, ui_);
        }
        if (entered.condition && entered.condition->check(installer_, ui_) == 0 && !elementsShown) hold();
    } else if (std::strcmp(name, "Finish") == 0 || std::strcmp(name, "BadFinish") == 0) {
        installKeyNoted_.reset();
        showElements();
        char title[512];
        formatBounded(title, sizeof title, "%s errors summary:",
                      installer_->hasActionLog() ? "Uninstallation" : "Installation");
        ui_->showLastPageFailures(installer_->getErrorList(), title);
    } else {
        special = false;
    }

    // Every dialog that is no operation dialog leaves its own result (0 for
    // an ordinary one); an earlier failed operation stays in the run's
    // sticky failure.
    if (runFails)
        recordOperationResult(r);
    else
        operationResult_ = r;
    showElements();
    if ((entered.flags & DialogFlags::Busy) && installer_->getInstallerState() == InstallerState::Busy) {
        installer_->setInstallerState(InstallerState::Idle);
        ui_->updateNavigation(position.dialog, position.subDialog);
    }
    return special;
}

int DialogManager::runCompletingStep(const std::function<int()>& step) {
    int result = 0;
    if (ui_->isThreaded() || !installKeyNoted_) {
        result = step();
    } else {
        // Running, as the installation step: a key answered meanwhile (the
        // front end answers it as it reports) cannot abort it.
        const int state = installer_->getInstallerState();
        installer_->setInstallerState(InstallerState::Running);
        result = step();
        if (platform::takeCancelKey()) (void)ui_->confirmCancel();
        installer_->setInstallerState(state);
    }
    (void)endForStopRequest();
    return result;
}

void DialogManager::performButtonActions(const char* actionList) {
    if (!actionList) return;
    Table<RefString> parts;
    splitText(actionList, ';', parts, 0);
    for (RefString& piece : parts) {
        const char* part = piece.c_str() ? piece.c_str() : "";
        if (beginsWith(part, "Cancel")) {
            if (requestCancel() && !finished_) log("Cancelled by a button");
            return;
        }
        if (beginsWith(part, "Help")) {
            installer_->openHelpURL();
        } else if (beginsWith(part, "Run:")) {
            const char* tag = part + 4;
            if (!*tag) {
                log("WARNING: Empty action tag in a button!");
                continue;
            }
            const int result = installer_->runFiles(ui_, tag);
            if (result != 0) log("ERROR: Failed performing RunFiles(..) for %s (error: %d)", tag, result);
        } else if (beginsWith(part, "URL:")) {
            const char* url = part + 4;
            if (!*url) {
                log("WARNING: Empty URL in a button");
                continue;
            }
            // The address comes from the downloaded description and the
            // installer runs as root: only web addresses are opened, through
            // the one opening call, never as a program or a local document.
            std::string reason;
            if (!openWebAddress(url, log_, &reason))
                log("ERROR: Failed opening URL: %s (error: %s)", url, reason.empty() ? "<unknown>" : reason.c_str());
        } else if (beginsWith(part, "EvalTriggers")) {
            evaluateTriggers(TriggerMoment::Button, position_);
        } else if (beginsWith(part, "Iconize")) {
            ui_->windowAction(3);
        } else if (beginsWith(part, "ConfirmExit")) {
            ErrorChain err;
            if (ui_->setExitConfirmationDialog(err)) {
                RefString text = ErrorChain::toString(err);
                log("ERROR: Failed opening exit confirmation dialog: %s", text.empty() ? "<unknown>" : text.c_str());
                ErrorChain::release(err);
            }
        } else if (beginsWith(part, "ReturnFromExit")) {
            ErrorChain err;
            if (ui_->returnFromExitConfirmationDialog(err)) {
                RefString text = ErrorChain::toString(err);
                log("ERROR: Failed to return from exit confirmation dialog: %s",
                    text.empty() ? "<unknown>" : text.c_str());
                ErrorChain::release(err);
            }
        } else if (beginsWith(part, "ExitConfirmed")) {
            if (installed_.load() && !reverted_.load() && !installer_->hasActionLog() && !busy())
                rollBackCancelledInstallation();
            else
                cancelled_ = 1;
        } else {
            variables_->assign(part);
        }
    }
}

void DialogManager::performUIAction(const char* action) {
    if (!action || !*action) {
        log("WARNING: Attempting UI Action with no action specified");
        return;
    }
    if (strcasecmp(action, "hide") == 0)
        ui_->windowAction(2);
    else if (strcasecmp(action, "show") == 0)
        ui_->windowAction(1);
    else if (strcasecmp(action, "iconize") == 0)
        ui_->windowAction(3);
    else if (strcasecmp(action, "maximize") == 0)
        ui_->windowAction(4);
    else if (strcasecmp(action, "update") == 0)
        ui_->refreshDialog(position_.dialog, position_.subDialog, 31, true);
    else
        log("WARNING: Unrecognized UI Action: %s", action);
}
