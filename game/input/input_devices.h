#pragma once
// The keyboard, the mouse and a gamepad, read by polling once per pass of the main loop into
// snapshots. Consumers ask whether a key or button is down, or was pressed or released since the
// last poll, or ask the same of an action through the player's bindings.

#include "game/base/engine_object.h"
#include "game/input/input_settings.h"
#include "game/input/stick.h"
#include "platform/gamepad.h"
#include "platform/input.h"

#include <cstdint>

class InputDevices : public EngineObject {
public:
    InputDevices() = default;
    ~InputDevices() override;

    // Opens the keyboard and the mouse of `source`, and reads the gamepads of `pad` when given.
    // False only when there is no input source.
    bool Init(platform::InputSource* source, platform::GamepadSource* pad = nullptr);
    // False when a device read failed (keys are then all up; the mouse keeps its last state). The
    // gamepad is read after the keyboard and the mouse; a missing one reads as at rest.
    bool PollInput();

    // The bindings and look settings the actions follow (the defaults until this is called). The
    // settings are read on use, so a change counts from the next test on.
    void UseSettings(const InputSettings* settings);
    const InputSettings& settings() const { return *settings_; }

    // An action through its bindings: any of its keyboard, mouse and gamepad controls.
    bool ActionDown(Action action) const;
    bool ActionPressed(Action action) const;
    bool ActionReleased(Action action) const;
    // How far a movement action is pushed: 1 while a control of it is down, else the left stick's
    // deflection in its direction (0 ... 1). Other actions: 1 or 0.
    float ActionAmount(Action action) const;
    // A control of its own, whatever it is bound to.
    bool ControlDown(const Control& control) const { return ControlDownIn(control, false, false); }
    bool ControlPressed(const Control& control) const;

    // While text is typed (the console is open) the keys that type do not act (except the
    // console's own key).
    void SetTyping(bool typing) { typing_ = typing; }

    // The gamepad: its state, the two sticks past their dead zones, a button pressed since the
    // last poll, and whether it was plugged in or unplugged by the last poll.
    const platform::GamepadSnapshot& pad() const { return pad_; }
    StickVector LeftStick() const;
    StickVector RightStick() const;
    bool PadButtonPressed(platform::GamepadButton button) const
    {
        return pad_.Down(button) && !previousPad_.Down(button);
    }
    bool PadPluggedIn() const { return pad_.connected && pad_.connection != previousPad_.connection; }
    bool PadUnplugged() const { return previousPad_.connected && !pad_.connected; }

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

    bool ControlDownIn(const Control& control, bool previous, bool muted) const;
    bool ControlDownNow(const Control& c, bool muted) const { return ControlDownIn(c, false, muted); }
    bool ControlDownBefore(const Control& c, bool muted) const { return ControlDownIn(c, true, muted); }
    bool ControlPressedIn(const Control& control, bool muted) const;
    bool KeyDownIn(uint8_t key, bool previous, bool muted) const;
    bool Muted(Action action) const;
    bool AnyControl(Action action, bool (InputDevices::*test)(const Control&, bool) const) const;
    void ReadPad();

    platform::InputSource* source_ = nullptr;
    platform::GamepadSource* padSource_ = nullptr;
    const InputSettings* settings_ = &DefaultInputSettings();
    bool typing_ = false;
    int32_t previousMouseDZ_ = 0;
    platform::GamepadSnapshot pad_{};
    platform::GamepadSnapshot previousPad_{};
    bool keyboard_ = false;
    bool mouseDevice_ = false;
    uint8_t keys_[256] = {};
    uint8_t previousKeys_[256] = {};
    platform::MouseSnapshot mouse_{};
    platform::MouseSnapshot previousMouse_{};
};
