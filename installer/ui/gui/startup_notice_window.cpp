#include "installer/ui/gui/startup_notice_window.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "installer/core/colour_theme.h"
#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/page_elements.h"
#include "installer/ui/gui/progress_bars.h"
#include "installer/ui/gui/ui_scale.h"

namespace {
// The window's client size in the description's units (a third narrower
// than the demo's pages: it holds a few lines).
constexpr int kWidth = 560;
constexpr int kHeight = 340;
constexpr int kMargin = 20;
// A drawn button's least size, as the demo's dialog buttons.
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 30;
constexpr long kStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLIP_CHILDREN;

wxColour toColour(Colour colour) {
    return wxColour((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                    (unsigned char)((colour >> 16) & 0xFF));
}

// The theme's colours for the window; none set without a theme.
struct NoticeColours {
    bool themed = false;
    Colour page = kColourUnset, text = kColourUnset, list = kColourUnset, barDone = kColourUnset,
           barTrack = kColourUnset, button = kColourUnset, buttonText = kColourUnset, buttonInactive = kColourUnset,
           activeButton = kColourUnset, activeButtonText = kColourUnset;

    explicit NoticeColours(InstallExchangeInfo* installer) {
        if (!installer || !installer->isColourThemeEnabled()) return;
        themed = true;
        // As the wizard's pages take them (the main window, a List and a
        // Progress element, a dialog button).
        page = installer->getThemeColour(DialogBackground);
        text = installer->getThemeColour(ActiveText);
        list = installer->getThemeColour(ListBackground);
        barDone = installer->getThemeColour(ProgressBarForeground);
        barTrack = installer->getThemeColour(ProgressBarBackground);
        button = installer->getThemeColour(ButtonsBackground);
        buttonText = installer->getThemeColour(ButtonsText);
        buttonInactive = installer->getThemeColour(InactiveText);
        activeButton = installer->getThemeColour(ActiveButtonsBackground);
        activeButtonText = installer->getThemeColour(ActiveButtonsText);
        if (activeButton == kColourUnset) activeButton = button;
        if (activeButtonText == kColourUnset) activeButtonText = buttonText;
    }
};

void paint(wxWindow* window, Colour background, Colour foreground) {
    if (background != kColourUnset) window->SetBackgroundColour(toColour(background));
    if (foreground != kColourUnset) window->SetForegroundColour(toColour(foreground));
}

// A button of the window: the wizard's drawn one with a theme, the
// toolkit's own without.
wxWindow* makeButton(wxWindow* parent, int id, const wxString& label, const NoticeColours& colours, double scale) {
    if (!colours.themed) return new wxButton(parent, id, label);
    const wxFont font = parent->GetFont();
    int width = 0, height = 0;
    parent->GetTextExtent(splitLabel(label).displayLabel, &width, &height, nullptr, nullptr, &font);
    const wxSize size(std::max(int(kButtonWidth * scale), width + int(10 * scale)),
                      std::max(int(kButtonHeight * scale), height + int(10 * scale)));
    const uint32_t normal[2] = {colours.button, colours.buttonInactive};
    const uint32_t active[2] = {colours.activeButton, colours.activeButtonText};
    auto* button = new wxDialogButton(parent, id, label, wxDefaultPosition, size, normal, active, wxTAB_TRAVERSAL, 0,
                                      &font);
    paint(button, colours.button, colours.buttonText);
    button->SetMinSize(size);
    return button;
}

// The wizard's own title (the product's name as the description gives it,
// as the main window takes it), empty without one.
wxString wizardTitle(InstallExchangeInfo* installer) {
    char title[400] = "";
    if (!installer || installer->getTitle(title, int(sizeof title)) != 0) return wxEmptyString;
    return wxString::FromUTF8(title);
}

}  // namespace

StartupNoticeWindow::StartupNoticeWindow(std::function<void(int)> onAnswer, InstallExchangeInfo* installer)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, kStyle),
      onAnswer_(std::move(onAnswer)),
      product_(wizardTitle(installer)) {
    const double scale = uiScale();
    auto scaled = [scale](int units) { return int(units * scale); };
    const NoticeColours colours(installer);
    panel_ = new wxPanel(this, wxID_ANY);
    if (colours.themed) paint(panel_, colours.page, colours.text);
    heading_ = new wxStaticText(panel_, wxID_ANY, wxEmptyString);
    wxFont bold = heading_->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    heading_->SetFont(bold);
    status_ = new wxStaticText(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    const wxSize barSize(-1, scaled(18));
    if (colours.themed) {
        auto* bar = new wxCustomProgressBar(panel_, wxID_ANY, 100, wxDefaultPosition, barSize, 0, scaled(4));
        bar->SetMinSize(barSize);
        paint(bar, colours.barTrack, colours.barDone);
        progress_ = bar;
        progressWindow_ = bar;
    } else {
        auto* gauge = new NativeWxProgressBar(panel_, wxID_ANY, 100, wxDefaultPosition, barSize,
                                              wxGA_HORIZONTAL | wxGA_SMOOTH, "gauge");
        progress_ = gauge;
        progressWindow_ = gauge;
    }
    list_ = new wxTextCtrl(panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxVSCROLL | wxBORDER_STATIC | wxTE_MULTILINE | wxTE_READONLY);
    if (colours.themed) paint(list_, colours.list, colours.text);
    padDetailList(list_, scale);
    cancel_ = makeButton(panel_, wxID_CANCEL, "&Cancel", colours, scale);
    continue_ = makeButton(panel_, wxID_OK, "C&ontinue", colours, scale);
    continue_->Disable();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(cancel_, 0);
    buttons->AddStretchSpacer();
    buttons->Add(continue_, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(heading_, 0, wxEXPAND | wxBOTTOM, scaled(10));
    column->Add(status_, 0, wxEXPAND | wxBOTTOM, scaled(6));
    column->Add(progressWindow_, 0, wxEXPAND | wxBOTTOM, scaled(10));
    column->Add(list_, 1, wxEXPAND | wxBOTTOM, scaled(14));
    column->Add(buttons, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, scaled(kMargin));
    panel_->SetSizer(outer);
    SetClientSize(scaled(kWidth), scaled(kHeight));
    heading_->Wrap(scaled(kWidth - 2 * kMargin));

    // A press of either kind of button (and its Alt+letter) reaches the
    // page as a command with the button's id.
    auto press = [this](int id) {
        wxWindow* button = id == wxID_OK ? continue_ : cancel_;
        if (!button->IsEnabled() || !button->IsShown()) return;
        answer(id == wxID_OK ? kContinue : kCancel);
    };
    panel_->Bind(wxEVT_BUTTON, [press](wxCommandEvent& event) { press(event.GetId()); }, wxID_CANCEL);
    panel_->Bind(wxEVT_BUTTON, [press](wxCommandEvent& event) { press(event.GetId()); }, wxID_OK);
    Bind(wxEVT_MENU, [press](wxCommandEvent& event) { press(event.GetId()); }, wxID_CANCEL);
    Bind(wxEVT_MENU, [press](wxCommandEvent& event) { press(event.GetId()); }, wxID_OK);
    wxAcceleratorEntry mnemonics[2];
    mnemonics[0].Set(wxACCEL_ALT, 'C', wxID_CANCEL);
    mnemonics[1].Set(wxACCEL_ALT, 'O', wxID_OK);
    SetAcceleratorTable(wxAcceleratorTable(2, mnemonics));
    Bind(wxEVT_CHAR_HOOK, &StartupNoticeWindow::onCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &StartupNoticeWindow::onClose, this);
}

void StartupNoticeWindow::setHeading(const wxString& text) {
    // Shown as sent: an '&' in a product name is no mnemonic.
    heading_->SetLabelText(text);
    heading_->Wrap(panel_->GetClientSize().GetWidth() - int(2 * kMargin * uiScale()));
}

void StartupNoticeWindow::begin(const wxString& text, bool waiting) {
    // A short title, whole in the window list; the sentence is the heading.
    const wxString what = waiting ? "Waiting" : "Recovery";
    SetTitle(product_.empty() ? what : product_ + " - " + what);
    setHeading(text);
    status_->SetLabelText(wxEmptyString);
    // A wait has no steps: what it learns (the other run) goes to the list.
    status_->Show(!waiting);
    progressWindow_->Show(!waiting);
    progress_->setValue(0);
    continue_->Disable();
    continue_->Hide();
    cancel_->Enable(waiting);
    answered_ = false;
    panel_->Layout();
    // A wait is ended with Cancel: the keys go to it at once.
    if (waiting) cancel_->SetFocus();
}

void StartupNoticeWindow::askToContinue(const wxString& result) {
    if (!result.empty()) {
        setHeading(result);
        dropLastLine(result);
    }
    // The last step of the work is over: the heading says how it ended.
    status_->SetLabelText(wxEmptyString);
    continue_->Show();
    continue_->Enable();
    // Enabled still: the close box and Escape answer Cancel.
    cancel_->Enable();
    cancel_->Hide();
    if (auto* button = dynamic_cast<wxButton*>(continue_)) button->SetDefault();
    continue_->SetFocus();
    panel_->Layout();
}

void StartupNoticeWindow::dropLastLine(const wxString& line) {
    const wxString text = list_->GetValue();
    size_t end = text.length();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    const size_t start = end >= line.length() ? end - line.length() : 0;
    if (end < line.length() || text.compare(start, line.length(), line) != 0) return;
    if (start > 0 && text[start - 1] != '\n') return;
    // The line and the line break before it (none for the list's only line).
    list_->Remove(long(start > 0 ? start - 1 : 0), long(text.length()));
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
