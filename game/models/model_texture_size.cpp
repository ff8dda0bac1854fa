/*
 * Divides picture sides by the detail setting, leaving small sides alone so that none is divided
 * down to 0.
 */
#include "game/models/model_texture_size.h"

TextureSize ReducedTextureSize(uint32_t w, uint32_t h, uint8_t textureDetail)
{
    // At detail 1, 128 x 2 becomes 64 x 2.
    if (textureDetail == 1 && (w > 64 || h > 64)) {
        if (w > 2)
            w /= 2;
        if (h > 2)
            h /= 2;
    } else if (textureDetail >= 2 && (w > 32 || h > 32)) {
        if (w > 4)
            w /= 4;
        if (h > 4)
            h /= 4;
    }
    return {w, h};
}
