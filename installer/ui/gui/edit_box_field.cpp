// Edit box and password fields.
#include "installer/ui/gui/edit_box_field.h"

#include <algorithm>
#include <cstring>

#include <wx/textctrl.h>

#include "common/text_utils.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Layout colour slots of a field.
enum : int { kLabelColour = 1, kInputBkg = 2, kInputFg = 3, kInvalidBkg = 6, kInvalidFg = 7 };

// Null when the field has no frame or the frame has no installer. Each caller tests the result and
// then leaves the variable alone.
VariableManager* variablesOf(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer ? installer->getVariableManager() : nullptr;
}

bool themed(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer && installer->isColourThemeEnabled();
}

}  // namespace

EditBoxField::EditBoxField(const DialogFieldDescriptor& record, int spacingValue, int index, bool echoText)
    : DialogField(record, spacingValue, index), echo(echoText) {}

PasswordField::PasswordField(const DialogFieldDescriptor& record, int spacingValue, int index)
    : EditBoxField(record, spacingValue, index, false) {}

// The checked cast gives null both before the control is made and after it is gone, so each method
// here tests the result before touching the box.
wxTextCtrl* EditBoxField::textBox() const { return dynamic_cast<wxTextCtrl*>(mainControl.get()); }

void EditBoxField::createControls(int x, int* y, int* nextId, bool visible) {
    createTextBox(x, y, nextId, visible, 0);
}

void PasswordField::createControls(int x, int* y, int* nextId, bool visible) {
    // What is typed is a secret: the variable never reaches the action log
    // or an answer file, and it is kept as typed (no slash clean-up, which
    // would silently change a password holding "//").
    if (VariableManager* variables = variablesOf(frame); variables && descriptor.name[0]) {
        // The flags already on the variable are read first and carried over, because the set below
        // passes a whole new flag value. A variable without a stored result starts from 0.
        VariableRecord record;
        int32_t kept = 0;
        if (VariableManager::isStoredResult(variables->lookup(descriptor.name, nullptr, 0, &record)))
            kept = record.flags;
        variables->set(descriptor.name, nullptr, nullptr, kept | kVariableTemporary | kVariableVerbatim, nullptr);
    }
    createTextBox(x, y, nextId, visible, wxTE_PASSWORD);
}

// Half of what the box is taller than a text line, which centres the label beside it: a box of 30
// with a line height of 18 gives 6. A box lower than the line gives 0, never a negative offset.
int EditBoxField::labelOffset() const {
    const wxTextCtrl* text = textBox();
    const int boxHeight = text ? text->GetSize().GetHeight() : 0;
    return std::max(boxHeight - (frame ? frame->lineHeight : 0), 0) / 2;
}

void EditBoxField::createTextBox(int x, int* y, int* nextId, bool visible, long textStyle) {
    VariableManager* variables = variablesOf(frame);
    if (!variables || !y || !nextId) return;
    char value[512] = {};
    variables->getValue(descriptor.name, value, int(sizeof value));
    // The shown state is recorded before validate() is called further down, since validate()
    // passes a field that is not shown without looking at its text.
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    // Label and box share the width 2 to 3, with one spacing between them and one left free at the
    // right. With w 500 and spacing 10 the label gets 200, the box starts at x + 210 and is 280
    // wide, ending at x + 490.
    const int w = descriptor.layout.w;
    const int labelWidth = (2 * w) / 5;
    const int boxX = x + labelWidth + spacing;
    const int boxWidth = (w * 3) / 5 - 2 * spacing;

    // The box takes the first id and the label the next, so the caller's counter moves on by two.
    const int boxId = (*nextId)++;
    auto* text = new wxTextCtrl(frame->panel(), boxId, wxString::FromUTF8(value), wxPoint(boxX, *y),
                                wxSize(boxWidth, -1), textStyle, wxDefaultValidator, "text");
    // Bound after the box was built with its value, so filling it in does not run onTextChanged
    // and write the variable back.
    text->Bind(wxEVT_TEXT, &EditBoxField::onTextChanged, this, boxId);
    text->Bind(wxEVT_SET_FOCUS, &EditBoxField::onSetFocus, this, boxId);
    text->Bind(wxEVT_KILL_FOCUS, &EditBoxField::onKillFocus, this, boxId);
    text->Show(visible);
    // Must come before the label is made: labelOffset() finds the box through mainControl and
    // would answer 0 without it.
    mainControl = text;

    const bool isThemed = themed(frame);
    const int labelId = (*nextId)++;
    wxStaticText* label =
        createStaticText(isThemed, frame->panel(), labelId, escapeMnemonics(wxString::FromUTF8(descriptor.label)),
                         wxPoint(x, *y + labelOffset()), wxSize(labelWidth, -1), 0,
                         frame->installer()->getThemeColour(11));
    if (const char* tip = tooltipText(); tip && *tip) label->SetToolTip(wxString::FromUTF8(tip));
    label->Show(visible);
    label_ = label;

    if (isThemed) {
        wxColour colour;
        if (layoutColour(descriptor.layout.colours[kInputFg], colour)) text->SetForegroundColour(colour);
        if (layoutColour(descriptor.layout.colours[kInputBkg], colour)) text->SetBackgroundColour(colour);
        if (layoutColour(descriptor.layout.colours[kLabelColour], colour)) label->SetForegroundColour(colour);
        // The normal input colours are already set above, so only an invalid field, such as an
        // empty one, needs recolouring.
        if (!validate()) applyValidityColours();
    }
    // The taller control plus one and a half spacings, in whole numbers: a box of 30, a label of
    // 18 and spacing 10 give 45. updateLayout() later advances by the same height.
    height = std::max(text->GetSize().GetHeight(), label->GetSize().GetHeight()) + spacing * 3 / 2;
    // A hidden field takes no room, so the next field starts at the same y.
    if (visible) *y += height;
}

void EditBoxField::applyValidityColours() { colourByValidity(textBox()); }

// inChange is passed by reference and stays true while the page is refreshed. loadValue() sees it
// and leaves the box alone, so the text and caret are not disturbed in the middle of typing.
void EditBoxField::onTextChanged(wxCommandEvent& event) {
    wxTextCtrl* text = textBox();
    if (!text || !frame) return;
    // The buffer may point into the string: keep the string alive.
    const wxString typed = text->GetValue();
    const wxScopedCharBuffer utf8 = typed.ToUTF8();
    propagateText(utf8.data() ? utf8.data() : "", inChange);
    event.Skip();
}

// The focus events are skipped on so that the toolkit's own handling, which the text box relies
// on, still runs.
void EditBoxField::onSetFocus(wxFocusEvent& event) {
    if (frame) frame->setTextInputFocused(true);
    event.Skip();
}

void EditBoxField::onKillFocus(wxFocusEvent& event) {
    if (frame) frame->setTextInputFocused(false);
    event.Skip();
}

// Takes the variable's value into the box. ChangeValue is used because, unlike SetValue, it sends
// no text event, which would run onTextChanged and start another refresh.
void EditBoxField::loadValue() {
    VariableManager* variables = variablesOf(frame);
    wxTextCtrl* text = textBox();
    if (!variables || !isShown() || inChange || !text) return;
    char value[1560] = {};
    if (VariableManager::isStoredResult(variables->getValue(descriptor.name, value, int(sizeof value))))
        text->ChangeValue(wxString::FromUTF8(value));
}

// Writes only what the user has edited. DiscardEdits clears the box's modified mark, so a second
// call without new typing writes nothing and cannot overwrite a value set elsewhere in the
// meantime.
void EditBoxField::storeValue() {
    VariableManager* variables = variablesOf(frame);
    wxTextCtrl* text = textBox();
    if (!variables || !isShown() || !text || !text->IsModified()) return;
    const wxString typed = text->GetValue();
    text->DiscardEdits();
    const wxScopedCharBuffer utf8 = typed.ToUTF8();
    std::string value(utf8.data() ? utf8.data() : "");
    // The trim works on a zero-terminated buffer in place, so the string's length is measured
    // again afterwards: "  ab " ends as "ab" with length 2. A password has echo false and keeps
    // its blanks.
    if (echo) {
        value.push_back('\0');
        trimWhitespace(value.data());
        value.resize(std::strlen(value.c_str()));
    }
    variables->setValue(descriptor.name, value.c_str());
}

// A hidden or disabled field counts as valid, so it cannot hold up the page. Only a local copy is
// trimmed: three blanks are invalid in an edit box but valid in a password field.
bool EditBoxField::validate() {
    if (!isShown() || !isEnabled()) return true;
    wxTextCtrl* text = textBox();
    if (!text) return true;
    wxString value = text->GetValue();
    if (echo) value.Trim(true).Trim(false);
    return !value.empty();
}

// When the condition fails the field is hidden and *y stays as it was, so the following fields
// close the gap. Otherwise *y moves past this field.
void EditBoxField::updateLayout(int* y) {
    wxTextCtrl* text = textBox();
    if (!text || !y) return;
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    const int top = placedTop(*y);
    text->Move(text->GetPosition().x, top);
    if (wxWindow* label = label_.get()) label->Move(label->GetPosition().x, top + labelOffset());
    // Shown before colouring, because validate() would call a still hidden field valid and an
    // empty box would get the normal colours.
    setShown(true);
    if (themed(frame)) applyValidityColours();
    *y = top + height;
}

void EditBoxField::setShown(bool show) {
    flags = show ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    if (wxWindow* text = mainControl.get()) text->Show(show);
    if (wxWindow* label = label_.get()) label->Show(show);
}

// The base class does not know the label, so here, as in raise() and destroyControls(), the label
// is handled separately.
void EditBoxField::setEnabled(bool enable) {
    DialogField::setEnabled(enable);
    if (wxWindow* label = label_.get()) label->Enable(enable);
}

void EditBoxField::raise() {
    if (!isShown()) return;
    DialogField::raise();
    if (wxWindow* label = label_.get()) label->Raise();
}

// label_ is a weak reference: a label that already went with its parent window reads as null and
// is not destroyed twice.
void EditBoxField::destroyControls() {
    if (wxWindow* label = label_.get()) label->Destroy();
    label_ = nullptr;
    DialogField::destroyControls();
}
