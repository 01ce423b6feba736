// Colour and pixel helpers shared by the drawn controls: description colour
// values (0xAABBGGRR, the alpha byte is the opacity over the parent's
// background), blending and scaling in single precision with truncation,
// straight pixel runs and filled discs written into a wxImage.
//
// They work on images rather than device contexts so that every control's
// pictures are the same on every toolkit port and can be checked without a
// display.
#pragma once

#include <wx/colour.h>
#include <wx/image.h>

#include <cstdint>

// The colour of a description value over `background`: the alpha byte is
// how much of the value shows (0xFFFFFF, alpha 0, is the background itself).
wxColour themeColour(uint32_t value, const wxColour& background);

// t x a + (1 - t) x b per channel, truncated; alpha 255.
wxColour blendColours(const wxColour& a, const wxColour& b, float t);

// Each channel times `factor`, truncated and clamped to 0..255; alpha 255.
wxColour scaleColour(const wxColour& colour, float factor);

// Direction bits of drawImageLine.
enum ImageLineDirection : int {
    kLineLeft = 1,
    kLineRight = 2,
    kLineUp = 4,
    kLineDown = 8,
};

// Sets `length` pixels from (x, y), one step in the given directions each;
// points outside the image are skipped. A length of 0 or less sets nothing.
void drawImageLine(int x, int y, int directions, int length, const wxColour& colour, wxImage& image);

// Sets every pixel strictly closer than `radius` to (cx, cy).
void fillCircle(wxImage& image, int cx, int cy, int radius, const wxColour& colour);

// Fills the whole image with one colour.
void fillImage(wxImage& image, const wxColour& colour);
