#pragma once
// Whether a flat textured quad is drawn magnified all over: every texel at least
// kSpritePixelsPerTexel pixels wide wherever the quad lies on the screen. The sampler then reads
// the texture's top level only, so drawing the quad without the mipmap filter gives the same
// pixels, and a software rasteriser spends far less on each of them. A quad wholly outside the
// view gives no pixels at all.

#include "platform/gfx/matrix.h"
#include "platform/gfx/render_device.h"

// A sampler may measure a pixel's footprint by adding the texel steps along u and v, up to sqrt(2)
// times its length, and from the differences of neighbouring pixels: with every texel 1.5 pixels
// wide the level of detail stays below zero (magnified) for any of them.
constexpr float kSpritePixelsPerTexel = 1.5f;

// A frame's camera as far as the footprint of a pixel goes, in view space (the eye at the origin,
// looking along +z).
struct SpriteView {
    platform::gfx::Matrix worldView;
    // The larger side of a pixel on the plane at depth 1; 0 when the projection is no plain
    // perspective (then no quad counts as magnified, nor as outside the view).
    float pixelAtUnitDepth = 0.0f;
    // The view's edges: |x| <= acrossPerDepth z, |y| <= upPerDepth z, z >= nearDepth.
    float acrossPerDepth = 0.0f, upPerDepth = 0.0f, nearDepth = 0.0f;
};

SpriteView SpriteViewOf(const platform::gfx::Matrix& world, const platform::gfx::Matrix& view,
                        const platform::gfx::Matrix& projection, const platform::gfx::Viewport& viewport);

// `corners` in world space: 0 to 1 across the quad and 0 to 2 up it, a parallelogram showing no
// more than `texels` texels along either of those edges.
bool SpriteMagnified(const SpriteView& view, const float corners[4][3], float texels);
// Whether the quad lies wholly beyond one edge of the view or before its near plane.
bool SpriteOutOfView(const SpriteView& view, const float corners[4][3]);
// Either of the two: the quad may be drawn from the texture's top level only (its corners taken
// into the view once).
bool SpriteDrawsTopLevelOnly(const SpriteView& view, const float corners[4][3], float texels);
