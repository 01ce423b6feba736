// Fitting pictures into boxes, the averaging shrink filter, and flattening
// onto a background colour.
#include <gtest/gtest.h>

#include <cstring>

#include "installer/ui/gui/image_scaling.h"
#include "installer/ui/gui/ui_scale.h"

namespace {

// Checks picture scaling and colour flattening on small synthetic images whose results can be
// worked out by hand. The fitting tests go through createScaledImage, which depends on the global
// UI scale. The filter tests call resampleImage with a local ResampleWeightCache, so the cache
// size shows which weight tables a call built. The last tests change an image in place and read
// single pixels back.
class ImageScaling : public ::testing::Test {
protected:
    // The scale outlives a test: one left at 2.0 would let later fits enlarge, so it is reset on
    // both sides.
    void SetUp() override { setUIScale(1.0); }
    void TearDown() override { setUIScale(1.0); }
};

// A negative alpha leaves the image without an alpha channel, which is a different case from a
// channel full of 255.
wxImage solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, int alpha = -1) {
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    if (alpha >= 0) {
        image.SetAlpha();
        // wxImage keeps alpha apart from the colours, one byte per pixel, so w * h bytes cover it.
        std::memset(image.GetAlpha(), alpha, size_t(w) * size_t(h));
    }
    return image;
}


TEST(UIScale, FromTheSampleWidth) {
    EXPECT_EQ(uiScaleForSampleWidth(100), 1.0);
    // 237 is the last width that gives 1.0; narrower samples never scale below it.
    EXPECT_EQ(uiScaleForSampleWidth(237), 1.0);
    EXPECT_DOUBLE_EQ(uiScaleForSampleWidth(238), 238.0 / 237.0);
    EXPECT_DOUBLE_EQ(uiScaleForSampleWidth(474), 2.0);
}

TEST_F(ImageScaling, FitIntoBox) {
    const wxImage picture = solid(100, 50, 10, 20, 30);
    struct Case {
        int boxWidth, boxHeight, width, height;
        bool same;
    } cases[] = {
        {99, 49, 100, 50, true},    // a difference of 1: kept as it is
        {90, 50, 90, 50, false},    // shrunk
        {0, 25, 50, 25, false},     // width follows the box height
        {40, 0, 40, 20, false},     // height follows the box width
        {-1, -1, 100, 50, true},    // negative: that side left alone
        {200, 100, 100, 50, true},  // a larger box does not enlarge at scale 1
    };
    for (const Case& c : cases) {
        const wxImage fitted = createScaledImage(picture, c.boxWidth, c.boxHeight);
        ASSERT_TRUE(fitted.IsOk()) << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(fitted.GetWidth(), c.width) << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(fitted.GetHeight(), c.height) << c.boxWidth << "x" << c.boxHeight;
        // IsSameAs compares the shared data, not the pixels: true means the picture came back
        // without being copied.
        EXPECT_EQ(fitted.IsSameAs(picture), c.same) << c.boxWidth << "x" << c.boxHeight;
    }
}

TEST_F(ImageScaling, UIScaleEnlargesUpToTheBox) {
    setUIScale(2.0);
    // Doubling gives 60x40; the box then cuts the width to 50 while the height stays 40.
    const wxImage fitted = createScaledImage(solid(30, 20, 1, 2, 3), 50, 100);
    EXPECT_EQ(fitted.GetWidth(), 50);
    EXPECT_EQ(fitted.GetHeight(), 40);
}

TEST_F(ImageScaling, ZeroSizesGiveEmptyImages) {
    // A box height so small that the derived width is 0.
    EXPECT_FALSE(createScaledImage(solid(10, 1000, 0, 0, 0), 0, 5).IsOk());
    EXPECT_FALSE(createScaledImage(wxImage(), 10, 10).IsOk());
    ResampleWeightCache cache;
    EXPECT_FALSE(resampleImage(cache, solid(10, 10, 0, 0, 0), 0, 5).IsOk());
    EXPECT_FALSE(resampleImage(cache, solid(10, 10, 0, 0, 0), 5, -1).IsOk());
    EXPECT_EQ(getResampleWeights(cache, 0, 5), nullptr);
    EXPECT_EQ(getResampleWeights(cache, 5, 0), nullptr);
}

TEST_F(ImageScaling, ShrinkingAUniformImageKeepsItsColour) {
    ResampleWeightCache cache;
    // Neither 37 to 11 nor 23 to 5 divides evenly, so source pixels straddle destination pixels.
    // Exact equality fails if the weights are not normalised or rounding loses one level.
    const wxImage shrunk = resampleImage(cache, solid(37, 23, 200, 100, 7, 90), 11, 5);
    ASSERT_TRUE(shrunk.IsOk());
    ASSERT_TRUE(shrunk.HasAlpha());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(shrunk.GetRed(x, y), 200);
            EXPECT_EQ(shrunk.GetGreen(x, y), 100);
            EXPECT_EQ(shrunk.GetBlue(x, y), 7);
            EXPECT_EQ(shrunk.GetAlpha(x, y), 90);
        }
    EXPECT_FALSE(resampleImage(cache, solid(9, 9, 1, 1, 1), 3, 3).HasAlpha());
}

TEST_F(ImageScaling, EverySourcePixelCounts) {
    wxImage row(4, 1, false);
    const unsigned char values[4] = {0, 255, 255, 0};
    for (int x = 0; x < 4; ++x) row.SetRGB(x, 0, values[x], values[x], values[x]);
    ResampleWeightCache cache;
    const wxImage shrunk = resampleImage(cache, row, 2, 1);
    ASSERT_EQ(shrunk.GetWidth(), 2);
    // The row is symmetric, so both halves must match; picking pixels 0 and 2 instead of averaging
    // would give 0 and 255.
    EXPECT_EQ(shrunk.GetRed(0, 0), shrunk.GetRed(1, 0));
    EXPECT_GT(shrunk.GetRed(0, 0), 0);

    // A one-pixel thin line survives a shrink to a third.
    wxImage lined = solid(30, 30, 0, 0, 0);
    // Column 14 is the last of the three (12 to 14) behind destination column 4. A plain average
    // gives 255 / 3 = 85, and the limit of 40 leaves room for a filter that spreads the line
    // wider.
    lined.SetRGB(wxRect(14, 0, 1, 30), 255, 255, 255);
    const wxImage small = resampleImage(cache, lined, 10, 10);
    int brightest = 0;
    for (int x = 0; x < 10; ++x) brightest = std::max(brightest, int(small.GetRed(x, 5)));
    EXPECT_GT(brightest, 40);
}

TEST_F(ImageScaling, SinglePixelAxes) {
    ResampleWeightCache cache;
    // The width stays at one pixel while the height shrinks, so an axis of length 1 has to pass
    // through unharmed.
    wxImage column = solid(1, 8, 50, 60, 70);
    const wxImage shrunk = resampleImage(cache, column, 1, 3);
    ASSERT_TRUE(shrunk.IsOk());
    EXPECT_EQ(shrunk.GetWidth(), 1);
    EXPECT_EQ(shrunk.GetHeight(), 3);
    EXPECT_EQ(shrunk.GetGreen(0, 2), 60);
}

TEST_F(ImageScaling, EnlargingIsLeftToTheToolkit) {
    ResampleWeightCache cache;
    // One growing side is enough: the height shrinks from 4 to 2, yet the cache stays empty.
    const wxImage larger = resampleImage(cache, solid(4, 4, 9, 9, 9), 8, 2);
    EXPECT_EQ(larger.GetWidth(), 8);
    EXPECT_EQ(larger.GetHeight(), 2);
    EXPECT_EQ(cache.size(), 0);
}

TEST_F(ImageScaling, WeightTablesAreCachedPerLengthPair) {
    ResampleWeightCache cache;
    const float* first = getResampleWeights(cache, 10, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(getResampleWeights(cache, 10, 4), first);
    EXPECT_EQ(cache.size(), 1);
    // The order of the lengths is part of the key, so 4 to 10 is a second entry. The first table
    // is read again below, so adding an entry must not move it.
    getResampleWeights(cache, 4, 10);
    EXPECT_EQ(cache.size(), 2);
    // Every destination sample of a shrink is normalised by what reached it:
    // the weights add up to the source length.
    float total = 0;
    // The table begins with one reciprocal weight sum per destination sample; the four sums
    // average 10 / 4 = 2.5.
    for (int j = 0; j < 4; ++j) total += 1.0f / first[j];
    EXPECT_NEAR(total, 10.0f, 1e-4);
}

TEST_F(ImageScaling, BlendOntoColour) {
    wxImage image = solid(2, 1, 10, 20, 30, 255);
    image.SetAlpha(1, 0, 0);
    // Copying a wxImage only shares its data, so the blend must detach before it writes.
    const wxImage shared = image;
    blendOntoColour(image, wxColour(200, 150, 100));
    EXPECT_EQ(image.GetRed(0, 0), 10);
    EXPECT_EQ(image.GetGreen(0, 0), 20);
    EXPECT_EQ(image.GetBlue(0, 0), 30);
    EXPECT_EQ(image.GetRed(1, 0), 200);
    EXPECT_EQ(image.GetGreen(1, 0), 150);
    EXPECT_EQ(image.GetBlue(1, 0), 100);
    EXPECT_EQ(image.GetAlpha(1, 0), 255);
    // A copy that shared the pixels keeps its own.
    EXPECT_EQ(shared.GetAlpha(1, 0), 0);
    EXPECT_EQ(shared.GetRed(1, 0), 10);

    wxImage half = solid(1, 1, 0, 0, 0, 128);
    blendOntoColour(half, wxColour(255, 255, 255));
    // About 127. The expectation repeats the float arithmetic and the truncation, because a value
    // just under 127 becomes 126.
    EXPECT_EQ(half.GetRed(0, 0), int(255 * (1.0f - 128 / 255.0f)));

    wxImage opaque = solid(1, 1, 1, 2, 3);
    // Without an alpha channel there is nothing to blend, and none is added.
    blendOntoColour(opaque, wxColour(255, 255, 255));
    EXPECT_FALSE(opaque.HasAlpha());
    EXPECT_EQ(opaque.GetRed(0, 0), 1);
}

TEST_F(ImageScaling, AvoidMaskColour) {
    wxImage image = solid(3, 1, 240, 240, 240);
    // One level off in a single channel is already a different colour and must stay untouched;
    // only the exact 240, 240, 240 moves to 241.
    image.SetRGB(1, 0, 240, 240, 239);
    image.SetRGB(2, 0, 241, 240, 240);
    avoidMaskColour(image);
    EXPECT_EQ(image.GetRed(0, 0), 241);
    EXPECT_EQ(image.GetGreen(0, 0), 241);
    EXPECT_EQ(image.GetBlue(0, 0), 241);
    EXPECT_EQ(image.GetBlue(1, 0), 239);
    EXPECT_EQ(image.GetRed(1, 0), 240);
    EXPECT_EQ(image.GetRed(2, 0), 241);
    EXPECT_EQ(image.GetGreen(2, 0), 240);
}

}  // namespace
