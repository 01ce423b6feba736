// The installer's registry action: the action of registry_action.h with the
// installer's variables, conditions and action log.
#include "common/log_console.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/windows/registry_action.h"

void Installer::processRegistryAction(InstallerUI* ui, int node) {
    // During the install run the writer is open on the run's log; a registry
    // action run later appends to the final log, opened here and closed
    // again at the end.
    bool opened = false;
    if (!actionLogWriter.IsOpen()) {
        char path[kPathSize];
        if (getInstallLogFile(path, sizeof path) == 0) {
            ErrorChain err;
            openActionLogForAppending(err, actionLogWriter, path);
            if (err)
                log("%s", ErrorChain::toString(err).c_str());
            else
                opened = true;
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
    if (actionLogWriter.IsOpen()) context.record = [this](const std::string& line) { actionLogWriter.WriteLine(line.c_str()); };
    context.log = logConsole;
    context.debugLevel = debugLevel;
    ::processRegistryAction(document, node, context, ui);
    for (std::string& value : context.failedWrites) failedRegistryWrites.push_back(std::move(value));
    if (opened) {
        ErrorChain ignored;
        actionLogWriter.Close(ignored);
    }
}
