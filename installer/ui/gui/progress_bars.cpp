/*
 * Keeps the range and value of a progress bar and draws it. A change through setRange or setValue
 * goes to repaintNow, which draws at once when the bar is on screen, while window paint events
 * arrive through the handler bound in the constructor. Both end in the virtual paint: the base
 * class copies pieces of a cached sprite, or calls paintFlat when it has none, and the special bar
 * uses paintFlat alone.
 */
#include "installer/ui/gui/progress_bars.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>

#include "installer/ui/gui/drawn_colours.h"
#include "installer/ui/gui/progress_sprite.h"

namespace {

bool sameRgb(const wxColour& a, const wxColour& b) {
    return a.IsOk() && b.IsOk() && a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

}  // namespace

wxCustomProgressBar::wxCustomProgressBar(wxWindow* parent, int id, int range, const wxPoint& position,
                                         const wxSize& size, long style, int cap)
    : spriteSize_(size), cap_(cap), range_(range > 0 ? range : 100) {
    wxPanel::Create(parent, id, position, size, style, "panel");
    // wxBufferedPaintDC draws the whole client area itself, so the system must not clear the
    // background first; the empty erase handler below serves the same end and prevents flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxBufferedPaintDC dc(this);
        paint(dc);
    });
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    parentBackground_ = parent ? parent->GetBackgroundColour() : GetBackgroundColour();
    trackColour_ = GetBackgroundColour();
    indicatorColour_ = GetForegroundColour();
}

wxCustomProgressBar::~wxCustomProgressBar() = default;

void wxCustomProgressBar::setRange(int range) {
    // A range of 0 or below would divide by nothing; it means the default.
    range_ = range > 0 ? range : 100;
    repaintNow();
}

// Only the upper end is limited here: 150 on a range of 100 is stored as 100. A negative value is
// kept, and the drawing code shows it as an empty bar.
void wxCustomProgressBar::setValue(int value) {
    if (value == value_) return;
    value_ = std::min(value, range_);
    repaintNow();
}

// Draws directly instead of queueing a refresh, so progress is visible even before the event loop
// runs again.
void wxCustomProgressBar::repaintNow() {
    if (!IsShownOnScreen()) return;  // the next paint event shows it
    wxClientDC dc(this);
    paint(dc);
}

wxBitmap wxCustomProgressBar::renderInto() {
    const wxSize size = GetSize();
    // A bitmap needs at least one pixel each way, even for a bar without size.
    wxBitmap bitmap(std::max(1, size.GetWidth()), std::max(1, size.GetHeight()), 24);
    wxMemoryDC dc(bitmap);
    paint(dc);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void wxCustomProgressBar::paintFlat(wxDC& dc, int width, int height) {
    // The product is formed in 64 bits so that a large value times the width cannot overflow.
    // Value 30 of 100 at width 250 gives p = 75, leaving 175 pixels of track; the two rectangles
    // meet without overlapping.
    const int64_t raw = range_ > 0 ? int64_t(value_) * width / range_ : 0;
    const int p = static_cast<int>(std::clamp<int64_t>(raw, 0, width));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(indicatorColour_, wxBRUSHSTYLE_SOLID));
    if (p > 0) dc.DrawRectangle(0, 0, p, height);
    dc.SetBrush(wxBrush(trackColour_, wxBRUSHSTYLE_SOLID));
    if (width - p > 0) dc.DrawRectangle(p, 0, width - p, height);
}

void wxCustomProgressBar::paint(wxDC& dc) {
    ++paints_;
    const wxColour background = GetBackgroundColour(), foreground = GetForegroundColour();
    const wxSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    if (w <= 0 || h <= 0) return;
    // The window's colours and size are compared at each paint, so a change to either takes effect
    // without a separate notice. The test for a missing sprite makes the first paint build one.
    if (!sameRgb(background, trackColour_) || !sameRgb(foreground, indicatorColour_) || size != spriteSize_ ||
        !sprite_) {
        trackColour_ = background;
        indicatorColour_ = foreground;
        spriteSize_ = size;
        sprite_.reset();
        const int cap = fittingProgressCap(w, h, cap_);
        if (cap > 0) {
            const wxImage image = buildProgressSprite(w, h, cap, trackColour_, indicatorColour_, parentBackground_);
            if (image.IsOk()) sprite_ = std::make_unique<wxBitmap>(image);
        }
        ++spriteBuilds_;
    }
    const int cap = fittingProgressCap(w, h, cap_);
    if (!sprite_ || cap == 0) {
        paintFlat(dc, w, h);
        return;
    }
    wxMemoryDC source;
    source.SelectObjectAsSource(*sprite_);
    const int p = progressIndicatorLength(value_, range_, w, cap);
    for (const SpritePiece& piece : progressSpritePieces(w, h, cap, p)) {
        // The middle piece of the track shrinks to width 0 when the bar is full.
        if (piece.destination.width <= 0) continue;
        dc.Blit(piece.destination.x, piece.destination.y, piece.destination.width, piece.destination.height, &source,
                piece.source.x, piece.source.y, wxCOPY, false);
    }
    source.SelectObject(wxNullBitmap);
}

wxSpecialProgressBar::wxSpecialProgressBar(wxWindow* parent, int id, int range, const wxPoint& position,
                                           const wxSize& size, long style, int cap, uint32_t trackColour,
                                           uint32_t indicatorColour)
    : wxCustomProgressBar(parent, id, range, position, size, style, cap) {
    // These replace the window colours stored by the base constructor, which has also set the
    // parentBackground_ used here.
    trackColour_ = themeColour(trackColour, parentBackground_);
    indicatorColour_ = themeColour(indicatorColour, parentBackground_);
}

// The base version would overwrite the themed colours with the window's own, so this one goes
// straight to paintFlat.
void wxSpecialProgressBar::paint(wxDC& dc) {
    ++paints_;
    paintFlat(dc, spriteSize_.GetWidth(), spriteSize_.GetHeight());
}
