// The picture of a saved game: the scene band of the frame, box-filtered down to 128 x 72.

#include "game/save/save_thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace gfx = platform::gfx;

// A 640 x 480 frame: black letterbox bars, and in the 640 x 360 band red on the left half and, on
// the right half, rows of white and blue (each picture row averages five frame rows: three white
// and two blue, or two white and three blue).
gfx::ImageSurface Frame()
{
    gfx::ImageSurface s;
    s.width = 640;
    s.height = 480;
    s.pixels.assign(std::size_t(s.width) * s.height, 0xFF000000u);
    for (uint32_t y = 60; y < 420; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            s.pixels[std::size_t(y) * 640 + x] = x < 320 ? 0xFFFF0000u : (y % 2 ? 0xFF0000FFu : 0xFFFFFFFFu);
    return s;
}

const uint8_t* Pixel(const SaveThumbnail& t, int x, int y)
{
    return &t.rgb[(std::size_t(y) * SaveThumbnail::kWidth + std::size_t(x)) * 3];
}

TEST(SaveThumbnailTest, TheSceneBandIsAveragedDownWithoutTheBars)
{
    SaveThumbnail t;
    ShrinkFrame(Frame(), gfx::Viewport{0, 60, 640, 360}, t);
    for (int y : {0, 35, 71}) {
        const uint8_t* left = Pixel(t, 10, y);
        EXPECT_EQ(left[0], 255);
        EXPECT_EQ(left[1], 0);
        EXPECT_EQ(left[2], 0);
        const uint8_t* right = Pixel(t, 100, y);
        const int white = y % 2 ? 2 : 3;
        EXPECT_EQ(right[0], 255 * white / 5);
        EXPECT_EQ(right[1], 255 * white / 5);
        EXPECT_EQ(right[2], 255);
    }
}

TEST(SaveThumbnailTest, ABandOutsideOrSmallerThanThePictureGivesBlack)
{
    const gfx::ImageSurface frame = Frame();
    for (gfx::Viewport band :
         {gfx::Viewport{0, 60, 100, 50}, gfx::Viewport{700, 0, 640, 360}, gfx::Viewport{0, 470, 640, 360}}) {
        SaveThumbnail t;
        t.rgb.fill(9);
        ShrinkFrame(frame, band, t);
        EXPECT_EQ(*std::max_element(t.rgb.begin(), t.rgb.end()), 0);
    }
    SaveThumbnail t;
    ShrinkFrame(gfx::ImageSurface{}, gfx::Viewport{0, 0, 640, 360}, t);
    EXPECT_EQ(*std::max_element(t.rgb.begin(), t.rgb.end()), 0);
}

} // namespace
