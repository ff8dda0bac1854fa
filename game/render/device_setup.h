#pragma once
// The game's render device: the graphics system and the device made from it, the presentation
// parameters kept for the whole run, the desktop's mode, the 16:9 scene viewport and the
// registration of the other subsystems' device-dependent buffers. The Engine owns one GameDevice;
// the functions below create it, switch display settings and restore it after a loss.

#include "game/render/device_resources.h"
#include "platform/gfx/render_device.h"

#include <functional>

namespace platform {
class Window;
}

struct GameDevice {
    GameDevice() = default;
    GameDevice(const GameDevice&) = delete;
    GameDevice& operator=(const GameDevice&) = delete;
    // Releases the device first, then the graphics system.
    ~GameDevice();

    platform::gfx::GraphicsSystemPtr system;
    platform::gfx::DevicePtr device;
    platform::gfx::PresentParameters presentParams;
    platform::gfx::DisplayMode desktopMode;
    platform::gfx::Viewport sceneViewport;
    DeviceResources resources;
};

// Makes the graphics system; null when there is none (the reason may be logged by the factory).
using GraphicsSystemFactory = std::function<platform::gfx::GraphicsSystemPtr()>;

// The OpenGL graphics system on `window`; a failure is logged with its reason.
GraphicsSystemFactory GlGraphicsSystemFactory(platform::Window* window);

// Creates the graphics system and the device from the settings (Setup()), reports the adapter's
// capabilities into the log and sets Capabilities(). False ends the program.
bool CreateDevice3D(GameDevice& gd, const GraphicsSystemFactory& createSystem);

// The format of the first full-screen mode of the screen size with `bits` colour bits, or Unknown.
platform::gfx::Format FindFullscreenFormat(const GameDevice& gd, int bits);

// Refills the mode-dependent presentation parameters from the current settings (window or full
// screen, size, colour depth, multisampling, interval, depth buffer). False, with nothing changed,
// when full screen has no usable format.
bool BuildPresentParameters(GameDevice& gd);

// Releases the registered device-dependent buffers, resets the device with the presentation
// parameters, recreates the buffers in the same order and applies the render states. False when
// the reset fails for another reason than a lost device.
bool RestoreDevice(GameDevice& gd);

// The fixed render states, a cleared and presented black frame, and the scene viewport. Always true.
bool ApplyRenderStates(GameDevice& gd);
