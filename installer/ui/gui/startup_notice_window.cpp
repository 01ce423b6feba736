#include "installer/ui/gui/startup_notice_window.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/ui_scale.h"

namespace {
// The window's client size in the description's units (a third narrower
// than the demo's pages: it holds a few lines).
constexpr int kWidth = 560;
constexpr int kHeight = 340;
constexpr int kMargin = 20;
constexpr long kStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLIP_CHILDREN;
}  // namespace

StartupNoticeWindow::StartupNoticeWindow(std::function<void(int)> onAnswer)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, kStyle),
      onAnswer_(std::move(onAnswer)) {
    const double scale = uiScale();
    auto scaled = [scale](int units) { return int(units * scale); };
    panel_ = new wxPanel(this, wxID_ANY);
    heading_ = new wxStaticText(panel_, wxID_ANY, wxEmptyString);
    wxFont bold = heading_->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    heading_->SetFont(bold);
    status_ = new wxStaticText(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    progress_ = new NativeWxProgressBar(panel_, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, scaled(18)),
                                        wxGA_HORIZONTAL | wxGA_SMOOTH, "gauge");
    list_ = new wxTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxVSCROLL | wxBORDER_STATIC | wxTE_MULTILINE | wxTE_READONLY);
    padDetailList(list_, scale);
    cancel_ = new wxButton(panel_, wxID_CANCEL, "&Cancel");
    continue_ = new wxButton(panel_, wxID_OK, "C&ontinue");
    continue_->Disable();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(cancel_, 0);
    buttons->AddStretchSpacer();
    buttons->Add(continue_, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(heading_, 0, wxEXPAND | wxBOTTOM, scaled(10));
    column->Add(status_, 0, wxEXPAND | wxBOTTOM, scaled(6));
    column->Add(progress_, 0, wxEXPAND | wxBOTTOM, scaled(10));
    column->Add(list_, 1, wxEXPAND | wxBOTTOM, scaled(14));
    column->Add(buttons, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, scaled(kMargin));
    panel_->SetSizer(outer);
    SetClientSize(scaled(kWidth), scaled(kHeight));
    heading_->Wrap(scaled(kWidth - 2 * kMargin));

    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { answer(kCancel); });
    continue_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { answer(kContinue); });
    Bind(wxEVT_CHAR_HOOK, &StartupNoticeWindow::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &StartupNoticeWindow::onClose, this);
}

ProgressBarInterface* StartupNoticeWindow::progressBar() const { return progress_; }

void StartupNoticeWindow::begin(const wxString& text, bool waiting) {
    // Shown as sent: an '&' in a product name is no mnemonic.
    SetTitle(text);
    heading_->SetLabelText(text);
    heading_->Wrap(panel_->GetClientSize().GetWidth() - int(2 * kMargin * uiScale()));
    status_->SetLabelText(wxEmptyString);
    progress_->Show(!waiting);
    progress_->setValue(0);
    continue_->Disable();
    continue_->Hide();
    cancel_->Enable(waiting);
    answered_ = false;
    panel_->Layout();
    // A wait is ended with Cancel: the keys go to it at once.
    if (waiting) cancel_->SetFocus();
}

void StartupNoticeWindow::askToContinue() {
    continue_->Show();
    continue_->Enable();
    cancel_->Enable();
    continue_->SetDefault();
    continue_->SetFocus();
    panel_->Layout();
}

void StartupNoticeWindow::answer(int value) {
    if (answered_) return;
    answered_ = true;
    cancel_->Disable();
    continue_->Disable();
    if (onAnswer_) onAnswer_(value);
}

void StartupNoticeWindow::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && cancel_->IsEnabled()) {
        answer(kCancel);
        return;
    }
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        // Enter presses the button that shows the focus, else the default.
        if (FindFocus() == cancel_ && cancel_->IsEnabled()) {
            answer(kCancel);
            return;
        }
        if (continue_->IsEnabled() && continue_->IsShown()) {
            answer(kContinue);
            return;
        }
    }
    event.Skip();
}

void StartupNoticeWindow::onClose(wxCloseEvent& event) {
    // The front end destroys the window; the close box is Cancel while
    // Cancel may be pressed, and nothing while an undoing runs.
    if (event.CanVeto()) event.Veto();
    if (cancel_->IsEnabled()) answer(kCancel);
}
