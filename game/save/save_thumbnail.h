#pragma once
// The small picture of a saved game: the scene band of the last presented frame, box-filtered
// down to SaveThumbnail's size, and the texture the slot screens draw it with.

#include "game/save/save_summary.h"
#include "platform/gfx/render_device.h"

class Engine;

// The scene band (`band`, in the frame's pixels) of `frame` made small. A frame smaller than the
// thumbnail, or an empty band, gives a black picture.
void ShrinkFrame(const platform::gfx::ImageSurface& frame, const platform::gfx::Viewport& band, SaveThumbnail& out);
// Reads the last presented frame (the moment play is left for the menu) into the engine's pause
// thumbnail; black when the device cannot give it.
void CapturePauseThumbnail(Engine& engine);
// A managed X8R8G8B8 texture of the picture; null when the device cannot make it.
platform::gfx::TexturePtr CreateThumbnailTexture(platform::gfx::Device& device, const SaveThumbnail& picture);
