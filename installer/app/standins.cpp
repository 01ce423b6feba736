#include "installer/app/standins.h"

#include <cstdio>
#include <memory>
#include <string>

#include "installer/core/command_line.h"
#include "installer/core/installer.h"
#include "installer/core/startup_installer.h"
#include "installer/ui/console/console_ui.h"
#include "installer/windows/wini.h"

namespace {

class DialogManagerStandin final : public StartupDialogManager {
public:
    DialogManager* dialogManager() override { return nullptr; }
    ErrorChain& start(ErrorChain& err) override {
        return newError(err, "installer", -1, "The dialogs are not part of this build yet.");
    }
};

}  // namespace

StartupServices standinStartupServices() {
    StartupServices services;
    // The installer object with the option values of the command line; the
    // program runs only with administrator rights, so it is elevated.
    services.createInstaller = [](const CommandLineArguments& arguments) -> std::shared_ptr<StartupInstaller> {
        return std::make_shared<StartupInstallerBridge>(
            std::make_unique<Wini>(arguments.debugLevel, arguments.gui, arguments.ignoreErrors, true));
    };
    services.createFrontEnd = [](const FrontEndRequest& request, StartupInstaller& installer) -> StartupFrontEnd* {
        if (request.graphical) return nullptr;
        auto* ui = new ConsoleUI(request.uninstall, request.ignoreErrors, request.quiet);
        if (auto* bridge = dynamic_cast<StartupInstallerBridge*>(&installer)) ui->setInstaller(&bridge->installer());
        return ui;
    };
    services.createDialogManager = [](StartupInstaller&, StartupFrontEnd&, PFileConsole&) -> StartupDialogManager* {
        return new DialogManagerStandin();
    };
    // No graphical front end is built yet: every run is a console run.
    services.graphicalMissingReason = [] { return "this build has no graphical front end yet"; };
    return services;
}
