#include "installer/ui/gui/installer_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "installer/core/dialog_manager.h"
#include "installer/core/installer.h"
#include "installer/core/startup.h"
#include "installer/ui/gui/gui_hooks.h"
#include "installer/ui/gui/ui_scale.h"
#include "installer/ui/gui/wx_gui.h"

wxIMPLEMENT_APP_NO_MAIN(InstallerApp);

void registerInstallerApp() { wxApp::SetInitializerFunction(wxCreateApp); }

double measureUIScale() {
    wxBitmap bitmap(512, 512);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxCoord width = 0, height = 0;
    dc.GetTextExtent(kUIScaleSample, &width, &height);
    return uiScaleForSampleWidth(int(width));
}

bool InstallerApp::OnInit() {
    WxGUI::noteToolkitStarted();
    Bind(wxEVT_TEXT, &InstallerApp::onRunUI, this, kEventInitialisationDone);
    Bind(wxEVT_TEXT, &InstallerApp::onInstallationDone, this, kEventOperationDone);
    WxGUI* ui = WxGUI::running();
    if (!ui) return false;
    setUIScale(measureUIScale());
    installGuiMessagePump();
    return ui->callRunCallback() == 0;
}

int InstallerApp::OnExit() {
    removeGuiMessagePump();
    return wxApp::OnExit();
}

namespace {
DialogManager* runningDialogManager() {
    WxGUI* ui = WxGUI::running();
    return ui ? ui->getDialogManager() : nullptr;
}
}  // namespace

// runUI ends the loop itself when the initialisation failed. The person
// still learns why, as the console run shows it, and the run does not end
// with the toolkit's 0 as if it had succeeded.
void InstallerApp::onRunUI(wxCommandEvent&) {
    DialogManager* manager = runningDialogManager();
    if (!manager) return;
    ErrorChain err;
    if (manager->runUI(err)) {
        FullInstallerInitializationProcedure* init = manager->initProcedure();
        const RefString text = formatErrorChain(init && init->error ? init->error : err, false);
        WxGUI* ui = WxGUI::running();
        // The person ended the run in the start-up notice, or a stop request
        // did before the first page: they know why, and the run's ending
        // says it on standard output.
        const Installer* installer = manager->installer();
        const bool requested = installer && installer->runEndedByRequest;
        if (!ui->startupNoticeCancelled() && !requested) ui->showMessage(text.c_str(), nullptr, MessageError, 0);
        if (requested && !ui->exitCodeSet()) ui->setExitCode(installer->requestExitCode);
        if (!ui->exitCodeSet()) ui->setExitCode(-1);
        ui->exitUI();
    }
    ErrorChain::release(err);
}

void InstallerApp::onInstallationDone(wxCommandEvent&) {
    // "The installation is running and can not be aborted!" is over: its
    // box goes before the next page shows.
    endPassingMessageBox();
    if (DialogManager* manager = runningDialogManager()) manager->handleEvent(kDialogEventOperationDone);
}
