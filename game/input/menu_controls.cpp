/*
 * Answers menu questions from the last poll by pairing a fixed key or mouse button with a gamepad
 * button, and turns the left stick into whole-pixel cursor steps. Going back also follows the
 * bindings, while Escape works whatever is bound.
 */
#include "game/input/menu_controls.h"

#include "platform/key_codes.h"

#include <cmath>

using platform::GamepadButton;

bool MenuClick(const InputDevices& in) { return in.ButtonPressed(0) || in.PadButtonPressed(GamepadButton::A); }

bool MenuBack(const InputDevices& in)
{
    return in.KeyPressed(dik::kEscape) || in.ActionPressed(Action::Back) || in.ActionPressed(Action::Menu);
}

bool MenuUp(const InputDevices& in) { return in.KeyPressed(dik::kUp) || in.PadButtonPressed(GamepadButton::DPadUp); }

bool MenuDown(const InputDevices& in)
{
    return in.KeyPressed(dik::kDown) || in.PadButtonPressed(GamepadButton::DPadDown);
}

bool MenuLeft(const InputDevices& in)
{
    return in.KeyPressed(dik::kLeft) || in.PadButtonPressed(GamepadButton::DPadLeft);
}

bool MenuRight(const InputDevices& in)
{
    return in.KeyPressed(dik::kRight) || in.PadButtonPressed(GamepadButton::DPadRight);
}

CursorStep StickCursorStep(const InputDevices& in, int32_t frameMs, int32_t screenHeight, float (&remainder)[2])
{
    const StickVector s = in.LeftStick();
    if (s.x == 0 && s.y == 0) {
        // At rest the carried fraction is dropped, so it cannot leak into the next push.
        remainder[0] = remainder[1] = 0;
        return {};
    }
    // 16 ms at height 1080 and full deflection give 17.28 pixels: 17 are moved and 0.28 is
    // carried.
    const float pixels = static_cast<float>(frameMs) * static_cast<float>(screenHeight) / 1000.0f;
    const float x = s.x * pixels + remainder[0];
    const float y = s.y * pixels + remainder[1];
    const CursorStep step{static_cast<int32_t>(std::trunc(x)), static_cast<int32_t>(std::trunc(y))};
    remainder[0] = x - static_cast<float>(step.dx);
    remainder[1] = y - static_cast<float>(step.dy);
    return step;
}
