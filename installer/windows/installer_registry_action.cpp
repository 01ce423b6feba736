// The installer's registry action: the action of registry_action.h with the
// installer's variables, conditions and action log.
#include "common/failure_reason.h"
#include "common/log_console.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "platform/filesystem.h"
#include "installer/windows/registry_action.h"

void Installer::processRegistryAction(InstallerUI* ui, int node) {
    // During the install run the writer is open on the run's log; a registry
    // action run later appends to the final log, opened here and closed
    // again at the end.
    bool opened = false;
    // After the run, the records also reach the protected copy of the log
    // (written whole again at the end), also when the installed log is
    // refused: it is what the uninstallation goes by.
    bool afterRun = false;
    std::string appended;
    // Why a log the installation keeps cannot take this action's records.
    std::string unrecordable;
    if (!actionLogWriter.IsOpen()) {
        afterRun = true;
        if (protectedLogText.empty()) {
            const std::string kept = protected_copy::pathOf(registrationName(), protected_copy::Kind::Log);
            ErrorChain ignored;
            if (!kept.empty() && platform::pathExists(kept.c_str()))
                readTrustedLog(ignored, kept.c_str(), protectedLogText, "action log", ActionLogFormat::kMaxLogBytes);
        }
        char path[kPathSize];
        if (getInstallLogFile(path, sizeof path) == 0) {
            ErrorChain err;
            openActionLogForAppending(err, actionLogWriter, path, &installedLog);
            if (err) {
                log("%s", ErrorChain::toString(err).c_str());
                unrecordable = "the action log " + std::string(path) + " could not be opened: " + failureReason(err);
            } else {
                opened = true;
            }
        }
    }
    RegistryActionContext context;
    context.expand = [this](const char* text) {
        RefString out;
        variables.expandToString(text, out, false);
        return std::string(out.c_str() ? out.c_str() : "");
    };
    // A condition that cannot be evaluated counts as true in the actions.
    context.condition = [this](const char* text) { return variables.evaluateCondition(text) != 0; };
    // Each record reaches the protected copy first (through the writer, or
    // directly when the installed log is refused), synced, before its change.
    // A change whose record would reach no disk (neither copy open) is
    // not made: it is refused with the reason.
    std::string notFollowed;
    const bool following = afterRun && !protectedLogText.empty() && followProtectedLog(&notFollowed);
    if (afterRun && !protectedLogText.empty() && !following)
        unrecordable = "the protected copy of the action log could not be opened: " + notFollowed;
    else if (following)
        unrecordable.clear();  // the protected copy, which the uninstallation goes by, takes the records
    if (!unrecordable.empty()) {
        context.unrecordable = unrecordable;
    } else if (actionLogWriter.IsOpen() || following) {
        context.record = [this, afterRun, &appended](const std::string& line) -> platform::ErrorCode {
            const platform::ErrorCode code = actionLogWriter.IsOpen() ? journalRecord(&actionLogWriter, line)
                                                                      : journalRecord(&protectedLogWriter, line);
            if (afterRun && !code.failed()) appended += line + "\r\n";
            return code;
        };
    }
    context.log = logConsole;
    context.debugLevel = debugLevel;
    ::processRegistryAction(document, node, context, ui);
    for (std::string& value : context.failedWrites) failedRegistryWrites.push_back(std::move(value));
    if (following) stopFollowingProtectedLog();
    if (opened) {
        ErrorChain ignored;
        actionLogWriter.Close(ignored);
    }
    if (afterRun && !appended.empty() && !protectedLogText.empty() && !keepProtectedLog(protectedLogText + appended))
        failedRegistryWrites.push_back("the protected copy of the action log could not be written whole again");
}

std::vector<std::string> Installer::unrecordableRegistryValues(const char* tag) {
    RegistryActionContext context;
    context.checkOnly = true;
    context.expand = [this](const char* text) {
        RefString out;
        variables.expandToString(text, out, false);
        return std::string(out.c_str() ? out.c_str() : "");
    };
    context.condition = [this](const char* text) { return variables.evaluateCondition(text) != 0; };
    for (int list = document.FindNode(tag, -1); list >= 0; list = document.FindNode(tag, list)) {
        if (variables.evaluateCondition(document.GetAttribute(list, "Condition")) == 0) continue;
        Table<int> children;
        document.GetChildren(list, children);
        for (int child : children) ::processRegistryAction(document, child, context, nullptr);
    }
    return std::move(context.failedWrites);
}
