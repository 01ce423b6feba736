// The parts of the drawn controls that need no window: colour values and
// blending, pixel runs and discs, label splitting, the caption glyphs and
// button pictures, the progress bar's sprite and the pieces a paint copies,
// and the pieces of the progress bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/ui/gui/custom_control.h"
#include "installer/ui/gui/drawn_buttons.h"
#include "installer/ui/gui/drawn_check_radio.h"
#include "installer/ui/gui/drawn_colours.h"
#include "installer/ui/gui/progress_sprite.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

std::vector<int> rgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
std::vector<int> pixel(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

wxImage blank(int w, int h, const wxColour& colour = *wxBLACK) {
    wxImage image(w, h, false);
    fillImage(image, colour);
    return image;
}

int countPixels(const wxImage& image, const wxColour& colour) {
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (pixel(image, x, y) == rgb(colour)) ++count;
    return count;
}

class ScaledTest : public ::testing::Test {
protected:
    void SetUp() override { setUIScale(1.0); }
    void TearDown() override { setUIScale(1.0); }
};


TEST(DrawnColours, ThemeColourBlendsByTheAlphaByte) {
    const wxColour white(255, 255, 255), grey(10, 20, 30);
    EXPECT_EQ(rgb(themeColour(0xFF0000FFu, grey)), (std::vector<int>{255, 0, 0}));  // opaque red
    EXPECT_EQ(rgb(themeColour(0x00FFFFFFu, grey)), rgb(grey));                      // not set: the background
    // t = 0.50196081; 255 x (1 - t) = 126.99999 in single precision, truncated.
    EXPECT_EQ(rgb(themeColour(0x800000FFu, white)), (std::vector<int>{255, 126, 126}));
    EXPECT_EQ(themeColour(0x800000FFu, white).Alpha(), 255);
}

TEST(DrawnColours, ScaleTruncatesAndClamps) {
    EXPECT_EQ(rgb(scaleColour(wxColour(200, 100, 0), 1.5f)), (std::vector<int>{255, 150, 0}));
    EXPECT_EQ(rgb(scaleColour(wxColour(201, 99, 3), 0.5f)), (std::vector<int>{100, 49, 1}));
    EXPECT_EQ(rgb(blendColours(wxColour(100, 0, 0), wxColour(0, 0, 200), 0.2f)), (std::vector<int>{20, 0, 160}));
}

TEST(DrawnColours, ImageLinesStepByTheirDirectionBits) {
    const wxColour red(255, 0, 0);
    struct Case {
        int x, y, directions, length;
        std::vector<std::pair<int, int>> set;
    };
    const Case cases[] = {
        {1, 1, kLineRight, 3, {{1, 1}, {2, 1}, {3, 1}}},
        {2, 0, kLineDown, 2, {{2, 0}, {2, 1}}},
        {0, 3, kLineRight | kLineUp, 3, {{0, 3}, {1, 2}, {2, 1}}},
        {3, 0, kLineLeft | kLineDown, 2, {{3, 0}, {2, 1}}},
        {0, 0, kLineRight | kLineDown, 2, {{0, 0}, {1, 1}}},
        {-2, 0, kLineRight, 3, {{0, 0}}},  // points outside the image are skipped
        {1, 1, kLineRight, 0, {}},
    };
    for (const Case& c : cases) {
        wxImage image = blank(5, 5);
        drawImageLine(c.x, c.y, c.directions, c.length, red, image);
        EXPECT_EQ(countPixels(image, red), int(c.set.size())) << c.directions;
        for (const auto& [x, y] : c.set) EXPECT_EQ(pixel(image, x, y), rgb(red)) << x << "," << y;
    }
}

TEST(DrawnColours, DiscsTakeOnlyPixelsStrictlyInside) {
    wxImage image = blank(11, 11);
    const wxColour green(0, 255, 0);
    fillCircle(image, 5, 5, 2, green);
    EXPECT_EQ(countPixels(image, green), 9);  // distances 0, 1 and sqrt 2; 2 itself is out
    EXPECT_EQ(pixel(image, 3, 5), rgb(*wxBLACK));
    wxImage edge = blank(4, 4);
    fillCircle(edge, 0, 0, 3, green);        // clipped at the image's border
    EXPECT_EQ(countPixels(edge, green), 9);  // x^2 + y^2 < 9
    fillCircle(edge, 2, 2, 0, *wxWHITE);
    EXPECT_EQ(countPixels(edge, *wxWHITE), 0);
}

TEST(DrawnLabels, SplitAtTheFirstAmpersand) {
    struct Case {
        const char* label;
        bool mnemonic;
        const char *before, *key, *after, *shown;
    };
    const Case cases[] = {
        {"E&xit", true, "E", "x", "it", "Exit"}, {"&&", true, "", "&", "", "&"},
        {"Plain", false, "", "", "", "Plain"},   {"&Next >", true, "", "N", "ext >", "Next >"},
        {"Back&", true, "Back", "", "", "Back"}, {"A&b&c", true, "A", "b", "&c", "Ab&c"},
    };
    for (const Case& c : cases) {
        const LabelParts parts = splitLabel(c.label);
        EXPECT_EQ(parts.hasMnemonic, c.mnemonic) << c.label;
        EXPECT_EQ(parts.before, c.before) << c.label;
        EXPECT_EQ(parts.mnemonic, c.key) << c.label;
        EXPECT_EQ(parts.after, c.after) << c.label;
        EXPECT_EQ(parts.displayLabel, c.shown) << c.label;
    }
}

TEST(DrawnButtons, StateIndex) {
    EXPECT_EQ(buttonStateIndex(false, true, true), kButtonDisabled);
    EXPECT_EQ(buttonStateIndex(true, true, true), kButtonPressed);
    EXPECT_EQ(buttonStateIndex(true, false, true), kButtonHover);
    EXPECT_EQ(buttonStateIndex(true, false, false), kButtonNormal);
    EXPECT_EQ(twoStateBitmapIndex(false, false, true), 0);
    EXPECT_EQ(twoStateBitmapIndex(false, true, true), 1);
    EXPECT_EQ(twoStateBitmapIndex(true, true, false), 5);  // disabled shows no hover
    EXPECT_EQ(twoStateBitmapIndex(true, false, true), 3);
}

TEST_F(ScaledTest, CaptionGlyphStrokesAtScaleOne) {
    const wxColour ink(255, 255, 255);
    wxImage bar = blank(40, 30);
    drawIconizeGlyph(bar, 20, 15, ink);
    EXPECT_EQ(countPixels(bar, ink), 2 * 22);  // 2 thick, 22 long
    EXPECT_EQ(pixel(bar, 9, 14), rgb(ink));
    EXPECT_EQ(pixel(bar, 30, 15), rgb(ink));
    EXPECT_EQ(pixel(bar, 31, 15), rgb(*wxBLACK));

    wxImage back = blank(40, 30);
    drawBackGlyph(back, 20, 15, ink);
    // Wings 3 thick and 10 long start at the shaft's left end.
    EXPECT_EQ(pixel(back, 8, 14), rgb(ink));
    EXPECT_EQ(pixel(back, 8 + 9, 14 - 9), rgb(ink));
    EXPECT_EQ(pixel(back, 8 + 9, 15 + 9), rgb(ink));
    EXPECT_EQ(pixel(back, 8 + 10, 14 - 10), rgb(*wxBLACK));

    wxImage cross = blank(40, 30);
    drawExitGlyph(cross, 20, 15, ink);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{11, 6}, {28, 23}, {28, 6}, {11, 23}, {12, 6}, {11, 7}})
        EXPECT_EQ(pixel(cross, x, y), rgb(ink)) << x << "," << y;
    EXPECT_EQ(pixel(cross, 13, 6), rgb(*wxBLACK));   // 3 thick: one line each side
    EXPECT_EQ(pixel(cross, 29, 24), rgb(*wxBLACK));  // 18 long
}

TEST_F(ScaledTest, CaptionBarThicknessRoundsUpToEven) {
    setUIScale(1.5);
    const wxColour ink(255, 255, 255);
    wxImage bar = blank(60, 40);
    drawIconizeGlyph(bar, 30, 20, ink);
    EXPECT_EQ(countPixels(bar, ink), 4 * 33);  // int(3.0) = 3 is odd: 4 rows
}

TEST_F(ScaledTest, SpecialDialogButtonPictures) {
    const wxColour bkg(0, 0, 200), activeBkg(200, 0, 0), activeFg(0, 200, 0), parent(100, 100, 100);
    const wxImage hover =
        renderSpecialButtonImage(kButtonHover, 40, 20, kSpecialButtonFramed, bkg, activeBkg, activeFg, parent);
    EXPECT_EQ(pixel(hover, 0, 10), rgb(activeFg));  // the 1-pixel frame of a non-default button
    EXPECT_EQ(pixel(hover, 20, 19), rgb(activeFg));
    EXPECT_EQ(pixel(hover, 4, 10), rgb(activeBkg));  // the 5-pixel hover frame
    EXPECT_EQ(pixel(hover, 20, 1), rgb(activeBkg));
    EXPECT_EQ(pixel(hover, 5, 10), rgb(bkg));
    const wxImage normalDefault = renderSpecialButtonImage(kButtonNormal, 40, 20, 0, bkg, activeBkg, activeFg, parent);
    EXPECT_EQ(countPixels(normalDefault, bkg), 40 * 20);  // the default button has no frame
    const wxImage pressed = renderSpecialButtonImage(kButtonPressed, 40, 20, 0, bkg, activeBkg, activeFg, parent);
    EXPECT_EQ(pixel(pressed, 20, 10), rgb(activeBkg));
    const wxImage disabled = renderSpecialButtonImage(kButtonDisabled, 40, 20, 0, bkg, activeBkg, activeFg, parent);
    EXPECT_EQ(pixel(disabled, 20, 10), rgb(blendColours(bkg, parent, 0.2f)));
    EXPECT_FALSE(renderSpecialButtonImage(kButtonNormal, 0, 20, 0, bkg, activeBkg, activeFg, parent).IsOk());
}

TEST_F(ScaledTest, RadioButtonPictureCentres) {
    TwoStateColours colours;
    colours.background = wxColour(90, 90, 90);
    colours.bkg = wxColour(255, 255, 255);
    colours.fg = wxColour(0, 0, 0);
    colours.activeBkg = wxColour(0, 0, 255);
    colours.activeFg = wxColour(0, 0, 0);
    colours.halo = wxColour(0, 255, 0);
    colours.mark = wxColour(255, 0, 0);
    const wxImage selected = renderRadioButtonImage(40, 20, true, false, true, colours, 9, 6, 3);
    ASSERT_TRUE(selected.IsOk());
    EXPECT_EQ(selected.GetWidth(), 40);
    EXPECT_EQ(pixel(selected, 10, 10), rgb(colours.mark));  // the dot at (h / 2, h / 2)
    EXPECT_EQ(pixel(selected, 35, 10), rgb(colours.bkg));
    const wxImage unselected = renderRadioButtonImage(40, 20, false, false, true, colours, 9, 6, 3);
    EXPECT_EQ(pixel(unselected, 10, 10), rgb(colours.bkg));
    EXPECT_LT(unselected.GetRed(10, 4), 128);  // the ring
    const wxImage hovered = renderRadioButtonImage(40, 20, false, true, true, colours, 9, 6, 3);
    EXPECT_EQ(pixel(hovered, 10, 2), rgb(colours.halo));
    const wxImage disabledHover = renderRadioButtonImage(40, 20, true, true, false, colours, 9, 6, 3);
    EXPECT_EQ(pixel(disabledHover, 10, 2), rgb(colours.bkg));  // no halo while disabled
    EXPECT_EQ(pixel(disabledHover, 10, 10), rgb(blendColours(colours.mark, colours.background, 0.2f)));
}

TEST(ProgressSprite, CapFitsTheBar) {
    struct Case {
        int width, height, cap, fitting;
    };
    const Case cases[] = {
        {200, 20, 4, 4}, {18, 20, 4, 4},  // 4c + 2 wide is enough
        {17, 20, 4, 3},  {200, 9, 4, 3},  // lowered to what fits
        {9, 20, 4, 0},   {200, 5, 4, 0},  // not even the smallest: flat
        {0, 0, 4, 0},    {200, 20, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittingProgressCap(c.width, c.height, c.cap), c.fitting) << c.width << "x" << c.height;
}

TEST(ProgressSprite, IndicatorLength) {
    EXPECT_EQ(progressIndicatorLength(50, 100, 200, 4), 93);
    EXPECT_EQ(progressIndicatorLength(100, 100, 200, 4), 186);
    EXPECT_EQ(progressIndicatorLength(0, 100, 200, 4), 0);
    EXPECT_EQ(progressIndicatorLength(50, 0, 200, 4), 0);                      // no division by a zero range
    EXPECT_EQ(progressIndicatorLength(2000000000, 2000000000, 1000, 4), 986);  // no overflow
}

TEST(ProgressSprite, PiecesMeetWithoutGaps) {
    const int w = 200, h = 20, c = 4;
    for (const int p : {2, 93, 186}) {
        const std::vector<SpritePiece> pieces = progressSpritePieces(w, h, c, p);
        ASSERT_EQ(pieces.size(), 6u);
        const wxRect& trackMiddle = pieces[1].destination;
        const wxRect& indicatorMiddle = pieces[4].destination;
        const wxRect& indicatorRight = pieces[5].destination;
        EXPECT_EQ(indicatorMiddle.GetRight() + 1, indicatorRight.x - 0) << p;
        EXPECT_EQ(indicatorRight.GetRight() + 1, trackMiddle.x) << p;
        EXPECT_EQ(trackMiddle.x + trackMiddle.width, w - c) << p;
        for (const SpritePiece& piece : pieces) EXPECT_EQ(piece.destination.height, h);
    }
    // Full: the indicator reaches the right cap and the track middle is empty.
    EXPECT_EQ(progressSpritePieces(w, h, c, 186)[1].destination.width, 0);
    // One pixel or less: the empty track, the sprite's top row.
    for (const int p : {-5, 0, 1}) {
        const std::vector<SpritePiece> empty = progressSpritePieces(w, h, c, p);
        ASSERT_EQ(empty.size(), 1u);
        EXPECT_EQ(empty[0].destination, wxRect(0, 0, w, h));
        EXPECT_EQ(empty[0].source, wxPoint(0, 0));
    }
}

TEST(ProgressSprite, DistanceFieldAndSmoothing) {
    const std::vector<float> field = distanceField(3, 10);  // cap 4: a 10 x 10 track grid
    ASSERT_EQ(field.size(), 100u);
    EXPECT_EQ(field[0], 4 * 4 + 4 * 4 - 9);
    EXPECT_EQ(field[4 * 10 + 5], -9);  // the two middle rows and columns are at 0
    EXPECT_EQ(field[9 * 10 + 9], field[0]);

    ColourGrid grid{3, 1, {wxColour(0, 0, 0), wxColour(255, 255, 255), wxColour(0, 0, 0)}};
    smoothGrid(grid, 0.6f);
    EXPECT_EQ(grid.at(0, 1).Red(), 204);  // 0.6 x 255 + 0.1 x (0 + 0 + 255 + 255)
    EXPECT_EQ(grid.at(0, 0).Red(), 25);   // the border cell stands in for the missing neighbours
    ColourGrid other{1, 1, {wxColour(100, 100, 100)}};
    smoothGrid(other, 7.0f);  // out of range: 0.2, a lone cell keeps its colour
    EXPECT_EQ(other.at(0, 0).Red(), 100);
}

TEST(ProgressSprite, TrackAboveIndicatorBelow) {
    const wxColour track(200, 200, 200), fill(0, 120, 255), parent(50, 50, 50);
    const int w = 60, h = 20, c = 4;
    const wxImage sprite = buildProgressSprite(w, h, c, track, fill, parent);
    ASSERT_TRUE(sprite.IsOk());
    EXPECT_EQ(sprite.GetWidth(), w);
    EXPECT_EQ(sprite.GetHeight(), 2 * h);
    EXPECT_EQ(pixel(sprite, 30, 10), rgb(track));  // the track's inside
    EXPECT_NE(pixel(sprite, 30, 0), rgb(track));   // the shaded rim on top
    EXPECT_NE(pixel(sprite, 0, 0), rgb(track));    // the rounded corner takes the parent's colour
    // The rows above the indicator are the track's.
    EXPECT_EQ(std::memcmp(sprite.GetData(), sprite.GetData() + size_t(w) * h * 3, size_t(w) * 3 * c), 0);
    EXPECT_EQ(pixel(sprite, 30, h + c), rgb(fill));  // the gradient starts at the indicator colour
    const int k = h - 2 * c - 1;
    const int lastGreen = sprite.GetGreen(30, h + c + k - 1);  // and darkens toward (0, 57, 192)
    EXPECT_GE(lastGreen, 57);
    EXPECT_LT(lastGreen, 70);
    // A cap the bar cannot hold gives no sprite (the bar draws flat).
    EXPECT_FALSE(buildProgressSprite(9, 20, 4, track, fill, parent).IsOk());
    EXPECT_FALSE(buildProgressSprite(60, 20, 1, track, fill, parent).IsOk());
}

TEST(ProgressSprite, SmallestFittingCapBuilds) {
    // 10 x 6 holds cap 2: one gradient row, a 4-wide end grid.
    const wxImage sprite =
        buildProgressSprite(10, 6, 2, wxColour(200, 200, 200), wxColour(0, 0, 255), wxColour(0, 0, 0));
    ASSERT_TRUE(sprite.IsOk());
    EXPECT_EQ(pixel(sprite, 5, 6 + 2), (std::vector<int>{0, 0, 255}));
}

}  // namespace
