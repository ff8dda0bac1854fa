// The display switch on the OpenGL backend: new presentation parameters and a restore really take
// the window to desktop full screen and back, with the panel buffers surviving the reset.

#include "game/ui/panel_engine.h"
#include "tests/gfx/panels_gl_fixture.h"

#include <SDL.h>

#include <memory>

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

} // namespace
