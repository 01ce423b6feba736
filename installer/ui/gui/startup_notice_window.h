// The window a graphical run shows before its first page when it must wait
// for another run of its product or undo an interrupted one.
//
// Its title is the notice's first line, so that it reads the same in the
// window list as on the window. Below it: the line again, wrapped, a status
// line and progress bar (for an undoing), and a detail list whose text can
// be selected and copied, as the progress pages' lists can; the front end
// makes its list, status and bar the targets of the detail lines and
// progress the run sends meanwhile (wx_gui_handoff.cpp).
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

class ProgressBarInterface;
class wxButton;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class NativeWxProgressBar;

class StartupNoticeWindow : public wxFrame {
public:
    // The answers the callback gets.
    enum Answer : int { kContinue = 1, kCancel = -1 };

    explicit StartupNoticeWindow(std::function<void(int answer)> onAnswer);

    // Shows a new notice: `waiting` a wait that Cancel ends, else an
    // undoing with its progress (Cancel disabled until it has ended).
    void begin(const wxString& text, bool waiting);
    // The undoing (or wait) has ended: Continue and Cancel let the person
    // choose, Continue being the default.
    void askToContinue();

    wxTextCtrl* detailList() const { return list_; }
    wxStaticText* statusLine() const { return status_; }
    ProgressBarInterface* progressBar() const;

private:
    void answer(int value);
    void onCharHook(wxKeyEvent& event);
    void onClose(wxCloseEvent& event);

    std::function<void(int)> onAnswer_;
    wxPanel* panel_ = nullptr;
    wxStaticText* heading_ = nullptr;
    wxStaticText* status_ = nullptr;
    NativeWxProgressBar* progress_ = nullptr;
    wxTextCtrl* list_ = nullptr;
    wxButton* continue_ = nullptr;
    wxButton* cancel_ = nullptr;
    bool answered_ = false;
};
