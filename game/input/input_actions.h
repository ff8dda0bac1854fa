#pragma once
// What the player can do and what sets it off. Every action has two keyboard-and-mouse controls
// and two gamepad controls; a control is a key (possibly with Alt, Ctrl or Shift held), a mouse
// button, a turn of the wheel or a gamepad button (the triggers count as buttons).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class Action : uint8_t {
    MoveForward,
    MoveBack,
    StrafeLeft,
    StrafeRight,
    TurnLeft,
    TurnRight,
    Jump,
    Fire,
    Talk,
    Weapon1,
    Weapon2,
    Weapon3,
    Weapon4,
    Weapon5,
    WeaponNext,
    WeaponPrevious,
    Music,
    Console,
    Screenshot,
    FullScreen,
    // Gamepad only: on the keyboard both are Escape, which cannot be rebound.
    Menu,
    Back,
    Count
};
inline constexpr int kActionCount = static_cast<int>(Action::Count);

enum class ControlKind : uint8_t { None, Key, MouseButton, Wheel, PadButton };

// Wheel codes.
inline constexpr uint8_t kWheelUp = 0;
inline constexpr uint8_t kWheelDown = 1;
// Gamepad codes: the buttons of platform::GamepadButton, then the two triggers.
inline constexpr uint8_t kPadLeftTrigger = 15;
inline constexpr uint8_t kPadRightTrigger = 16;
inline constexpr uint8_t kPadControlCount = 17;

struct Control {
    ControlKind kind = ControlKind::None;
    // Key code, mouse button 0-3, wheel code or gamepad code.
    uint8_t code = 0;
    // For a key: the left-hand code of a modifier that must be held with it (either side counts),
    // or 0.
    uint8_t modifier = 0;

    bool bound() const { return kind != ControlKind::None; }
    bool operator==(const Control&) const = default;
};

inline Control KeyControl(uint8_t code, uint8_t modifier = 0) { return {ControlKind::Key, code, modifier}; }
inline Control MouseControl(uint8_t button) { return {ControlKind::MouseButton, button, 0}; }
inline Control WheelControl(uint8_t direction) { return {ControlKind::Wheel, direction, 0}; }
inline Control PadControl(uint8_t code) { return {ControlKind::PadButton, code, 0}; }

// The left-hand key of a modifier pair for either of its keys (Shift, Ctrl, Alt), else 0. A bound
// modifier key stands for both of its keys.
uint8_t ModifierOf(uint8_t key);

enum class BindingDevice : uint8_t { Keyboard, Pad };
inline constexpr int kBindingSlots = 2;
using ActionControls = std::array<Control, kBindingSlots>;

struct ActionBindings {
    std::array<ActionControls, kActionCount> keyboard{};
    std::array<ActionControls, kActionCount> pad{};

    ActionControls& Of(BindingDevice device, Action action)
    {
        return (device == BindingDevice::Keyboard ? keyboard : pad)[static_cast<std::size_t>(action)];
    }
    const ActionControls& Of(BindingDevice device, Action action) const
    {
        return (device == BindingDevice::Keyboard ? keyboard : pad)[static_cast<std::size_t>(action)];
    }
};

// The game's keys as they have always been (arrows, Shift, the mouse buttons, 1-5, M, the grave
// key, F12, Alt+Return), a second key where it takes none the game uses in play (W/S/A/D, Space),
// the wheel for the next and previous weapon; on the gamepad the directional pad walks, A jumps,
// the right trigger fires, the left trigger and X talk, the shoulders and Y change the weapon,
// Start is the menu and B leads back.
ActionBindings DefaultBindings();

// Whether the action can be bound on the device at all.
bool Bindable(Action action, BindingDevice device);
// Whether the control belongs to the device (keys, mouse and wheel to the keyboard).
bool ControlOfDevice(const Control& control, BindingDevice device);

// Where a control was found.
struct BindingPlace {
    Action action = Action::Count;
    int slot = 0;
    bool found() const { return action != Action::Count; }
};
BindingPlace FindControl(const ActionBindings& bindings, BindingDevice device, const Control& control);

// What binding a control changed besides its own place.
struct BindOutcome {
    // The place that held the control before; it now holds `given` (the action's old control,
    // perhaps none).
    BindingPlace displaced;
    Control given;
};
// Puts `control` (unbound: clears the place) on slot `slot` of `action`. When the control was
// bound elsewhere on the device, the two places swap their controls.
BindOutcome BindControl(ActionBindings& bindings, BindingDevice device, Action action, int slot,
                        const Control& control);

// Whether the key has a name (only named keys can be bound).
bool NamedKey(uint8_t key);

// The name of the action on the screen (windows-1250) and in brezal.cfg ("move_forward").
const char* ActionCaption(Action action);
const char* ActionConfigName(Action action);

// The control's name in brezal.cfg: "Up", "Alt+Return", "Mouse1", "WheelUp", "lefttrigger"; "none"
// for an unbound control.
std::string ControlConfigName(const Control& control);
// The name as the settings screen shows it (windows-1250), made without allocating (the screen
// names every binding in every frame).
struct ControlText {
    char text[40] = {};
};
ControlText ControlCaption(const Control& control);
// Reads a name written by ControlConfigName for a control of `device` (letter case does not
// matter). False for anything else.
bool ParseControl(std::string_view name, BindingDevice device, Control& out);
