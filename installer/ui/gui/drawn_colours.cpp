/*
 * Does the colour arithmetic and direct pixel writing behind the drawn controls. Colour results
 * pass through truncatedChannel(), and themeColour() is blendColours() with the opacity taken from
 * the value itself. The drawing functions change the caller's image in place, do nothing on an
 * invalid image and clip to its edges.
 */
#include "installer/ui/gui/drawn_colours.h"

#include <algorithm>

namespace {

unsigned char truncatedChannel(float value) {
    // Written as a negated comparison so that NaN also gives 0. The limits matter because
    // converting an out-of-range float to unsigned char is undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<unsigned char>(value);
}

}  // namespace

wxColour themeColour(uint32_t value, const wxColour& background) {
    // Red sits in the lowest byte, so 0xFF0000FF is red. The factor below is about 1/255: an alpha
    // byte of 0x80 gives an opacity of roughly 0.502.
    const wxColour colour(static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
                          static_cast<unsigned char>((value >> 16) & 0xFF));
    const float opacity = static_cast<float>(value >> 24) * 0.003921569f;
    return blendColours(colour, background, opacity);
}

wxColour blendColours(const wxColour& a, const wxColour& b, float t) {
    // A colour that was never given reads as black rather than as garbage.
    const auto channel = [t](unsigned char x, unsigned char y) {
        // With t = 0.25, channels 200 and 101 give 50 + 75.75 = 125.75, stored as 125.
        return truncatedChannel(static_cast<float>(x) * t + static_cast<float>(y) * (1.0f - t));
    };
    const wxColour first = a.IsOk() ? a : *wxBLACK;
    const wxColour second = b.IsOk() ? b : *wxBLACK;
    return wxColour(channel(first.Red(), second.Red()), channel(first.Green(), second.Green()),
                    channel(first.Blue(), second.Blue()), 255);
}

wxColour scaleColour(const wxColour& colour, float factor) {
    const wxColour c = colour.IsOk() ? colour : *wxBLACK;
    return wxColour(truncatedChannel(static_cast<float>(c.Red()) * factor),
                    truncatedChannel(static_cast<float>(c.Green()) * factor),
                    truncatedChannel(static_cast<float>(c.Blue()) * factor), 255);
}

void drawImageLine(int x, int y, int directions, int length, const wxColour& colour, wxImage& image) {
    if (!image.IsOk()) return;
    // Opposite bits do not cancel: right wins over left, and down over up. One bit from each axis
    // gives a diagonal.
    const int dx = (directions & kLineRight) ? 1 : (directions & kLineLeft) ? -1 : 0;
    const int dy = (directions & kLineDown) ? 1 : (directions & kLineUp) ? -1 : 0;
    const int width = image.GetWidth(), height = image.GetHeight();
    for (int i = 0; i < length; ++i, x += dx, y += dy) {
        // Skips the pixel but goes on, as a line that starts outside the image may still enter it.
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
}

void fillCircle(wxImage& image, int cx, int cy, int radius, const wxColour& colour) {
    if (!image.IsOk() || radius <= 0) return;
    const long long r2 = static_cast<long long>(radius) * radius;
    // The square searched is clipped to the image first, so SetRGB() is never called with a point
    // outside.
    const int y0 = std::max(0, cy - radius - 1), y1 = std::min(image.GetHeight(), cy + radius + 1);
    const int x0 = std::max(0, cx - radius - 1), x1 = std::min(image.GetWidth(), cx + radius + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const long long ddx = cx - x, ddy = cy - y;
            // The comparison is strict: radius 1 sets just the centre pixel, and radius 2 sets a 3
            // x 3 block.
            if (ddx * ddx + ddy * ddy < r2) image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
        }
    }
}

void fillImage(wxImage& image, const wxColour& colour) {
    if (!image.IsOk()) return;
    // wxImage stores three bytes per pixel, with no padding between rows, so one running index
    // covers the image.
    unsigned char* data = image.GetData();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < pixels; ++i) {
        data[3 * i] = colour.Red();
        data[3 * i + 1] = colour.Green();
        data[3 * i + 2] = colour.Blue();
    }
}
