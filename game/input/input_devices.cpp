/*
 * Polls keyboard, mouse and gamepad and answers whether an action is held, was just pressed or was
 * just released. Init takes the sources; after that PollInput runs once a frame before the queries
 * and keeps the previous snapshots beside the new ones, whose difference makes a press or release.
 * The queries go from an action through the bindings in the settings to its controls on both
 * devices.
 */
#include "game/input/input_devices.h"

#include "game/base/log.h"
#include "platform/key_codes.h"

#include <cstring>

namespace {

// Bounds the loops that acquire a lost device again, so a device that stays lost cannot hang the
// frame.
constexpr int kLostRetries = 100;
// A trigger counts as a pressed button beyond a third of its travel.
constexpr int16_t kTriggerPressed = 32767 / 3;

// The keys that type into the console: letters, digits, Space, Backspace and Return.
bool TypingKey(uint8_t key)
{
    // The key codes follow the rows of the keyboard, not the alphabet: 0 comes after 9, and the
    // letters take one range per row.
    return (key >= dik::k1 && key <= dik::k0) || (key >= dik::kQ && key <= dik::kP) ||
           (key >= dik::kA && key <= dik::kL) || (key >= dik::kZ && key <= dik::kM) || key == dik::kSpace ||
           key == dik::kBack || key == dik::kReturn;
}

// The other key of a pair that a bound modifier stands for, or 0.
uint8_t PartnerKey(uint8_t key)
{
    switch (key) {
    case dik::kLShift: return dik::kRShift;
    case dik::kLControl: return dik::kRControl;
    case dik::kLMenu: return dik::kRMenu;
    default: return 0;
    }
}

} // namespace

const InputSettings& DefaultInputSettings()
{
    static const InputSettings defaults;
    return defaults;
}

InputDevices::~InputDevices()
{
    if (!source_)
        return;
    if (mouseDevice_) {
        LogInfo("Fuckovani mysky...");
        source_->UnacquireMouse();
    }
    if (keyboard_) {
        LogInfo("Fuckovani klavesnice...");
        source_->UnacquireKeyboard();
    }
    LogInfo("DirectInput uvolnen.");
}

// The gamepad is stored before the check, so it is polled even when a missing source makes this
// return false. A missing keyboard or mouse is no failure; PollInput passes over it.
bool InputDevices::Init(platform::InputSource* source, platform::GamepadSource* pad)
{
    padSource_ = pad;
    LogInfo("Inicializace DirectInput:");
    if (!source) {
        LogInfo("Nepodarilo s inicializovat DirectInput.");
        return false;
    }
    source_ = source;
    SetUpKeyboard();
    SetUpMouse();
    LogInfo("Inicializace DirectInput OK.");
    return true;
}

bool InputDevices::SetUpKeyboard()
{
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Inicializace klavesnice...");
    if (!source_->HasKeyboard()) {
        LogInfo("Chyba inicializace klavesnice.");
        return false;
    }
    keyboard_ = true;
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;SetDataFormat klavesnice...");
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;CetCooperativeLevel klavesnice...");
    // Acquiring fails while the window is in the background; the first read acquires again.
    source_->AcquireKeyboard();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Klavesnice OK.");
    return true;
}

bool InputDevices::SetUpMouse()
{
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Inicializace mysky...");
    if (!source_->HasMouse()) {
        LogInfo("Chyba inicializace mysky.");
        return false;
    }
    mouseDevice_ = true;
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;SetDataFormat mysky...");
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;CetCooperativeLevel mysky...");
    source_->AcquireMouse();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Myska OK.");
    return true;
}

// A lost device is acquired and read again up to 100 times; one more attempt follows if it then
// reports NotAcquired.
platform::DeviceRead InputDevices::ReadKeyboard()
{
    using platform::DeviceRead;
    DeviceRead result = source_->ReadKeyboard(keys_);
    int retries = 0;
    while (result == DeviceRead::InputLost && retries < kLostRetries) {
        source_->AcquireKeyboard();
        result = source_->ReadKeyboard(keys_);
        ++retries;
    }
    if (retries == kLostRetries)
        LogWarning("Chyba - zacykleni pri obnovovani klavesnice.");
    if (result == DeviceRead::NotAcquired) {
        source_->AcquireKeyboard();
        result = source_->ReadKeyboard(keys_);
    }
    // Without this a key held at the moment of failure could stay down; cleared, it counts as
    // released.
    if (result != DeviceRead::Ok)
        std::memset(keys_, 0, sizeof keys_);
    return result;
}

platform::DeviceRead InputDevices::ReadMouse()
{
    using platform::DeviceRead;
    DeviceRead result = source_->ReadMouse(mouse_);
    for (int retries = 0; result == DeviceRead::InputLost && retries < kLostRetries; ++retries) {
        source_->AcquireMouse();
        result = source_->ReadMouse(mouse_);
    }
    if (result == DeviceRead::NotAcquired) {
        source_->AcquireMouse();
        result = source_->ReadMouse(mouse_);
    }
    return result;
}

bool InputDevices::PollInput()
{
    // The copies come before the reads, or both snapshots would be equal and no press would show.
    // A second poll in the same frame would hide presses too.
    std::memcpy(previousKeys_, keys_, sizeof keys_);
    previousMouse_ = mouse_;
    previousMouseDZ_ = mouseDZ;
    // Read before the early returns, so the gamepad works without a source or with a failing
    // keyboard.
    ReadPad();
    if (!source_)
        return true;
    if (keyboard_ && ReadKeyboard() != platform::DeviceRead::Ok)
        return false;
    if (mouseDevice_ && ReadMouse() != platform::DeviceRead::Ok)
        return false;
    mouseDX = mouse_.dx;
    mouseDY = mouse_.dy;
    mouseDZ = mouse_.dz;
    return true;
}

void InputDevices::ReadPad()
{
    previousPad_ = pad_;
    if (!padSource_)
        return;
    padSource_->Read(pad_);
    if (PadPluggedIn())
        LogInfo("Gamepad pripojen: %s", Html(pad_.name).c_str());
    else if (PadUnplugged())
        LogInfo("Gamepad odpojen.");
}

// Keeps the pointer, not a copy: the settings must outlive their use here, and a change to their
// bindings counts from the next query. Null selects the defaults.
void InputDevices::UseSettings(const InputSettings* settings)
{
    settings_ = settings ? settings : &DefaultInputSettings();
}

// The high bit 0x80 marks a key as down. A left-hand modifier is also down when its right-hand
// partner is, so Shift answers for both keys.
bool InputDevices::KeyDownIn(uint8_t key, bool previous, bool muted) const
{
    const uint8_t* keys = previous ? previousKeys_ : keys_;
    if (muted && TypingKey(key))
        return false;
    const uint8_t partner = PartnerKey(key);
    return (keys[key] & 0x80) || (partner && (keys[partner] & 0x80));
}

bool InputDevices::ControlDownIn(const Control& c, bool previous, bool muted) const
{
    switch (c.kind) {
    case ControlKind::None: return false;
    case ControlKind::Key:
        return KeyDownIn(c.code, previous, muted) && (c.modifier == 0 || KeyDownIn(c.modifier, previous, muted));
    case ControlKind::MouseButton: return (previous ? previousMouse_ : mouse_).buttons[c.code & 3] != 0;
    case ControlKind::Wheel: {
        const int32_t dz = previous ? previousMouseDZ_ : mouseDZ;
        return c.code == kWheelUp ? dz > 0 : dz < 0;
    }
    case ControlKind::PadButton: {
        const platform::GamepadSnapshot& p = previous ? previousPad_ : pad_;
        // The triggers are axes, not buttons, so their codes are tested before the button array.
        // With the limit at 10922, a reading of 10923 counts as pressed.
        if (c.code == kPadLeftTrigger)
            return p.Axis(platform::GamepadAxis::LeftTrigger) > kTriggerPressed;
        if (c.code == kPadRightTrigger)
            return p.Axis(platform::GamepadAxis::RightTrigger) > kTriggerPressed;
        return c.code < platform::kGamepadButtonCount && p.buttons[c.code] != 0;
    }
    }
    return false;
}

bool InputDevices::ControlPressedIn(const Control& c, bool muted) const
{
    // A modifier key stands for both of its keys; a fresh press of either one counts, as it did
    // when each key was tested on its own.
    if (c.kind == ControlKind::Key && c.modifier == 0 && PartnerKey(c.code))
        return KeyPressed(c.code) || KeyPressed(PartnerKey(c.code));
    // The whole control is compared, so Alt+Return counts as pressed when its second key goes
    // down, in either order.
    return ControlDownIn(c, false, muted) && !ControlDownIn(c, true, muted);
}

bool InputDevices::ControlPressed(const Control& control) const { return ControlPressedIn(control, false); }

// The console's own key still closes it while it is typed into.
bool InputDevices::Muted(Action action) const { return typing_ && action != Action::Console; }

// Runs `test` on both slots of both devices and stops at the first true; an unbound control
// answers false. Action::Count is refused because it would index past the arrays.
bool InputDevices::AnyControl(Action action, bool (InputDevices::*test)(const Control&, bool) const) const
{
    if (action >= Action::Count)
        return false;
    const bool muted = Muted(action);
    const ActionBindings& b = settings_->bindings;
    for (BindingDevice device : {BindingDevice::Keyboard, BindingDevice::Pad})
        for (const Control& c : b.Of(device, action))
            if ((this->*test)(c, muted))
                return true;
    return false;
}

bool InputDevices::ActionDown(Action action) const { return AnyControl(action, &InputDevices::ControlDownNow); }

// Each control is tested alone, so pressing W while Up is held counts as a new press.
bool InputDevices::ActionPressed(Action action) const { return AnyControl(action, &InputDevices::ControlPressedIn); }

// Released when no control holds it any more but one did at the previous poll.
bool InputDevices::ActionReleased(Action action) const
{
    // With Up and W both held, letting go of W is no release, as ActionDown still finds Up.
    return AnyControl(action, &InputDevices::ControlDownBefore) && !ActionDown(action);
}

// A held control gives the full 1.0 and overrides the stick. Otherwise the stick fills in for
// walking: y is negative forward, so a y of -0.4 gives 0.4 for MoveForward and 0 for MoveBack.
float InputDevices::ActionAmount(Action action) const
{
    if (ActionDown(action))
        return 1.0f;
    const StickVector s = LeftStick();
    switch (action) {
    case Action::MoveForward: return s.y < 0 ? -s.y : 0.0f;
    case Action::MoveBack: return s.y > 0 ? s.y : 0.0f;
    case Action::StrafeLeft: return s.x < 0 ? -s.x : 0.0f;
    case Action::StrafeRight: return s.x > 0 ? s.x : 0.0f;
    default: return 0.0f;
    }
}

StickVector InputDevices::LeftStick() const
{
    return RadialDeadZone(pad_.Axis(platform::GamepadAxis::LeftX), pad_.Axis(platform::GamepadAxis::LeftY),
                          kLeftStickDeadZone);
}

StickVector InputDevices::RightStick() const
{
    return RadialDeadZone(pad_.Axis(platform::GamepadAxis::RightX), pad_.Axis(platform::GamepadAxis::RightY),
                          kRightStickDeadZone);
}
