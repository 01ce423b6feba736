// The two-state controls of themed pages: a drawn check box, a drawn radio
// button, and the native radio button with its label replaced by a
// colourable static text.
//
// The drawn ones paint pictures rendered once at construction (unchecked and
// checked, each normal, hovered and disabled), drawn at twice the control's
// size and shrunk with the averaging filter, which gives smooth circles and
// rounded squares on every toolkit port. The check box toggles itself on a
// click or Space and then reports wxEVT_CHECKBOX; the radio button only
// reports wxEVT_RADIOBUTTON and leaves the selection to its field, which
// knows the group.
#pragma once

#include <wx/radiobut.h>
#include <wx/weakref.h>

#include <array>
#include <cstdint>
#include <memory>

#include "installer/ui/gui/custom_control.h"
#include "installer/ui/gui/image_scaling.h"

class wxCustomStaticText;

// Index of a two-state picture: checked x 3 + (0 normal, 1 hovered, 2
// disabled).
int twoStateBitmapIndex(bool checked, bool hovered, bool enabled);

// The colours a two-state picture is drawn with.
struct TwoStateColours {
    wxColour background;  // the parent's background
    wxColour bkg, fg, activeBkg, activeFg, halo, mark;
};

// A check box picture of w x h (drawn at 2w x 2h, then shrunk).
wxImage renderCheckBoxImage(int width, int height, bool checked, bool hovered, bool enabled,
                            const TwoStateColours& colours);
// A radio button picture of w x h with the given (scaled) radii.
wxImage renderRadioButtonImage(int width, int height, bool selected, bool hovered, bool enabled,
                               const TwoStateColours& colours, int haloRadius, int circleRadius, int dotRadius);

class wxTwoStateControl : public wxCustomControl, public wxSettableControl {
public:
    wxTwoStateControl(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                      const uint32_t* pairA, const uint32_t* pairB, long style, int flags, const wxFont* font,
                      uint32_t haloColour, uint32_t markColour);

    void setValue(bool value) override;
    int getValue() override { return value_; }
    wxWindow* getWindow() override { return this; }
    void draw(wxDC& dc) override;

    const wxBitmap* stateBitmap(int index) const;
    const wxColour& haloColour() const { return halo_; }
    const wxColour& markColour() const { return mark_; }

protected:
    // Enter goes on to the page (its default button), as with native ones.
    bool activatesOnEnter() const override { return false; }
    virtual int labelLeft() const = 0;
    TwoStateColours colours() const;

    int value_ = 0;
    wxColour halo_;
    wxColour mark_;
    std::array<std::unique_ptr<wxBitmap>, 6> bitmaps_;
};

class wxSpecialCheckBox : public wxTwoStateControl {
public:
    wxSpecialCheckBox(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                      const uint32_t* pairA, const uint32_t* pairB, long style, int flags, const wxFont* font,
                      uint32_t haloColour, uint32_t markColour);
    // Toggles, then reports wxEVT_CHECKBOX (the handler reads the new state).
    void onClick(int id) override;

protected:
    int labelLeft() const override;
};

class wxSpecialRadioButton : public wxTwoStateControl {
public:
    // The three radii are in unscaled pixels (the field passes 17, 11, 6).
    wxSpecialRadioButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                         const uint32_t* pairA, const uint32_t* pairB, long style, int flags, const wxFont* font,
                         uint32_t haloColour, uint32_t markColour, int haloRadius, int circleRadius, int dotRadius);
    // Unselected: reports wxEVT_RADIOBUTTON without selecting itself.
    void onClick(int id) override;

protected:
    int labelLeft() const override;

private:
    int haloRadius_, circleRadius_, dotRadius_;
};

// The native radio button with a themed label beside it: the label is a
// sibling placed at the button's right (a child of the native button is not
// possible with every toolkit port), moved, shown, enabled and destroyed
// with the button. A click on the label selects the button and reports
// wxEVT_RADIOBUTTON to the owner window.
class wxCustomRadioButton : public wxRadioButton, public wxSettableControl {
public:
    wxCustomRadioButton(wxWindow* owner, wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                        const wxSize& size, long style, uint32_t textColour, uint32_t disabledTextColour);
    ~wxCustomRadioButton() override;

    void setValue(bool value) override { SetValue(value); }
    int getValue() override { return GetValue() ? 1 : 0; }
    wxWindow* getWindow() override { return this; }
    virtual void setToolTip(const wxString& tip);

    bool Enable(bool enable = true) override;
    bool Show(bool show = true) override;
    wxCustomStaticText* labelWindow() const { return label_.get(); }
    const wxPoint& labelOffset() const { return labelOffset_; }
    // What a click on the label does.
    void onLabelClick(wxMouseEvent& event);

protected:
    void DoSetSize(int x, int y, int width, int height, int flags) override;

private:
    void placeLabel();

    wxWeakRef<wxCustomStaticText> label_;
    wxPoint labelOffset_;
    wxWindow* owner_;
};
