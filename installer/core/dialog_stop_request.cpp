// The dialog manager's answer to a stop request (platform/program_wait.h):
// a signal that would end the installer, taken from the run's first change
// to its end, ends the run at its next step as a cancel there would, with
// one line naming the signal and what became of the program it reached.
// Before the installation is complete it is rolled back; after, it is kept
// and the run's last line says so.
#include <csignal>
#include <cstdio>
#include <string>

#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "platform/console_input.h"
#include "platform/process.h"
#include "platform/program_wait.h"

// The stop line's second half: what became of the program the request
// reached, or that the run ends where it was.
namespace {

std::string stopRequestOutcome(const platform::StopRequest& request, bool inStep) {
    if (request.programKilled)
        return "the program the run waited for did not end within " + std::to_string(platform::kStopKillGraceMs / 1000) +
               " seconds of the signal and was killed (signal 9)";
    if (request.reachedProgram) return "the program the run waited for was given the signal and has ended";
    // At a page (a question, a pager) no step runs that could end first.
    return inStep ? "the run ends after the step it was in" : "the run ends before its next step";
}

}  // namespace

bool DialogManager::answerStopRequestBetweenSteps() {
    // An operation's end answers a request taken while it ran.
    if (operationProcedure_ && operationProcedure_->active.load()) return false;
    if (installer_->getInstallerState() == InstallerState::Running) return false;
    return endForStopRequest(false);
}

bool DialogManager::endForStopRequest(bool inStep) {
    const platform::StopRequest request = platform::stopRequest();
    const int signal = request.signal;
    if (signal == 0 || stopAnswered_) return false;
    stopAnswered_ = true;
    const std::string line = "Stopped by " + platform::signalText(signal) + ": " + stopRequestOutcome(request, inStep);
    log("%s", line.c_str());
    // The terminal echoed the interrupt key ("^C") where its line was: the
    // answer starts a line of its own.
    if (signal == SIGINT && platform::standardOutputIsTerminal()) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    // Said in a quiet run too, and seen at once; a window says it on
    // standard output as well, where whoever sent the signal reads.
    if (ui_->isGraphical())
        ui_->sayCancelLine(line.c_str());
    else
        ui_->addNotice(line.c_str());
    char name[512] = {};
    installer_->getFullname(name, sizeof name);
    // This run's installation, not rolled back: before it is complete (its
    // journal still marked, its registration not done) it is rolled back;
    // after, no stop undoes it.
    const bool installedHere = installed_.load() && !reverted_.load() && !installer_->hasActionLog();
    if (installedHere && !registered_.load() && installer_->installationInProgress()) {
        rollBackCancelledInstallation();
        return true;
    }
    if (installedHere) {
        // Complete: nothing of it is undone. The run's last line says so.
        keptAfterStop_ = true;
        ending_ = std::string("The installation of ") + name + " is kept: " +
                  (request.reachedProgram ? "the post-install step was stopped by "
                                          : "the run was stopped after it was complete by ") +
                  platform::signalText(signal);
    } else if (installer_->hasActionLog()) {
        // An uninstallation ends where it was (its removal, once begun,
        // is never cut off midway), said last with the code of a stop.
        ending_ = std::string("The uninstallation of ") + name +
                  (removalDone_.load() ? " was stopped after its removal by " : " ended early: it was stopped by ") +
                  platform::signalText(signal);
        stopEndedUninstall_ = true;
    } else {
        // Before the installation step: nothing was changed; the caller
        // reads that the run was stopped, not that it succeeded.
        ending_ = std::string("The installation of ") + name + " was stopped by " + platform::signalText(signal) +
                  " before it changed anything";
    }
    ui_->setExitCode(128 + signal);
    cancelled_ = 1;
    return true;
}
