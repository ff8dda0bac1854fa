#pragma once
// A gamepad stick as a vector with a radial dead zone: inside the zone the stick rests (a worn
// stick never drifts), beyond it the length grows from 0 at the zone's edge to 1 at full
// deflection, in the stick's own direction (so a diagonal stays diagonal).

#include <cstdint>

struct StickVector {
    float x = 0.0f; // right
    float y = 0.0f; // down
};

// `deadZone` is a part of the full deflection (0 ... 1).
StickVector RadialDeadZone(int16_t x, int16_t y, float deadZone);

// The dead zones of the two sticks (those the common controllers' makers recommend).
inline constexpr float kLeftStickDeadZone = 7849.0f / 32767.0f;
inline constexpr float kRightStickDeadZone = 8689.0f / 32767.0f;
