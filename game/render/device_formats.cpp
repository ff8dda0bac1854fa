/*
 * Picks the back buffer format, depth format, multisampling and scene viewport from the player's
 * settings. The format choosers receive the device queries as callbacks and try candidates in
 * order of preference, logging the outcome. They touch no device themselves, so the caller has to
 * apply the results.
 */
#include "game/render/device_formats.h"

#include "game/base/log.h"

#include <algorithm>

namespace gfx = platform::gfx;

namespace {

// The 24-bit R8G8B8 counts as a 32-bit mode here. Depths other than 16 and 32 match nothing.
bool HasBits(gfx::Format format, int bits)
{
    if (bits == 32)
        return format == gfx::Format::R8G8B8 || format == gfx::Format::X8R8G8B8;
    if (bits == 16)
        return format == gfx::Format::R5G6B5 || format == gfx::Format::X1R5G5B5 || format == gfx::Format::X4R4G4B4;
    return false;
}

} // namespace

gfx::Format FirstModeFormat(std::span<const gfx::DisplayMode> modes, int32_t width, int32_t height, int bits)
{
    // The first fitting mode wins, so the order of the list decides between formats of equal
    // depth.
    for (const gfx::DisplayMode& mode : modes) {
        if (static_cast<int64_t>(mode.width) == width && static_cast<int64_t>(mode.height) == height &&
            HasBits(mode.format, bits))
            return mode.format;
    }
    return gfx::Format::Unknown;
}

gfx::Format ChooseFullscreenFormat(const std::function<gfx::Format(int bits)>& findFormat, const SetupRecord& setup)
{
    // The 32-bit format is looked up even when the settings ask for 16, but used only when they
    // ask for 32.
    gfx::Format format = findFormat(32);
    if (format != gfx::Format::Unknown && setup.colorDepth == 32) {
        LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Graficky format back bufferu: %d x %d x 32bit. (format = %d).",
                setup.screenWidth, setup.screenHeight, static_cast<int>(format));
        return format;
    }
    // Reached by a 16-bit setting and also by a 32-bit one for which no mode was found.
    format = findFormat(16);
    if (format == gfx::Format::Unknown) {
        LogError("\tNepovedlo se vybrat spravny format back bufferu.");
        return format;
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Graficky format back bufferu: %d x %d x 16bit (format = %d).", setup.screenWidth,
            setup.screenHeight, static_cast<int>(format));
    return format;
}

DepthChoice ChooseDepthFormat(const std::function<bool(gfx::Format)>& supported, const SetupRecord& setup)
{
    struct Candidate {
        gfx::Format format;
        const char* message;
    };
    static constexpr Candidate k32[] = {
        {gfx::Format::D32, "&nbsp;&nbsp;&nbsp;&nbsp;pouzijeme 32bitovy Z-buffer."},
        {gfx::Format::D24X8, "&nbsp;&nbsp;&nbsp;&nbsp;pouzijeme 24bitovy Z-buffer."},
    };
    static constexpr Candidate k16 = {gfx::Format::D16, "&nbsp;&nbsp;&nbsp;&nbsp;pouzijeme 16bitovy Z-buffer."};

    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Urceni spravneho formatu Z-bufferu...");
    // Windowed mode goes straight to the 16-bit depth buffer, even with a colour depth of 32.
    if (setup.colorDepth == 32 && setup.windowed == 0) {
        for (const Candidate& c : k32) {
            if (supported(c.format)) {
                LogInfo("%s", c.message);
                return {true, c.format};
            }
        }
    }
    if (supported(k16.format)) {
        LogInfo("%s", k16.message);
        return {true, k16.format};
    }
    LogError("\tNepovedlo se najit spravny Z-buffer.");
    return {};
}

// The setting counts downwards: 0 is the strongest smoothing, 1 the weaker, and anything else
// turns it off.
uint32_t MultiSampleForFsaa(uint8_t fsaa)
{
    switch (fsaa) {
    case 0: return gfx::MultiSample4;
    case 1: return gfx::MultiSample2;
    default: return gfx::MultiSampleNone;
    }
}

gfx::Viewport SceneViewport(int32_t screenWidth, int32_t screenHeight)
{
    gfx::Viewport viewport;
    // Negative sizes become 0, as the unsigned casts below would turn them into huge values.
    int32_t width = std::max<int32_t>(0, screenWidth);
    int32_t screen = std::max<int32_t>(0, screenHeight);
    // The height for 16:9: 1024 x 768 gives 576, leaving bands of 96 above and below. For 2560 x
    // 1080 the result 1440 is cut to 1080 and y is 0.
    int32_t height = static_cast<int32_t>(static_cast<float>(width) * 0.5625f);
    // A screen wider than 16:9 gets the whole height rather than a band above its top edge.
    height = std::min(height, screen);
    viewport.x = 0;
    viewport.y = static_cast<uint32_t>((screen - height) / 2);
    viewport.width = static_cast<uint32_t>(width);
    viewport.height = static_cast<uint32_t>(height);
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    return viewport;
}
