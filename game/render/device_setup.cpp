/*
 * Turns the settings into a graphics system, presentation parameters and a device. CreateDevice3D
 * goes through capabilities, desktop mode, screen size, back-buffer format, depth format and
 * device, in that order, because later steps read what earlier ones left in the GameDevice or in
 * Setup(). BuildPresentParameters repeats the format and depth steps when settings change and
 * leaves the reset to its caller. Some steps write a fallback into Setup(), so the settings in use
 * can differ from those that were loaded.
 */
#include "game/render/device_setup.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/render/device_caps_report.h"
#include "game/render/device_formats.h"
#include "game/render/frame_size.h"

#include <string>
#include <vector>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kAdapter = 0;

gfx::Format DesktopFormat(const GameDevice& gd) { return gd.desktopMode.format; }

std::vector<gfx::DisplayMode> AdapterModes(const GameDevice& gd)
{
    std::vector<gfx::DisplayMode> modes;
    // An empty list makes the later format search end in Unknown.
    if (!gd.system)
        return modes;
    uint32_t count = gd.system->GetAdapterModeCount(kAdapter);
    modes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        gfx::DisplayMode mode;
        // A mode that cannot be read is skipped, so the list may be shorter than the count.
        if (gfx::Succeeded(gd.system->EnumAdapterModes(kAdapter, i, &mode)))
            modes.push_back(mode);
    }
    return modes;
}

// A stored size that is no full-screen mode of this desktop (a setup.dat from another screen, a
// size given for a window) becomes the desktop's own size for this run, with a warning row,
// rather than a device that cannot be made.
void FitFullscreenSize(const GameDevice& gd)
{
    SetupRecord& s = Setup();
    for (const gfx::DisplayMode& mode : AdapterModes(gd)) {
        // Compared as 64-bit signed values, so a negative stored size cannot match a mode: as
        // unsigned 32 bits, -1 would become 4294967295.
        if (static_cast<int64_t>(mode.width) == s.screenWidth && static_cast<int64_t>(mode.height) == s.screenHeight)
            return;
    }
    // With no desktop size to fall back on, the settings stay as they are and the format search
    // then finds no mode of that size.
    if (gd.desktopMode.width == 0 || gd.desktopMode.height == 0)
        return;
    // Logged before the assignment below, while the settings still hold the refused size.
    LogWarning("Rozliseni %d x %d neni pro celou obrazovku k dispozici, pouzijeme rozliseni plochy %u x %u.",
               s.screenWidth, s.screenHeight, gd.desktopMode.width, gd.desktopMode.height);
    s.screenWidth = static_cast<int32_t>(gd.desktopMode.width);
    s.screenHeight = static_cast<int32_t>(gd.desktopMode.height);
}

gfx::Format FullscreenFormat(const GameDevice& gd)
{
    // Has to come before the search, which looks for a mode of exactly the size in Setup().
    FitFullscreenSize(gd);
    return ChooseFullscreenFormat([&gd](int bits) { return FindFullscreenFormat(gd, bits); }, Setup());
}

// The depth-buffer fields of the presentation parameters for the current back-buffer format.
void ChooseDepthBuffer(GameDevice& gd)
{
    // A depth format is tested together with this back-buffer format, so SetModeFields must have
    // run before. The test also dereferences gd.system, which the callers check first.
    gfx::Format backBuffer = gd.presentParams.backBufferFormat;
    DepthChoice depth = ChooseDepthFormat(
        [&gd, backBuffer](gfx::Format candidate) {
            return gfx::Succeeded(gd.system->CheckDeviceFormat(kAdapter, gfx::DeviceType::Hal, backBuffer,
                                                               gfx::UsageDepthStencil, gfx::ResourceType::Surface,
                                                               candidate));
        },
        Setup());
    gd.presentParams.enableAutoDepthStencil = depth.enabled;
    gd.presentParams.autoDepthStencilFormat = depth.format;
}

// The fields that follow the settings: size, format, window or full screen, samples, interval.
void SetModeFields(gfx::PresentParameters& pp, gfx::Format backBufferFormat)
{
    const SetupRecord& s = Setup();
    // A negative size becomes 0 here; a plain cast would turn -1 into 4294967295.
    pp.backBufferWidth = static_cast<uint32_t>(s.screenWidth > 0 ? s.screenWidth : 0);
    pp.backBufferHeight = static_cast<uint32_t>(s.screenHeight > 0 ? s.screenHeight : 0);
    pp.backBufferFormat = backBufferFormat;
    pp.windowed = s.windowed != 0;
    pp.multiSampleType = MultiSampleForFsaa(s.fsaa);
    // The vsync setting counts only in full screen; a window takes the default interval.
    if (s.windowed != 0)
        pp.presentationInterval = gfx::PresentIntervalDefault;
    else
        pp.presentationInterval = s.vsync != 0 ? gfx::PresentIntervalOne : gfx::PresentIntervalImmediate;
}

bool TryCreate(GameDevice& gd, gfx::DeviceType type, uint32_t flags)
{
    // The new device goes into a local first, so a failed try leaves gd.device as it was. A
    // success code with a null device also counts as a failure.
    gfx::DevicePtr device;
    if (!gfx::Succeeded(gd.system->CreateDevice(kAdapter, type, flags, gd.presentParams, &device)) || !device)
        return false;
    gd.device = std::move(device);
    return true;
}

// Hardware vertex processing when the settings ask for it, then software processing, then the
// reference rasteriser.
bool CreateTheDevice(GameDevice& gd)
{
    if (Setup().hardwareVertexProcessing != 0) {
        if (TryCreate(gd, gfx::DeviceType::Hal, gfx::CreateHardwareVertexProcessing))
            return true;
        // Cleared in the settings themselves, so later readers of Setup() see that hardware vertex
        // processing is not in use.
        Setup().hardwareVertexProcessing = 0;
    }
    if (TryCreate(gd, gfx::DeviceType::Hal, gfx::CreateSoftwareVertexProcessing))
        return true;
    LogWarning("Tato graficka karta vubec nema hardwarovou akceleraci!! Pouzijeme softwarovou emulaci.");
    // The reference device is the last resort and keeps software vertex processing, so only the
    // device type differs from the try above.
    if (TryCreate(gd, gfx::DeviceType::Ref, gfx::CreateSoftwareVertexProcessing))
        return true;
    LogError("\tNepodarilo se inicializovat vasi 3D kartu.");
    return false;
}

void ReportCapabilities(GameDevice& gd)
{
    gfx::Caps caps;
    // A failed query is answered with default values, here and for the adapter below, so the
    // report and Capabilities() are still filled and creation goes on.
    if (!gfx::Succeeded(gd.system->GetDeviceCaps(kAdapter, gfx::DeviceType::Hal, &caps)))
        caps = gfx::Caps{};
    gfx::AdapterIdentifier adapter;
    if (!gfx::Succeeded(gd.system->GetAdapterIdentifier(kAdapter, &adapter)))
        adapter = gfx::AdapterIdentifier{};
    LogCapabilityReport(adapter, caps);
    Capabilities() = CapabilityFlagsFrom(caps);
}

void ReadDesktopMode(GameDevice& gd)
{
    // Emptied first, so that nothing of an earlier mode is left over when the query fails.
    gd.desktopMode = gfx::DisplayMode{};
    if (!gfx::Succeeded(gd.system->GetAdapterDisplayMode(kAdapter, &gd.desktopMode)) ||
        gd.desktopMode.format == gfx::Format::Unknown) {
        // Without a known desktop format a window takes the common 32-bit one.
        LogWarning("Nepodarilo se zjistit graficky mod plochy.");
        gd.desktopMode.format = gfx::Format::X8R8G8B8;
    }
}

} // namespace

GameDevice::~GameDevice()
{
    // This body runs before the members are destroyed, so the hooks in `resources` still exist
    // while the device goes.
    device.reset();
    system.reset();
}

GraphicsSystemFactory GlGraphicsSystemFactory(platform::Window* window)
{
    // Only the pointer is captured, so the window must still exist when the factory is called.
    return [window]() {
        std::string error;
        gfx::GraphicsSystemPtr system = gfx::CreateGlGraphicsSystem(window, &error);
        if (!system && !error.empty())
            LogDetail("%s", Html(error).c_str());
        return system;
    };
}

bool CreateDevice3D(GameDevice& gd, const GraphicsSystemFactory& createSystem)
{
    LogWarning("Windowed = %d", Setup().windowed);
    LogInfo("Inicializace Direct3D");
    // Calling an empty std::function would throw, so an empty factory is handled like one that
    // returns null.
    gd.system = createSystem ? createSystem() : nullptr;
    if (!gd.system) {
        LogError("\tNepovedlo se inicializovat Direct3D.");
        return false;
    }
    ReportCapabilities(gd);

    LogInfo("Inicializace Direct3D");
    ReadDesktopMode(gd);
    // Needs the desktop mode read above as its fallback, and must come before the format search,
    // which depends on the final size.
    FitScreenSizeToDevice(gd);

    gfx::Format format = DesktopFormat(gd);
    if (Setup().windowed == 0) {
        // A window shares the desktop's format; only full screen searches for one of its own.
        format = FullscreenFormat(gd);
        if (format == gfx::Format::Unknown)
            return false;
    }

    gd.presentParams = gfx::PresentParameters{};
    gd.presentParams.backBufferCount = 1;
    gd.presentParams.swapEffect = gfx::SwapDiscard;
    // Safe mode asks for a back buffer that can be locked.
    gd.presentParams.flags = Setup().safeMode != 0 ? uint32_t{gfx::PresentFlagLockableBackBuffer} : 0u;
    gd.presentParams.fullScreenRefreshRateHz = 0;
    // Sets the back-buffer format that ChooseDepthBuffer reads on the next line.
    SetModeFields(gd.presentParams, format);
    ChooseDepthBuffer(gd);

    if (!CreateTheDevice(gd))
        return false;
    ApplyRenderStates(gd);
    LogInfo("Inicializace Direct3D probehla uspesne.");
    return true;
}

gfx::Format FindFullscreenFormat(const GameDevice& gd, int bits)
{
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Urceni spravneho grafickeho modu...");
    // The modes are enumerated anew on each call, with the size that Setup() holds at that moment.
    return FirstModeFormat(AdapterModes(gd), Setup().screenWidth, Setup().screenHeight, bits);
}

bool BuildPresentParameters(GameDevice& gd)
{
    gfx::Format format = DesktopFormat(gd);
    if (Setup().windowed != 0) {
        LogInfo("Reinicializace okna...");
    } else {
        LogInfo("Reinicializace fullscreenu...");
        format = FullscreenFormat(gd);
        // Returns before presentParams is touched, so the device can still be reset with the old
        // parameters.
        if (format == gfx::Format::Unknown)
            return false;
    }
    // Back-buffer count, swap effect, flags and refresh rate are not set here and keep their
    // values from CreateDevice3D.
    SetModeFields(gd.presentParams, format);
    // Without a graphics system no format can be tested, so the depth fields keep their previous
    // values.
    if (gd.system)
        ChooseDepthBuffer(gd);
    return true;
}
