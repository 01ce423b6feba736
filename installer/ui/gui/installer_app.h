// The toolkit's application object of the graphical front end.
//
// The program has its own entry point: the toolkit never parses the command
// line or makes a window by itself. WxGUI::run enters the toolkit, and
// OnInit measures the UI scale, installs the message pump for waits that
// must keep windows responsive, and runs the installation callback; the
// toolkit's event loop is then the program's main loop. The dialog
// manager's completions arrive here as queued events 4312 and 4316 and go
// back to the dialog manager on the main thread.
#pragma once

#include <wx/app.h>

class InstallerApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    void onRunUI(wxCommandEvent& event);
    void onInstallationDone(wxCommandEvent& event);
};

wxDECLARE_APP(InstallerApp);

// Makes InstallerApp the application the toolkit creates when it starts
// (also done by a static initialiser; called before every start so that a
// program linking this library from a static archive cannot miss it).
void registerInstallerApp();

// The UI scale measured with the default GUI font (needs the toolkit up).
double measureUIScale();
