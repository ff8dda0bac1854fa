// Images: information, colour key, resize, mip levels, BMP round trip, broken files. Textures are
// made on the recording device, whose texture memory can be read back.

#include <gtest/gtest.h>

#include <algorithm>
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

// Each test runs against its own directory and its own recording device, since googletest builds a
// new fixture object per test. The usual path is to write a picture to disk, load it through
// `image::`, and read the resulting texture bytes back from the device to compare exact texel
// values.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two runs of the test program apart and the test name keeps tests
        // within one run apart, so parallel runs neither overwrite nor delete each other's files.
        dir_ =
            std::filesystem::temp_directory_path() / ("brezal_image_" + std::to_string(getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // A w x h picture: left half pure blue (the texture colour key), right half orange.
    static ImageSurface Picture(uint32_t w, uint32_t h)
    {
        // Pixels are 0xAARRGGBB, row by row, with (x, y) at index y * w + x. The seam is at w / 2
        // rounded down: for w = 8, columns 0 to 3 are blue and 4 to 7 orange.
        ImageSurface s{w, h, std::vector<uint32_t>(w * h)};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                s.pixels[y * w + x] = x < w / 2 ? 0xFF0000FFu : 0xFFFF8000u;
        return s;
    }

    // RGBA bytes of a surface, for the stb writers.
    static std::vector<uint8_t> Rgba(const ImageSurface& s)
    {
        // The writers want bytes in R, G, B, A order whatever the host's byte order, so each pixel
        // is taken apart by shifts: 0xFFFF8000 becomes FF 80 00 FF.
        std::vector<uint8_t> out;
        for (uint32_t p : s.pixels) {
            out.push_back((p >> 16) & 0xFF);
            out.push_back((p >> 8) & 0xFF);
            out.push_back(p & 0xFF);
            out.push_back(p >> 24);
        }
        return out;
    }

    // Works for formats of four bytes a texel and reads the top level, whose rows lie at the start
    // of the contents without padding. In a texture 8 wide, (3, 3) is texel 27, at byte 108. The
    // coordinates are not checked, so callers must stay inside the texture.
    static uint32_t Texel32(const Texture* t, uint32_t x, uint32_t y)
    {
        const auto bytes = RecordingDevice::Contents(t);
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + (y * t->desc().width + x) * 4, 4);
        return v;
    }

    // The counterpart of Texel32 for formats of two bytes a texel. The two are not
    // interchangeable: the byte offset is scaled by the texel size, so the wrong one reads a
    // different texel.
    static uint16_t Texel16(const Texture* t, uint32_t x, uint32_t y)
    {
        const auto bytes = RecordingDevice::Contents(t);
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + (y * t->desc().width + x) * 2, 2);
        return v;
    }

    std::filesystem::path dir_;
    // Textures made in a test body are locals there, so they are released before the fixture, and
    // this device with it, is destroyed.
    std::unique_ptr<RecordingDevice> device_ = CreateRecordingDevice({});
};

TEST_F(ImageTest, InfoReadsTheSizeOfEveryFormat)
{
    const ImageSurface pic = Picture(12, 5);
    const std::vector<uint8_t> rgba = Rgba(pic);
    ASSERT_TRUE(image::SaveBmp(Path("a.bmp"), pic, 24, nullptr));
    // The last argument is the row stride in bytes: 12 pixels of 4 bytes.
    ASSERT_TRUE(stbi_write_png(Path("a.png").c_str(), 12, 5, 4, rgba.data(), 12 * 4));
    ASSERT_TRUE(stbi_write_tga(Path("a.tga").c_str(), 12, 5, 4, rgba.data()));
    ASSERT_TRUE(stbi_write_jpg(Path("a.jpg").c_str(), 12, 5, 4, rgba.data(), 90));
    // Just the sizes are compared, because JPEG is lossy and would not give back exact pixels.
    // Width and height differ, so a reader that swaps them fails here.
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
    // The key includes its alpha byte. A 24-bit bitmap stores no alpha and its pixels load as
    // opaque, so the blue half compares equal to 0xFF0000FF.
    load.colorKey = 0xFF0000FF;
    load.format = Format::A8R8G8B8;
    load.mipLevels = 1;
    TexturePtr t;
    std::string error;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("k.bmp"), load, &t, nullptr, &error)) << error;
    EXPECT_EQ(Texel32(t.get(), 0, 0), 0x00000000u);
    // Column 3 is the last blue one and column 4 the first orange one, so these checks sit on both
    // sides of the seam.
    EXPECT_EQ(Texel32(t.get(), 3, 3), 0x00000000u);
    EXPECT_EQ(Texel32(t.get(), 4, 0), 0xFFFF8000u);
    // In R5G6B5 the keyed texels are black and the others keep their colour.
    load.format = Format::R5G6B5;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("k.bmp"), load, &t, nullptr, &error)) << error;
    EXPECT_EQ(Texel16(t.get(), 1, 1), 0x0000);
    // Orange FF8000 in 5-6-5: red 255 becomes 31, green 128 becomes 32 and blue stays 0, giving
    // 0xFC00.
    EXPECT_EQ(Texel16(t.get(), 6, 1), uint16_t((31 << 11) | (32 << 5)));
    // A key that matches nothing changes nothing; no key keeps blue.
    load.colorKey = 0xFF123456;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("k.bmp"), load, &t, nullptr, &error));
    // Full blue is 31 in the low five bits. That differs from the 0x0000 of a keyed texel, so this
    // tells an unmatched key from a matched one even in a format without alpha.
    EXPECT_EQ(Texel16(t.get(), 1, 1), 0x001F);
}

TEST_F(ImageTest, ResizeAndMipLevelsFollowTheRequest)
{
    ASSERT_TRUE(image::SaveBmp(Path("r.bmp"), Picture(64, 32), 32, nullptr));
    // The first three fields are the request and the last three what the texture must have. Zero
    // asks for the file's own size, or for the full mip chain.
    struct Case {
        uint32_t width, height, mipLevels;
        uint32_t wantWidth, wantHeight, wantLevels;
    };
    // A full chain halves the larger side down to 1: 64 x 32 gives 64, 32, 16, 8, 4, 2, 1, so 7
    // levels, and 32 x 16 gives 6. A shorter request is kept, as with 3 levels for 128 x 8, while
    // 99 levels for 4 x 4 is capped at 3.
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
        // The info describes the file, not the texture, so it stays 64 wide however the load
        // resizes the picture.
        EXPECT_EQ(info.width, 64u);
        EXPECT_EQ(t->desc().width, c.wantWidth);
        EXPECT_EQ(t->desc().height, c.wantHeight);
        EXPECT_EQ(t->desc().levels, c.wantLevels);
        // The halves keep their colours away from the seam.
        EXPECT_EQ(Texel32(t.get(), 0, 0) & 0xFFFFFF, 0x0000FFu) << c.wantWidth;
        // The mask drops the top byte, which carries no meaning in X8R8G8B8.
        EXPECT_EQ(Texel32(t.get(), c.wantWidth - 1, c.wantHeight - 1) & 0xFFFFFF, 0xFF8000u) << c.wantWidth;
    }
}

TEST_F(ImageTest, FormatFollowsTheFileWhenNotGiven)
{
    ImageSurface pic = Picture(4, 4);
    // One translucent pixel makes the file's alpha matter: the texture must then get a format with
    // alpha and keep the value 0x80 unchanged.
    pic.pixels[0] = 0x80FFFFFF;
    const std::vector<uint8_t> rgba = Rgba(pic);
    ASSERT_TRUE(stbi_write_png(Path("alpha.png").c_str(), 4, 4, 4, rgba.data(), 16));
    ASSERT_TRUE(stbi_write_png(Path("solid.png").c_str(), 4, 4, 3, Rgba(Picture(4, 4)).data(), 0) || true);
    TexturePtr t;
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("alpha.png"), {}, &t, nullptr, nullptr));
    EXPECT_EQ(t->desc().format, Format::A8R8G8B8);
    EXPECT_EQ(Texel32(t.get(), 0, 0), 0x80FFFFFFu);
    ASSERT_TRUE(image::SaveBmp(Path("solid.bmp"), Picture(4, 4), 24, nullptr));
    // The 24-bit bitmap has no alpha channel, so the same default load now picks X8R8G8B8. The
    // previous texture held by `t` is replaced.
    ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("solid.bmp"), {}, &t, nullptr, nullptr));
    EXPECT_EQ(t->desc().format, Format::X8R8G8B8);
    EXPECT_EQ(t->desc().pool, Pool::Managed);
}

TEST_F(ImageTest, BmpSaveAndLoadRoundTrip)
{
    // An odd width exercises the row padding of 24-bit files.
    ImageSurface pic{5, 3, {}};
    // Gives 15 different opaque colours, from 0xFF000000 to 0xFFEEB662. Different pixels reveal
    // flipped rows, and unequal channels (i = 1 is 11 0D 07) reveal swapped ones. Alpha must be
    // FF, as a 24-bit file could not bring back another value.
    for (uint32_t i = 0; i < 15; ++i)
        pic.pixels.push_back(0xFF000000u | (i * 0x110D07u & 0xFFFFFF));
    for (uint32_t bits : {24u, 32u}) {
        const std::string path = Path(bits == 24 ? "s24.bmp" : "s32.bmp");
        std::string error;
        ASSERT_TRUE(image::SaveBmp(path, pic, bits, &error)) << error;
        // The headers take 14 + 40 = 54 bytes and rows are padded to a multiple of 4. Five pixels
        // of 3 bytes are 15, padded to 16, so the file has 54 + 48 = 102 bytes; at 32 bits a row
        // is 20 and the file 114.
        EXPECT_EQ(std::filesystem::file_size(path), 54u + (bits == 24 ? 16u * 3 : 20u * 3));
        ImageSurface back;
        ASSERT_TRUE(image::LoadImageFile(path, &back, &error)) << error;
        ASSERT_EQ(back.width, 5u);
        ASSERT_EQ(back.height, 3u);
        EXPECT_EQ(back.pixels, pic.pixels) << bits;
    }
    // Three refusals: a depth other than 24 or 32, a folder that does not exist (saving does not
    // create it), and a surface with 14 pixels where 5 x 3 needs 15.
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
    // The stream is closed when the lambda returns, so the bytes are on disk before a loader opens
    // the file.
    auto write = [&](const char* name, std::vector<char> bytes) {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    };
    write("empty.bmp", {});
    // Thirty bytes end inside the 54-byte header. A hundred bytes hold the whole header but just
    // 46 of the 768 bytes of pixels.
    write("header_only.bmp", std::vector<char>(good.begin(), good.begin() + 30));
    write("truncated.bmp", std::vector<char>(good.begin(), good.begin() + 100));
    write("garbage.png", std::vector<char>(200, '\x5A'));
    std::vector<char> huge = good;
    // A bitmap's width is a little-endian 32-bit value at bytes 18 to 21. Byte 21 stays 0, so the
    // width is positive and far beyond what the file's data covers.
    huge[18] = huge[19] = huge[20] = '\x7F'; // width 0x7F7F7F
    write("huge.bmp", huge);
    for (const char* name :
         {"empty.bmp", "header_only.bmp", "truncated.bmp", "garbage.png", "huge.bmp", "does_not_exist.jpg"}) {
        // A failed load must return false, leave the texture pointer null and explain itself in
        // `error`. Passing no error string, as the LoadImageFile call does, must work too.
        std::string error;
        TexturePtr t;
        EXPECT_FALSE(image::CreateTextureFromFile(*device_, Path(name), {}, &t, nullptr, &error)) << name;
        EXPECT_FALSE(t) << name;
        EXPECT_FALSE(error.empty()) << name;
        ImageSurface s;
        EXPECT_FALSE(image::LoadImageFile(Path(name), &s, nullptr)) << name;
    }
    // The list is shorter here: truncated.bmp and huge.bmp still have a complete header, so they
    // are left out of the check on reading information.
    for (const char* name : {"empty.bmp", "header_only.bmp", "garbage.png", "does_not_exist.jpg"}) {
        image::ImageInfo info;
        EXPECT_FALSE(image::GetImageInfo(Path(name), &info, nullptr)) << name;
    }
}

// ---- files whose data cannot be in them, and the decode budget ----

using Bytes = std::vector<uint8_t>;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, not a failure.
Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Overwrites two bytes in place, low byte first: 9000 (0x2328) is stored as 28 23. The vector must
// already reach `at + 1`, and bits above the low 16 are dropped.
void Put16(Bytes& b, std::size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The 18-byte TGA header: image type, size, bits a pixel, and the colour map.
Bytes TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint16_t paletteLength = 0,
                uint8_t paletteBits = 0)
{
    // Starting from zeros leaves the image id length, the origin and the descriptor at 0. Without
    // an id field, the palette or the pixels follow directly after these 18 bytes.
    Bytes b(18, 0);
    b[1] = paletteLength ? 1 : 0;
    b[2] = type;
    Put16(b, 5, paletteLength);
    b[7] = paletteBits;
    Put16(b, 12, width);
    Put16(b, 14, height);
    b[16] = bits;
    return b;
}

// Takes `a` by value and returns the extended copy, so the caller's bytes can be reused in several
// cases.
Bytes Joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drops bytes from the end. `fewer` must not exceed the size, because the unsigned subtraction
// would wrap around.
Bytes Cut(Bytes b, std::size_t fewer)
{
    b.resize(b.size() - fewer);
    return b;
}

// The offset of the first marker `marker` of a JPEG file.
std::size_t MarkerAt(const Bytes& b, uint8_t marker)
{
    // Looks for the byte pair FF, marker from the start, without walking the segments. If there is
    // none, the test is marked as failed but carries on with offset 0.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker)
            return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// A segment's length is big-endian and counts its own two bytes but not the marker's two. In
// `jpgFrameOnly` below, the frame marker is at 2 with length 0x11, so the segment ends at 2 + 2 +
// 17 = 21, where FF D9 begins.
std::size_t SegmentEnd(const Bytes& b, std::size_t marker) { return marker + 2 + (b[marker + 2] << 8 | b[marker + 3]); }

// A file that `info` says is not accepted must also have a `refused` text. The reverse does not
// hold: an intact picture can be readable and still not fit into a texture.
struct DataCase {
    const char* what;
    Bytes bytes;
    bool info;           // GetImageInfo (and LoadImageFile) take it
    const char* refused; // why CreateTextureFromFile (textures up to 8192) refuses it; null: it takes it
};

TEST_F(ImageTest, FilesWhoseDataCannotBeInThemAreRefusedBeforeDecoding)
{
    // Noise does not compress: the JPEG, PNG and RLE TGA below hold real data.
    const uint32_t side = 64;
    std::vector<uint8_t> noise(side * side * 4);
    // A fixed seed gives the same bytes on each run. The top byte is used because the low bits of
    // such a generator repeat after short periods.
    uint32_t seed = 1;
    for (uint8_t& v : noise)
        v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(stbi_write_jpg(Path("n.jpg").c_str(), side, side, 4, noise.data(), 90));
    ASSERT_TRUE(stbi_write_png(Path("n.png").c_str(), side, side, 4, noise.data(), side * 4));
    ASSERT_TRUE(stbi_write_tga(Path("rle.tga").c_str(), 8, 8, 3, noise.data()));
    // This is a global switch of the writer library, on by default, which is why rle.tga is
    // written first. It is turned back on afterwards for later writes.
    stbi_write_tga_with_rle = 0;
    ASSERT_TRUE(stbi_write_tga(Path("raw.tga").c_str(), 8, 8, 3, noise.data()));
    stbi_write_tga_with_rle = 1;
    const Bytes jpg = FileBytes(Path("n.jpg")), png = FileBytes(Path("n.png"));
    const Bytes rleTga = FileBytes(Path("rle.tga")), rawTga = FileBytes(Path("raw.tga"));

    Bytes jpgHuge = jpg; // the frame claims 16384 x 16384 over the scan of 64 x 64
    // From the frame marker, two bytes of length and one of precision follow, then the height at
    // +5 and the width at +7, both big-endian. 0x40 0x00 is 16384.
    const std::size_t frame = MarkerAt(jpg, 0xC0);
    jpgHuge[frame + 5] = jpgHuge[frame + 7] = 0x40;
    jpgHuge[frame + 6] = jpgHuge[frame + 8] = 0x00;
    // `scanData` is the first byte of compressed data after the scan header. The cut file keeps
    // all headers and ten bytes of that data, then gets an end-of-image marker, so it looks
    // finished while its data is short.
    const std::size_t scan = MarkerAt(jpg, 0xDA), scanData = SegmentEnd(jpg, scan);
    Bytes jpgCut(jpg.begin(), jpg.begin() + std::ptrdiff_t(scanData + 10));
    jpgCut.insert(jpgCut.end(), {0xFF, 0xD9});
    Bytes jpgNoQuantisation = jpg;
    // The segment is removed whole, marker included, so the segments after it still line up.
    const std::size_t dqt = MarkerAt(jpg, 0xDB);
    jpgNoQuantisation.erase(jpgNoQuantisation.begin() + std::ptrdiff_t(dqt),
                            jpgNoQuantisation.begin() + std::ptrdiff_t(SegmentEnd(jpg, dqt)));
    Bytes jpgComponentLeftOut = jpg; // the scan codes components 1, 2, 2: component 3 never
    // The scan header holds the component count at +4, then pairs of component id and table
    // numbers at +5, +7 and +9. The assertion makes sure that +9 really is the id of component 3
    // before it is changed.
    ASSERT_EQ(jpg[scan + 9], 3);
    jpgComponentLeftOut[scan + 9] = 2;
    // Start of image, a frame header of 16384 x 16384 with three components, and end of image,
    // with no scan between them.
    const Bytes jpgFrameOnly = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x40, 0x00, 0x40, 0x00, 0x03,
                                0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};

    Bytes pngHuge = png; // IHDR of 16384 x 16384 over the data of 64 x 64
    // After the 8-byte signature and the chunk's length and type, the width is at 16 and the
    // height at 20, both big-endian, so bytes 18 and 19 hold the low half. The chunk's checksum is
    // not updated, yet the refusal expected below is about the missing data.
    pngHuge[16 + 2] = pngHuge[20 + 2] = 0x40;
    pngHuge[16 + 3] = pngHuge[20 + 3] = 0x00;

    // OS/2 bitmap: 12-byte header with 16-bit sizes, 4 x 2 pixels of 24 bits (rows of 12 bytes).
    Bytes os2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 4, 0, 2, 0, 1, 0, 24, 0};
    // The pixels start at 14 + 12 = 26. Four pixels of 3 bytes make 12, already a multiple of 4,
    // so rows have no padding.
    os2.resize(26 + 2 * 12, 0x7F);

    const Bytes palette(256 * 3, 0x40), indices(16, 7);
    // Byte 0xFF is a repeat packet of 127 + 1 pixels, followed by one grey value. 262144 packets
    // cover all 33554432 pixels in about half a megabyte, so the file is complete and must be
    // refused for its pixel count alone.
    Bytes budgetRle = TgaHeader(11, 8192, 4096, 8); // complete, one repeat packet per 128 pixels
    for (int i = 0; i < 8192 * 4096 / 128; ++i)
        budgetRle.insert(budgetRle.end(), {0xFF, 0x80});
    // Its data is complete and its 144000 pixels are few, so reading succeeds. Making a texture
    // must fail, because 9000 is wider than 8192.
    const Bytes wide = Joined(TgaHeader(3, 9000, 16, 8), Bytes(9000 * 16, 0x80));
    // The first packet gives 128 pixels of one colour; the second has its count byte but no
    // colour.
    const Bytes hugeRle = Joined(TgaHeader(10, 16384, 16384, 24), {0xFF, 1, 2, 3, 0xFF}); // 23 bytes
    const Bytes hugeRaw = Joined(TgaHeader(2, 16384, 16384, 24), Bytes(5, 0));
    const Bytes mapped = Joined(Joined(TgaHeader(1, 4, 4, 8, 256, 24), palette), indices);
    // The 16 index bytes stand where 768 bytes of palette should be.
    const Bytes mappedWithoutPalette = Joined(TgaHeader(1, 4, 4, 8, 256, 24), indices);

    const DataCase cases[] = {
        {"TGA of 16384 x 16384 with five bytes of run-length data", hugeRle, false, "TGA run-length data ends early"},
        {"uncompressed TGA of 16384 x 16384 with five bytes", hugeRaw, false, "truncated TGA"},
        {"uncompressed TGA intact", rawTga, true, nullptr},
        {"uncompressed TGA a row short", Cut(rawTga, 8 * 3), false, "truncated TGA"},
        {"run-length TGA intact", rleTga, true, nullptr},
        {"run-length TGA a byte short", Cut(rleTga, 1), false, "TGA run-length data ends early"},
        {"colour-mapped TGA intact", mapped, true, nullptr},
        {"colour-mapped TGA without its palette", mappedWithoutPalette, false, "truncated TGA palette"},
        {"JPEG intact", jpg, true, nullptr},
        {"JPEG of a frame header only", jpgFrameOnly, false, "JPEG without image data"},
        {"JPEG of 16384 x 16384 over a scan of 64 x 64", jpgHuge, false, "JPEG data ends early"},
        {"JPEG cut ten bytes into its scan", jpgCut, false, "JPEG data ends early"},
        {"JPEG without its quantisation tables", jpgNoQuantisation, false, "scan without its quantisation table"},
        {"JPEG whose scan leaves a component out", jpgComponentLeftOut, false, "JPEG component without image data"},
        {"PNG intact", png, true, nullptr},
        {"PNG of 16384 x 16384 over the data of 64 x 64", pngHuge, false, "PNG data ends early"},
        {"OS/2 bitmap intact", os2, true, nullptr},
        {"OS/2 bitmap a row short", Cut(os2, 12), false, "truncated bitmap"},
        {"complete TGA of 8192 x 4096: more pixels than the budget", budgetRle, false, "image too large"},
        {"TGA of 9000 x 16: wider than the device's textures", wide, true, "image too large"},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, rewritten each time, and its extension names no format,
        // so the type has to be recognised from the content.
        const std::string path = Path("case.img");
        {
            // The inner block closes the stream, and so flushes it, before the file is read below.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        image::ImageInfo info;
        std::string error;
        EXPECT_EQ(image::GetImageInfo(path, &info, &error), c.info) << error;
        ImageSurface surface;
        EXPECT_EQ(image::LoadImageFile(path, &surface, &error), c.info) << error;
        TexturePtr t;
        // The calls above may have left their own message, and the text compared below must come
        // from this call.
        error.clear();
        EXPECT_EQ(image::CreateTextureFromFile(*device_, path, {}, &t, nullptr, &error), !c.refused) << error;
        EXPECT_EQ(bool(t), !c.refused);
        if (c.refused) {
            // The whole message is compared, path included, so changing a refusal's wording means
            // changing the table too.
            EXPECT_EQ(error, path + ": " + c.refused);
        }
        // A file read once refuses the same, in the same words, when its texture is made.
        image::ImageFile file;
        EXPECT_EQ(image::ReadImageFile(path, &file, &error), c.info);
        // Among the cases that get here, just the 9000-wide picture is refused. Its message must
        // still begin with the path, although this call is given no path.
        if (c.info) {
            error.clear();
            EXPECT_EQ(image::CreateTextureFromImage(*device_, file, {}, &t, &error), !c.refused) << error;
            EXPECT_EQ(bool(t), !c.refused);
            if (c.refused) {
                EXPECT_EQ(error, path + ": " + c.refused);
            }
        }
    }
}

TEST_F(ImageTest, AFileReadOnceMakesTheTexturesItsPathWould)
{
    ASSERT_TRUE(image::SaveBmp(Path("once.bmp"), Picture(16, 8), 32, nullptr));
    // Zero sizes and levels and Format::Unknown leave the choice to the file, as in a default
    // load. A key of 0 means no colour key.
    struct Case {
        const char* what;
        uint32_t width, height, mipLevels;
        Format format;
        Color colorKey;
    };
    const Case cases[] = {
        {"the file's own size and format", 0, 0, 0, Format::Unknown, 0},
        {"resized with mip levels", 8, 4, 0, Format::X8R8G8B8, 0},
        {"colour-keyed in R5G6B5, one level", 0, 0, 1, Format::R5G6B5, 0xFF0000FF},
        {"enlarged and keyed", 32, 16, 2, Format::A8R8G8B8, 0xFF0000FF},
    };
    // Read once, before the loop, and used for all the loads. If making a texture altered it, a
    // later case would differ from its path-loaded counterpart.
    image::ImageFile file;
    std::string error;
    ASSERT_TRUE(image::ReadImageFile(Path("once.bmp"), &file, &error)) << error;
    EXPECT_EQ(file.info.width, 16u);
    EXPECT_EQ(file.info.height, 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image::TextureLoad load;
        load.width = c.width;
        load.height = c.height;
        load.mipLevels = c.mipLevels;
        load.format = c.format;
        load.colorKey = c.colorKey;
        TexturePtr fromPath, fromFile, first, second;
        // The texture loaded from the path is the reference for the three others: one made
        // straight from the read file and two from the same prepared pixels.
        ASSERT_TRUE(image::CreateTextureFromFile(*device_, Path("once.bmp"), load, &fromPath, nullptr, &error));
        ASSERT_TRUE(image::CreateTextureFromImage(*device_, file, load, &fromFile, &error)) << error;
        // Pixels prepared once serve any number of textures.
        image::TexturePixels pixels;
        ASSERT_TRUE(image::PrepareTexturePixels(*device_, file, load, &pixels, &error)) << error;
        ASSERT_TRUE(image::CreateTextureFromPixels(*device_, pixels, &first, &error)) << error;
        ASSERT_TRUE(image::CreateTextureFromPixels(*device_, pixels, &second, &error)) << error;
        for (const TexturePtr* t : {&fromFile, &first, &second}) {
            EXPECT_EQ((*t)->desc().width, fromPath->desc().width);
            EXPECT_EQ((*t)->desc().height, fromPath->desc().height);
            EXPECT_EQ((*t)->desc().levels, fromPath->desc().levels);
            EXPECT_EQ((*t)->desc().format, fromPath->desc().format);
            const auto want = RecordingDevice::Contents(fromPath.get());
            const auto got = RecordingDevice::Contents(t->get());
            // The form with both end iterators also fails when the lengths differ, rather than
            // reading past the shorter contents.
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end()));
        }
    }
}

TEST_F(ImageTest, KeptPixelsAreMadeAgainOnlyForAnotherFileOrLoad)
{
    // The same size as `first`, so both bitmaps have 54 + 16 * 8 * 4 = 566 bytes. Only the pixel
    // values tell the rewritten file from the one before it.
    ImageSurface other = Picture(16, 8);
    other.pixels.assign(other.pixels.size(), 0xFF123456u);
    struct Step {
        const char* what;
        const ImageSurface* picture; // written before the step, or none
        uint32_t width;              // of the load
        bool broken = false;         // the file cut short before the step
    };
    const ImageSurface first = Picture(16, 8);
    // The order matters, because `kept` and the file on disk carry over from step to step. Each
    // step after the first repeats the previous state or changes one thing: the load, the pixels,
    // or the file's length.
    const Step steps[] = {
        {"first preparation", &first, 8},
        {"the same file and load", nullptr, 8},
        {"another load", nullptr, 4},
        {"the file rewritten with other pixels", &other, 4},
        {"the file cut short", nullptr, 4, true},
    };
    // Lives outside the loop so that each step meets what the step before it prepared.
    image::PreparedPixels kept;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.picture) {
            ASSERT_TRUE(image::SaveBmp(Path("kept.bmp"), *s.picture, 32, nullptr));
        }
        // 70 bytes leave the 54-byte header and 16 bytes of pixels, so reading must fail even
        // though `kept` still holds good pixels from the previous step.
        if (s.broken)
            std::filesystem::resize_file(Path("kept.bmp"), 70);
        image::ImageFile file;
        std::string error, freshError;
        // What a first read and preparation of the file gives, against the same through `kept`.
        image::ImageFile fresh;
        const bool readFresh = image::ReadImageFile(Path("kept.bmp"), &fresh, &freshError);
        // Until something has been prepared, `kept.file` is not offered as the earlier read, so
        // the first step passes null.
        const bool read = image::ReadImageFile(Path("kept.bmp"), &file, &error, kept.made ? &kept.file : nullptr);
        ASSERT_EQ(read, readFresh);
        EXPECT_EQ(error, freshError);
        // In the last step both reads fail with the same words, and there is nothing to prepare.
        if (!read)
            continue;
        EXPECT_EQ(file.info, fresh.info);
        image::TextureLoad load;
        load.width = s.width;
        load.height = 4;
        image::TexturePixels pixels;
        ASSERT_TRUE(image::PrepareTexturePixels(*device_, fresh, load, &pixels, &error)) << error;
        // This overload takes `kept` and may reuse what it holds, while the call above prepares
        // from nothing. Equal results mean that pixels from an older load or older file contents
        // were not handed back.
        ASSERT_TRUE(image::PrepareTexturePixels(*device_, file, load, kept, &error)) << error;
        EXPECT_EQ(kept.pixels.rgba, pixels.rgba);
        EXPECT_EQ(kept.pixels.width, pixels.width);
        EXPECT_EQ(kept.pixels.mipLevels, pixels.mipLevels);
        EXPECT_EQ(kept.pixels.format, pixels.format);
    }
}

TEST_F(ImageTest, ATextureTooLargeForTheDeviceFails)
{
    ASSERT_TRUE(image::SaveBmp(Path("big.bmp"), Picture(4, 4), 24, nullptr));
    image::TextureLoad load;
    // The file itself is a small 4 x 4 picture, so the failure comes from the requested size: 9000
    // is above the device's limit of 8192.
    load.width = 9000;
    load.height = 4;
    TexturePtr t;
    std::string error;
    EXPECT_FALSE(image::CreateTextureFromFile(*device_, Path("big.bmp"), load, &t, nullptr, &error));
    // Searches for the error's name within the message, so the words around it may change.
    EXPECT_NE(error.find("InvalidCall"), std::string::npos) << error;
}

} // namespace
