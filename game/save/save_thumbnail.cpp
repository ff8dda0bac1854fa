/*
 * Makes the small picture of a save and the texture that shows it. CapturePauseThumbnail reads the
 * front buffer and passes it to ShrinkFrame, which averages blocks of the scene band into the
 * engine's pause thumbnail; CreateThumbnailTexture widens such RGB bytes to 32-bit pixels. The
 * capture has to run while the scene is still the presented frame.
 */
#include "game/save/save_thumbnail.h"

#include "game/core/engine.h"

#include <algorithm>

namespace gfx = platform::gfx;

void ShrinkFrame(const gfx::ImageSurface& frame, const gfx::Viewport& band, SaveThumbnail& out)
{
    // Filled first, so the early return below leaves a black picture and not the previous one.
    out.rgb.fill(0);
    // The corner is clamped before the size, which keeps the unsigned frame.width - left from
    // wrapping; a band that starts outside the frame ends up with width or height 0 and is
    // refused.
    const uint32_t left = std::min(band.x, frame.width), top = std::min(band.y, frame.height);
    const uint32_t w = std::min(band.width, frame.width - left), h = std::min(band.height, frame.height - top);
    // With at least one source pixel for each thumbnail pixel no block is empty, so the division
    // by n below cannot be by zero.
    if (w < uint32_t(SaveThumbnail::kWidth) || h < uint32_t(SaveThumbnail::kHeight) ||
        frame.pixels.size() < std::size_t(frame.width) * frame.height)
        return;
    for (int ty = 0; ty < SaveThumbnail::kHeight; ++ty) {
        // Both edges come from the full height, so neighbouring blocks meet without gaps or
        // overlap. For h = 100, rows 0, 1 and 2 cover source rows 0, 1 and 2 to 3.
        const uint32_t y0 = top + h * uint32_t(ty) / SaveThumbnail::kHeight;
        const uint32_t y1 = top + h * uint32_t(ty + 1) / SaveThumbnail::kHeight;
        for (int tx = 0; tx < SaveThumbnail::kWidth; ++tx) {
            const uint32_t x0 = left + w * uint32_t(tx) / SaveThumbnail::kWidth;
            const uint32_t x1 = left + w * uint32_t(tx + 1) / SaveThumbnail::kWidth;
            // At 255 a pixel, 32 bits hold the sum of more than 16 million pixels in one block.
            uint32_t sum[3] = {0, 0, 0};
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x) {
                    const uint32_t p = frame.pixels[std::size_t(y) * frame.width + x];
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                }
            const uint32_t n = (y1 - y0) * (x1 - x0);
            uint8_t* rgb = &out.rgb[(std::size_t(ty) * SaveThumbnail::kWidth + std::size_t(tx)) * 3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
}

void CapturePauseThumbnail(Engine& e)
{
    // The frame is held only while it is made small: a menu trip leaves no screen-sized buffer
    // behind.
    e.saves.pauseThumbnail.rgb.fill(0);
    gfx::ImageSurface frame;
    if (!e.gfx.device || !gfx::Succeeded(e.gfx.device->GetFrontBuffer(&frame)))
        return;
    ShrinkFrame(frame, e.gfx.sceneViewport, e.saves.pauseThumbnail);
}

gfx::TexturePtr CreateThumbnailTexture(gfx::Device& device, const SaveThumbnail& picture)
{
    gfx::TexturePtr texture;
    if (device.CreateTexture(SaveThumbnail::kWidth, SaveThumbnail::kHeight, 1, 0, gfx::Format::X8R8G8B8,
                             gfx::Pool::Managed, &texture) != gfx::Result::Ok ||
        !texture)
        return nullptr;
    gfx::LockedRect locked;
    if (texture->LockRect(0, &locked, 0) != gfx::Result::Ok || !locked.bits)
        return nullptr;
    for (int y = 0; y < SaveThumbnail::kHeight; ++y) {
        // Rows are stepped by the pitch in bytes, which may be more than the 128 * 4 = 512 bytes
        // of pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch);
        for (int x = 0; x < SaveThumbnail::kWidth; ++x) {
            const uint8_t* rgb = &picture.rgb[(std::size_t(y) * SaveThumbnail::kWidth + std::size_t(x)) * 3];
            // The bytes 1, 2, 3 become 0xFF010203; the top byte is unused in X8R8G8B8 and is set
            // to full.
            row[x] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        }
    }
    texture->UnlockRect(0);
    return texture;
}
