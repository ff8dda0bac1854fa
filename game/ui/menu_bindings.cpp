/*
 * Runs the two binding screens: lists each action with its controls, waits for a new control and
 * stores the result. The rows are rebuilt from the configuration on each call, so following,
 * acting and drawing agree on them. What lasts between frames is in e.settingsScreen: the wait
 * (capture), the list positions and the age of the message. While capture.active is set,
 * BindingsScreenActions passes control to RunCapture and the list stands still.
 */
#include "game/ui/menu_bindings.h"

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/ui/menu_options.h"
#include "game/ui/menu_settings.h"
#include "platform/key_codes.h"

#include <cstdio>

namespace {

// A wait for a control ends by itself after this long (a gamepad alone has no Escape).
constexpr uint32_t kCaptureTimeoutMs = 8000;

// The index into settingsScreen.lists; each device has its own entry, so the two screens keep
// separate list states.
int ListIndex(BindingDevice device) { return device == BindingDevice::Keyboard ? 1 : 2; }

// Ties rows to their meaning: actions[r] is the action on row r for r below actionRows, after
// which come the reset row and the way back.
struct BindingRows {
    OptionList list;
    Action actions[kMaxOptionRows] = {};
    int actionRows = 0;
    int resetRow = -1;
    int backRow = -1;
};

BindingRows BindingList(const Engine& e, BindingDevice device)
{
    BindingRows rows;
    rows.list.columns = 2;
    const BindingCapture& capture = e.settingsScreen.capture;
    for (int a = 0; a < kActionCount; ++a) {
        const Action action = static_cast<Action>(a);
        // Skipped actions leave no gap: if only action 2 cannot be bound, action 3 stands on row
        // 2. BindingRowOf counts the same way and must stay in step.
        if (!Bindable(action, device))
            continue;
        OptionRow& row = rows.list.Add(ActionCaption(action), 2);
        const ActionControls& controls = e.config.input.bindings.Of(device, action);
        for (int s = 0; s < kBindingSlots; ++s) {
            const bool waiting = capture.active && capture.action == action && capture.slot == s;
            std::snprintf(row.value[s], kOptionValueBytes, "%s",
                          waiting ? "..." : ControlCaption(controls[std::size_t(s)]).text);
        }
        rows.actions[rows.actionRows++] = action;
    }
    // The count before Add is the index the new row gets.
    rows.resetRow = rows.list.count;
    // The string is split because a hex escape takes in all hex digits that follow: unsplit, the
    // "c" after \xFD would become part of the escape.
    rows.list.Add("V\xFD"
                  "choz\xED ovl\xE1"
                  "d\xE1n\xED",
                  0);
    rows.backRow = rows.list.count;
    rows.list.Add("Zp\xECt", 0);
    return rows;
}

void StartCapture(Engine& e, BindingDevice device, Action action, int slot)
{
    BindingCapture& c = e.settingsScreen.capture;
    // Starting from a fresh value drops the modifier and the elapsed time of an earlier wait.
    c = BindingCapture{};
    c.active = true;
    c.device = device;
    c.action = action;
    c.slot = static_cast<int8_t>(slot);
    if (device == BindingDevice::Keyboard)
        ShowSettingsMessage(e,
                            "Stiskn\xECte kl\xE1vesu nebo tla\xE8\xEDtko my\x9Ai pro: %s (Esc "
                            "zru\x9A\xED, Backspace sma\x9E"
                            "e)",
                            ActionCaption(action));
    else
        ShowSettingsMessage(e,
                            "Stiskn\xECte tla\xE8\xEDtko gamepadu pro: %s (Esc zru\x9A\xED, Backspace sma\x9E"
                            "e)",
                            ActionCaption(action));
}

void EndCapture(Engine& e)
{
    e.settingsScreen.capture.active = false;
    // Marks the prompt as expired; on the gamepad screen this lets DrawBindingsScreen show the
    // gamepad line again.
    e.settingsScreen.messageTimeMs = kSettingsMessageMs;
}

void Bind(Engine& e, const Control& control)
{
    const BindingCapture c = e.settingsScreen.capture;
    // Has to come before ShowSettingsMessage, since it would otherwise expire the message about
    // the displaced control.
    EndCapture(e);
    const BindOutcome outcome = BindControl(e.config.input.bindings, c.device, c.action, c.slot, control);
    if (outcome.displaced.found())
        ShowSettingsMessage(e,
                            "Ovl\xE1"
                            "d\xE1n\xED %s bylo u akce %s, ta m\xE1 nyn\xED %s.",
                            ControlCaption(control).text, ActionCaption(outcome.displaced.action),
                            outcome.given.bound() ? ControlCaption(outcome.given).text : "nic");
    StoreSettings(e);
}

// The first named key pressed since the last poll (modifiers too), or 0.
uint8_t PressedKey(const InputDevices& in)
{
    for (int k = 1; k < 256; ++k) {
        const auto key = static_cast<uint8_t>(k);
        // Escape and Backspace are left out because RunCapture uses them to cancel and to clear.
        // With several keys pressed at once the lowest code wins.
        if (key != dik::kEscape && key != dik::kBack && in.KeyPressed(key) && (NamedKey(key) || ModifierOf(key)))
            return key;
    }
    return 0;
}

// A key, a mouse button or the wheel; a modifier waits for the key it may come with.
bool CaptureKeyboard(Engine& e, Control& out)
{
    const InputDevices& in = *e.input;
    BindingCapture& c = e.settingsScreen.capture;
    const uint8_t key = PressedKey(in);
    // Second stage, with a modifier already pressed. Ctrl followed by K binds the pair; Ctrl let
    // go alone binds Ctrl itself. Until one of these happens, mouse buttons and the wheel are not
    // looked at.
    if (c.modifier) {
        // Tested before the release, so a key arriving in the same frame as the release still
        // gives the pair.
        if (key && !ModifierOf(key)) {
            out = KeyControl(key, c.modifier);
            return true;
        }
        if (!in.ControlDown(KeyControl(c.modifier))) {
            out = KeyControl(c.modifier);
            return true;
        }
        return false;
    }
    if (key && ModifierOf(key)) {
        // Only remembered here; the modifier is bound, alone or with a key, in a later frame.
        c.modifier = ModifierOf(key);
        return false;
    }
    if (key) {
        out = KeyControl(key);
        return true;
    }
    for (uint8_t b = 0; b < 4; ++b) {
        if (in.ButtonPressed(b)) {
            out = MouseControl(b);
            return true;
        }
    }
    if (in.mouseDZ != 0) {
        out = WheelControl(in.mouseDZ > 0 ? kWheelUp : kWheelDown);
        return true;
    }
    return false;
}

bool CapturePad(const Engine& e, Control& out)
{
    for (uint8_t code = 0; code < kPadControlCount; ++code) {
        if (e.input->ControlPressed(PadControl(code))) {
            out = PadControl(code);
            return true;
        }
    }
    return false;
}

void RunCapture(Engine& e)
{
    BindingCapture& c = e.settingsScreen.capture;
    c.elapsedMs += static_cast<uint32_t>(e.clock.frameMs);
    e.settingsScreen.messageTimeMs = 0; // the prompt stays while the screen waits
    const InputDevices& in = *e.input;
    // Tested before anything can be bound, so cancelling or running out of time leaves the
    // bindings untouched.
    if (in.KeyPressed(dik::kEscape) || c.elapsedMs > kCaptureTimeoutMs) {
        EndCapture(e);
        return;
    }
    if (in.KeyPressed(dik::kBack)) {
        // An empty control clears the place, and going through Bind ends the wait and stores the
        // change as well.
        Bind(e, Control{});
        return;
    }
    Control control;
    if (c.device == BindingDevice::Keyboard ? CaptureKeyboard(e, control) : CapturePad(e, control))
        Bind(e, control);
}

void ResetDevice(Engine& e, BindingDevice device)
{
    const ActionBindings defaults = DefaultBindings();
    // Only the given device's controls are replaced; those of the other device stay.
    for (int a = 0; a < kActionCount; ++a)
        e.config.input.bindings.Of(device, static_cast<Action>(a)) = defaults.Of(device, static_cast<Action>(a));
    ShowSettingsMessage(e, "V\xFD"
                           "choz\xED ovl\xE1"
                           "d\xE1n\xED je zp\xECt.");
    StoreSettings(e);
}

// Returns either a literal or `out` itself, so the caller's buffer must last as long as the text
// is in use.
const char* PadLine(const Engine& e, char (&out)[kSettingsMessageBytes])
{
    const platform::GamepadSnapshot& pad = e.input->pad();
    if (!pad.connected)
        return "Gamepad nen\xED p\xF8ipojen.";
    std::snprintf(out, sizeof out, "Gamepad: %s", pad.name);
    return out;
}

} // namespace

int BindingRowOf(Action action, BindingDevice device)
{
    if (!Bindable(action, device))
        return -1;
    int row = 0;
    // Counts the bindable actions before this one, which is its row in BindingList.
    for (int a = 0; a < static_cast<int>(action); ++a)
        row += Bindable(static_cast<Action>(a), device) ? 1 : 0;
    return row;
}

int BindingResetRow(BindingDevice device)
{
    // The reset row follows directly after the actions, so their number is its index.
    int rows = 0;
    for (int a = 0; a < kActionCount; ++a)
        rows += Bindable(static_cast<Action>(a), device) ? 1 : 0;
    return rows;
}

void FollowBindingsScreen(Engine& e, BindingDevice device)
{
    if (e.settingsScreen.capture.active)
        return; // every key goes to the binding
    FollowOptionList(e, BindingList(e, device).list, e.settingsScreen.lists[std::size_t(ListIndex(device))]);
}

void BindingsScreenActions(Engine& e, BindingDevice device, bool click, bool escape)
{
    if (e.settingsScreen.capture.active) {
        // The wait reads Escape itself, so `escape` must not also leave the screen, nor a click
        // choose another row.
        RunCapture(e);
        return;
    }
    if (escape) {
        RequestModeChange(e, kModeSettings);
        return;
    }
    const BindingRows rows = BindingList(e, device);
    const OptionEvent event =
        OptionListEvent(e, rows.list, e.settingsScreen.lists[std::size_t(ListIndex(device))], click);
    if (event.kind != OptionEvent::Use)
        return;
    // Tested first because `actions` is filled only up to actionRows. The column is the slot to
    // bind. The wait is read from the next call on, so the press that chose the place is not
    // examined in this one.
    if (event.row < rows.actionRows)
        StartCapture(e, device, rows.actions[event.row], event.column);
    else if (event.row == rows.resetRow)
        ResetDevice(e, device);
    else if (event.row == rows.backRow)
        RequestModeChange(e, kModeSettings);
}

void DrawBindingsScreen(Engine& e, BindingDevice device, const char* message, uint32_t t, uint8_t phase)
{
    char padLine[kSettingsMessageBytes];
    const bool keyboard = device == BindingDevice::Keyboard;
    // The gamepad line takes over only when the last message has expired; RunCapture holds the age
    // at 0, which keeps its prompt on the screen.
    if (!keyboard && e.settingsScreen.messageTimeMs >= kSettingsMessageMs)
        message = PadLine(e, padLine);
    DrawOptionList(e, keyboard ? "Kl\xE1vesnice a my\x9A" : "Gamepad", BindingList(e, device).list,
                   e.settingsScreen.lists[std::size_t(ListIndex(device))], message, t, phase);
}
