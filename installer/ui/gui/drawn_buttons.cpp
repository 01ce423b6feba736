/*
 * Paints the themed buttons in two ways. Dialog, link and browse buttons draw themselves from
 * their current state at each paint, while special dialog and caption buttons compose a picture
 * per state into an image, keep it as a bitmap and only copy it when painting. Those pictures fix
 * the size and colours they were rendered with, so renderAllBitmaps has to run before the first
 * paint and again if either changes. Caption glyphs are part of the picture, but a special dialog
 * button's text is drawn over it each time.
 */
#include "installer/ui/gui/drawn_buttons.h"

#include <wx/settings.h>

#include <algorithm>

#include "installer/ui/gui/drawn_colours.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Fractions are cut, not rounded: at a scale of 1.5, scaled(3) is 4 and scaled(5) is 7.
int scaled(double value) { return static_cast<int>(value * uiScale()); }
// Raises an odd number by one, so that halving a stroke or length loses nothing: 3 becomes 4, and
// 4 stays.
int evenUp(int value) { return value % 2 ? value + 1 : value; }
int oddUp(int value) { return value % 2 ? value : value + 1; }

// Accepts null, which is what stateBitmap gives for a picture that was never rendered.
void drawBitmapAt(wxDC& dc, const wxBitmap* bitmap) {
    if (bitmap && bitmap->IsOk()) dc.DrawBitmap(*bitmap, 0, 0, false);
}

void storeImage(const wxImage& image, std::unique_ptr<wxBitmap>& holder) {
    // An invalid image empties the holder, so no outdated picture stays behind.
    holder.reset(image.IsOk() ? new wxBitmap(image) : nullptr);
}

}  // namespace

// The order matters: a pressed button is normally hovered as well and must still show as pressed.
int buttonStateIndex(bool enabled, bool pressed, bool hovered) {
    if (!enabled) return kButtonDisabled;
    if (pressed) return kButtonPressed;
    if (hovered) return kButtonHover;
    return kButtonNormal;
}

void SpecialButtonBase::renderAllBitmaps() {
    // Calls a virtual method, so it cannot do its work from the base class's constructor; the
    // finished object has to be there.
    for (int state = 0; state < 4; ++state) renderBitmap(state, bitmaps_[size_t(state)]);
}

const wxBitmap* SpecialButtonBase::stateBitmap(int state) const {
    if (state < 0 || state > 3) return nullptr;
    return bitmaps_[size_t(state)].get();
}

void wxDialogButton::draw(wxDC& dc) {
    const int w = drawSize().GetWidth(), h = drawSize().GetHeight();
    clearWith(dc, GetBackgroundColour());
    const bool enabled = isEnabledState();
    // Focus, being the default and a press share one outline colour, and only a press makes it
    // thicker. A disabled button gets none of them.
    if (enabled && (isFocused() || showsAsDefault() || isPressed())) {
        dc.SetPen(wxPen(activeBkgColour(), isPressed() ? 5 : 3, wxPENSTYLE_SOLID));
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
    }
    // The hover fill is dropped while pressed, so the thick outline stands against the plain
    // background.
    const bool hoverFill = enabled && isHovered() && !isPressed();
    dc.SetBrush(wxBrush(hoverFill ? activeBkgColour() : GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, w, h);

    dc.SetFont(controlFont());
    if (enabled) {
        dc.SetTextForeground(isHovered() ? activeFgColour() : GetForegroundColour());
    } else {
        dc.SetTextForeground(fgColour());
    }
    const LabelParts& parts = label();
    // Without a mnemonic to underline the label is drawn as one string; otherwise it is drawn in
    // up to three pieces placed by hand.
    if (!(parts.hasMnemonic && mnemonicsShown())) {
        drawCentredText(dc, parts.displayLabel);
        return;
    }
    const int whole = dc.GetTextExtent(parts.displayLabel).GetWidth();
    const wxSize before = parts.before.empty() ? wxSize(0, 0) : dc.GetTextExtent(parts.before);
    const wxSize mnemonic = dc.GetTextExtent(parts.mnemonic);
    const wxSize after = parts.after.empty() ? wxSize(0, 0) : dc.GetTextExtent(parts.after);
    // What the whole label measures beyond its parts (kerning across the
    // joints) is shared out between them.
    const int joints = (!parts.before.empty() && !parts.after.empty()) ? 2 : 1;
    // With a whole width of 60, parts of 20, 10 and 28 and two joints, the gap is 2 / 2 = 1. In a
    // button 100 wide the pieces then start at 20, 41 and 52. With no text on either side joints
    // is 1, which avoids a division by zero, and both gaps are 0.
    const int gap = (whole - after.GetWidth() - mnemonic.GetWidth() - before.GetWidth()) / joints;
    const int gapBefore = parts.before.empty() ? 0 : gap;
    const int gapAfter = parts.after.empty() ? 0 : gap;
    const int x = (w - (after.GetWidth() + mnemonic.GetWidth() + before.GetWidth() + gapAfter + gapBefore)) / 2;
    // All pieces share one top, taken from the tallest, so that they stay on one line.
    const int y = (h - std::max({before.GetHeight(), mnemonic.GetHeight(), after.GetHeight()})) / 2;
    dc.DrawText(parts.before, x, y);
    wxFont underlined = controlFont();
    underlined.SetUnderlined(true);
    dc.SetFont(underlined);
    dc.DrawText(parts.mnemonic, x + before.GetWidth() + gapBefore, y);
    // The underline is taken off again before the rest of the label is drawn.
    underlined.SetUnderlined(false);
    dc.SetFont(underlined);
    dc.DrawText(parts.after, x + before.GetWidth() + gapBefore + mnemonic.GetWidth() + gapAfter, y);
}

void wxLinkStyledButton::draw(wxDC& dc) {
    const int w = drawSize().GetWidth(), h = drawSize().GetHeight();
    clearWith(dc, GetBackgroundColour());
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The parent's background covers the button's own, so that the link seems to lie directly on
    // the page.
    const wxColour fill =
        GetParent() ? GetParent()->GetBackgroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, w, h);
    wxFont font = controlFont();
    font.SetUnderlined(true);
    dc.SetFont(font);
    if (isEnabledState()) {
        dc.SetTextForeground(isFocused() ? activeFgColour() : GetForegroundColour());
    } else {
        dc.SetTextForeground(fgColour());
    }
    drawCentredText(dc, label().displayLabel);
}

void wxSpecialLinkButton::draw(wxDC& dc) {
    // The fill comes from the parent, so without one nothing is painted.
    if (!GetParent()) return;
    const int w = drawSize().GetWidth(), h = drawSize().GetHeight();
    clearWith(dc, GetBackgroundColour());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, w, h);
    wxFont font = controlFont();
    // The underline is the only sign of hovering; the text colour is the same in every state.
    font.SetUnderlined(isHovered());
    dc.SetFont(font);
    dc.SetTextForeground(fgColour());
    drawCentredText(dc, label().displayLabel);
}

void wxBrowseButton::draw(wxDC& dc) {
    const int w = drawSize().GetWidth(), h = drawSize().GetHeight();
    clearWith(dc, GetBackgroundColour());
    // Hovering shows as an outline and pressing as a fill, never both at once.
    if (isHovered() && !isPressed()) {
        dc.SetPen(wxPen(activeBkgColour(), scaled(5), wxPENSTYLE_SOLID));
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
    }
    dc.SetBrush(wxBrush(isPressed() ? activeBkgColour() : bkgColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, w, h);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fgColour(), wxBRUSHSTYLE_SOLID));
    // The diameter is doubled from the scaled radius instead of scaled itself, so that each dot
    // stays centred: at 1.25 the radius is 2 and the diameter 4, where scaled(4) would give 5.
    const int r = scaled(2), d = 2 * r, g = scaled(3);
    const int top = h / 2 - r;
    // At scale 1 a 30 x 20 button has dots starting at x = 6, 13 and 20 with top 8; the middle one
    // is centred on x = 15.
    for (const int left : {w / 2 - r - (d + g), w / 2 - r, w / 2 + r + g}) dc.DrawEllipse(left, top, d, d);
}

wxImage renderSpecialButtonImage(int state, int width, int height, int flags, const wxColour& bkg,
                                 const wxColour& activeBkg, const wxColour& activeFg,
                                 const wxColour& parentBackground) {
    // An empty size gives an invalid image, which storeImage turns into no bitmap and draw then
    // skips.
    if (width <= 0 || height <= 0) return wxImage();
    // The pixels start uninitialised, so the fill below must come before any line is drawn.
    wxImage image(width, height, false);
    wxColour fill = state == kButtonPressed ? activeBkg : bkg;
    if (state == kButtonDisabled) fill = blendColours(bkg, parentBackground, 0.2f);
    fillImage(image, fill);
    // Draws nested rings from the edge inwards. A thickness of 5 on a 100 x 30 image covers
    // columns 0 to 4 and 95 to 99, and rows 0 to 4 and 25 to 29.
    const auto frame = [&](int thickness, const wxColour& colour) {
        for (int i = 0; i < thickness; ++i) {
            drawImageLine(0, i, kLineRight, width, colour, image);
            drawImageLine(width - 1 - i, 0, kLineDown, height, colour, image);
            drawImageLine(0, height - 1 - i, kLineRight, width, colour, image);
            drawImageLine(i, 0, kLineDown, height, colour, image);
        }
    };
    if (state == kButtonHover) frame(scaled(5), activeBkg);
    // Drawn after the hover frame, so the thin frame stays visible as its outermost ring.
    if (flags & kSpecialButtonFramed) frame(1, activeFg);
    return image;
}

void wxSpecialDialogButton::renderBitmap(int state, std::unique_ptr<wxBitmap>& holder) {
    storeImage(renderSpecialButtonImage(state, drawSize().GetWidth(), drawSize().GetHeight(), flags(), bkgColour(),
                                        activeBkgColour(), activeFgColour(), parentBackground()),
               holder);
}

void wxSpecialDialogButton::draw(wxDC& dc) {
    const int state = buttonStateIndex(isEnabledState(), isPressed(), isHovered());
    drawBitmapAt(dc, stateBitmap(state));
    dc.SetFont(controlFont());
    // The text is blended by the same factor as the disabled picture, so both fade together.
    dc.SetTextForeground(state == kButtonDisabled ? blendColours(fgColour(), parentBackground(), 0.2f) : fgColour());
    drawCentredText(dc, label().displayLabel);
}

void TitleBarButtonBase::draw(wxDC& dc) {
    drawBitmapAt(dc, stateBitmap(buttonStateIndex(isEnabledState(), isPressed(), isHovered())));
}

void TitleBarButtonBase::renderCaptionBitmap(int state, std::unique_ptr<wxBitmap>& holder) {
    const int w = drawSize().GetWidth(), h = drawSize().GetHeight();
    if (w <= 0 || h <= 0) {
        holder.reset();
        return;
    }
    wxImage image(w, h, false);
    // Normal and disabled both use the parent's background, so only the glyph shows until the
    // pointer arrives.
    const wxColour fill = state == kButtonHover     ? bkgColour()
                          : state == kButtonPressed ? activeBkgColour()
                                                    : parentBackground();
    fillImage(image, fill);
    const wxColour glyph = state == kButtonDisabled ? blendColours(fgColour(), parentBackground(), 0.2f) : fgColour();
    drawGlyph(image, w / 2, h / 2, glyph);
    storeImage(image, holder);
}

// Stacks horizontal lines into a bar. At scale 1 around (20, 15) it is two rows, 14 and 15,
// starting at x = 9; the even thickness keeps it balanced about cy.
void drawIconizeGlyph(wxImage& image, int cx, int cy, const wxColour& colour) {
    const int t = evenUp(scaled(2)), length = scaled(22);
    for (int i = 0; i < t; ++i) drawImageLine(cx - length / 2, cy - t / 2 + i, kLineRight, length, colour, image);
}

// Adds two diagonal wings to the bar at its left end. At scale 1 with cx = 20 they are repeated
// from x = 8, 9 and 10, around the bar's start at 9, which thickens the arrow head.
void drawBackGlyph(wxImage& image, int cx, int cy, const wxColour& colour) {
    drawIconizeGlyph(image, cx, cy, colour);
    const int length = scaled(22), wing = scaled(10), n = oddUp(scaled(3));
    for (int i = 0; i < n; ++i) {
        const int x = cx - n / 2 - length / 2 + i;
        drawImageLine(x, cy - 1, kLineRight | kLineUp, wing, colour, image);
        drawImageLine(x, cy, kLineRight | kLineDown, wing, colour, image);
    }
}

// Two crossing diagonals. At scale 1 the length is 18 and k is 9, so around (20, 20) they start at
// (11, 11) and (28, 11); the even length makes them mirror each other.
void drawExitGlyph(wxImage& image, int cx, int cy, const wxColour& colour) {
    const int n = oddUp(scaled(3)), length = evenUp(scaled(18)), k = length / 2;
    drawImageLine(cx - k, cy - k, kLineRight | kLineDown, length, colour, image);
    drawImageLine(cx + k - 1, cy - k, kLineLeft | kLineDown, length, colour, image);
    // Thickens each diagonal on both sides. Every neighbour starts i pixels along an edge and is i
    // shorter, so the strokes stay inside the same square.
    for (int i = 1; i <= n / 2; ++i) {
        drawImageLine(cx - k + i, cy - k, kLineRight | kLineDown, length - i, colour, image);
        drawImageLine(cx - k, cy - k + i, kLineRight | kLineDown, length - i, colour, image);
        drawImageLine(cx + k - 1 - i, cy - k, kLineLeft | kLineDown, length - i, colour, image);
        drawImageLine(cx + k - 1, cy - k + i, kLineLeft | kLineDown, length - i, colour, image);
    }
}

// Called by renderCaptionBitmap after the fill, with a colour already blended for the disabled
// state.
void wxBackButton::drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) {
    drawBackGlyph(image, cx, cy, colour);
}
void wxExitButton::drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) {
    drawExitGlyph(image, cx, cy, colour);
}
void wxIconizeButton::drawGlyph(wxImage& image, int cx, int cy, const wxColour& colour) {
    drawIconizeGlyph(image, cx, cy, colour);
}
