#include "installer/ui/gui/installer_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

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

void InstallerApp::onRunUI(wxCommandEvent&) {
    WxGUI* ui = WxGUI::running();
    if (!ui || !ui->dialogSequence()) return;
    ErrorChain err;
    ui->dialogSequence()->runUI(err);  // its failure is its own to report
}

void InstallerApp::onInstallationDone(wxCommandEvent&) {
    WxGUI* ui = WxGUI::running();
    if (ui && ui->dialogSequence()) ui->dialogSequence()->operationFinished();
}
