/*
 * Builds the picture of a rounded progress bar and works out how to assemble any fill level from
 * it. The sprite is two bar heights tall: the empty track above, the same track with a full
 * indicator below. A caller first gets a usable cap from fittingProgressCap, builds the sprite
 * with it, then turns the value into a length p and p into the pieces to copy. The same width,
 * height and cap must go into all these steps, since the piece coordinates rely on where the
 * drawing code put the corners.
 */
#include "installer/ui/gui/progress_sprite.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "installer/ui/gui/drawn_colours.h"

namespace {

bool sameRgb(const wxColour& a, const wxColour& b) {
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

// Points outside the image are ignored, so the drawing loops need no clipping of their own.
void setPixel(wxImage& image, int x, int y, const wxColour& colour) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return;
    image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
}

void fillRow(wxImage& image, int y, int x, int count, const wxColour& colour) {
    for (int i = 0; i < count; ++i) setPixel(image, x + i, y, colour);
}

// Row or column i of the corner grid on a side of length L: the first c
// entries at the start, the rest against the far end.
int spreadIndex(int i, int length, int cap) { return i < cap ? i : i + length - 2 * cap - 1; }

// Draws the upper half of the sprite. A small grid holding all four corners is coloured and
// smoothed first, then its middle lines are stretched along the bar and its corners are set in
// place.
void drawTrack(wxImage& image, int width, int height, int cap, const wxColour& track, const wxColour& parent) {
    for (int y = 0; y < height; ++y) fillRow(image, y, 0, width, track);
    // The grid has one cell more per side than is copied out: row 0 and column 0 only serve as
    // neighbours for the smoothing, which is why the copies below read from i + 1 and j + 1.
    const int n = 2 * cap + 2;
    const std::vector<float> distance = distanceField(cap - 1, n);
    const wxColour rim = scaleColour(track, 0.5f);
    const wxColour light = scaleColour(parent, 1.25f);
    ColourGrid grid{n, n, std::vector<wxColour>(size_t(n) * size_t(n), track)};
    for (int u = 0; u < n; ++u) {
        for (int j = 0; j < n; ++j) {
            const float d = distance[size_t(u) * size_t(n) + size_t(j)];
            // The distances are squared, so a band of less than cap either side of 0 is a ring
            // about one pixel thick. For cap 4 the radius is 3 and the squared distances 6 to 12
            // belong to it.
            if (std::abs(d) < float(cap) && u + j <= n) {
                // The last row looks at the row above it, which is already final because rows are
                // coloured from the top down.
                grid.at(u, j) = rim;  // the shaded rim, top and left only
            } else if (u == n - 1 && (sameRgb(grid.at(u - 1, j), track) || sameRgb(grid.at(u - 1, j), rim))) {
                grid.at(u, j) = light;  // a light line under the bar
            } else if (d >= float(cap)) {
                grid.at(u, j) = parent;  // outside the rounded corner
            }
        }
    }
    smoothGrid(grid, 0.6f);
    // The order matters: rows are filled across the whole width, columns then overwrite them, and
    // the corner grid goes last to correct every crossing. The columns stop one pixel short of the
    // bottom so that the light line there survives.
    for (int i = 0; i <= n - 2; ++i) fillRow(image, spreadIndex(i, height, cap), 0, width, grid.at(i + 1, n / 2));
    for (int i = 0; i <= n - 2; ++i) {
        const int x = spreadIndex(i, width, cap);
        for (int y = 0; y <= height - 2; ++y) setPixel(image, x, y, grid.at(n / 2, i + 1));
    }
    for (int i = 0; i <= n - 2; ++i)
        for (int j = 0; j <= n - 2; ++j)
            setPixel(image, spreadIndex(j, width, cap), spreadIndex(i, height, cap), grid.at(i + 1, j + 1));
}

void drawIndicator(wxImage& image, int width, int height, int cap, const wxColour& track, const wxColour& fill) {
    // The dark end of the gradient takes a quarter of the brightest channel off all three: (0,
    // 120, 200) gives m = 50 and (0, 70, 150). The limit at 0 keeps a small channel from wrapping
    // round to a bright one.
    const int m = std::max({int(fill.Red()), int(fill.Green()), int(fill.Blue())}) / 4;
    const wxColour dark(static_cast<unsigned char>(std::max(0, fill.Red() - m)),
                        static_cast<unsigned char>(std::max(0, fill.Green() - m)),
                        static_cast<unsigned char>(std::max(0, fill.Blue() - m)));
    const int n = 2 * cap;
    const int k = height - 2 * cap - 1;  // at least 1 for a fitting cap
    const float step = 1.0f / float(k);
    float t = 1.0f;
    for (int i = 0; i < k; ++i, t -= step)
        fillRow(image, height + cap + i, cap, width - 2 * cap, blendColours(fill, dark, t));

    // This is k + 2, one extra row above and below the indicator for the smoothing to blend with.
    // For height 20 and cap 4, k is 11 and g is 13.
    const int g = height - 2 * cap + 1;
    const std::vector<float> distance = distanceField(cap - 2, n);
    ColourGrid grid{n, g, std::vector<wxColour>(size_t(n) * size_t(g))};
    t = 1.0f;
    for (int i = 0; i < g; ++i) {
        // Rows 0 and 1 share t = 1, so grid row i has the same shade as row i - 1 of the straight
        // fill above and the ends join it without a step.
        if (i >= 2) t -= step;
        for (int j = 0; j < n; ++j) {
            bool outside = i == 0 || i == g - 1 || j == 0 || j == n - 1;
            // The upper half of the distance field rounds the top corners and its lower half,
            // shifted by g - n, the bottom ones; rows between them stay straight. On a low bar g
            // is less than n, and a row can then be tested against both halves.
            if (!outside && i < n / 2) outside = distance[size_t(i) * size_t(n) + size_t(j)] >= float(cap);
            if (!outside && i > n / 2 + g - n)
                outside = distance[size_t(i - (g - n)) * size_t(n) + size_t(j)] >= float(cap);
            grid.at(i, j) = outside ? track : blendColours(fill, dark, t);
        }
    }
    smoothGrid(grid, 0.6f);
    // The left half of the grid lands at cap - 1 and the right half ends at width - cap - 1: for
    // width 200 and cap 4, columns 3 to 6 and 192 to 195.
    for (int i = 1; i <= g - 2; ++i)
        for (int j = 0; j < n; ++j)
            setPixel(image, j < n / 2 ? j + cap - 1 : j + width - 3 * cap, height + cap + i - 1, grid.at(i, j));
}

}  // namespace

// The width limit leaves at least 4 pixels for the indicator to grow in, and the height limit
// leaves the gradient at least one row. A bar 9 pixels high allows (9 - 2) / 2 = 3, so a cap of 4
// is cut to 3 before the check against the minimum.
int fittingProgressCap(int width, int height, int cap) {
    const int fitting = std::min({cap, (width - 2) / 4, (height - 2) / 2});
    return fitting >= kMinProgressCap ? fitting : 0;
}

// Gives the growing part of the indicator, without its end caps. For width 200 and cap 4 the full
// length is 186, so 50 of 100 gives 93. The result is held to the int range only, not to the
// width.
int progressIndicatorLength(int value, int range, int width, int cap) {
    if (range <= 0) return 0;
    const int64_t length = int64_t(value) * int64_t(width - 4 * cap + 2) / int64_t(range);
    return static_cast<int>(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX));
}

// The first pair of each piece is the source corner, the second its place on the bar. Up to p = 1
// the empty track is copied whole. With width 200, cap 4 and p = 93 the indicator covers columns 3
// to 102 and the track resumes at 103. The indicator's left cap overlaps the track's by one
// column, so it must be copied after it.
std::vector<SpritePiece> progressSpritePieces(int width, int height, int cap, int p) {
    const int c = cap, w = width, h = height;
    if (p <= 1) return {{{0, 0}, {0, 0, w, h}}};
    // The sprite's own rectangles supply the source corners.
    return {
        {{0, 0}, {0, 0, c, h}},                              // track left cap
        {{c, 0}, {3 * c - 2 + p, 0, w - 4 * c + 2 - p, h}},  // track middle
        {{w - c, 0}, {w - c, 0, c, h}},                      // track right cap
        {{c - 1, h}, {c - 1, 0, c - 1, h}},                  // indicator left cap
        {{2 * c - 2, h}, {2 * c - 2, 0, p + 1, h}},          // indicator middle
        {{w - 2 * c + 1, h}, {2 * c - 1 + p, 0, c - 1, h}},  // indicator right cap
    };
}

wxImage buildProgressSprite(int width, int height, int cap, const wxColour& track, const wxColour& indicator,
                            const wxColour& parentBackground) {
    // A cap that has not been through fittingProgressCap is refused with an invalid image, which
    // callers must check for.
    if (cap < kMinProgressCap || fittingProgressCap(width, height, cap) != cap) return wxImage();
    wxImage image(width, 2 * height, true);
    if (!image.IsOk()) return image;
    drawTrack(image, width, height, cap, track, parentBackground);
    unsigned char* data = image.GetData();
    const size_t half = size_t(width) * size_t(height) * 3;
    // The finished track is duplicated before the indicator is drawn, because drawIndicator paints
    // only in the lower half and needs the track around it.
    std::copy(data, data + half, data + half);
    drawIndicator(image, width, height, cap, track, indicator);
    return image;
}

// Each cell holds its squared distance from the centre less the squared radius: negative inside
// the circle, 0 on it, positive outside. For even n the two central rows and columns both count as
// distance 0, which keeps the field symmetric. With n = 8 and radius 2 a corner gives 9 + 9 - 4 =
// 14.
std::vector<float> distanceField(int radius, int n) {
    std::vector<float> field(size_t(n) * size_t(n));
    for (int row = 0; row < n; ++row) {
        const int dy = std::max(n / 2 - 1 - row, row - n / 2);
        for (int col = 0; col < n; ++col) {
            const int dx = std::max(n / 2 - 1 - col, col - n / 2);
            field[size_t(row) * size_t(n) + size_t(col)] = float(dx * dx + dy * dy - radius * radius);
        }
    }
    return field;
}

void smoothGrid(ColourGrid& grid, float factor) {
    // Written as a negated range test so that a NaN is replaced too.
    if (!(factor >= 0.0f && factor <= 1.0f)) factor = 0.2f;
    if (grid.width <= 0 || grid.height <= 0) return;
    // Reading from a copy keeps already smoothed cells from leaking into their neighbours.
    const ColourGrid copy = grid;
    // The weights add up to 1. At factor 0.6 each neighbour counts 0.1, so a cell of 200 with one
    // neighbour of 100 and three of 200 becomes about 190. At the border the cell stands in for
    // its missing neighbour.
    const float side = (1.0f - factor) / 4.0f;
    for (int r = 0; r < grid.height; ++r) {
        for (int c = 0; c < grid.width; ++c) {
            const wxColour& self = copy.at(r, c);
            const wxColour& left = copy.at(r, std::max(0, c - 1));
            const wxColour& right = copy.at(r, std::min(grid.width - 1, c + 1));
            const wxColour& up = copy.at(std::max(0, r - 1), c);
            const wxColour& down = copy.at(std::min(grid.height - 1, r + 1), c);
            const auto mix = [&](auto channel) {
                const float v = factor * float(channel(self)) + side * float(channel(left)) +
                                side * float(channel(right)) + side * float(channel(up)) + side * float(channel(down));
                return static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f));
            };
            grid.at(r, c) = wxColour(mix([](const wxColour& x) { return x.Red(); }),
                                     mix([](const wxColour& x) { return x.Green(); }),
                                     mix([](const wxColour& x) { return x.Blue(); }));
        }
    }
}
