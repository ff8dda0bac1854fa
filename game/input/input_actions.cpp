/*
 * Holds the names and default controls of the player's actions and the rules for changing them.
 * Constant tables link action numbers and control codes to config names and windows-1250 captions.
 * DefaultBindings fills a set of bindings and BindControl alters it, using FindControl to keep a
 * control from standing on two places of a device. ControlConfigName and ParseControl turn a
 * control into config text and back through the same tables, while ControlCaption makes the text
 * for the screen. The bindings belong to the caller; no state is kept here.
 */
#include "game/input/input_actions.h"

#include "game/base/text_case.h"
#include "platform/gamepad.h"
#include "platform/key_codes.h"

#include <cstdio>

namespace {

struct ActionInfo {
    const char* caption; // windows-1250
    const char* configName;
};

// Indexed by the number of the Action, so the rows must keep the order of the enum. A caption is
// split where a letter that is also a hex digit follows an escape: unsplit, the e and d after \xF8
// would be read as part of the number.
constexpr ActionInfo kActions[kActionCount] = {
    {"Vp\xF8"
     "ed",
     "move_forward"},
    {"Vzad", "move_back"},
    {"\xDAkrok vlevo", "strafe_left"},
    {"\xDAkrok vpravo", "strafe_right"},
    {"Oto\xE8"
     "en\xED vlevo",
     "turn_left"},
    {"Oto\xE8"
     "en\xED vpravo",
     "turn_right"},
    {"Skok", "jump"},
    {"St\xF8"
     "elba",
     "fire"},
    {"Mluvit", "talk"},
    {"Zbra\xF2 1", "weapon1"},
    {"Zbra\xF2 2", "weapon2"},
    {"Zbra\xF2 3", "weapon3"},
    {"Zbra\xF2 4", "weapon4"},
    {"Zbra\xF2 5", "weapon5"},
    {"Dal\x9A\xED zbra\xF2", "weapon_next"},
    {"P\xF8"
     "edchoz\xED zbra\xF2",
     "weapon_previous"},
    {"Jin\xE1 hudba", "music"},
    {"Konzole", "console"},
    {"Sn\xEDmek obrazovky", "screenshot"},
    {"Okno / cel\xE1 obrazovka", "full_screen"},
    {"Menu", "menu"},
    {"Zp\xECt", "back"},
};

struct KeyName {
    uint8_t code;
    const char* name;
};

// Every key the keyboard reports, by the name brezal.cfg and the screen use.
constexpr KeyName kKeyNames[] = {
    {dik::kEscape, "Escape"},
    {dik::k1, "1"},
    {dik::k2, "2"},
    {dik::k3, "3"},
    {dik::k4, "4"},
    {dik::k5, "5"},
    {dik::k6, "6"},
    {dik::k7, "7"},
    {dik::k8, "8"},
    {dik::k9, "9"},
    {dik::k0, "0"},
    {dik::kMinus, "Minus"},
    {dik::kEquals, "Equals"},
    {dik::kBack, "Backspace"},
    {dik::kTab, "Tab"},
    {dik::kQ, "Q"},
    {dik::kW, "W"},
    {dik::kE, "E"},
    {dik::kR, "R"},
    {dik::kT, "T"},
    {dik::kY, "Y"},
    {dik::kU, "U"},
    {dik::kI, "I"},
    {dik::kO, "O"},
    {dik::kP, "P"},
    {dik::kLBracket, "LeftBracket"},
    {dik::kRBracket, "RightBracket"},
    {dik::kReturn, "Return"},
    {dik::kLControl, "Ctrl"},
    {dik::kA, "A"},
    {dik::kS, "S"},
    {dik::kD, "D"},
    {dik::kF, "F"},
    {dik::kG, "G"},
    {dik::kH, "H"},
    {dik::kJ, "J"},
    {dik::kK, "K"},
    {dik::kL, "L"},
    {dik::kSemicolon, "Semicolon"},
    {dik::kApostrophe, "Apostrophe"},
    {dik::kGrave, "Grave"},
    {dik::kLShift, "Shift"},
    {dik::kBackslash, "Backslash"},
    {dik::kZ, "Z"},
    {dik::kX, "X"},
    {dik::kC, "C"},
    {dik::kV, "V"},
    {dik::kB, "B"},
    {dik::kN, "N"},
    {dik::kM, "M"},
    {dik::kComma, "Comma"},
    {dik::kPeriod, "Period"},
    {dik::kSlash, "Slash"},
    {dik::kMultiply, "NumMultiply"},
    {dik::kLMenu, "Alt"},
    {dik::kSpace, "Space"},
    {dik::kCapital, "CapsLock"},
    {dik::kF1, "F1"},
    {dik::kF2, "F2"},
    {dik::kF3, "F3"},
    {dik::kF4, "F4"},
    {dik::kF5, "F5"},
    {dik::kF6, "F6"},
    {dik::kF7, "F7"},
    {dik::kF8, "F8"},
    {dik::kF9, "F9"},
    {dik::kF10, "F10"},
    {dik::kNumLock, "NumLock"},
    {dik::kScroll, "ScrollLock"},
    {dik::kNumpad7, "Num7"},
    {dik::kNumpad8, "Num8"},
    {dik::kNumpad9, "Num9"},
    {dik::kSubtract, "NumMinus"},
    {dik::kNumpad4, "Num4"},
    {dik::kNumpad5, "Num5"},
    {dik::kNumpad6, "Num6"},
    {dik::kAdd, "NumPlus"},
    {dik::kNumpad1, "Num1"},
    {dik::kNumpad2, "Num2"},
    {dik::kNumpad3, "Num3"},
    {dik::kNumpad0, "Num0"},
    {dik::kDecimal, "NumPeriod"},
    {dik::kF11, "F11"},
    {dik::kF12, "F12"},
    {dik::kNumpadEnter, "NumEnter"},
    {dik::kDivide, "NumDivide"},
    {dik::kHome, "Home"},
    {dik::kUp, "Up"},
    {dik::kPrior, "PageUp"},
    {dik::kLeft, "Left"},
    {dik::kRight, "Right"},
    {dik::kEnd, "End"},
    {dik::kDown, "Down"},
    {dik::kNext, "PageDown"},
    {dik::kInsert, "Insert"},
    {dik::kDelete, "Delete"},
};

// Gamepad codes in brezal.cfg (the names of the controller-mapping standard) and on the screen.
constexpr const char* kPadConfigNames[kPadControlCount] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "lefttrigger",
    "righttrigger",
};
// Parallel to kPadConfigNames and indexed by the same gamepad code, so both tables change
// together. The last two rows are codes 15 and 16, kPadLeftTrigger and kPadRightTrigger.
constexpr const char* kPadCaptions[kPadControlCount] = {
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Guide",
    "Start",
    "L3",
    "R3",
    "LB",
    "RB",
    "K\xF8\xED\x9E nahoru",
    "K\xF8\xED\x9E dol\xF9",
    "K\xF8\xED\x9E vlevo",
    "K\xF8\xED\x9E vpravo",
    "LT",
    "RT",
};

constexpr const char* kMouseConfigNames[4] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4"};
constexpr const char* kMouseCaptions[4] = {
    "Lev\xE9 tla\xE8\xEDtko",
    "Prav\xE9 tla\xE8\xEDtko",
    "Prost\xF8"
    "edn\xED tla\xE8\xEDtko",
    "Bo\xE8"
    "n\xED tla\xE8\xEDtko",
};
constexpr const char* kWheelConfigNames[2] = {"WheelUp", "WheelDown"};
constexpr const char* kWheelCaptions[2] = {"Kole\xE8ko nahoru", "Kole\xE8ko dol\xF9"};

// Keys the screen names in Czech; the others it names as brezal.cfg does.
constexpr KeyName kKeyCaptions[] = {
    {dik::kUp, "\x8Aipka nahoru"},    {dik::kDown, "\x8Aipka dol\xF9"}, {dik::kLeft, "\x8Aipka vlevo"},
    {dik::kRight, "\x8Aipka vpravo"}, {dik::kSpace, "Mezern\xEDk"},     {dik::kReturn, "Enter"},
};

const char* KeyCaption(uint8_t code)
{
    for (const auto& k : kKeyCaptions)
        if (k.code == code)
            return k.name;
    return nullptr;
}

// Gives null for a code without a row, so callers check before using it as text. A function hides
// a struct of the same name in its scope: below this point plain KeyName is the function, and
// tables of the struct have to stand above.
const char* KeyName(uint8_t code)
{
    for (const auto& k : kKeyNames)
        if (k.code == code)
            return k.name;
    return nullptr;
}

bool ParseKey(std::string_view name, uint8_t& code)
{
    for (const auto& k : kKeyNames) {
        if (SameIgnoringCase(name, k.name)) {
            code = k.code;
            return true;
        }
    }
    return false;
}

// The position found is the control's code: "x" stands third in kPadConfigNames and gives 2. The
// longest table has 17 names, so the cast to uint8_t loses nothing.
template <std::size_t N>
bool ParseIndex(std::string_view name, const char* const (&names)[N], uint8_t& index)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (SameIgnoringCase(name, names[i])) {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

ActionControls Keys(Control first, Control second = {}) { return {first, second}; }

} // namespace

// False for the right-hand Shift, Ctrl and Alt, which have no row in kKeyNames; ModifierOf turns
// them into the left-hand key, which has one.
bool NamedKey(uint8_t key) { return KeyName(key) != nullptr; }

uint8_t ModifierOf(uint8_t key)
{
    switch (key) {
    case dik::kLShift:
    case dik::kRShift: return dik::kLShift;
    case dik::kLControl:
    case dik::kRControl: return dik::kLControl;
    case dik::kLMenu:
    case dik::kRMenu: return dik::kLMenu;
    default: return 0;
    }
}

// Places not named here stay unbound: the turning actions have no control on either device, and
// the direct weapon choices, music, console, screenshot and full screen have none on the gamepad.
// Each control appears once per device, as the swap in BindControl expects.
ActionBindings DefaultBindings()
{
    ActionBindings b;
    auto key = [&b](Action a, ActionControls c) { b.keyboard[static_cast<std::size_t>(a)] = c; };
    auto pad = [&b](Action a, ActionControls c) { b.pad[static_cast<std::size_t>(a)] = c; };
    key(Action::MoveForward, Keys(KeyControl(dik::kUp), KeyControl(dik::kW)));
    key(Action::MoveBack, Keys(KeyControl(dik::kDown), KeyControl(dik::kS)));
    key(Action::StrafeLeft, Keys(KeyControl(dik::kLeft), KeyControl(dik::kA)));
    key(Action::StrafeRight, Keys(KeyControl(dik::kRight), KeyControl(dik::kD)));
    key(Action::Jump, Keys(KeyControl(dik::kLShift), KeyControl(dik::kSpace)));
    key(Action::Fire, Keys(MouseControl(0)));
    key(Action::Talk, Keys(MouseControl(1)));
    key(Action::Weapon1, Keys(KeyControl(dik::k1)));
    key(Action::Weapon2, Keys(KeyControl(dik::k2)));
    key(Action::Weapon3, Keys(KeyControl(dik::k3)));
    key(Action::Weapon4, Keys(KeyControl(dik::k4)));
    key(Action::Weapon5, Keys(KeyControl(dik::k5)));
    key(Action::WeaponNext, Keys(WheelControl(kWheelUp)));
    key(Action::WeaponPrevious, Keys(WheelControl(kWheelDown)));
    key(Action::Music, Keys(KeyControl(dik::kM)));
    key(Action::Console, Keys(KeyControl(dik::kGrave)));
    key(Action::Screenshot, Keys(KeyControl(dik::kF12)));
    key(Action::FullScreen, Keys(KeyControl(dik::kReturn, dik::kLMenu)));

    // The button's enum value is used as the gamepad code, so the order of platform::GamepadButton
    // has to agree with kPadConfigNames and kPadCaptions.
    auto button = [](platform::GamepadButton g) { return PadControl(static_cast<uint8_t>(g)); };
    using platform::GamepadButton;
    pad(Action::MoveForward, Keys(button(GamepadButton::DPadUp)));
    pad(Action::MoveBack, Keys(button(GamepadButton::DPadDown)));
    pad(Action::StrafeLeft, Keys(button(GamepadButton::DPadLeft)));
    pad(Action::StrafeRight, Keys(button(GamepadButton::DPadRight)));
    pad(Action::Jump, Keys(button(GamepadButton::A)));
    pad(Action::Fire, Keys(PadControl(kPadRightTrigger)));
    pad(Action::Talk, Keys(PadControl(kPadLeftTrigger), button(GamepadButton::X)));
    pad(Action::WeaponNext, Keys(button(GamepadButton::RightShoulder), button(GamepadButton::Y)));
    pad(Action::WeaponPrevious, Keys(button(GamepadButton::LeftShoulder)));
    pad(Action::Menu, Keys(button(GamepadButton::Start)));
    pad(Action::Back, Keys(button(GamepadButton::B)));
    return b;
}

bool Bindable(Action action, BindingDevice device)
{
    if (action == Action::Count)
        return false;
    if (device == BindingDevice::Keyboard)
        return action != Action::Menu && action != Action::Back;
    return true;
}

// An unbound control fits both devices; without that BindControl could not clear a place.
bool ControlOfDevice(const Control& control, BindingDevice device)
{
    switch (control.kind) {
    case ControlKind::None: return true;
    case ControlKind::Key:
    case ControlKind::MouseButton:
    case ControlKind::Wheel: return device == BindingDevice::Keyboard;
    case ControlKind::PadButton: return device == BindingDevice::Pad;
    }
    return false;
}

// Returns the first match, by action and then by slot. An unbound control counts as found nowhere,
// otherwise clearing a place would swap it with the first empty slot. Kind, code and modifier are
// all compared, so Return and Alt+Return are different controls.
BindingPlace FindControl(const ActionBindings& bindings, BindingDevice device, const Control& control)
{
    if (!control.bound())
        return {};
    for (int a = 0; a < kActionCount; ++a) {
        const ActionControls& c = bindings.Of(device, static_cast<Action>(a));
        for (int s = 0; s < kBindingSlots; ++s)
            if (c[static_cast<std::size_t>(s)] == control)
                return {static_cast<Action>(a), s};
    }
    return {};
}

// Bad input leaves the bindings alone and returns an empty outcome, the same as a bind that
// displaced nothing. From the defaults, binding W to slot 0 of Jump finds W on slot 1 of
// MoveForward: that slot receives the left Shift, Jump receives W, and the outcome reports both.
BindOutcome BindControl(ActionBindings& bindings, BindingDevice device, Action action, int slot, const Control& control)
{
    BindOutcome outcome;
    if (!Bindable(action, device) || slot < 0 || slot >= kBindingSlots || !ControlOfDevice(control, device))
        return outcome;
    Control& place = bindings.Of(device, action)[static_cast<std::size_t>(slot)];
    const BindingPlace other = FindControl(bindings, device, control);
    // Binding a control to the place it already holds is no swap; without the second test the
    // outcome would report the place as displaced by itself.
    if (other.found() && !(other.action == action && other.slot == slot)) {
        outcome.displaced = other;
        outcome.given = place;
        bindings.Of(device, other.action)[static_cast<std::size_t>(other.slot)] = place;
    }
    // Has to come last: `place` refers into the bindings, and its old control is needed for the
    // swap above.
    place = control;
    return outcome;
}

const char* ActionCaption(Action action)
{
    return action < Action::Count ? kActions[static_cast<int>(action)].caption : "";
}

const char* ActionConfigName(Action action)
{
    return action < Action::Count ? kActions[static_cast<int>(action)].configName : "";
}

// A code outside its table, or a key without a name, becomes "none"; a modifier without a name is
// dropped and the key written alone.
std::string ControlConfigName(const Control& c)
{
    switch (c.kind) {
    case ControlKind::None: return "none";
    case ControlKind::Key: {
        const char* key = KeyName(c.code);
        const char* modifier = c.modifier ? KeyName(c.modifier) : nullptr;
        if (!key)
            return "none";
        return modifier ? std::string(modifier) + "+" + key : std::string(key);
    }
    case ControlKind::MouseButton: return c.code < 4 ? kMouseConfigNames[c.code] : "none";
    case ControlKind::Wheel: return c.code < 2 ? kWheelConfigNames[c.code] : "none";
    case ControlKind::PadButton: return c.code < kPadControlCount ? kPadConfigNames[c.code] : "none";
    }
    return "none";
}

// Prefers the caption of a key to its config name, so Alt+Return reads "Alt+Enter" here. The text
// is returned by value, with no buffer to free. An unbound control or an unknown code shows as a
// dash.
ControlText ControlCaption(const Control& c)
{
    ControlText out;
    // snprintf ends the text with a zero and cuts it to the 39 characters that fit before it.
    auto put = [&out](const char* modifier, const char* name) {
        if (modifier)
            std::snprintf(out.text, sizeof out.text, "%s+%s", modifier, name);
        else
            std::snprintf(out.text, sizeof out.text, "%s", name);
    };
    switch (c.kind) {
    case ControlKind::None: put(nullptr, "-"); break;
    case ControlKind::Key: {
        const char* caption = KeyCaption(c.code);
        const char* name = KeyName(c.code);
        if (!caption && !name)
            put(nullptr, "-");
        else
            put(c.modifier ? KeyName(c.modifier) : nullptr, caption ? caption : name);
        break;
    }
    case ControlKind::MouseButton: put(nullptr, c.code < 4 ? kMouseCaptions[c.code] : "-"); break;
    case ControlKind::Wheel: put(nullptr, c.code < 2 ? kWheelCaptions[c.code] : "-"); break;
    case ControlKind::PadButton: put(nullptr, c.code < kPadControlCount ? kPadCaptions[c.code] : "-"); break;
    }
    return out;
}

// Writes `out` only on success. The device decides what a name means: "x" is a button on the
// gamepad and a key on the keyboard. On the keyboard side, mouse and wheel names are tried before
// keys.
bool ParseControl(std::string_view name, BindingDevice device, Control& out)
{
    uint8_t code = 0;
    if (SameIgnoringCase(name, "none")) {
        out = Control{};
        return true;
    }
    if (device == BindingDevice::Pad) {
        if (!ParseIndex(name, kPadConfigNames, code))
            return false;
        out = PadControl(code);
        return true;
    }
    if (ParseIndex(name, kMouseConfigNames, code)) {
        out = MouseControl(code);
        return true;
    }
    if (ParseIndex(name, kWheelConfigNames, code)) {
        out = WheelControl(code);
        return true;
    }
    const std::size_t plus = name.find('+');
    // A plus sign in first position leaves no modifier; such a name goes on to the plain key
    // search, where no name has a plus sign, and is refused.
    if (plus != std::string_view::npos && plus > 0) {
        uint8_t modifier = 0;
        // The first part must be a left-hand modifier and the second an ordinary key: "Alt+Return"
        // passes, while "A+Return" fails on the first part and "Ctrl+Shift" on the second.
        if (!ParseKey(name.substr(0, plus), modifier) || ModifierOf(modifier) != modifier ||
            !ParseKey(name.substr(plus + 1), code) || ModifierOf(code) != 0)
            return false;
        out = KeyControl(code, modifier);
        return true;
    }
    if (!ParseKey(name, code))
        return false;
    out = KeyControl(code);
    return true;
}
