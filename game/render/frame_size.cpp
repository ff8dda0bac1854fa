/*
 * Works out the memory an off-screen frame takes and replaces a screen size the device cannot
 * hold. The size in Setup() is tried first, then the desktop's, then the default one, and the
 * choice is written back to Setup() for the steps that follow.
 */
#include "game/render/frame_size.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/render/device_formats.h"
#include "game/render/device_setup.h"

#include <cstdint>

namespace gfx = platform::gfx;

namespace {

constexpr uint64_t kColourBytes = 4;
constexpr uint64_t kDepthBytes = 4;

} // namespace

uint64_t FrameBytes(uint32_t width, uint32_t height, uint32_t samples)
{
    // Widened before the multiplication, which could overflow in 32 bits.
    const uint64_t pixels = uint64_t(width) * height;
    const uint64_t perSample = samples > 1 ? samples : 1;
    // 3840 x 2160 with four samples is 8294400 pixels of 4 * 8 + 4 = 36 bytes, 298598400 in all.
    return pixels * (perSample * (kColourBytes + kDepthBytes) + kColourBytes);
}

bool FrameFits(uint32_t width, uint32_t height, uint32_t samples, uint32_t maxSide)
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           FrameBytes(width, height, samples) <= kFrameBudgetBytes;
}

void FitScreenSizeToDevice(const GameDevice& gd)
{
    gfx::Caps caps;
    // Without the device's limits there is nothing to judge by, so the settings stay.
    if (!gd.system || !gfx::Succeeded(gd.system->GetDeviceCaps(0, gfx::DeviceType::Hal, &caps)))
        return;
    SetupRecord& s = Setup();
    const uint32_t samples = MultiSampleForFsaa(s.fsaa);
    const uint32_t maxSide = caps.maxRenderTargetSize;
    auto fits = [&](int64_t w, int64_t h) {
        // The range is checked in 64 bits before the casts, so a negative size cannot turn into a
        // large unsigned one.
        return w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX &&
               FrameFits(uint32_t(w), uint32_t(h), samples, maxSide);
    };
    if (fits(s.screenWidth, s.screenHeight))
        return;
    int32_t width = 0, height = 0;
    if (fits(gd.desktopMode.width, gd.desktopMode.height)) {
        width = static_cast<int32_t>(gd.desktopMode.width);
        height = static_cast<int32_t>(gd.desktopMode.height);
    } else {
        // The default size is taken without a test of its own.
        const SetupRecord defaults = DefaultSetupRecord();
        width = defaults.screenWidth;
        height = defaults.screenHeight;
    }
    LogWarning("Rozliseni %d x %d je pro graficky adapter prilis velke, pouzijeme %d x %d.", s.screenWidth,
               s.screenHeight, width, height);
    s.screenWidth = width;
    s.screenHeight = height;
}
