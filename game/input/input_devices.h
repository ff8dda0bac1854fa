#pragma once
// The keyboard and the mouse, read by polling once per pass of the main loop into snapshots.
// Consumers ask whether a key or button is down, or was pressed or released since the last poll.

#include "game/base/engine_object.h"
#include "platform/input.h"

#include <cstdint>

class InputDevices : public EngineObject {
public:
    InputDevices() = default;
    ~InputDevices() override;

    // Opens the keyboard and the mouse of `source`. False only when there is no input source.
    bool Init(platform::InputSource* source);
    // False when a device read failed (keys are then all up; the mouse keeps its last state).
    bool PollInput();

    bool KeyDown(uint8_t key) const { return (keys_[key] & 0x80) != 0; }
    bool KeyPressed(uint8_t key) const { return (keys_[key] & 0x80) && !(previousKeys_[key] & 0x80); }
    // Down in the previous poll.
    bool KeyWasDown(uint8_t key) const { return (previousKeys_[key] & 0x80) != 0; }
    bool ButtonDown(int button) const { return mouse_.buttons[button & 3] != 0; }
    bool ButtonPressed(int button) const
    {
        return mouse_.buttons[button & 3] != 0 && previousMouse_.buttons[button & 3] == 0;
    }
    bool ButtonReleased(int button) const
    {
        return previousMouse_.buttons[button & 3] != 0 && mouse_.buttons[button & 3] == 0;
    }

    int32_t mouseDX = 0;
    int32_t mouseDY = 0;
    int32_t mouseDZ = 0;

private:
    bool SetUpKeyboard();
    bool SetUpMouse();
    platform::DeviceRead ReadKeyboard();
    platform::DeviceRead ReadMouse();

    platform::InputSource* source_ = nullptr;
    bool keyboard_ = false;
    bool mouseDevice_ = false;
    uint8_t keys_[256] = {};
    uint8_t previousKeys_[256] = {};
    platform::MouseSnapshot mouse_{};
    platform::MouseSnapshot previousMouse_{};
};

// Alt (either) with Return: true in the poll where the pair came together, once per press,
// however long it is held.
bool FullScreenSwitchPressed(const InputDevices& input);
