#pragma once
// The choices made when the device is set up: the full-screen back-buffer format, the depth
// buffer, the multisampling of a setting, and the 16:9 band the scene is drawn in.

#include "common/setup_record.h"
#include "platform/gfx/gfx_types.h"

#include <functional>
#include <span>

// The format of the first mode (in enumeration order) of exactly width x height whose format has
// `bits` colour bits (32: R8G8B8, X8R8G8B8; 16: R5G6B5, X1R5G5B5, X4R4G4B4); Unknown when none.
platform::gfx::Format FirstModeFormat(std::span<const platform::gfx::DisplayMode> modes, int32_t width, int32_t height,
                                      int bits);

// The back-buffer format for full screen: 32 bits when `colorDepth` asks for it and the size has
// a 32-bit mode, else 16 bits; Unknown when neither exists. Logs the chosen format (or the error)
// as device creation and the presentation rebuild do. Both searches run (the 32-bit one also
// when 16 bits are asked for), each logging its start.
platform::gfx::Format ChooseFullscreenFormat(const std::function<platform::gfx::Format(int bits)>& findFormat,
                                             const SetupRecord& setup);

struct DepthChoice {
    bool enabled = false;
    platform::gfx::Format format = platform::gfx::Format::Unknown;
};

// Tests the depth formats in order of preference with `supported` and logs the result: D32, then
// D24X8 only for a 32-bit full-screen game, then D16; none is an error row and no depth buffer.
DepthChoice ChooseDepthFormat(const std::function<bool(platform::gfx::Format)>& supported, const SetupRecord& setup);

// fsaa 0: four samples, 1: two, anything else: none.
uint32_t MultiSampleForFsaa(uint8_t fsaa);

// The scene viewport: full width, height width * 0.5625 (truncated, at most the screen height),
// centred vertically.
platform::gfx::Viewport SceneViewport(int32_t screenWidth, int32_t screenHeight);
