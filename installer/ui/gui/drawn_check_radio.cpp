/*
 * Paints two-state controls from pictures prepared in advance, and pairs a native radio button
 * with a separate label. For the drawn controls, a derived constructor renders six images through
 * renderSix() into bitmaps_; draw() then picks one by value, hover and enabled state and writes
 * the label over it. Clicks arrive in onClick(), which reports to the parent window, and
 * setValue() is where value_ changes and the repaint is forced. The native variant keeps its label
 * as a sibling window, so sizing, showing, enabling and destruction are each passed on to it by
 * hand.
 */
#include "installer/ui/gui/drawn_check_radio.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "installer/ui/gui/drawn_colours.h"
#include "installer/ui/gui/themed_text.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Truncates instead of rounding: at a scale of 1.5, 17 becomes 25.5 and then 25.
int scaled(double value) { return static_cast<int>(value * uiScale()); }

// A colour as the disabled pictures and labels show it: 20 % over the
// parent's background.
wxColour faded(const wxColour& colour, const wxColour& background, bool enabled) {
    return enabled ? colour : blendColours(colour, background, 0.2f);
}

// Shrinks a picture drawn at double size with a weight list of its own (the
// sizes of one control are not worth keeping process-wide).
wxImage shrink(const wxImage& large, int width, int height) {
    ResampleWeightCache weights;
    return resampleImage(weights, large, width, height);
}

}  // namespace

// Disabled takes precedence over hovered, so a checked control that is both gives 3 + 2 = 5. The
// result stays within 0 to 5, matching the six slots of bitmaps_.
int twoStateBitmapIndex(bool checked, bool hovered, bool enabled) {
    return (checked ? 3 : 0) + (!enabled ? 2 : hovered ? 1 : 0);
}

// The box has a fixed size that follows the UI scale, not the width; the height just centres it
// vertically. The rest of the width is plain background, over which draw() later writes the label.
// An empty size gives an invalid image, which renderSix() stores as a null slot.
wxImage renderCheckBoxImage(int width, int height, bool checked, bool hovered, bool enabled,
                            const TwoStateColours& colours) {
    if (width <= 0 || height <= 0) return wxImage();
    const int w2 = 2 * width, h2 = 2 * height;
    wxBitmap large(w2, h2, 24);
    {
        wxMemoryDC dc(large);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colours.background, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(0, 0, w2, h2);
        // These are sizes in the doubled picture. At scale 1 the halo is 64 and the box 40, so
        // they end up 32 and 20 pixels wide; px = (64 - 40) / 2 = 12 centres the box in the halo.
        const int f = scaled(64), g = scaled(40);
        const int px = (f - g) / 2, py = (h2 - g) / 2;
        if (hovered && enabled) {
            dc.SetBrush(wxBrush(colours.halo, wxBRUSHSTYLE_SOLID));
            dc.DrawRoundedRectangle(0, (h2 - f) / 2, f, f, scaled(4));
        }
        const wxColour& bg = colours.background;
        if (checked) {
            dc.SetPen(*wxTRANSPARENT_PEN);
        } else {
            // The outline is 2 wide here and therefore about one pixel after shrinking. A checked
            // box has no outline, as its filled square stands out by itself.
            dc.SetPen(wxPen(faded(colours.fg, bg, enabled), 2, wxPENSTYLE_SOLID));
        }
        dc.SetBrush(wxBrush(faded(checked ? colours.activeBkg : colours.bkg, bg, enabled), wxBRUSHSTYLE_SOLID));
        dc.DrawRoundedRectangle(px, py, g, g, scaled(2));
        if (checked) {
            dc.SetPen(wxPen(faded(colours.mark, bg, enabled), scaled(6), wxPENSTYLE_SOLID));
            // The tick is two strokes meeting at its lowest point. At scale 1 and height 32, px
            // and py are 12, so x0 is 18 and yb is 44: the strokes run from (18, 34) to (28, 44)
            // and on to (46, 26), inside the box that spans 12 to 52.
            const int x0 = px + scaled(6), yb = py + scaled(10) + scaled(22);
            dc.DrawLine(x0, yb - scaled(10), x0 + scaled(10), yb);
            dc.DrawLine(x0 + scaled(10), yb, x0 + scaled(28), yb - scaled(18));
        }
        // The bitmap has to be released from the DC before ConvertToImage() reads it, since a
        // bitmap still selected into a DC may not be accessed reliably.
        dc.SelectObject(wxNullBitmap);
    }
    return shrink(large.ConvertToImage(), width, height);
}

// Builds the picture from filled discs laid over one another, so the order of the calls matters:
// halo first, then ring, face and dot, each covering the middle of the one before.
wxImage renderRadioButtonImage(int width, int height, bool selected, bool hovered, bool enabled,
                               const TwoStateColours& colours, int haloRadius, int circleRadius, int dotRadius) {
    if (width <= 0 || height <= 0) return wxImage();
    // The extra row and column give the doubled picture a true centre pixel: with height 34 the
    // rows run from 0 to 68 and row 34 has 34 on either side. The pixels may start uninitialised
    // because fillImage() sets them all.
    wxImage large(2 * width + 1, 2 * height + 1, false);
    const int c = height;  // the centre (h, h) of the doubled picture
    const wxColour& bg = colours.background;
    fillImage(large, colours.bkg);
    if (hovered && enabled) fillCircle(large, c, c, 2 * haloRadius, colours.halo);
    // The ring is what remains visible of a larger disc under a smaller one. With circleRadius 11
    // the radii are 23 and 21, leaving a ring 2 wide that shrinks to about one pixel. A selected
    // button gets a single disc of radius 22 instead.
    if (!selected) fillCircle(large, c, c, 2 * circleRadius + 1, faded(colours.fg, bg, enabled));
    fillCircle(large, c, c, selected ? 2 * circleRadius : 2 * circleRadius - 1,
               faded(selected ? colours.activeBkg : colours.bkg, bg, enabled));
    if (selected) fillCircle(large, c, c, 2 * dotRadius, faded(colours.mark, bg, enabled));
    return shrink(large, width, height);
}

// Halo and mark are blended with the parent's background once, here. The pictures are left to the
// derived constructors, which know which shape to render; until then stateBitmap() returns null
// for each slot.
wxTwoStateControl::wxTwoStateControl(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                     const wxSize& size, const uint32_t* pairA, const uint32_t* pairB, long style,
                                     int flags, const wxFont* font, uint32_t haloColour, uint32_t markColour)
    : wxCustomControl(parent, id, label, position, size, pairA, pairB, style, flags, font),
      halo_(themeColour(haloColour, parentBackground())),
      mark_(themeColour(markColour, parentBackground())) {}

TwoStateColours wxTwoStateControl::colours() const {
    // The values are matched to the fields of TwoStateColours by position, so a change of order
    // there must be repeated here.
    return {parentBackground(), bkgColour(), fgColour(), activeBkgColour(), activeFgColour(), halo_, mark_};
}

// Sends no event, so an event handler can call it without setting off another report. An unchanged
// value returns early and avoids a needless repaint; otherwise Update() paints at once instead of
// waiting for the next paint event.
void wxTwoStateControl::setValue(bool value) {
    const int next = value ? 1 : 0;
    if (next == value_) return;
    value_ = next;
    Refresh(true, nullptr);
    Update();
}

// The returned bitmap still belongs to the control. Null means either an index out of range or a
// slot whose picture could not be rendered.
const wxBitmap* wxTwoStateControl::stateBitmap(int index) const {
    if (index < 0 || index >= int(bitmaps_.size())) return nullptr;
    return bitmaps_[size_t(index)].get();
}

void wxTwoStateControl::draw(wxDC& dc) {
    const int h = drawSize().GetHeight();
    const wxBitmap* bitmap = stateBitmap(twoStateBitmapIndex(value_ == 1, isHovered(), isEnabledState()));
    // Without a picture the label is not drawn either, so a control created with an empty size
    // stays blank.
    if (!bitmap || !bitmap->IsOk()) return;
    // The picture is opaque and as large as the size given at construction, so it must be drawn
    // before the text or it would cover it.
    dc.DrawBitmap(*bitmap, 0, 0, false);
    dc.SetFont(controlFont());
    dc.SetTextForeground(faded(value_ == 1 ? activeFgColour() : fgColour(), parentBackground(), isEnabledState()));
    const wxSize extent = dc.GetTextExtent(label().displayLabel);
    dc.DrawText(label().displayLabel, labelLeft(), (h - extent.GetHeight()) / 2);
}

namespace {

// Loops over 2 values and 3 kinds instead of all 8 flag combinations, because hovered and disabled
// together shares the slot of disabled.
template <typename Render>
void renderSix(std::array<std::unique_ptr<wxBitmap>, 6>& bitmaps, Render render) {
    for (int checked = 0; checked < 2; ++checked) {
        for (int kind = 0; kind < 3; ++kind) {
            const bool hovered = kind == 1, enabled = kind != 2;
            const wxImage image = render(checked == 1, hovered, enabled);
            bitmaps[size_t(twoStateBitmapIndex(checked == 1, hovered, enabled))].reset(
                image.IsOk() ? new wxBitmap(image) : nullptr);
        }
    }
}

}  // namespace

wxSpecialCheckBox::wxSpecialCheckBox(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                     const wxSize& size, const uint32_t* pairA, const uint32_t* pairB, long style,
                                     int flags, const wxFont* font, uint32_t haloColour, uint32_t markColour)
    : wxTwoStateControl(parent, id, label, position, size, pairA, pairB, style, flags, font, haloColour, markColour) {
    const TwoStateColours palette = colours();
    renderSix(bitmaps_, [&](bool checked, bool hovered, bool enabled) {
        return renderCheckBoxImage(size.GetWidth(), size.GetHeight(), checked, hovered, enabled, palette);
    });
}

// The value changes before the event goes out, so the handler sees the new state both in
// getValue() and in the event's integer. The event is handed straight to the parent's handler and
// does not pass through this control's own.
void wxSpecialCheckBox::onClick(int id) {
    setValue(getValue() == 0);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetInt(getValue());
    if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}

// The halo is 32 pixels wide at scale 1, so the text starts 4 pixels to its right, at 36.
int wxSpecialCheckBox::labelLeft() const { return scaled(32) + scaled(4); }

wxSpecialRadioButton::wxSpecialRadioButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                           const wxSize& size, const uint32_t* pairA, const uint32_t* pairB, long style,
                                           int flags, const wxFont* font, uint32_t haloColour, uint32_t markColour,
                                           int haloRadius, int circleRadius, int dotRadius)
    : wxTwoStateControl(parent, id, label, position, size, pairA, pairB, style, flags, font, haloColour, markColour),
      haloRadius_(scaled(haloRadius)),
      circleRadius_(scaled(circleRadius)),
      dotRadius_(scaled(dotRadius)) {
    // The radii must already be set and scaled at this point, because the lambda reads the members
    // while renderSix() runs.
    const TwoStateColours palette = colours();
    renderSix(bitmaps_, [&](bool selected, bool hovered, bool enabled) {
        return renderRadioButtonImage(size.GetWidth(), size.GetHeight(), selected, hovered, enabled, palette,
                                      haloRadius_, circleRadius_, dotRadius_);
    });
}

// Nothing is repainted here: the button looks unselected until a handler calls setValue(true). A
// click on a selected button is ignored, since a radio button is not cleared by clicking it.
void wxSpecialRadioButton::onClick(int id) {
    if (getValue() == 1) return;
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}

// The circle is centred at (h, h) in the doubled picture, so it lies in the leftmost square of
// side h after shrinking, and the text begins just past that square.
int wxSpecialRadioButton::labelLeft() const { return drawSize().GetHeight() + scaled(2); }

wxCustomRadioButton::wxCustomRadioButton(wxWindow* owner, wxWindow* parent, int id, const wxString& label,
                                         const wxPoint& position, const wxSize& size, long style, uint32_t textColour,
                                         uint32_t disabledTextColour)
    : owner_(owner) {
    // Created with an empty label and the default size, so that GetSize() below yields the native
    // size of the bare button.
    wxRadioButton::Create(parent, id, wxEmptyString, position, wxDefaultSize, style, wxDefaultValidator, "radioButton");
    int textWidth = 0;
    {
        wxClientDC dc(parent);
        dc.SetFont(parent->GetFont());
        textWidth = dc.GetTextExtent(label).GetWidth();
    }
    const wxSize button = GetSize();
    const int gap = scaled(3);
    // The width asked for covers button and label together; the label takes
    // what lies beyond the native button.
    (void)textWidth;
    const int height = size.GetHeight() < 0 ? button.GetHeight() : size.GetHeight();
    labelOffset_ = wxPoint(button.GetWidth() + gap, 0);
    // The label sits beside the native control in the same parent; the
    // button itself keeps its native size so that the label is not covered.
    wxRadioButton::DoSetSize(position.x, position.y, button.GetWidth(), height, wxSIZE_AUTO);
    // The label gets the button's id, which lets onLabelClick() take the id for its report from
    // the mouse event. The cast is unchecked and needs createStaticText() to return a
    // wxCustomStaticText for a first argument of true.
    label_ = static_cast<wxCustomStaticText*>(
        createStaticText(true, parent, id, label, position + labelOffset_, wxDefaultSize, 0, disabledTextColour));
    const wxColour text(static_cast<unsigned char>(textColour & 0xFF),
                        static_cast<unsigned char>((textColour >> 8) & 0xFF),
                        static_cast<unsigned char>((textColour >> 16) & 0xFF));
    // The whole 32-bit value is compared, so 0xFFFFFF with a zero top byte keeps the label's own
    // colour, while 0xFFFFFFFF sets white.
    if (textColour != 0xFFFFFFu) label_->SetForegroundColour(text);
    placeLabel();
    label_->Bind(wxEVT_LEFT_UP, &wxCustomRadioButton::onLabelClick, this, id);
}

// The label is a child of the parent window, so destroying the button would leave it behind. The
// weak reference turns null if the parent has already deleted the label, which prevents a second
// Destroy().
wxCustomRadioButton::~wxCustomRadioButton() {
    if (label_) label_->Destroy();
}

void wxCustomRadioButton::onLabelClick(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    // SetValue() does not send wxEVT_RADIOBUTTON in wxWidgets, so the report is built by hand
    // below.
    SetValue(true);
    wxCommandEvent command(wxEVT_RADIOBUTTON, event.GetId());
    command.SetInt(1);
    command.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    if (owner_) owner_->GetEventHandler()->ProcessEvent(command);
}

void wxCustomRadioButton::setToolTip(const wxString& tip) {
    if (label_) label_->SetToolTip(tip);
    SetToolTip(tip);
}

// Disabling a window does not reach its siblings, hence the forwarding. The result describes the
// button alone.
bool wxCustomRadioButton::Enable(bool enable) {
    if (label_) label_->Enable(enable);
    return wxRadioButton::Enable(enable);
}

bool wxCustomRadioButton::Show(bool show) {
    if (label_) label_->Show(show);
    return wxRadioButton::Show(show);
}

// Position and size changes made through SetSize() or Move() end up here, so this one override
// keeps the label attached. The base call comes first because placeLabel() reads the new geometry
// back.
void wxCustomRadioButton::DoSetSize(int x, int y, int width, int height, int flags) {
    wxRadioButton::DoSetSize(x, y, width, height, flags);
    placeLabel();
}

void wxCustomRadioButton::placeLabel() {
    // Sizing can happen before the label has been created or after it has been destroyed.
    if (!label_) return;
    const wxPoint at = GetPosition() + labelOffset_;
    const wxSize labelSize = label_->GetBestSize();
    const int height = GetSize().GetHeight();
    // Centred on the button's height, so the text lines up with the circle.
    label_->SetSize(at.x, at.y + (height - labelSize.GetHeight()) / 2, labelSize.GetWidth(), labelSize.GetHeight());
}
