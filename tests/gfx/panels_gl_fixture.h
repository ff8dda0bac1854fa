/*
 * Opens a window and creates the game's device on it, then offers the steps a pixel test needs.
 * SetUp runs after the members are built, so the screen settings it writes replace the defaults
 * LoggedTest has put in Setup(). A test then calls Begin2DWhole, draws, presents, takes the
 * picture with Frame and samples it with Pixel.
 */
#pragma once
// The game's device on the OpenGL backend in a headless window, for tests that read back pixels.

#include "game/base/settings.h"
#include "game/render/device_setup.h"
#include "platform/gfx/matrix.h"
#include "platform/window.h"
#include "tests/gfx/panels_log_rows.h"

#include <gtest/gtest.h>

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;

    void SetUp() override
    {
        ::Setup().screenWidth = kWidth;
        ::Setup().screenHeight = kHeight;
        ::Setup().windowed = 1;
        ::Setup().fsaa = 2;
        ASSERT_TRUE(window.Create("brezal test", kWidth, kHeight)) << window.lastError();
        ASSERT_TRUE(CreateDevice3D(gd, GlGraphicsSystemFactory(&window)));
    }

    // The 2D pass over the whole frame: W x H units centred on the origin, no depth test.
    void Begin2DWhole()
    {
        platform::gfx::Device& d = *gd.device;
        platform::gfx::Viewport whole;
        whole.width = kWidth;
        whole.height = kHeight;
        d.SetViewport(whole);
        // The projection is as wide and high as the frame, so one unit is one pixel.
        d.SetTransform(
            platform::gfx::TransformState::Projection,
            platform::gfx::MatrixOrthoLH(static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f));
        d.SetTransform(platform::gfx::TransformState::View, platform::gfx::MatrixIdentity());
        d.SetTransform(platform::gfx::TransformState::World, platform::gfx::MatrixIdentity());
        d.SetRenderState(platform::gfx::RenderState::ZEnable, platform::gfx::ZbFalse);
    }

    platform::gfx::ImageSurface Frame()
    {
        platform::gfx::ImageSurface image;
        EXPECT_TRUE(platform::gfx::Succeeded(gd.device->GetFrontBuffer(&image)));
        return image;
    }

    // Alpha is forced to 0xFF, so comparisons look at colour only. Coordinates are not range
    // checked.
    static uint32_t Pixel(const platform::gfx::ImageSurface& image, int x, int y)
    {
        return image.pixels[static_cast<std::size_t>(y) * image.width + x] | 0xFF000000u;
    }

    // Members are destroyed in reverse order, so gd goes before the window its device was created
    // for.
    LoggedTest log;
    platform::Window window;
    GameDevice gd;
};
