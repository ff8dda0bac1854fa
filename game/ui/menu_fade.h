#pragma once
// The grey of pictures and texts on the menu screens: dark while a screen brightens in its first
// 500 ms and while it fades out, full in between.

#include "game/core/engine.h"

#include <cstdint>

inline uint32_t MenuFadeGrey(uint32_t modeTimeMs, uint8_t phase)
{
    if (phase == kPhaseSteady && modeTimeMs <= kFadeMs)
        return (modeTimeMs + 3) / 3;
    if (phase == kPhaseFadingOut && modeTimeMs <= kFadeMs)
        return (512 - modeTimeMs) / 3;
    return 255;
}
