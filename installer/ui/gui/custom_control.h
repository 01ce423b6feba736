// The base of the drawn controls of themed pages: a panel that keeps four
// colours, a font, a label split at its '&' mnemonic and four state flags
// (focused, hovered, pressed, enabled), paints itself through one `draw`
// operation, and turns mouse and keyboard input into the command events the
// native controls send, so that pages and fields handle both alike.
//
// Every `draw` works with the size given at construction, not the window's
// current size, and with any device context: a paint draws through a
// buffer, and `renderInto` draws into a memory bitmap, which is how the
// pictures are checked. All of it runs on the GUI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <cstdint>

// A label split at its first '&': "E&xit" shows "Exit" with the x marked.
struct LabelParts {
    bool hasMnemonic = false;
    wxString displayLabel;
    wxString before;
    wxString mnemonic;
    wxString after;
};
LabelParts splitLabel(const wxString& label);

// Whether Alt was down at the last key press that reached a drawn control;
// dialog buttons underline their mnemonic while it is. Every new drawn
// control clears it.
bool mnemonicsShown();
void setMnemonicsShown(bool shown);

// The two-state controls (drawn and native check boxes and radio buttons),
// as the dialog fields hold them.
class wxSettableControl {
public:
    virtual ~wxSettableControl() = default;
    virtual void setValue(bool value) = 0;
    virtual int getValue() = 0;
    virtual wxWindow* getWindow() = 0;
};

class wxCustomControl : public wxPanel {
public:
    // `pairA` holds the background and foreground colour values, `pairB` the
    // active ones (0xAABBGGRR each, over the parent's background); either
    // may be null. `font` null: the parent's font.
    wxCustomControl(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                    const uint32_t* pairA, const uint32_t* pairB, long style, int flags, const wxFont* font);

    // Activates the control: a wxEVT_BUTTON command event with `id` to the
    // parent's handler, processed at once.
    virtual void onClick(int id);
    virtual void onKey(wxKeyEvent& event);
    // Paints the whole control at its constructed size.
    virtual void draw(wxDC& dc) = 0;

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;

    // Draws the control as it would paint now into a bitmap of its size.
    wxBitmap renderInto();

    bool isFocused() const { return focused_; }
    // The page's default button while a text field has the focus: Enter
    // in the field presses it, and it is drawn as the focused button is.
    void showAsDefault(bool shown);
    bool showsAsDefault() const { return showsAsDefault_; }
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    bool isEnabledState() const { return enabled_; }
    const LabelParts& label() const { return label_; }
    const wxSize& drawSize() const { return size_; }
    int flags() const { return flags_; }
    const wxColour& bkgColour() const { return bkgColour_; }
    const wxColour& fgColour() const { return fgColour_; }
    const wxColour& activeBkgColour() const { return activeBkgColour_; }
    const wxColour& activeFgColour() const { return activeFgColour_; }
    const wxFont& controlFont() const { return font_; }
    // The parent's background (the system face colour without a parent).
    wxColour parentBackground() const;

protected:
    // Whether Enter activates the control like space (buttons); other
    // controls pass Enter on to the page.
    virtual bool activatesOnEnter() const { return true; }
    // Text at ((w - tw) / 2, (h - th) / 2) with the DC's current font.
    void drawCentredText(wxDC& dc, const wxString& text) const;
    // The DC cleared with the control's background colour.
    void clearWith(wxDC& dc, const wxColour& colour) const;

private:
    void onPaint(wxPaintEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onEnterWindow(wxMouseEvent& event);
    void onLeaveWindow(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void repaint();

    bool focused_ = false;
    bool showsAsDefault_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    wxPoint position_;
    wxSize size_;
    LabelParts label_;
    wxFont font_;
    int flags_ = 0;
    bool enabled_ = true;
    wxColour bkgColour_;
    wxColour fgColour_;
    wxColour activeBkgColour_;
    wxColour activeFgColour_;
    int id_ = 0;
};
