#pragma once
// The vertex of panels, text and particles: position, colour and one texture coordinate set
// (24 bytes, vertex format kFvfSprite).

#include "platform/gfx/render_device.h"

struct SpriteVertex {
    float x, y, z;
    platform::gfx::Color colour;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);
