#pragma once
// The size a model (or skybox) picture is loaded at, by the texture detail setting: 0 keeps it;
// 1 halves each side above 2 when either side exceeds 64; 2 and 3 quarter each side above 4 when
// either side exceeds 32.

#include <cstdint>

struct TextureSize {
    uint32_t width;
    uint32_t height;
};

TextureSize ReducedTextureSize(uint32_t width, uint32_t height, uint8_t textureDetail);
