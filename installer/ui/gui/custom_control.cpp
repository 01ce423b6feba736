/*
 * Turns input on a drawn control into state flags, repaints and button events. The constructor
 * creates the window, settles colours and font and binds the handlers; from then on the focus,
 * hover and press handlers change their flags first and call repaint second, so that draw reads
 * the new state. Screen painting and renderInto both go through draw. Space, Enter where allowed,
 * and a left release end in onClick, which hands the event to the parent. The mnemonic flag is
 * shared by the drawn controls, not kept per control.
 */
#include "installer/ui/gui/custom_control.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "installer/ui/gui/drawn_colours.h"

namespace {

bool gMnemonicsShown = false;  // GUI thread only

}  // namespace

// Only the first '&' is a marker: "Save &As" gives before "Save ", mnemonic "A", after "s" and the
// display text "Save As". Without one, only displayLabel is filled. An '&' at the very end sets
// hasMnemonic with an empty mnemonic.
LabelParts splitLabel(const wxString& label) {
    LabelParts parts;
    const int amp = label.Find('&');
    if (amp == wxNOT_FOUND) {
        parts.displayLabel = label;
        return parts;
    }
    parts.hasMnemonic = true;
    parts.before = label.Left(size_t(amp));
    const wxString rest = label.Mid(size_t(amp) + 1);
    parts.mnemonic = rest.Left(1);
    parts.after = rest.Mid(1);
    parts.displayLabel = parts.before + parts.mnemonic + parts.after;
    return parts;
}

bool mnemonicsShown() { return gMnemonicsShown; }
void setMnemonicsShown(bool shown) { gMnemonicsShown = shown; }

wxCustomControl::wxCustomControl(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                 const wxSize& size, const uint32_t* pairA, const uint32_t* pairB, long style,
                                 int flags, const wxFont* font)
    : position_(position), size_(size), flags_(flags), id_(id) {
    // Must come before anything that asks for the parent: GetParent, used by parentBackground
    // below, returns null until the window is created.
    wxPanel::Create(parent, id, position, size, style, "panel");
    // Every paint covers the whole control; the toolkit's erase would only
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Stays in use only when there is neither a given font nor a parent; the end of the
    // constructor replaces it otherwise.
    font_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxColour background = parentBackground();
    // A colour not given falls back to the parent's own colours, so that an
    // incomplete theme still shows a readable control.
    const wxColour foreground =
        parent ? parent->GetForegroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    activeBkgColour_ = pairB ? themeColour(pairB[0], background) : background;
    activeFgColour_ = pairB ? themeColour(pairB[1], background) : foreground;
    bkgColour_ = pairA ? themeColour(pairA[0], background) : background;
    fgColour_ = pairA ? themeColour(pairA[1], background) : foreground;

    Bind(wxEVT_PAINT, &wxCustomControl::onPaint, this);
    Bind(wxEVT_SET_FOCUS, &wxCustomControl::onSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &wxCustomControl::onKillFocus, this);
    Bind(wxEVT_ENTER_WINDOW, &wxCustomControl::onEnterWindow, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxCustomControl::onLeaveWindow, this);
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { onKey(event); });
    // Ends key releases here, as the event is not skipped. Letting go of Alt therefore leaves the
    // mnemonic flag as it is until the next key press.
    Bind(wxEVT_KEY_UP, [](wxKeyEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &wxCustomControl::onLeftDown, this, id);
    Bind(wxEVT_LEFT_UP, &wxCustomControl::onLeftUp, this, id);

    label_ = splitLabel(label);
    gMnemonicsShown = false;
    if (font) {
        font_ = *font;
    } else if (parent) {
        font_ = parent->GetFont();
    }
}

wxColour wxCustomControl::parentBackground() const {
    const wxWindow* parent = GetParent();
    return parent ? parent->GetBackgroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

void wxCustomControl::onClick(int id) {
    // The event starts at the parent, so a handler bound on this control itself does not see it.
    wxCommandEvent event(wxEVT_BUTTON, id);
    if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}

void wxCustomControl::onKey(wxKeyEvent& event) {
    if (event.AltDown() != gMnemonicsShown) {
        gMnemonicsShown = event.AltDown();
        // The siblings read the same flag, so the whole parent is redrawn, not just this control.
        if (GetParent()) GetParent()->Refresh();
    }
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        onClick(id_);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (activatesOnEnter()) {
            onClick(id_);
            return;
        }
        break;
    case WXK_LEFT:
    case WXK_UP:
        if (GetParent()) GetParent()->NavigateIn(wxNavigationKeyEvent::IsBackward);
        return;
    case WXK_RIGHT:
    case WXK_DOWN:
        if (GetParent()) GetParent()->NavigateIn(wxNavigationKeyEvent::IsForward);
        return;
    default:
        break;
    }
    // Enter, Escape, Tab and the rest belong to the page and the window.
    event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    // Key events do not climb to parent windows by default; the raised propagation level and the
    // skip are both needed for the page to see them.
    event.Skip();
}

void wxCustomControl::SetLabel(const wxString& label) {
    label_ = splitLabel(label);
    repaint();
}

bool wxCustomControl::Enable(bool enable) {
    enabled_ = enable;
    wxPanel::Enable(enable);
    repaint();
    return enabled_;
}

wxBitmap wxCustomControl::renderInto() {
    // A bitmap needs at least one pixel each way, so an empty size is drawn as 1 x 1.
    wxBitmap bitmap(size_.GetWidth() > 0 ? size_.GetWidth() : 1, size_.GetHeight() > 0 ? size_.GetHeight() : 1, 24);
    wxMemoryDC dc(bitmap);
    draw(dc);
    // The bitmap has to be released from the DC before the caller can use it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void wxCustomControl::drawCentredText(wxDC& dc, const wxString& text) const {
    const wxSize extent = dc.GetTextExtent(text);
    // Text wider than the control starts at a negative x and is cut equally on both sides: 100
    // pixels in a width of 80 start at -10.
    dc.DrawText(text, (size_.GetWidth() - extent.GetWidth()) / 2, (size_.GetHeight() - extent.GetHeight()) / 2);
}

void wxCustomControl::clearWith(wxDC& dc, const wxColour& colour) const {
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
}

void wxCustomControl::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    draw(dc);
}

void wxCustomControl::onSetFocus(wxFocusEvent& event) {
    focused_ = true;
    repaint();
    event.Skip();
}

void wxCustomControl::onKillFocus(wxFocusEvent& event) {
    focused_ = false;
    repaint();
    event.Skip();
}

void wxCustomControl::showAsDefault(bool shown) {
    if (showsAsDefault_ == shown) return;
    showsAsDefault_ = shown;
    repaint();
}

void wxCustomControl::onEnterWindow(wxMouseEvent& event) {
    hovered_ = true;
    // Leaving clears the pressed look, so coming back with the button still held restores it.
    pressed_ = event.LeftIsDown();
    repaint();
}

void wxCustomControl::onLeaveWindow(wxMouseEvent&) {
    hovered_ = false;
    pressed_ = false;
    repaint();
}

void wxCustomControl::onLeftDown(wxMouseEvent& event) {
    if (!pressed_) {
        pressed_ = true;
        repaint();
    }
    // The toolkit gives the focus on a click only when the event goes on.
    event.Skip();
}

void wxCustomControl::onLeftUp(wxMouseEvent& event) {
    pressed_ = false;
    repaint();  // before the click: its handler may end the page
    // Nothing may touch the control after this call, since the handler can destroy it.
    onClick(event.GetId());
}

void wxCustomControl::repaint() {
    Refresh(true, nullptr);
    // Paints now instead of waiting for the event loop, so the new state shows even if a long
    // handler follows.
    Update();
}
