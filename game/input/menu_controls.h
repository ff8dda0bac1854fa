#pragma once
// What the menu screens read from the devices besides the mouse: the gamepad's A clicks, its Back
// and Menu buttons lead back like Escape, its left stick moves the cursor, and its directional
// pad moves between items like the arrow keys.

#include "game/input/input_devices.h"

#include <cstdint>

// The left mouse button or the gamepad's A.
bool MenuClick(const InputDevices& in);
// Escape, or the gamepad's Back or Menu action.
bool MenuBack(const InputDevices& in);
// An arrow key or the gamepad's directional pad, pressed since the last poll.
bool MenuUp(const InputDevices& in);
bool MenuDown(const InputDevices& in);
bool MenuLeft(const InputDevices& in);
bool MenuRight(const InputDevices& in);

// Pixels the left stick moves the cursor this frame: at full deflection the screen's height in a
// second. `remainder` carries the fractions from frame to frame.
struct CursorStep {
    int32_t dx = 0;
    int32_t dy = 0;
};
CursorStep StickCursorStep(const InputDevices& in, int32_t frameMs, int32_t screenHeight, float (&remainder)[2]);
