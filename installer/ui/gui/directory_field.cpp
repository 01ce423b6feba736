// The directory field.
#include "installer/ui/gui/directory_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/button.h>
#include <wx/dirdlg.h>

#include "common/paths.h"
#include "installer/core/folder_rule.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Indexes into the layout's own colour list. The numbers given to getThemeColour below are a
// separate numbering, so the two must not be mixed.
enum : int { kLabelColour = 1, kInputBkg = 2, kInputFg = 3, kButtonBkg = 4, kButtonFg = 5, kInvalidBkg = 6, kInvalidFg = 7 };

// Made on first use, so it can be set at any point of the start-up. While it is empty, onChange
// falls back to toolkitChooser.
DirectoryChooser& chooserSlot() {
    static DirectoryChooser chooser;
    return chooser;
}

// The field's folder, or the nearest folder above it that exists: the
// chooser opens on a folder that is there (given one that is not yet, it
// opens on its list of recent places instead).
wxString nearestFolder(const wxString& current) {
    std::string path(current.ToUTF8());
    // If only /home/u exists, /home/u/new/sub is shortened to /home/u/new and then to /home/u. The
    // size check ends the loop at "/" even if that could not be read as a folder.
    while (path.size() > 1 && !isDirectory(path.c_str())) {
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return {};
        // A slash at position 0 is the root itself and is kept: "/new" becomes "/", not an empty
        // path.
        path.erase(slash == 0 ? 1 : slash);
    }
    // A relative path is not offered as a start, even when it exists; the empty result means no
    // starting folder.
    return path.empty() || path[0] != '/' ? wxString() : wxString::FromUTF8(path.c_str());
}

bool toolkitChooser(wxWindow* parent, const wxString& current, wxString& chosen) {
    const wxString start = nearestFolder(current);
    wxDirDialog dialog(parent, "Select a directory", start, wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize,
                       "wxDirCtrl");
    if (!start.empty()) dialog.SetPath(start);
    // Cancelling leaves `chosen` as it was, and the false result tells onChange to change nothing.
    if (dialog.ShowModal() != wxID_OK) return false;
    chosen = dialog.GetPath();
    return true;
}

// Null when any link from frame to manager is missing. A result that is not null therefore also
// proves the frame and its installer, which createControls relies on.
VariableManager* variablesOf(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer ? installer->getVariableManager() : nullptr;
}

bool themed(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer && installer->isColourThemeEnabled();
}

std::string utf8Of(const wxString& text) {
    const wxScopedCharBuffer buffer = text.ToUTF8();
    return buffer.data() ? std::string(buffer.data(), buffer.length()) : std::string();
}

}  // namespace

void setDirectoryChooser(DirectoryChooser chooser) { chooserSlot() = std::move(chooser); }

// Typed, stored and chosen paths all pass through here before use, and a null text counts as
// empty. Validation calls the same resolver but takes its whole result, not just the folder.
std::string cleanDirectoryText(const char* text) { return resolvedFolderAnswer(text ? text : "").folder; }

std::string DirectoryField::initialValue() const {
    VariableManager* variables = variablesOf(frame);
    char stored[kVariableValueSize] = {};
    if (variables) variables->getValue(descriptor.name, stored, int(sizeof stored));
    return cleanDirectoryText(stored);
}

void DirectoryField::createControls(int x, int* y, int* nextId, bool visible) {
    // Leaves before any id is taken or *y is moved, so a field that cannot be built takes up no
    // room.
    if (!variablesOf(frame) || !y || !nextId) return;
    const std::string value = initialValue();
    // The flag is set directly because setShown works on controls that do not exist yet.
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);

    const double scale = uiScale();
    const int w = descriptor.layout.w;
    const int b = int(30 * scale);
    int boxX = x + spacing + w / 3;
    // The row is a third label, then the box, then the button. With x 20, w 600, spacing 12 and
    // scale 1.5, the button is 45 wide, the box runs from 232 for 331 pixels to 563, and the
    // button starts at 575, one spacing further.
    int boxWidth = (2 * w) / 3 - 2 * spacing - b;
    if (descriptor.layout.alignPositionX != 0) {
        boxX = descriptor.layout.alignPositionX;
        // Only the left edge moves; the right edge stays. In the same example a box aligned at 250
        // is 313 wide and still ends at 563. The aligned position counts from the page's edge, not
        // from x.
        boxWidth = x + w - spacing - boxX - b;
    }
    const int boxId = (*nextId)++;
    auto* text = new wxTextCtrl(frame->panel(), boxId, wxString::FromUTF8(value.c_str()), wxPoint(boxX, *y),
                                wxSize(std::max(boxWidth, 1), -1), 0, wxDefaultValidator, "text");
    // Bound after the box was built with its first value, so filling it does not store anything.
    text->Bind(wxEVT_TEXT, &DirectoryField::onTextChanged, this, boxId);
    text->Bind(wxEVT_SET_FOCUS, &DirectoryField::onSetFocus, this, boxId);
    text->Bind(wxEVT_KILL_FOCUS, &DirectoryField::onKillFocus, this, boxId);
    text->Show(visible);
    mainControl = text;

    const bool isThemed = themed(frame);
    InstallExchangeInfo* installer = frame->installer();
    const int labelId = (*nextId)++;
    // The label is escaped so that an '&' in the description is shown as a character and not taken
    // as a mnemonic.
    wxStaticText* label =
        createStaticText(isThemed, frame->panel(), labelId, escapeMnemonics(wxString::FromUTF8(descriptor.label)),
                         wxPoint(x, *y), wxSize(w / 3, -1), 0, installer->getThemeColour(11));
    if (const char* tip = tooltipText(); tip && *tip) label->SetToolTip(wxString::FromUTF8(tip));
    label->Show(visible);
    label_ = label;
    // Centred on the box from the start: the first relayout (the first
    // edit) moves it nowhere.
    label->Move(x, *y + labelOffset());

    const int buttonId = (*nextId)++;
    const wxPoint buttonPosition(x + w - b, *y);
    // Needs the finished text box, whose height was left to the toolkit, so that the button
    // matches it.
    const wxSize buttonSize(b, text->GetSize().GetHeight());
    wxWindow* button = nullptr;
    if (isThemed) {
        // Background first, foreground second in both pairs: the first pair is the normal look,
        // the second the active one.
        const uint32_t pairA[2] = {installer->getThemeColour(6), installer->getThemeColour(11)};
        const uint32_t pairB[2] = {installer->getThemeColour(8), installer->getThemeColour(9)};
        button = new wxDialogButton(frame->panel(), buttonId, "...", buttonPosition, buttonSize, pairA, pairB,
                                    wxTAB_TRAVERSAL, 0, nullptr);
    } else {
        button = new wxButton(frame->panel(), buttonId, "...", buttonPosition, buttonSize, 0, wxDefaultValidator,
                              "button");
    }
    button->Show(visible);
    button_ = button;

    if (isThemed) {
        wxColour colour;
        if (layoutColour(descriptor.layout.colours[kButtonFg], colour)) button->SetForegroundColour(colour);
        if (layoutColour(descriptor.layout.colours[kButtonBkg], colour)) button->SetBackgroundColour(colour);
        if (layoutColour(descriptor.layout.colours[kLabelColour], colour)) label->SetForegroundColour(colour);
        // The input colours first, so that an invalid field whose record
        // gives no invalid colours still shows them.
        if (layoutColour(descriptor.layout.colours[kInputFg], colour)) text->SetForegroundColour(colour);
        if (layoutColour(descriptor.layout.colours[kInputBkg], colour)) text->SetBackgroundColour(colour);
        // Comes last, so that the validity colours win over the plain input colours set just
        // before.
        applyValidityColours();
    }
    // The taller of box and label plus one and a half spacings: a box of 30, a label of 20 and a
    // spacing of 12 give 48. A hidden field records its height too but does not move *y.
    height = std::max(text->GetSize().GetHeight(), label->GetSize().GetHeight()) + spacing * 3 / 2;
    if (visible) *y += height;
    bindCommand(wxEVT_BUTTON, buttonId);
}

void DirectoryField::applyValidityColours() { colourByValidity(textBox()); }

int DirectoryField::labelOffset() const {
    const wxTextCtrl* text = textBox();
    const int boxHeight = text ? text->GetSize().GetHeight() : 0;
    // The label's own height: its text's middle on the box's middle.
    const wxWindow* label = label_.get();
    const int labelHeight = label ? label->GetSize().GetHeight() : (frame ? frame->lineHeight : 0);
    // Half the difference in height: a box of 30 and a label of 20 give 5. A label taller than the
    // box stays at the top of the row instead of moving above it.
    return std::max(boxHeight - labelHeight, 0) / 2;
}

// The id is not looked at, because the button is the only control bound with bindCommand.
void DirectoryField::onChange(int) {
    wxTextCtrl* text = textBox();
    VariableManager* variables = variablesOf(frame);
    if (!text || !variables) return;
    frame->focusWindow = button_.get();
    wxString chosen;
    const DirectoryChooser& chooser = chooserSlot();
    const bool ok = chooser ? chooser(frame->panel(), text->GetValue(), chosen)
                            : toolkitChooser(frame->panel(), text->GetValue(), chosen);
    if (!ok) return;
    const std::string path = utf8Of(chosen);
    // The text event of SetValue stores the cleaned path and refreshes what
    // uses the variable, including the page's validity when the field turns
    // from empty to filled. Storing the path before it would hide that switch
    // (the page would stay invalid with a folder chosen). A hidden field's
    // text event stores nothing, so its variable is set here.
    if (!isShown()) variables->setValue(descriptor.name, cleanDirectoryText(path.c_str()).c_str());
    // SetValue is needed here rather than ChangeValue, since only SetValue sends the text event
    // that onTextChanged waits for.
    text->SetValue(wxString::FromUTF8(path.c_str()));
}

void DirectoryField::onTextChanged(wxCommandEvent& event) {
    wxTextCtrl* text = textBox();
    if (!text || !frame) return;
    // Only the stored value is cleaned. The box keeps the text as typed, so the caret does not
    // jump while the user writes.
    const std::string value = cleanDirectoryText(utf8Of(text->GetValue()).c_str());
    // Any change may make the folder usable or refuse it (a file on the
    // way, the description's rule): the fields are checked again each time.
    propagateText(value.c_str(), inChange, true);
    event.Skip();
}

void DirectoryField::onSetFocus(wxFocusEvent& event) {
    focused = true;
    if (frame) frame->setTextInputFocused(true);
    // Without the skip the native text box would miss its own focus handling, such as showing the
    // caret.
    event.Skip();
}

void DirectoryField::onKillFocus(wxFocusEvent& event) {
    focused = false;
    if (frame) frame->setTextInputFocused(false);
    event.Skip();
}

void DirectoryField::loadValue() {
    VariableManager* variables = variablesOf(frame);
    wxTextCtrl* text = textBox();
    // inChange is set while a keystroke is being passed on; reloading then would replace the text
    // under the user's hands.
    if (!variables || !isShown() || inChange || !text) return;
    char value[kVariableValueSize] = {};
    if (VariableManager::isStoredResult(variables->getValue(descriptor.name, value, int(sizeof value))))
        text->ChangeValue(wxString::FromUTF8(cleanDirectoryText(value).c_str()));
}

void DirectoryField::storeValue() {
    VariableManager* variables = variablesOf(frame);
    wxTextCtrl* text = textBox();
    // Stores only what the user edited. DiscardEdits below clears that mark, so a second call
    // without new typing does nothing.
    if (!variables || !isShown() || !text || !text->IsModified()) return;
    const std::string typed = utf8Of(text->GetValue());
    text->DiscardEdits();
    variables->setValue(descriptor.name, cleanDirectoryText(typed.c_str()).c_str());
}

bool DirectoryField::validate() {
    refusal_.clear();
    // A hidden or disabled field passes, as the user could not correct it and the page would stay
    // blocked.
    if (!isShown() || !isEnabled()) return true;
    wxTextCtrl* text = textBox();
    VariableManager* variables = variablesOf(frame);
    if (!text || !variables) return true;
    // Checks the text in the box rather than the variable, so the result fits what the user sees.
    // An empty refusal means the folder is accepted.
    refusal_ = refusedFolderAnswer(descriptor, *variables, resolvedFolderAnswer(utf8Of(text->GetValue())));
    // The reason is named on the box itself, and on the page's line for
    // the field where it has one (MainFrame::showRefusalLine).
    if (refusal_.empty())
        text->UnsetToolTip();
    else
        text->SetToolTip(wxString::FromUTF8(refusal_.c_str()));
    return refusal_.empty();
}

void DirectoryField::updateLayout(int* y) {
    wxTextCtrl* text = textBox();
    if (!text || !y) return;
    // A hidden field leaves *y alone, so the next field moves up into its place.
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    // The next field follows this row even when the row has a fixed place: a top of 60 and a
    // height of 48 set *y to 108.
    const int top = placedTop(*y);
    text->Move(text->GetPosition().x, top);
    if (wxWindow* button = button_.get()) button->Move(button->GetPosition().x, top);
    if (wxWindow* label = label_.get()) label->Move(label->GetPosition().x, top + labelOffset());
    // Shown only after the moves, so the controls do not appear at their old place first.
    setShown(true);
    // The value may have become valid or invalid since the last layout, so the colours are worked
    // out again.
    if (themed(frame)) applyValidityColours();
    *y = top + height;
}

void DirectoryField::setShown(bool show) {
    flags = show ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    if (wxWindow* text = mainControl.get()) text->Show(show);
    if (wxWindow* label = label_.get()) label->Show(show);
    if (wxWindow* button = button_.get()) button->Show(show);
}

void DirectoryField::setEnabled(bool enable) {
    // The base handles only the flag and the text box; the label and the button have to follow
    // here.
    DialogField::setEnabled(enable);
    if (wxWindow* label = label_.get()) label->Enable(enable);
    if (wxWindow* button = button_.get()) button->Enable(enable);
}

void DirectoryField::raise() {
    if (!isShown()) return;
    DialogField::raise();
    if (wxWindow* label = label_.get()) label->Raise();
    if (wxWindow* button = button_.get()) button->Raise();
}

void DirectoryField::destroyControls() {
    if (wxWindow* label = label_.get()) label->Destroy();
    label_ = nullptr;
    // The button may be the one whose press is being handled.
    if (wxWindow* button = button_.get()) {
        button->Hide();
        // Destruction waits until the current event has been handled, and Hide makes the button
        // vanish at once. The call is queued on the button itself, so it is dropped if the toolkit
        // destroys the button earlier.
        button->CallAfter([button] { button->Destroy(); });
    }
    button_ = nullptr;
    // The base knows only the main control, so the label and the button had to be dealt with first
    // in this override.
    DialogField::destroyControls();
}
