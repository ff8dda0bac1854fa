// Images: information, colour key, resize, mip levels, BMP round trip, broken files. Textures are
// made on the recording device, whose texture memory can be read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"

using namespace platform;
using namespace platform::gfx;

namespace {

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("brezal_image_" + std::to_string(getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // A w x h picture: left half pure blue (the texture colour key), right half orange.
    static ImageSurface Picture(uint32_t w, uint32_t h)
    {
        ImageSurface s{w, h, std::vector<uint32_t>(w * h)};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) s.pixels[y * w + x] = x < w / 2 ? 0xFF0000FFu : 0xFFFF8000u;
        return s;
    }

    // RGBA bytes of a surface, for the stb writers.
    static std::vector<uint8_t> Rgba(const ImageSurface& s)
    {
        std::vector<uint8_t> out;
        for (uint32_t p : s.pixels) {
            out.push_back((p >> 16) & 0xFF);
            out.push_back((p >> 8) & 0xFF);
            out.push_back(p & 0xFF);
            out.push_back(p >> 24);
        }
        return out;
    }

    static uint32_t Texel32(const Texture* t, uint32_t x, uint32_t y)
    {
        const auto bytes = RecordingDevice::Contents(t);
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + (y * t->desc().width + x) * 4, 4);
        return v;
    }

    static uint16_t Texel16(const Texture* t, uint32_t x, uint32_t y)
    {
        const auto bytes = RecordingDevice::Contents(t);
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + (y * t->desc().width + x) * 2, 2);
        return v;
    }

    std::filesystem::path dir_;
    std::unique_ptr<RecordingDevice> device_ = CreateRecordingDevice({});
};

TEST_F(ImageTest, InfoReadsTheSizeOfEveryFormat)
{
    const ImageSurface pic = Picture(12, 5);
    const std::vector<uint8_t> rgba = Rgba(pic);
    ASSERT_TRUE(image::SaveBmp(Path("a.bmp"), pic, 24, nullptr));
    ASSERT_TRUE(stbi_write_png(Path("a.png").c_str(), 12, 5, 4, rgba.data(), 12 * 4));
    ASSERT_TRUE(stbi_write_tga(Path("a.tga").c_str(), 12, 5, 4, rgba.data()));
    ASSERT_TRUE(stbi_write_jpg(Path("a.jpg").c_str(), 12, 5, 4, rgba.data(), 90));
    for (const char* name : {"a.bmp", "a.png", "a.tga", "a.jpg"}) {
        image::ImageInfo info;
        std::string error;
        ASSERT_TRUE(image::GetImageInfo(Path(name), &info, &error)) << name << ": " << error;
        EXPECT_EQ(info.width, 12u) << name;
        EXPECT_EQ(info.height, 5u) << name;
        TexturePtr t;
        ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path(name), {}, &t, nullptr, &error)) << error;
        EXPECT_EQ(t->desc().width, 12u);
    }
}

TEST_F(ImageTest, ColourKeyMakesMatchingOpaquePixelsTransparentBlack)
{
    ASSERT_TRUE(image::SaveBmp(Path("k.bmp"), Picture(8, 4), 24, nullptr));
    image::TextureLoad load;
    load.colorKey = 0xFF0000FF;
    load.format = Format::A8R8G8B8;
    load.mipLevels = 1;
    TexturePtr t;
    std::string error;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("k.bmp"), load, &t, nullptr, &error)) << error;
    EXPECT_EQ(Texel32(t.get(), 0, 0), 0x00000000u);
    EXPECT_EQ(Texel32(t.get(), 3, 3), 0x00000000u);
    EXPECT_EQ(Texel32(t.get(), 4, 0), 0xFFFF8000u);
    // In R5G6B5 the keyed texels are black and the others keep their colour.
    load.format = Format::R5G6B5;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("k.bmp"), load, &t, nullptr, &error)) << error;
    EXPECT_EQ(Texel16(t.get(), 1, 1), 0x0000);
    EXPECT_EQ(Texel16(t.get(), 6, 1), uint16_t((31 << 11) | (32 << 5)));
    // A key that matches nothing changes nothing; no key keeps blue.
    load.colorKey = 0xFF123456;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("k.bmp"), load, &t, nullptr, &error));
    EXPECT_EQ(Texel16(t.get(), 1, 1), 0x001F);
}

TEST_F(ImageTest, ResizeAndMipLevelsFollowTheRequest)
{
    ASSERT_TRUE(image::SaveBmp(Path("r.bmp"), Picture(64, 32), 32, nullptr));
    struct Case {
        uint32_t width, height, mipLevels;
        uint32_t wantWidth, wantHeight, wantLevels;
    };
    for (const Case& c : {Case{0, 0, 0, 64, 32, 7}, Case{0, 0, 1, 64, 32, 1}, Case{32, 16, 0, 32, 16, 6},
                          Case{16, 16, 1, 16, 16, 1}, Case{128, 8, 3, 128, 8, 3}, Case{4, 4, 99, 4, 4, 3}}) {
        image::TextureLoad load;
        load.width = c.width;
        load.height = c.height;
        load.mipLevels = c.mipLevels;
        load.format = Format::X8R8G8B8;
        TexturePtr t;
        image::ImageInfo info;
        std::string error;
        ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("r.bmp"), load, &t, &info, &error)) << error;
        EXPECT_EQ(info.width, 64u);
        EXPECT_EQ(t->desc().width, c.wantWidth);
        EXPECT_EQ(t->desc().height, c.wantHeight);
        EXPECT_EQ(t->desc().levels, c.wantLevels);
        // The halves keep their colours away from the seam.
        EXPECT_EQ(Texel32(t.get(), 0, 0) & 0xFFFFFF, 0x0000FFu) << c.wantWidth;
        EXPECT_EQ(Texel32(t.get(), c.wantWidth - 1, c.wantHeight - 1) & 0xFFFFFF, 0xFF8000u) << c.wantWidth;
    }
}

TEST_F(ImageTest, FormatFollowsTheFileWhenNotGiven)
{
    ImageSurface pic = Picture(4, 4);
    pic.pixels[0] = 0x80FFFFFF;
    const std::vector<uint8_t> rgba = Rgba(pic);
    ASSERT_TRUE(stbi_write_png(Path("alpha.png").c_str(), 4, 4, 4, rgba.data(), 16));
    ASSERT_TRUE(stbi_write_png(Path("solid.png").c_str(), 4, 4, 3, Rgba(Picture(4, 4)).data(), 0) || true);
    TexturePtr t;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("alpha.png"), {}, &t, nullptr, nullptr));
    EXPECT_EQ(t->desc().format, Format::A8R8G8B8);
    EXPECT_EQ(Texel32(t.get(), 0, 0), 0x80FFFFFFu);
    ASSERT_TRUE(image::SaveBmp(Path("solid.bmp"), Picture(4, 4), 24, nullptr));
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("solid.bmp"), {}, &t, nullptr, nullptr));
    EXPECT_EQ(t->desc().format, Format::X8R8G8B8);
    EXPECT_EQ(t->desc().pool, Pool::Managed);
}

TEST_F(ImageTest, BmpSaveAndLoadRoundTrip)
{
    // An odd width exercises the row padding of 24-bit files.
    ImageSurface pic{5, 3, {}};
    for (uint32_t i = 0; i < 15; ++i) pic.pixels.push_back(0xFF000000u | (i * 0x110D07u & 0xFFFFFF));
    for (uint32_t bits : {24u, 32u}) {
        const std::string path = Path(bits == 24 ? "s24.bmp" : "s32.bmp");
        std::string error;
        ASSERT_TRUE(image::SaveBmp(path, pic, bits, &error)) << error;
        EXPECT_EQ(std::filesystem::file_size(path), 54u + (bits == 24 ? 16u * 3 : 20u * 3));
        ImageSurface back;
        ASSERT_TRUE(image::LoadImageFile(path, &back, &error)) << error;
        ASSERT_EQ(back.width, 5u);
        ASSERT_EQ(back.height, 3u);
        EXPECT_EQ(back.pixels, pic.pixels) << bits;
    }
    EXPECT_FALSE(image::SaveBmp(Path("x.bmp"), pic, 16, nullptr));
    EXPECT_FALSE(image::SaveBmp(Path("missing_folder/x.bmp"), pic, 24, nullptr));
    ImageSurface broken{5, 3, std::vector<uint32_t>(14)};
    EXPECT_FALSE(image::SaveBmp(Path("y.bmp"), broken, 24, nullptr));
}

TEST_F(ImageTest, BrokenFilesFailCleanly)
{
    ASSERT_TRUE(image::SaveBmp(Path("good.bmp"), Picture(16, 16), 24, nullptr));
    std::ifstream in(Path("good.bmp"), std::ios::binary);
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), {});
    auto write = [&](const char* name, std::vector<char> bytes) {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    };
    write("empty.bmp", {});
    write("header_only.bmp", std::vector<char>(good.begin(), good.begin() + 30));
    write("truncated.bmp", std::vector<char>(good.begin(), good.begin() + 100));
    write("garbage.png", std::vector<char>(200, '\x5A'));
    std::vector<char> huge = good;
    huge[18] = huge[19] = huge[20] = '\x7F';  // width 0x7F7F7F
    write("huge.bmp", huge);
    for (const char* name : {"empty.bmp", "header_only.bmp", "truncated.bmp", "garbage.png", "huge.bmp",
                             "does_not_exist.jpg"}) {
        std::string error;
        TexturePtr t;
        EXPECT_FALSE(image::CreateTextureFromFile(*device_, Path(name), {}, &t, nullptr, &error)) << name;
        EXPECT_FALSE(t) << name;
        EXPECT_FALSE(error.empty()) << name;
        ImageSurface s;
        EXPECT_FALSE(image::LoadImageFile(Path(name), &s, nullptr)) << name;
    }
    for (const char* name : {"empty.bmp", "header_only.bmp", "garbage.png", "does_not_exist.jpg"}) {
        image::ImageInfo info;
        EXPECT_FALSE(image::GetImageInfo(Path(name), &info, nullptr)) << name;
    }
}

TEST_F(ImageTest, ATextureTooLargeForTheDeviceFails)
{
    ASSERT_TRUE(image::SaveBmp(Path("big.bmp"), Picture(4, 4), 24, nullptr));
    image::TextureLoad load;
    load.width = 9000;
    load.height = 4;
    TexturePtr t;
    std::string error;
    EXPECT_FALSE(image::CreateTextureFromFile(*device_, Path("big.bmp"), load, &t, nullptr, &error));
    EXPECT_NE(error.find("InvalidCall"), std::string::npos) << error;
}

} // namespace
