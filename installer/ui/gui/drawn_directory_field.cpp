// The drawn directory field: its own layout and its hover and focus
// colours; every other operation is the native field's.
#include <algorithm>

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include "installer/core/install_exchange_info.h"
#include "installer/ui/gui/directory_field.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/main_frame.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Positions in descriptor.layout.colours; they must agree with the order in which that array is
// filled.
enum : int { kLabelColour = 1, kInputBkg = 2, kInputFg = 3, kButtonBkg = 4, kButtonFg = 5, kInvalidBkg = 6, kInvalidFg = 7 };

}  // namespace

// Creates text box, label and button, taking three ids from *nextId in that order. If the frame,
// the variable manager or a pointer is missing, it returns before creating anything or using up an
// id. Box and label start at *y and are aligned once their real heights are known.
void SpecialDirectoryField::createControls(int x, int* y, int* nextId, bool visible) {
    InstallExchangeInfo* installer = frame ? frame->installer() : nullptr;
    if (!installer || !installer->getVariableManager() || !y || !nextId) return;
    const std::string value = initialValue();
    flags = visible ? uint8_t(flags | kShown) : uint8_t(flags & ~kShown);

    wxWindow* panel = frame->panel();
    const double scale = uiScale();
    const int w = descriptor.layout.w;
    const int b = int(38 * scale);
    const wxFont labelFont = makeFont(15, 2, panel);
    const wxFont boxFont = makeFont(13, 1, panel);
    int labelWidth = 0, labelHeight = 0;
    panel->GetTextExtent(wxString::FromUTF8(descriptor.label), &labelWidth, &labelHeight, nullptr, nullptr,
                         &labelFont);
    // The row reads label, gap, box, gap, button. With x = 10, w = 500, spacing = 8, b = 38 and a
    // label 100 wide, the box starts at 118 and is 346 wide; it ends at 464, 8 short of the button
    // at 472.
    int boxX = x + spacing + labelWidth;
    int boxWidth = w - 2 * spacing - b - labelWidth;
    if (descriptor.layout.alignPositionX != 0) {
        // A set alignment position is used as an absolute x, whatever the label's width, so boxes
        // of several fields can line up. The right edge stays put: starting at 150 in the example
        // above, the width is 314 and the end again 464.
        boxX = descriptor.layout.alignPositionX;
        boxWidth = x + w - b - spacing - boxX;
    }

    // The text box takes its height from the font it is created in.
    const wxFont saved = panel->GetFont();
    panel->SetFont(boxFont);
    const int boxId = (*nextId)++;
    // The width is kept at 1 or more because wxWidgets reads -1 as a request for the default
    // width.
    auto* text = new wxTextCtrl(panel, boxId, wxString::FromUTF8(value.c_str()), wxPoint(boxX, *y),
                                wxSize(std::max(boxWidth, 1), -1), 0, wxDefaultValidator, "text");
    text->Bind(wxEVT_TEXT, &SpecialDirectoryField::onTextChanged, this, boxId);
    // The panel's font was changed just for the box; children created later would otherwise
    // inherit it.
    panel->SetFont(saved);
    text->Bind(wxEVT_ENTER_WINDOW, &SpecialDirectoryField::onMouseEnter, this);
    text->Bind(wxEVT_LEAVE_WINDOW, &SpecialDirectoryField::onMouseLeave, this);
    text->Bind(wxEVT_SET_FOCUS, &SpecialDirectoryField::onFocusColours, this, boxId);
    text->Bind(wxEVT_KILL_FOCUS, &SpecialDirectoryField::onBlurColours, this, boxId);
    text->Show(visible);
    mainControl = text;

    const bool isThemed = installer->isColourThemeEnabled();
    const int labelId = (*nextId)++;
    wxStaticText* label =
        createStaticText(isThemed, panel, labelId, escapeMnemonics(wxString::FromUTF8(descriptor.label)),
                         wxPoint(x, *y), wxDefaultSize, 0, installer->getThemeColour(11));
    label->SetFont(labelFont);
    // The measured size: a static text does not grow with a new font.
    label->SetSize(wxSize(labelWidth, labelHeight));
    if (const char* tip = tooltipText(); tip && *tip) label->SetToolTip(wxString::FromUTF8(tip));
    label->Show(visible);
    label_ = label;

    // Starts from an invalid colour, which paintState() skips, so a theme entry that
    // layoutColour() leaves unset changes nothing on screen.
    auto theme = [installer](int index) {
        wxColour colour;
        layoutColour(installer->getThemeColour(index), colour);
        return colour;
    };
    // These colours are kept for the focus and mouse handlers, which switch between them without
    // asking the theme again.
    hoverBackground = theme(22);
    focusedBackground = theme(9);
    normalBackground = theme(10);
    focusedLabelColour = theme(9);
    normalLabelColour = theme(10);

    const int buttonId = (*nextId)++;
    // The box was created with a height of -1, so its real height has to be read back before the
    // button can match it.
    const int boxHeight = text->GetSize().GetHeight();
    const uint32_t pairA[2] = {installer->getThemeColour(20), installer->getThemeColour(21)};
    const uint32_t pairB[2] = {installer->getThemeColour(22), installer->getThemeColour(23)};
    auto* button = new wxBrowseButton(panel, buttonId, "...", wxPoint(x + w - b, *y), wxSize(b, boxHeight), pairA,
                                      pairB, 0, 0, nullptr);
    button->Show(visible);
    button_ = button;

    // Bottom-aligned: the lower of label and text box moves down.
    const int shownLabelHeight = label->GetSize().GetHeight();
    // With a box 24 high and a label 30 high, box and button move down by 6; with a box of 30 and
    // a label of 20, the label moves down by 10.
    if (boxHeight < shownLabelHeight) {
        text->Move(text->GetPosition().x, *y + shownLabelHeight - boxHeight);
        button->Move(button->GetPosition().x, *y + shownLabelHeight - boxHeight);
    } else {
        label->Move(label->GetPosition().x, *y + boxHeight - shownLabelHeight);
    }

    wxColour colour;
    const uint32_t* colours = descriptor.layout.colours;
    if (layoutColour(colours[kButtonFg], colour)) button->SetForegroundColour(colour);
    if (layoutColour(colours[kButtonBkg], colour)) button->SetBackgroundColour(colour);
    if (layoutColour(colours[kInputFg], colour)) text->SetForegroundColour(colour);
    if (layoutColour(colours[kInputBkg], colour)) text->SetBackgroundColour(colour);
    if (layoutColour(colours[kLabelColour], colour)) label->SetForegroundColour(colour);
    if (!validate()) {
        if (layoutColour(colours[kInvalidBkg], colour)) text->SetBackgroundColour(colour);
        if (layoutColour(colours[kInvalidFg], colour)) text->SetForegroundColour(colour);
    }
    paintState(normalBackground, normalLabelColour);

    // The row's height includes the gap below it: 30 for the taller control and a spacing of 8
    // give 30 + 12 = 42. It is stored for a hidden field too, since updateLayout() needs it once
    // the field appears, but a hidden field does not advance *y.
    height = std::max(boxHeight, shownLabelHeight) + spacing * 3 / 2;
    if (visible) *y += height;
    bindCommand(wxEVT_BUTTON, buttonId);
}

// Places the existing controls again when the page is laid out anew. A field whose condition fails
// is hidden and leaves *y alone, so the next field takes its place.
void SpecialDirectoryField::updateLayout(int* y) {
    wxTextCtrl* text = textBox();
    wxWindow* label = label_.get();
    if (!text || !label || !y) return;
    if (!conditionHolds()) {
        setShown(false);
        return;
    }
    const int top = placedTop(*y);
    const int boxHeight = text->GetSize().GetHeight();
    const int labelHeight = label->GetSize().GetHeight();
    // Both tops are computed from the row's top, not from the current positions, so repeated calls
    // do not shift the controls. At most one of the two offsets is above zero, which keeps the
    // bottoms level.
    label->Move(label->GetPosition().x, top + std::max(boxHeight - labelHeight, 0));
    const int boxTop = top + std::max(labelHeight - boxHeight, 0);
    text->Move(text->GetPosition().x, boxTop);
    if (wxWindow* button = button_.get()) button->Move(button->GetPosition().x, boxTop);
    setShown(true);
    applyValidityColours();
    *y = top + height;
}

void SpecialDirectoryField::paintState(const wxColour& background, const wxColour& labelColour) {
    wxTextCtrl* text = textBox();
    wxWindow* label = label_.get();
    // A theme colour that is not set leaves the control as it is.
    if (text && background.IsOk()) text->SetBackgroundColour(background);
    if (label && labelColour.IsOk()) label->SetForegroundColour(labelColour);
    // Refresh() marks the window and Update() paints it at once, so the colour change does not
    // wait for the event loop.
    for (wxWindow* window : {static_cast<wxWindow*>(text), label}) {
        if (!window) continue;
        window->Refresh();
        window->Update();
    }
}

// Repaints on the change into focus, not on a repeated event, and tells the frame that a text
// input has the focus.
void SpecialDirectoryField::onFocusColours(wxFocusEvent& event) {
    if (!focused) paintState(focusedBackground, focusedLabelColour);
    focused = true;
    if (frame) frame->setTextInputFocused(true);
    // The native text control must still receive the focus event, or its own caret and focus
    // handling would suffer.
    event.Skip();
}

void SpecialDirectoryField::onBlurColours(wxFocusEvent& event) {
    // The pointer may still be over the box when the focus goes, so the hover background is
    // restored in that case. The label has no hover colour and returns to normal either way.
    if (focused) paintState(hovered ? hoverBackground : normalBackground, normalLabelColour);
    focused = false;
    if (frame) frame->setTextInputFocused(false);
    event.Skip();
}

// Focus outranks hover: a focused box keeps its focus colours when the pointer enters. The flag is
// set all the same, because onBlurColours() relies on it later.
void SpecialDirectoryField::onMouseEnter(wxMouseEvent& event) {
    if (!hovered) {
        if (focused)
            paintState(focusedBackground, focusedLabelColour);
        else
            paintState(hoverBackground, normalLabelColour);
    }
    hovered = true;
    event.Skip();
}

// Mirrors onMouseEnter(): leaving a focused box keeps the focus colours, and an unfocused one
// returns to normal.
void SpecialDirectoryField::onMouseLeave(wxMouseEvent& event) {
    if (hovered) {
        if (focused)
            paintState(focusedBackground, focusedLabelColour);
        else
            paintState(normalBackground, normalLabelColour);
    }
    hovered = false;
    event.Skip();
}
