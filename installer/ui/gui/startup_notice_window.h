// The window a graphical run shows before its first page when it must wait
// for another run of its product or undo an interrupted one.
//
// Its title is short, so that the window list shows it whole: the wizard's
// own title (the product's name, as the main window has it) and what the
// window is ("Norda Demo Tools - Waiting", "... - Recovery"). The notice's
// first line, a sentence, is its heading. Below it: a detail list with the
// lines that follow (the other run's holder, what the undoing does and how
// it ended), whose text can be selected and copied as the progress pages'
// lists can, and, for an undoing, a status line and a progress bar; the
// front end makes them the targets of the detail lines and progress the
// run sends meanwhile (wx_gui_handoff.cpp). When the undoing has ended,
// its result becomes the heading: the window never says "rolling it back"
// over a list that says it was done. With a colour theme in the description the window wears the wizard's
// colours and buttons, so that it reads as the wizard's first page.
//
// Two buttons: Cancel, which a wait can be ended with (nothing is changed
// yet), and Continue, which, once an undoing has ended, leads on to the
// wizard's first page. Escape and the window's close box are Cancel while
// it is enabled; while an undoing runs the window cannot be closed. The
// person's answer goes to the callback given; the window never ends the
// run itself. Main thread only.
#pragma once

#include <functional>

#include <wx/frame.h>

class InstallExchangeInfo;
class ProgressBarInterface;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

class StartupNoticeWindow : public wxFrame {
public:
    // The answers the callback gets.
    enum Answer : int { kContinue = 1, kCancel = -1 };

    // `installer` (may be null) gives the colour theme.
    StartupNoticeWindow(std::function<void(int answer)> onAnswer, InstallExchangeInfo* installer);

    // Shows a new notice, `text` its heading: `waiting` a wait that Cancel
    // ends, else an undoing with its progress (Cancel disabled until it has
    // ended). The title says which.
    void begin(const wxString& text, bool waiting);
    // The undoing (or wait) has ended: `result` (when not empty) becomes
    // the heading, and leaves the end of the list, where it was the last
    // line; Continue, the default, goes on. The Cancel button goes: there
    // is nothing left to cancel (the close box and Escape still end the
    // run before its first page).
    void askToContinue(const wxString& result);

    wxTextCtrl* detailList() const { return list_; }
    wxStaticText* statusLine() const { return status_; }
    ProgressBarInterface* progressBar() const { return progress_; }

private:
    // Takes `line` off the end of the list when it is the list's last line.
    void dropLastLine(const wxString& line);
    void answer(int value);
    void setHeading(const wxString& text);
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);

    std::function<void(int)> onAnswer_;
    const wxString product_;  // the wizard's title: the start of this one's
    wxPanel* panel_ = nullptr;
    wxStaticText* heading_ = nullptr;
    wxStaticText* status_ = nullptr;
    ProgressBarInterface* progress_ = nullptr;
    wxWindow* progressWindow_ = nullptr;
    wxTextCtrl* list_ = nullptr;
    wxWindow* continue_ = nullptr;
    wxWindow* cancel_ = nullptr;
    bool answered_ = false;
};
