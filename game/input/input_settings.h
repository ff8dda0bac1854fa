#pragma once
// How the player's controls act: the bindings of every action and the look settings of the mouse
// and the gamepad's right stick. Kept in brezal.cfg.

#include "game/input/input_actions.h"

struct InputSettings {
    ActionBindings bindings = DefaultBindings();
    // A factor on the mouse look (1 keeps the mouse exactly as it has always turned the view).
    float mouseSensitivity = 1.0f;
    bool mouseInvertY = false;
    // A factor on the right stick's turning rate.
    float padSensitivity = 1.0f;
    bool padInvertY = false;
};

// The range the sensitivities may take.
inline constexpr float kMinSensitivity = 0.1f;
inline constexpr float kMaxSensitivity = 5.0f;

// The settings of a player who never changed any (one shared constant).
const InputSettings& DefaultInputSettings();
