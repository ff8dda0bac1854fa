// Panels and text as they come out of the OpenGL backend: edges, the centred crosshair, a glyph.

#include "game/ui/panel_engine.h"
#include "platform/image/image.h"
#include "tests/gfx/panels_fixture.h"
#include "tests/gfx/panels_gl_fixture.h"

#include <memory>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class PanelPixelTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the engine would be built on a device that may not exist.
        if (HasFatalFailure())
            return;
        panels = std::make_unique<PanelEngine>(gd.device.get(), kWidth, kHeight);
    }
    // The engine holds a raw device pointer, so it is released while gd is still alive.
    void TearDown() override { panels.reset(); }

    void BeginFrame()
    {
        gd.device->BeginScene();
        Begin2DWhole();
        gd.device->Clear(gfx::ClearTarget, kBlack, 1.0f, 0);
    }
    gfx::ImageSurface EndFrame()
    {
        gd.device->EndScene();
        // Frame reads the front buffer, so the scene has to be presented first.
        EXPECT_EQ(gd.device->Present(), gfx::Result::Ok);
        return Frame();
    }

    std::unique_ptr<PanelEngine> panels;
};

// A panel's y is 0 at the top edge and goes negative downwards. On a frame 240 high the bottom
// band has y = -220 and covers rows 220 to 239. The crosshair has x = 152 and y = -110, so it
// covers columns 152 to 167 and rows 110 to 130.
TEST_F(PanelPixelTest, PanelsTouchTheirEdgesAndTheCrosshairIsCentred)
{
    uint8_t top = panels->CreatePanel(0, 0, kWidth, 10, kRed);
    uint8_t bottom = panels->CreatePanel(0, 20 - kHeight, kWidth, 20, kGreen);
    uint8_t cross = panels->CreatePanel(kWidth / 2 - 8, 10 - kHeight / 2, 16, 21, kBlue);
    BeginFrame();
    panels->BeginPanels();
    for (uint8_t id : {top, bottom, cross})
        panels->DrawPanel(id, false, 0, false);
    gfx::ImageSurface f = EndFrame();

    struct Probe {
        int x, y;
        uint32_t colour;
    };
    // Edges are probed on both sides, so a shift by a single pixel changes at least one colour.
    const Probe probes[] = {
        {0, 0, kRed},       {319, 9, kRed},     {5, 10, kBlack},   // top band: rows 0-9
        {0, 239, kGreen},   {319, 220, kGreen}, {5, 219, kBlack},  // bottom band: rows 220-239
        {152, 110, kBlue},  {167, 130, kBlue},  {160, 120, kBlue}, // crosshair: 10 above, 11 below the centre
        {151, 120, kBlack}, {168, 120, kBlack}, {160, 109, kBlack}, {160, 131, kBlack},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(f, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
}

TEST_F(PanelPixelTest, FlashWithTextureFactorBlendsFaintly)
{
    // The panel itself is opaque white, so the faintness can come only from the alpha of the
    // texture factor passed to DrawPanel.
    uint8_t screen = panels->CreatePanel(0, 0, kWidth, kHeight, 0xFFFFFFFF);
    BeginFrame();
    panels->BeginPanels();
    panels->DrawPanel(screen, false, 0x28FFFFFF, false);
    gfx::ImageSurface f = EndFrame();
    // Alpha 0x28 of white over black: about 40 of 255 in each channel.
    uint32_t p = Pixel(f, 100, 100);
    int red = (p >> 16) & 0xFF;
    // The tolerance allows for rounding in the blend.
    EXPECT_NEAR(red, 0x28, 2);
    // Equal channels show that the flash is not tinted.
    EXPECT_EQ((p >> 8) & 0xFF, static_cast<uint32_t>(red));
}

TEST_F(PanelPixelTest, GlyphLandsAtThePenInTheTextColour)
{
    // An atlas whose "a" rectangle (10..16 x 2..13) is white, the rest black.
    gfx::ImageSurface atlas;
    atlas.width = atlas.height = 256;
    // The atlas has ink in the "a" rectangle alone, so a wrong texture coordinate shows up as
    // black inside the glyph or as a missing edge.
    atlas.pixels.assign(256 * 256, kBlack);
    for (int y = 2; y < 14; ++y)
        for (int x = 10; x < 17; ++x)
            atlas.pixels[static_cast<std::size_t>(y) * 256 + x] = 0xFFFFFFFFu;
    ASSERT_TRUE(platform::image::SaveBmp("font.bmp", atlas, 24, nullptr));
    WriteTestFont("font.fnt", TestFontMetrics());
    uint8_t font = panels->CreatePanel(0, 0, 256, 256, 0xFF9B9B9B);
    ASSERT_TRUE(panels->SetPanelTexture(font, "font.bmp", 0xFF000000, "font.fnt", false));

    BeginFrame();
    panels->BeginText(font, false, false);
    // The first glyph covers columns 100 to 106, the second 107 to 113, and both cover rows 50 to
    // 61. The red probes sit on these outermost pixels, including the seam at 106 and 107.
    panels->PrintText("aa", font, 100, 50, 255, 0, 0, 1.0f, 1.0f, false);
    panels->EndText(false);
    gfx::ImageSurface f = EndFrame();

    // Two 7 x 12 red glyphs side by side from (100, 50).
    for (int x : {100, 106, 107, 113})
        for (int y : {50, 61})
            EXPECT_EQ(Pixel(f, x, y), kRed) << x << "," << y;
    // One pixel beyond the left, right, top and bottom edges of the pair, where nothing may be
    // drawn.
    for (auto [x, y] : {std::pair{99, 55}, {114, 55}, {103, 49}, {103, 62}})
        EXPECT_EQ(Pixel(f, x, y), kBlack) << x << "," << y;
}

} // namespace
