/*
 * Builds the graphical front end behind a constant table of function pointers, which the exported
 * C function returns by address, so the table stays valid while the module is loaded.
 */
#include "installer/ui/gui/gui_module.h"

#include "installer/ui/gui/gui_hooks.h"
#include "installer/ui/gui/wx_gui.h"

namespace {

StartupFrontEnd* createFrontEnd(bool uninstall, InstallExchangeInfo* installer) {
    auto* ui = new WxGUI(uninstall ? 1 : 0);
    if (installer) ui->setInstaller(installer);
    return ui;
}

constexpr GraphicalFrontEndEntry kEntry{kGraphicalFrontEndVersion, createFrontEnd, showGuiStartupMessage};

}  // namespace

extern "C" __attribute__((visibility("default"))) const GraphicalFrontEndEntry* nordaGraphicalFrontEnd() {
    return &kEntry;
}
