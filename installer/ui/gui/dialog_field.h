// The input fields of the graphical pages: the base every field kind
// derives from, the factory that makes a field from its description
// record, and the font helper that fields, buttons and texts share.
//
// A field is a toolkit event handler, so that its controls can bind their
// text and focus events to it directly; command events of check boxes,
// radio buttons and buttons go to the main window, which finds the field
// through its binding table. A field never owns its variable: it reads and
// writes it through the variable manager on every operation.
//
// Field controls are children of the page panel and may be destroyed by the
// toolkit with it: the main control is held as a weak reference.
#pragma once

#include <string>

#include <cstdint>

#include <wx/event.h>
#include <wx/font.h>
#include <wx/weakref.h>

#include "installer/core/dialog_records.h"

class MainFrame;
class wxWindow;

// A copy of the window's font (the default GUI font without a window):
// `size` (dialog pixels, -1 keeps it) becomes the pixel height scaled by the
// UI scale; weight code 0 keeps the weight, 2 light, 3 bold, others normal.
wxFont makeFont(int size, int weight, const wxWindow* window);

class DialogField : public wxEvtHandler {
public:
    enum Flag : uint8_t { kShown = 1, kEnabled = 2 };

    DialogField(const DialogFieldDescriptor& record, int spacing, int fieldIndex);
    ~DialogField() override;

    // A control of the field sent a command event.
    virtual void onChange(int controlId) = 0;
    // Creates the controls at (x, *y), taking one id per control from
    // *nextId; sets the shown flag to `visible` and the height, and moves *y
    // by the height when visible.
    virtual void createControls(int x, int* y, int* nextId, bool visible) = 0;
    virtual void destroyControls();
    virtual void setEnabled(bool enable);
    virtual void raise();
    virtual void loadValue() = 0;
    virtual void storeValue() = 0;
    // Applies the show condition and places the controls at the running y.
    virtual void updateLayout(int* y) = 0;
    virtual bool validate() = 0;
    // Why the last validate refused the value, as a line to read; empty
    // when it was taken or the kind of field gives no reason.
    virtual std::string refusalLine() const { return {}; }
    virtual void setShown(bool show) = 0;

    bool isShown() const { return (flags & kShown) != 0; }
    bool isEnabled() const { return (flags & kEnabled) != 0; }

    // Registers a command event of `control` (wxEVT_CHECKBOX, wxEVT_RADIOBUTTON
    // or wxEVT_BUTTON) with the main window, which passes it to onChange.
    void bindCommand(const wxEventTypeTag<wxCommandEvent>& type, int controlId);
    // The tooltip text: Tooltip, else Description; empty when neither.
    const char* tooltipText() const;
    // The show condition now: false only when it evaluates to false (an
    // expression error shows the field).
    bool conditionHolds() const;
    // Where the field's first row goes: the running y, or the layout's fixed
    // y (scaled, from the page's bottom when bottom-aligned) when it has one.
    int placedTop(int runningY) const;

    // A click changed the value to `value`: stores it when the variable is a
    // stored one and the value differs (case-insensitively), then refreshes
    // the parts of the page that use it, remembering `focus` as the window
    // to give the focus back to (field_propagation.cpp).
    void propagateChange(const char* value, int oldLength, wxWindow* focus);
    // A keystroke changed the text: always stores it, refreshing what uses
    // the variable, and the fields too when the value switched between empty
    // and non-empty (on any change with `anyChangeRevalidates`). `inChange`
    // is set meanwhile, so that the refresh does not reload the text being
    // typed.
    void propagateText(const char* text, bool& inChange, bool anyChangeRevalidates = false);
    // A layout colour as a toolkit colour; false when it is not set.
    static bool layoutColour(uint32_t value, wxColour& out);
    // Colours a text box by the field's validity: the layout's input colours
    // (indexes 2 and 3) when valid, its invalid colours (6 and 7) otherwise.
    void colourByValidity(wxWindow* text);

    int spacing;
    int fieldIndex;
    uint8_t flags = kEnabled;
    wxWeakRef<wxWindow> mainControl;
    int height = 0;
    MainFrame* frame = nullptr;
    DialogFieldDescriptor descriptor;
};

// Makes a field of the record's kind on the frame's page at (x, *y), or
// null for a kind that shows nothing (the Info kind 35, unknown codes).
// `visible` is the caller's evaluation of the show condition. The record's
// layout is normalised to pixels on the way (widths from the page's right
// edge, scaled sizes).
DialogField* createDialogField(MainFrame& frame, const DialogFieldDescriptor& record, int x, int* y, int* nextId,
                               int fieldIndex, bool visible);

// The record's layout in pixels on a page of the given width (x in pixels).
void normaliseFieldLayout(ElementLayout& layout, int x, int pageWidth, double scale);
