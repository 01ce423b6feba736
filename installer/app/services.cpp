#include "installer/app/services.h"

#include <cstdio>
#include <memory>
#include <string>

#include "installer/app/graphical_front_end.h"
#include "installer/core/command_line.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/startup_installer.h"
#include "installer/ui/console/console_ui.h"
#include "installer/ui/gui/gui_module.h"
#include "installer/windows/wini.h"

std::unique_ptr<Installer> createSystemInstaller(int graphical) {
    return std::make_unique<Wini>(0, graphical, 0, true);
}

StartupServices installerStartupServices() {
    StartupServices services;
    // The installer object with the option values of the command line; the
    // program runs only with administrator rights, so it is elevated.
    services.createInstaller = [](const CommandLineArguments& arguments) -> std::shared_ptr<StartupInstaller> {
        return std::make_shared<StartupInstallerBridge>(
            std::make_unique<Wini>(arguments.debugLevel, arguments.gui, arguments.ignoreErrors, true));
    };
    services.createFrontEnd = [](const FrontEndRequest& request, StartupInstaller& installer) -> StartupFrontEnd* {
        auto* bridge = dynamic_cast<StartupInstallerBridge*>(&installer);
        if (request.graphical) {
            // Loaded only now: a console run never binds the toolkit. One
            // that cannot be loaded is reported by start-up's message.
            const GraphicalFrontEndEntry* gui = graphicalFrontEnd(nullptr);
            if (!gui) return nullptr;
            return gui->createFrontEnd(request.uninstall, bridge ? &bridge->installer() : nullptr);
        }
        auto* ui = new ConsoleUI(request.uninstall, request.ignoreErrors, request.quiet);
        if (bridge) ui->setInstaller(&bridge->installer());
        return ui;
    };
    services.createDialogManager = [](StartupInstaller& installer, StartupFrontEnd& ui,
                                      PFileConsole& console) -> StartupDialogManager* {
        auto* bridge = dynamic_cast<StartupInstallerBridge*>(&installer);
        if (!bridge) return nullptr;
        return new DialogManager(&bridge->installer(), &ui, &console);
    };
    // Whether a graphical front end can be shown is the platform's answer
    // (a display is there).
    return services;
}
