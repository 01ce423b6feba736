#include "installer/app/services.h"

#include <cstdio>
#include <memory>
#include <string>

#include "installer/core/command_line.h"
#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/startup_installer.h"
#include "installer/ui/console/console_ui.h"
#include "installer/ui/gui/wx_gui.h"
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
            auto* ui = new WxGUI(request.uninstall ? 1 : 0);
            if (bridge) ui->setInstaller(&bridge->installer());
            return ui;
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
