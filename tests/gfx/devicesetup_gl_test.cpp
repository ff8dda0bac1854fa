// The display switch on the OpenGL backend: new presentation parameters and a restore really take
// the window to desktop full screen and back, with the panel buffers surviving the reset.

#include "game/ui/panel_engine.h"
#include "tests/gfx/panels_gl_fixture.h"

#include <SDL.h>

#include <memory>
#include <utility>

namespace gfx = platform::gfx;

namespace {

using DisplaySwitchTest = GlDeviceTest;

bool FullScreen(const platform::Window& w)
{
    return (SDL_GetWindowFlags(w.native()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

TEST_F(DisplaySwitchTest, WindowToFullScreenAndBack)
{
    ASSERT_FALSE(FullScreen(window));
    auto panels = std::make_unique<PanelEngine>(gd.device.get(), kWidth, kHeight);
    RegisterPanelBuffers(gd.resources, *panels);
    uint8_t top = panels->CreatePanel(0, 0, kWidth, 10, 0xFFFF0000u);

    for (uint8_t windowed : {0, 1}) {
        SCOPED_TRACE(windowed ? "back to the window" : "to full screen");
        ::Setup().windowed = windowed;
        ASSERT_TRUE(BuildPresentParameters(gd));
        ASSERT_TRUE(RestoreDevice(gd));
        EXPECT_EQ(FullScreen(window), windowed == 0);
        EXPECT_EQ(gd.device->TestCooperativeLevel(), gfx::Result::Ok);
        EXPECT_TRUE(log.Texts('E').empty());

        // The panel is drawn where it was before the reset.
        gd.device->BeginScene();
        Begin2DWhole();
        gd.device->Clear(gfx::ClearTarget, 0xFF000000u, 1.0f, 0);
        panels->BeginPanels();
        panels->DrawPanel(top, false, 0, false);
        gd.device->EndScene();
        ASSERT_EQ(gd.device->Present(), gfx::Result::Ok);
        gfx::ImageSurface f = Frame();
        EXPECT_EQ(Pixel(f, 100, 5), 0xFFFF0000u);
        EXPECT_EQ(Pixel(f, 100, 15), 0xFF000000u);
    }
    panels.reset();
}

// On a 1920x1080 desktop, full screen at the desktop's size makes a 1920x1080 frame whose scene
// band fills it from edge to edge; a stored 2560x1440 falls back to it with a warning row.
TEST(NativeFullScreen, TheDesktopSizeFillsA16By9Screen)
{
    for (int32_t storedWidth : {1920, 2560}) {
        SCOPED_TRACE(storedWidth);
        LoggedTest log;
        ::Setup().screenWidth = storedWidth;
        ::Setup().screenHeight = storedWidth * 9 / 16;
        ::Setup().windowed = 0;
        ::Setup().fsaa = 2;
        ::Setup().colorDepth = 32;
        platform::Window window;
        ASSERT_TRUE(window.Create("brezal test", 640, 360)) << window.lastError();
        window.SimulateDesktopSize(1920, 1080);
        GameDevice gd;
        ASSERT_TRUE(CreateDevice3D(gd, GlGraphicsSystemFactory(&window)));
        EXPECT_TRUE(FullScreen(window));
        EXPECT_EQ(gd.desktopMode.width, 1920u);
        const gfx::PresentParameters& pp = gd.device->presentParameters();
        EXPECT_EQ(pp.backBufferWidth, 1920u);
        EXPECT_EQ(pp.backBufferHeight, 1080u);
        EXPECT_EQ(log.Texts('W').size(), storedWidth == 1920 ? 1u : 2u) << "Windowed = 0, and the fallback";
        EXPECT_EQ(gd.sceneViewport.y, 0u);
        EXPECT_EQ(gd.sceneViewport.height, 1080u);

        gd.device->BeginScene();
        gfx::Viewport whole;
        whole.width = 1920;
        whole.height = 1080;
        gd.device->SetViewport(whole);
        gd.device->Clear(gfx::ClearTarget, 0xFF000000u, 1.0f, 0);
        gd.device->SetViewport(gd.sceneViewport);
        gd.device->Clear(gfx::ClearTarget, 0xFFFF0000u, 1.0f, 0);
        gd.device->EndScene();
        ASSERT_EQ(gd.device->Present(), gfx::Result::Ok);
        gfx::ImageSurface frame;
        ASSERT_TRUE(gfx::Succeeded(gd.device->GetFrontBuffer(&frame)));
        ASSERT_EQ(frame.width, 1920u);
        ASSERT_EQ(frame.height, 1080u);
        for (auto [x, y] : {std::pair{2, 2}, {1917, 2}, {960, 540}, {2, 1077}, {1917, 1077}})
            EXPECT_EQ(frame.pixels[static_cast<std::size_t>(y) * frame.width + x] | 0xFF000000u, 0xFFFF0000u)
                << x << "," << y;
        gd.device.reset();
        gd.system.reset();
    }
}

// The frame of a 4K screen with four samples is made as the settings ask; a square of 8192 is
// more than the frame budget and becomes the desktop's size for the run.
TEST(FrameSizeOnTheDevice, FourKIsKeptAndAnOversizedFrameFallsBackToTheDesktop)
{
    struct Case {
        int32_t width, height;
        uint8_t fsaa;
        bool kept;
    };
    for (const Case& c : {Case{3840, 2160, 0, true}, Case{8192, 8192, 2, false}}) {
        SCOPED_TRACE(c.width);
        LoggedTest log;
        ::Setup().screenWidth = c.width;
        ::Setup().screenHeight = c.height;
        ::Setup().windowed = 1;
        ::Setup().fsaa = c.fsaa;
        platform::Window window;
        ASSERT_TRUE(window.Create("brezal test", 320, 240)) << window.lastError();
        GameDevice gd;
        ASSERT_TRUE(CreateDevice3D(gd, GlGraphicsSystemFactory(&window)));
        EXPECT_TRUE(log.Texts('E').empty());
        const int32_t width = c.kept ? c.width : int32_t(gd.desktopMode.width);
        const int32_t height = c.kept ? c.height : int32_t(gd.desktopMode.height);
        EXPECT_EQ(::Setup().screenWidth, width);
        EXPECT_EQ(::Setup().screenHeight, height);
        EXPECT_EQ(gd.presentParams.backBufferWidth, uint32_t(width));
        EXPECT_EQ(gd.presentParams.backBufferHeight, uint32_t(height));
        EXPECT_EQ(log.Texts('W').size() > 1, !c.kept) << "a warning row beside \"Windowed = 1\"";
        gd.device->BeginScene();
        EXPECT_EQ(gd.device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF102030u, 1.0f, 0), gfx::Result::Ok);
        gd.device->EndScene();
        EXPECT_EQ(gd.device->Present(), gfx::Result::Ok);
        gfx::ImageSurface frame;
        ASSERT_EQ(gd.device->GetFrontBuffer(&frame), gfx::Result::Ok);
        EXPECT_EQ(frame.width, uint32_t(width));
        // The clear covers the scene band across the middle of the frame.
        EXPECT_EQ(frame.pixels[std::size_t(frame.height / 2) * frame.width + frame.width - 1], 0xFF102030u);
    }
    ::Setup() = DefaultSetupRecord();
}

} // namespace
