// F12: the presented frame saved as shotN.bmp in the screenshot folder on the OpenGL backend.

#include "game/render/screenshot.h"
#include "platform/image/image.h"
#include "tests/gfx/panels_gl_fixture.h"

#include <filesystem>
#include <string>

namespace gfx = platform::gfx;

namespace {

// Checks that the presented frame reaches the disk as a numbered BMP with the same colours. The
// tests draw a two-coloured frame through the fixture's device, call TakeScreenshot with a folder,
// and read the result back as a decoded image or as raw bytes. Files holding the single byte 'x'
// occupy names beforehand, so a replaced file can be told from one left alone. Where log rows are
// checked, the log is marked after drawing, so that they belong to the screenshot.
class ScreenshotTest : public GlDeviceTest {
protected:
    // A frame with a red left half and a blue right half, presented.
    void PresentTwoColours()
    {
        gfx::Device& d = *gd.device;
        d.BeginScene();
        gfx::Viewport half;
        half.width = kWidth / 2;
        half.height = kHeight;
        d.SetViewport(half);
        d.Clear(gfx::ClearTarget, 0xFFFF0000u, 1.0f, 0);
        // Clear fills the current viewport alone, so moving x by half the width paints the right
        // half and leaves the red one as it was.
        half.x = kWidth / 2;
        d.SetViewport(half);
        d.Clear(gfx::ClearTarget, 0xFF0000FFu, 1.0f, 0);
        d.EndScene();
        ASSERT_EQ(d.Present(), gfx::Result::Ok);
    }

    static gfx::ImageSurface Load(const std::string& path)
    {
        gfx::ImageSurface image;
        // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value; after a failed load the size checks of the caller fail too.
        EXPECT_TRUE(platform::image::LoadImageFile(path, &image, nullptr)) << path;
        return image;
    }
};

TEST_F(ScreenshotTest, TwoShotsSaveThePresentedFrameUnderTheNextFreeNames)
{
    std::filesystem::create_directory("Screenshots");
    PresentTwoColours();
    log.Mark();
    ASSERT_TRUE(TakeScreenshot(gd, "Screenshots"));
    ASSERT_TRUE(TakeScreenshot(gd, "Screenshots"));
    EXPECT_TRUE(log.Rows().empty());

    gfx::ImageSurface presented = Frame();
    for (const char* name : {"Screenshots/shot0.bmp", "Screenshots/shot1.bmp"}) {
        SCOPED_TRACE(name);
        gfx::ImageSurface shot = Load(name);
        ASSERT_EQ(shot.width, static_cast<uint32_t>(kWidth));
        ASSERT_EQ(shot.height, static_cast<uint32_t>(kHeight));
        ASSERT_EQ(shot.pixels.size(), presented.pixels.size());
        std::size_t differing = 0;
        // Alpha is forced to opaque on both sides so that colour alone is compared, and counting
        // gives one failure instead of one for each pixel.
        for (std::size_t i = 0; i < shot.pixels.size(); ++i)
            differing += (shot.pixels[i] | 0xFF000000u) != (presented.pixels[i] | 0xFF000000u);
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(Pixel(shot, 10, 10), 0xFFFF0000u);
        EXPECT_EQ(Pixel(shot, kWidth - 10, kHeight - 10), 0xFF0000FFu);
    }
    EXPECT_FALSE(std::filesystem::exists("Screenshots/shot2.bmp"));
}

TEST_F(ScreenshotTest, AMissingFolderIsMadeAndTheSavedFileNamed)
{
    const std::string folder = std::filesystem::current_path().string() + "/state/brezal/Screenshots";
    PresentTwoColours();
    log.Mark();
    std::string saved;
    ASSERT_TRUE(TakeScreenshot(gd, folder, &saved));
    EXPECT_EQ(saved, folder + "/shot0.bmp");
    EXPECT_EQ(Load(saved).width, static_cast<uint32_t>(kWidth));
    EXPECT_FALSE(std::filesystem::exists("shot0.bmp"));
    EXPECT_TRUE(log.Rows().empty());
}

TEST_F(ScreenshotTest, AFolderThatCannotBeMadeIsAnErrorRow)
{
    // A regular file with the folder's parent name makes it impossible to create a directory below
    // it.
    WriteBinaryFile("blocked", {'x'});
    PresentTwoColours();
    log.Mark();
    EXPECT_FALSE(TakeScreenshot(gd, "blocked/Screenshots"));
    EXPECT_EQ(log.Rows().size(), 1u);
}

TEST_F(ScreenshotTest, AllNamesTakenReplacesTheLastOne)
{
    std::filesystem::create_directory("Screenshots");
    // The bound is inclusive: 1001 files, shot0 to shot1000, leave no free name.
    for (int n = 0; n <= 1000; ++n)
        WriteBinaryFile("Screenshots/shot" + std::to_string(n) + ".bmp", {'x'});
    PresentTwoColours();
    ASSERT_TRUE(TakeScreenshot(gd, "Screenshots"));
    EXPECT_EQ(Load("Screenshots/shot1000.bmp").width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(ReadBinaryFile("Screenshots/shot999.bmp"), std::vector<uint8_t>{'x'});
    EXPECT_FALSE(std::filesystem::exists("Screenshots/shot1001.bmp"));
}

TEST_F(ScreenshotTest, FreeNameInTheMiddleIsTaken)
{
    std::filesystem::create_directory("Screenshots");
    WriteBinaryFile("Screenshots/shot0.bmp", {'x'});
    WriteBinaryFile("Screenshots/shot2.bmp", {'x'});
    PresentTwoColours();
    ASSERT_TRUE(TakeScreenshot(gd, "Screenshots"));
    EXPECT_EQ(Load("Screenshots/shot1.bmp").height, static_cast<uint32_t>(kHeight));
    EXPECT_EQ(ReadBinaryFile("Screenshots/shot2.bmp"), std::vector<uint8_t>{'x'});
}

} // namespace
