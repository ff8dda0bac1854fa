#pragma once
// A gamepad whose state the test sets; it reads as unplugged until `state.connected` is set.

#include "platform/gamepad.h"

struct FakeGamepad final : platform::GamepadSource {
    platform::GamepadSnapshot state;

    void Read(platform::GamepadSnapshot& pad) override { pad = state; }
    void Plug()
    {
        state.connected = true;
        ++state.connection;
    }
    void Press(platform::GamepadButton b, bool down = true) { state.buttons[static_cast<int>(b)] = down ? 0x80 : 0; }
    void Tilt(platform::GamepadAxis a, int16_t value) { state.axes[static_cast<int>(a)] = value; }
};
