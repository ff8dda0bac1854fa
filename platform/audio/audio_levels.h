#pragma once
// Volume and pan in hundredths of a decibel, as the game states them, turned into linear gains.
// Volume runs from -10000 (silence for all purposes) to 0 (full); pan from -10000 (left only)
// to 10000 (right only) and attenuates the other side by its magnitude.

#include <cmath>

namespace platform {

inline constexpr int kVolumeMin = -10000;
inline constexpr int kVolumeMax = 0;
inline constexpr int kPanLeft = -10000;
inline constexpr int kPanRight = 10000;

inline float GainFromHundredthsDb(int hundredthsDb)
{
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

struct ChannelGains {
    float left = 1.0f;
    float right = 1.0f;
};

inline ChannelGains StereoGains(int volume, int pan)
{
    const float v = GainFromHundredthsDb(volume);
    ChannelGains g{v, v};
    if (pan > 0)
        g.left *= GainFromHundredthsDb(-pan);
    else if (pan < 0)
        g.right *= GainFromHundredthsDb(pan);
    return g;
}

} // namespace platform
