#include "game/input/stick.h"

#include <algorithm>
#include <cmath>

StickVector RadialDeadZone(int16_t x, int16_t y, float deadZone)
{
    // -32768 reaches a little past full deflection; it is clamped with the rest.
    const float fx = std::clamp(static_cast<float>(x) / 32767.0f, -1.0f, 1.0f);
    const float fy = std::clamp(static_cast<float>(y) / 32767.0f, -1.0f, 1.0f);
    const float length = std::sqrt(fx * fx + fy * fy);
    if (length <= deadZone || deadZone >= 1.0f)
        return {};
    const float scaled = std::min((length - deadZone) / (1.0f - deadZone), 1.0f);
    return {fx / length * scaled, fy / length * scaled};
}
