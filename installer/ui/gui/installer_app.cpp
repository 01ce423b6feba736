#include "installer/ui/gui/installer_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "installer/core/dialog_manager.h"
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

namespace {
DialogManager* runningDialogManager() {
    WxGUI* ui = WxGUI::running();
    return ui ? ui->getDialogManager() : nullptr;
}
}  // namespace

// The dialog manager reports its own failures (runUI ends the loop when the
// initialisation failed); the error itself is dropped here.
void InstallerApp::onRunUI(wxCommandEvent&) {
    if (DialogManager* manager = runningDialogManager()) manager->handleEvent(kDialogEventRunUI);
}

void InstallerApp::onInstallationDone(wxCommandEvent&) {
    if (DialogManager* manager = runningDialogManager()) manager->handleEvent(kDialogEventOperationDone);
}
