// Check box and radio buttons fields.
#include "installer/ui/gui/check_radio_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <wx/dcclient.h>

#include "common/text_utils.h"
#include "installer/core/colour_theme.h"
#include "installer/core/install_exchange_info.h"
#include "installer/core/variable_manager.h"
#include "installer/ui/gui/drawn_check_radio.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Layout colour slots of a field.
enum : int { kBackground = 0, kLabelColour = 1, kInputBkg = 2, kInputFg = 3, kButtonBkg = 4, kButtonFg = 5 };

// Null when there is no frame or the frame has no installer; the callers test for that and skip
// reading or writing the variable.
VariableManager* variablesOf(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer ? installer->getVariableManager() : nullptr;
}

bool themed(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer && installer->isColourThemeEnabled();
}

const UIConfiguration* configuration(MainFrame* frame) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    return installer ? installer->getUIConfiguration() : nullptr;
}

// A colour slot that layoutColour does not accept is left alone, so the window keeps the colour it
// was created with.
void applyThemeColours(wxWindow* window, const ElementLayout& layout) {
    wxColour colour;
    if (DialogField::layoutColour(layout.colours[kLabelColour], colour)) window->SetForegroundColour(colour);
    if (DialogField::layoutColour(layout.colours[kBackground], colour)) window->SetBackgroundColour(colour);
}

// Fills in the unset layout values: a size of -1 becomes 15 and a weight of 0 becomes 1. The drawn
// check box measures its label with this same font, so its computed width fits the text it draws.
wxFont fieldFont(const ElementLayout& layout, const wxWindow* panel) {
    return makeFont(layout.fontSize == -1 ? 15 : layout.fontSize, layout.fontWeight == 0 ? 1 : layout.fontWeight,
                    panel);
}

}  // namespace

// Walks up to and including the terminating NUL, so the last piece is closed by the same branch as
// the others. "a;;b;" gives "a", "" and "b"; ";" alone gives one empty piece. Keeping empty pieces
// matters because callers pair items, tooltips and conditions by position.
std::vector<std::string> splitFieldList(const char* text, char separator) {
    std::vector<std::string> items;
    if (!text || !*text) return items;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            if (*p == '\0' && p == start && !items.empty()) break;  // a trailing separator adds nothing
            items.emplace_back(start, size_t(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return items;
}

// ---- check box -------------------------------------------------------------

wxSettableControl* CheckBoxField::checkBox() const {
    // A cross-cast from the window to its settable side: null when there is no control yet, or
    // when it does not implement wxSettableControl.
    return dynamic_cast<wxSettableControl*>(mainControl.get());
}

// Builds the box at *y even when it is not visible, so that updateLayout can show it later without
// creating anything. One control id is used up, and *y moves on for a visible field alone.
void CheckBoxField::createControls(int x, int* y, int* nextId, bool visible) {
    if (!frame || !y || !nextId) return;
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    const ElementLayout& layout = descriptor.layout;
    // Sizes below 1 become -1, which lets the toolkit choose that dimension. The drawn form does
    // not use this size; it works out its own from the text.
    const wxSize requested(layout.w >= 1 ? layout.w : -1, layout.h >= 1 ? layout.h : -1);
    const int id = *nextId;
    const wxString label = wxString::FromUTF8(descriptor.label);
    const UIConfiguration* config = configuration(frame);
    wxWindow* window = nullptr;
    if (config && config->checkBoxVersion == 1) {
        const wxFont font = fieldFont(layout, frame->panel());
        int textWidth = 0, textHeight = 0;
        frame->panel()->GetTextExtent(label, &textWidth, &textHeight, nullptr, nullptr, &font);
        const double scale = uiScale();
        // The mark takes a square as high as the control, followed by the text and a small gap. At
        // scale 1, a label 100 wide and 20 high gives h = max(36, 22) = 36 and w = 36 + 100 + 6 =
        // 142.
        const int h = std::max(int(36 * scale), textHeight + 2);
        const int w = h + textWidth + int(6 * scale);
        const uint32_t pairA[2] = {layout.colours[kBackground], layout.colours[kLabelColour]};
        const uint32_t pairB[2] = {layout.colours[kInputBkg], layout.colours[kInputFg]};
        window = new wxSpecialCheckBox(frame->panel(), id, label, wxPoint(x, *y), wxSize(w, h), pairA, pairB,
                                       wxTAB_TRAVERSAL, 0, &font, layout.colours[kButtonFg],
                                       layout.colours[kButtonBkg]);
    } else {
        window = new wxNativeCheckBox(frame->panel(), id, label, wxPoint(x, *y), requested, 0, wxDefaultValidator,
                                      "check");
    }
    if (const char* tip = tooltipText(); tip && *tip) window->SetToolTip(wxString::FromUTF8(tip));
    window->Show(visible);
    if (themed(frame)) applyThemeColours(window, layout);
    // Has to come before the checkBox() call below, which finds the box through mainControl.
    mainControl = window;
    char value[5] = {};
    if (VariableManager* variables = variablesOf(frame))
        variables->getValue(descriptor.name, value, int(sizeof value));
    checkBox()->setValue(value[0] == '1');
    // The field's height includes one and a half spacings below the box: a box 24 high with a
    // spacing of 10 gives 24 + 15 = 39. updateLayout uses this stored value again.
    height = window->GetSize().GetHeight() + spacing * 3 / 2;
    if (visible) *y += height;
    bindCommand(wxEVT_CHECKBOX, id);
    ++*nextId;
}

// The control id is ignored, as the field has a single box. The new state goes out as the text "1"
// or "0".
void CheckBoxField::onChange(int) {
    wxSettableControl* box = checkBox();
    if (!box) return;
    char value[16];
    std::snprintf(value, sizeof value, "%d", box->getValue() ? 1 : 0);
    propagateChange(value, 5, box->getWindow());
}

void CheckBoxField::loadValue() {
    VariableManager* variables = variablesOf(frame);
    wxSettableControl* box = checkBox();
    if (!variables || !isShown() || !box) return;
    char value[16] = {};
    variables->getValue(descriptor.name, value, int(sizeof value));
    box->setValue(strcasecmp(value, "0") != 0);
}

// A hidden field writes nothing, so the variable keeps its value while the box is out of sight.
void CheckBoxField::storeValue() {
    VariableManager* variables = variablesOf(frame);
    wxSettableControl* box = checkBox();
    if (!variables || !isShown() || !box) return;
    variables->setValue(descriptor.name, box->getValue() ? "1" : "0");
}

void CheckBoxField::updateLayout(int* y) {
    wxWindow* control = mainControl.get();
    if (!control || !y) return;
    // A field whose condition fails is hidden and leaves *y as it was, so the next field moves up
    // into its place.
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    const int top = placedTop(*y);
    // Only the vertical position changes; the x given at creation is kept.
    control->Move(control->GetPosition().x, top);
    setShown(true);
    *y = top + height;
}

void CheckBoxField::setShown(bool show) {
    flags = show ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    if (wxWindow* control = mainControl.get()) control->Show(show);
}

// ---- radio buttons ---------------------------------------------------------

RadioButtonsField::RadioButtonsField(const DialogFieldDescriptor& record, int spacingValue, int index)
    : DialogField(record, spacingValue, index) {
    // Style words are separated by ";" and compared without regard to case, as in
    // "horizontal;allow_empty". Unknown words are skipped, and when both directions are given the
    // later one wins.
    if (descriptor.style.empty()) return;
    for (const std::string& word : splitFieldList(descriptor.style.c_str(), ';')) {
        if (word.empty()) continue;
        if (strcasecmp(word.c_str(), "horizontal") == 0)
            horizontal = true;
        else if (strcasecmp(word.c_str(), "vertical") == 0)
            horizontal = false;
        else if (strcasecmp(word.c_str(), "allow_empty") == 0)
            allowEmpty = true;
    }
}

// The weak reference in windows_ is checked before the raw pointer in buttons_ is handed out: once
// a window is destroyed the reference turns null, while the raw pointer would still hold the old
// address.
wxSettableControl* RadioButtonsField::button(int index) const {
    if (index < 0 || index >= count_ || !windows_[index].get()) return nullptr;
    return buttons_[index];
}

// Creates the label and the buttons, then settles which button is on. The order matters: the
// windows must exist before updateItemStates can enable or disable them, and the item states must
// be known before a default is picked.
void RadioButtonsField::createControls(int x, int* y, int* nextId, bool visible) {
    if (!frame || !y || !nextId) return;
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    const ElementLayout& layout = descriptor.layout;
    const std::vector<std::string> items = splitFieldList(descriptor.content, ';');
    std::vector<std::string> tips;
    if (descriptor.description[0]) {
        tips = splitFieldList(descriptor.description, ';');
        perItemTooltips_ = true;
    }
    // Further items have no button slot: they are left out.
    count_ = int(std::min<size_t>(items.size(), kMaxButtons));
    const bool isThemed = themed(frame);
    InstallExchangeInfo* installer = frame->installer();

    // The label takes an id from the same counter as the buttons, which then get consecutive ids.
    // onChange finds a button by that id.
    const int labelId = (*nextId)++;
    wxStaticText* label =
        createStaticText(isThemed, frame->panel(), labelId, escapeMnemonics(wxString::FromUTF8(descriptor.label)),
                         wxPoint(x, *y), wxDefaultSize, 0, installer ? installer->getThemeColour(11) : kColourUnset);
    label->Show(visible);
    if (!descriptor.tooltip.empty()) label->SetToolTip(wxString::FromUTF8(descriptor.tooltip.c_str()));
    wxColour colour;
    if (isThemed && layoutColour(layout.colours[kLabelColour], colour)) label->SetForegroundColour(colour);
    label_ = label;
    const int labelHeight = label->GetSize().GetHeight();

    const int w = layout.w;
    const int rowY = *y + spacing;
    int buttonY = horizontal ? rowY : *y + 2 * spacing + labelHeight;
    const UIConfiguration* config = configuration(frame);
    const bool drawn = config && config->radioButtonVersion == 1;
    const double scale = uiScale();
    for (int j = 0; j < count_; ++j) {
        // In a row, the label has the first third of the width and the buttons share the other
        // two. With x = 10, w = 600 and four items, the columns start at 210, 310, 410 and 510.
        const int columnX = horizontal ? x + w / 3 + j * (((2 * w) / 3) / count_) : x;
        const wxString text = wxString::FromUTF8(items[size_t(j)].c_str());
        // wxRB_GROUP on the first button starts a new group, and the buttons created after it
        // without the style join it. Without it they could end up in the group of a radio field
        // created earlier.
        const long groupStyle = j == 0 ? wxRB_GROUP : 0;
        const int id = *nextId;
        wxSettableControl* control = nullptr;
        if (drawn) {
            const wxFont font = fieldFont(layout, frame->panel());
            wxSize size(layout.w, layout.h);
            if (layout.w == -1 || layout.h == -1) {
                int textWidth = 0, textHeight = 0;
                frame->panel()->GetTextExtent(text, &textWidth, &textHeight, nullptr, nullptr, &font);
                // Setting the lowest bit makes the height odd: a text 40 high gives 41, and 37
                // stays 37.
                const int h = std::max(int(37 * scale), textHeight) | 1;
                size = wxSize(textWidth + int((h + 4) * scale), h);
            }
            const uint32_t pairA[2] = {layout.colours[kBackground], layout.colours[kLabelColour]};
            const uint32_t pairB[2] = {layout.colours[kInputBkg], layout.colours[kInputFg]};
            control = new wxSpecialRadioButton(frame->panel(), id, text, wxPoint(columnX, buttonY), size, pairA,
                                               pairB, groupStyle, 0, &font, layout.colours[kButtonFg],
                                               layout.colours[kButtonBkg], 17, 11, 6);
        } else if (isThemed) {
            auto* custom = new wxCustomRadioButton(frame, frame->panel(), id, text, wxPoint(columnX + spacing, buttonY),
                                                   wxDefaultSize, groupStyle, layout.colours[kLabelColour],
                                                   installer ? installer->getThemeColour(11) : kColourUnset);
            if (perItemTooltips_ && size_t(j) < tips.size())
                custom->setToolTip(wxString::FromUTF8(tips[size_t(j)].c_str()));
            control = custom;
        } else {
            control = new wxNativeRadioButton(frame->panel(), id, text, wxPoint(columnX + spacing, buttonY),
                                              wxDefaultSize, groupStyle, wxDefaultValidator, "radioButton");
        }
        wxWindow* window = control->getWindow();
        window->Show(visible);
        if (isThemed) applyThemeColours(window, layout);
        if (!horizontal) buttonY += spacing + window->GetSize().GetHeight();
        bindCommand(wxEVT_RADIOBUTTON, id);
        ++*nextId;
        if (perItemTooltips_ && size_t(j) < tips.size() && !tips[size_t(j)].empty())
            window->SetToolTip(wxString::FromUTF8(tips[size_t(j)].c_str()));
        // Set before updateItemStates runs, which overwrites only the items that have a condition;
        // an item without one therefore stays enabled.
        itemEnabled[j] = true;
        buttons_[j] = control;
        windows_[j] = window;
    }
    // The first button stands for the whole field as its main control.
    if (count_ > 0) mainControl = windows_[0].get();
    const int bottom = horizontal ? *y + spacing + labelHeight : buttonY;
    updateItemStates();

    char value[16] = {};
    VariableManager* variables = variablesOf(frame);
    const int code = variables ? variables->getValue(descriptor.name, value, int(sizeof value)) : -1;
    int index = -1;
    // The stored index counts only if it names an existing, enabled item. With three items, "2"
    // turns on the last one, while "7" or a text that is not a number falls through to the
    // default.
    if (code >= 0 && std::sscanf(value, "%d", &index) == 1 && index >= 0 && index < count_ && itemEnabled[index]) {
        buttons_[index]->setValue(true);
    } else if (!allowEmpty) {
        for (int j = 0; j < count_; ++j) {
            if (!itemEnabled[j]) continue;
            buttons_[j]->setValue(true);
            // Called directly so that the variable receives the default as well, just as if the
            // person had clicked the button.
            onChange(windows_[j]->GetId());
            break;
        }
    } else {
        for (int j = 0; j < count_; ++j) buttons_[j]->setValue(false);
        // From here on storeValue writes nothing until onChange or loadValue records a choice.
        hasChoice_ = false;
    }
    // For a vertical field at *y = 100 with spacing 10, a label 20 high and two buttons 24 high,
    // the buttons start at 140 and 174, bottom is 208 and the height is 118.
    height = bottom + spacing - *y;
    if (visible) *y += height;
}

// Conditions are separated by "|" and matched to buttons by position: "a|b" on three buttons
// decides the first two and leaves the third in its present state.
void RadioButtonsField::updateItemStates() {
    VariableManager* variables = variablesOf(frame);
    if (variables && descriptor.enable[0]) {
        const std::vector<std::string> conditions = splitFieldList(descriptor.enable, '|');
        // itemEnabled has kMaxButtons slots, so conditions past that number are not evaluated.
        for (size_t i = 0; i < conditions.size() && i < size_t(kMaxButtons); ++i)
            itemEnabled[i] = variables->evaluateCondition(conditions[i].c_str()) != 0;
    }
    // The label is greyed when no button can be chosen, which includes a field without items.
    bool any = false;
    for (int i = 0; i < count_; ++i) {
        if (wxWindow* window = windows_[i].get()) window->Enable(itemEnabled[i]);
        any = any || itemEnabled[i];
    }
    if (wxWindow* label = label_.get()) label->Enable(any);
}

// Turns the id of the clicked control into its item index and sends that index to the variable. An
// id that belongs to none of the buttons is ignored.
void RadioButtonsField::onChange(int controlId) {
    int index = -1;
    for (int j = count_ - 1; j >= 0; --j) {
        if (windows_[j].get() && windows_[j]->GetId() == controlId) {
            index = j;
            break;
        }
    }
    if (index < 0) return;
    hasChoice_ = true;
    // For drawn buttons the field itself keeps the choice exclusive by switching the others off;
    // the other forms are not touched here.
    if (dynamic_cast<wxSpecialRadioButton*>(windows_[index].get())) {
        for (int j = 0; j < count_; ++j)
            if (windows_[j].get()) buttons_[j]->setValue(j == index);
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", index);
    propagateChange(value, 16, windows_[index].get());
}

void RadioButtonsField::loadValue() {
    VariableManager* variables = variablesOf(frame);
    if (!variables || !isShown()) return;
    // The conditions may have changed since the last look, and the search below depends on them.
    updateItemStates();
    char value[16] = {};
    variables->getValue(descriptor.name, value, int(sizeof value));
    int32_t index = 0;
    // A text that is not a whole number, or an index outside the items, leaves the buttons as they
    // are.
    if (!parseIntStrict(index, value) || index < 0 || index >= count_) return;
    // When the stored item is disabled, the next enabled one is taken, wrapping at the end: index
    // 2 of four items tries 2, 3, 0, 1. The variable is not changed here; a later storeValue
    // writes the button that is on.
    for (int step = 0; step < count_; ++step) {
        const int j = (index + step) % count_;
        if (itemEnabled[j] && button(j)) {
            buttons_[j]->setValue(true);
            hasChoice_ = true;
            if (dynamic_cast<wxSpecialRadioButton*>(windows_[j].get()))
                for (int k = 0; k < count_; ++k)
                    if (k != j && button(k)) buttons_[k]->setValue(false);
            return;
        }
    }
}

// If no button is on, the variable keeps its old value instead of receiving an invalid index.
void RadioButtonsField::storeValue() {
    VariableManager* variables = variablesOf(frame);
    if (!variables || !isShown() || !hasChoice_) return;
    for (int j = count_ - 1; j >= 0; --j) {
        if (button(j) && buttons_[j]->getValue()) {
            char value[16];
            std::snprintf(value, sizeof value, "%d", j);
            variables->setValue(descriptor.name, value);
            return;
        }
    }
}

void RadioButtonsField::updateLayout(int* y) {
    if (!y) return;
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    const int top = placedTop(*y);
    wxWindow* label = label_.get();
    if (label) label->Move(label->GetPosition().x, top + spacing);
    // Repeats the vertical steps of createControls from the new top. A change there has to be made
    // here as well, or the buttons would no longer fit the stored height that *y advances by.
    int buttonY = horizontal ? top + spacing : top + 2 * spacing + (label ? label->GetSize().GetHeight() : 0);
    for (int j = 0; j < count_; ++j) {
        wxWindow* window = windows_[j].get();
        if (!window) continue;
        window->Move(window->GetPosition().x, buttonY);
        if (!horizontal) buttonY += spacing + window->GetSize().GetHeight();
    }
    setShown(true);
    *y = top + height;
}

void RadioButtonsField::setShown(bool show) {
    flags = show ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);
    if (wxWindow* label = label_.get()) label->Show(show);
    for (int j = 0; j < count_; ++j)
        if (wxWindow* window = windows_[j].get()) window->Show(show);
}

void RadioButtonsField::setEnabled(bool enable) {
    flags = enable ? uint8_t(flags | kEnabled) : uint8_t(flags & ~kEnabled);
    if (wxWindow* label = label_.get()) label->Enable(enable);
    // A button needs both the field and its own condition: enabling the field leaves an item with
    // itemEnabled false greyed.
    for (int j = 0; j < count_; ++j)
        if (wxWindow* window = windows_[j].get()) window->Enable(enable && itemEnabled[j]);
}

// Raises the label first and the buttons in item order, so a later button ends up above an earlier
// one where they overlap.
void RadioButtonsField::raise() {
    if (!isShown()) return;
    if (wxWindow* label = label_.get()) label->Raise();
    for (int j = 0; j < count_; ++j)
        if (wxWindow* window = windows_[j].get()) window->Raise();
}

void RadioButtonsField::destroyControls() {
    if (wxWindow* label = label_.get()) label->Destroy();
    label_ = nullptr;
    // A button may be the one whose click is being handled: it goes after
    // the current event.
    for (int j = 0; j < count_; ++j) {
        if (wxWindow* window = windows_[j].get()) {
            // Hidden at once because the destruction comes later; otherwise the old button would
            // remain on screen until then.
            window->Hide();
            // The call is queued on the window itself, so if its parent destroys it first, the
            // pending call goes with it.
            window->CallAfter([window] { window->Destroy(); });
        }
        // Cleared without waiting for the destruction, so that the field's other methods skip this
        // slot from now on. count_ keeps its value, which is why their loops test each window.
        windows_[j] = nullptr;
        buttons_[j] = nullptr;
    }
    mainControl = nullptr;
}
