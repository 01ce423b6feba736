// What the graphical front end needs of parts of the installer that are not
// in this library: the installer object, the dialog manager and the main
// window.
//
// Each is seen through a narrow interface (or a factory) so that the front
// end can be built and tested before those parts exist; the installer
// object, the dialog manager and the main window fill them in. Everything
// here is used on the main thread only.
#pragma once

#include <functional>

#include <wx/frame.h>
#include <wx/string.h>

#include "common/error.h"
#include "common/strings.h"

class WxGUI;

// The installer object as the graphical front end reads it.
class GuiInstallerAccess {
public:
    virtual ~GuiInstallerAccess() = default;
    // 0 idle, 1 an operation runs, 3 leave refused, 4 input invalid, 5 busy.
    virtual int getInstallerState() = 0;
    // The abort text for `state` (null when the description has none) and
    // its skip flag (1, 0 or -1).
    virtual void getAbortMessages(RefString& text, int state, int& skip) = 0;
    // 0 with the text, non-zero when the description lacks it.
    virtual int getTitle(char* buffer, int length) = 0;
    virtual int getFullname(char* buffer, int length) = 0;
    virtual int getInstallHelpURL(char* buffer, int length) = 0;
    // Unscaled size of a dialog.
    virtual int getDialogWidth(int dialog) = 0;
    virtual int getDialogHeight(int dialog) = 0;
    // The description asks for frameless dialogs.
    virtual bool framelessDialogs() = 0;
};

// The dialog manager as the graphical front end drives it.
class GuiDialogSequence {
public:
    virtual ~GuiDialogSequence() = default;
    // After the initialisation ended (event 4312).
    virtual ErrorChain& runUI(ErrorChain& err) = 0;
    // After a threaded operation ended (event 4316).
    virtual void operationFinished() = 0;
    // Shows dialog 0 through the front end.
    virtual void showFirstDialog() = 0;
};

// Makes the main window (title, client size, style); the front end keeps a
// pointer to it and the toolkit destroys it.
using MainWindowFactory = std::function<wxFrame*(WxGUI& ui, const wxString& title, const wxSize& clientSize, long style)>;

// Shows a message box; returns the button pressed (wxOK, wxCANCEL, wxYES,
// wxNO).
using MessageBoxFunction = std::function<int(const wxString& text, const wxString& caption, long style)>;

// Every message box of the graphical front end goes through this (main
// thread only): the toolkit's message box unless a test set another.
int guiMessageBox(const wxString& text, const wxString& caption, long style);
// Null goes back to the toolkit's message box.
void setGuiMessageBox(MessageBoxFunction function);
