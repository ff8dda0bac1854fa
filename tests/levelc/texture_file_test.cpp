// The level textures' BMP files, read back by the game's image loader: rows padded to 4 bytes,
// stored bottom-up in blue, green, red order.

#include "tools/level/level_textures.h"

#include "platform/gfx/gfx_types.h"
#include "platform/image/image.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureFile, OddWidthPictureReadsBackPixelForPixel)
{
    TempWorkingDir dir;
    levelc::TextureImage image;
    image.width = 3;
    image.height = 2;
    image.rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, // top row
                 11, 21, 31, 41, 51, 61, 71, 81, 91};
    std::string error;
    ASSERT_TRUE(levelc::WriteBmp24("t.bmp", image, error)) << error;

    const std::vector<uint8_t> bytes = ReadBinaryFile("t.bmp");
    ASSERT_EQ(bytes.size(), 54u + 2 * 12); // 9 bytes of each row padded to 12
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2], 78);  // file size, little-endian
    EXPECT_EQ(bytes[28], 24); // bits per pixel
    EXPECT_EQ(bytes[34], 24); // pixel bytes
    // The first stored row is the bottom one, in blue, green, red order, then three zeros.
    const std::vector<uint8_t> bottom(bytes.begin() + 54, bytes.begin() + 66);
    EXPECT_EQ(bottom, (std::vector<uint8_t>{31, 21, 11, 61, 51, 41, 91, 81, 71, 0, 0, 0}));

    platform::gfx::ImageSurface loaded;
    ASSERT_TRUE(platform::image::LoadImageFile("t.bmp", &loaded, &error)) << error;
    ASSERT_EQ(loaded.width, 3u);
    ASSERT_EQ(loaded.height, 2u);
    for (int i = 0; i < 6; ++i) {
        const uint8_t* p = &image.rgb[std::size_t(i) * 3];
        EXPECT_EQ(loaded.pixels[std::size_t(i)] & 0xFFFFFFu, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
            << "pixel " << i;
    }
}

TEST(TextureFile, UnwritablePathIsAnError)
{
    TempWorkingDir dir;
    std::string error;
    EXPECT_FALSE(levelc::WriteBmp24("no_such_folder/t.bmp", levelc::MakeReplacementTexture(), error));
    EXPECT_NE(error.find("no_such_folder/t.bmp"), std::string::npos);
}

} // namespace
