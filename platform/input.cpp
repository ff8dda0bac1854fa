/*
 * Turns SDL's keyboard and mouse state into key snapshots and mouse records, and offers a scripted
 * queue behind the same interface. The SDL source must acquire a device before reading it; each
 * read checks the window's focus first and reports a loss once. Successful reads merge the current
 * state with the presses the window has gathered, so a tap shorter than the poll interval still
 * shows. In the scripted source the keyboard read advances the queue and the mouse read returns
 * the rest of that same frame.
 */
#include "platform/input.h"

#include "platform/key_codes.h"
#include "platform/window.h"

#include <SDL.h>
#include <array>
#include <bitset>
#include <cstring>

namespace platform {
namespace {

// SDL scancode -> DirectInput key code (0 = no such key).
std::array<uint8_t, SDL_NUM_SCANCODES> BuildKeyMap()
{
    std::array<uint8_t, SDL_NUM_SCANCODES> m{};
    // SDL numbers A to Z alphabetically, while DirectInput codes follow the rows of the keyboard,
    // so letters need a table instead of an offset.
    const uint8_t letters[26] = {dik::kA, dik::kB, dik::kC, dik::kD, dik::kE, dik::kF, dik::kG, dik::kH, dik::kI,
                                 dik::kJ, dik::kK, dik::kL, dik::kM, dik::kN, dik::kO, dik::kP, dik::kQ, dik::kR,
                                 dik::kS, dik::kT, dik::kU, dik::kV, dik::kW, dik::kX, dik::kY, dik::kZ};
    for (int i = 0; i < 26; ++i)
        m[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 9; ++i)
        m[SDL_SCANCODE_1 + i] = static_cast<uint8_t>(dik::k1 + i);
    m[SDL_SCANCODE_0] = dik::k0;
    for (int i = 0; i < 10; ++i)
        m[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(dik::kF1 + i);
    m[SDL_SCANCODE_F11] = dik::kF11;
    m[SDL_SCANCODE_F12] = dik::kF12;
    m[SDL_SCANCODE_ESCAPE] = dik::kEscape;
    m[SDL_SCANCODE_MINUS] = dik::kMinus;
    m[SDL_SCANCODE_EQUALS] = dik::kEquals;
    m[SDL_SCANCODE_BACKSPACE] = dik::kBack;
    m[SDL_SCANCODE_TAB] = dik::kTab;
    m[SDL_SCANCODE_LEFTBRACKET] = dik::kLBracket;
    m[SDL_SCANCODE_RIGHTBRACKET] = dik::kRBracket;
    m[SDL_SCANCODE_RETURN] = dik::kReturn;
    m[SDL_SCANCODE_LCTRL] = dik::kLControl;
    m[SDL_SCANCODE_SEMICOLON] = dik::kSemicolon;
    m[SDL_SCANCODE_APOSTROPHE] = dik::kApostrophe;
    m[SDL_SCANCODE_GRAVE] = dik::kGrave;
    m[SDL_SCANCODE_LSHIFT] = dik::kLShift;
    m[SDL_SCANCODE_BACKSLASH] = dik::kBackslash;
    m[SDL_SCANCODE_COMMA] = dik::kComma;
    m[SDL_SCANCODE_PERIOD] = dik::kPeriod;
    m[SDL_SCANCODE_SLASH] = dik::kSlash;
    m[SDL_SCANCODE_RSHIFT] = dik::kRShift;
    m[SDL_SCANCODE_KP_MULTIPLY] = dik::kMultiply;
    m[SDL_SCANCODE_LALT] = dik::kLMenu;
    m[SDL_SCANCODE_SPACE] = dik::kSpace;
    m[SDL_SCANCODE_CAPSLOCK] = dik::kCapital;
    m[SDL_SCANCODE_NUMLOCKCLEAR] = dik::kNumLock;
    m[SDL_SCANCODE_SCROLLLOCK] = dik::kScroll;
    m[SDL_SCANCODE_KP_7] = dik::kNumpad7;
    m[SDL_SCANCODE_KP_8] = dik::kNumpad8;
    m[SDL_SCANCODE_KP_9] = dik::kNumpad9;
    m[SDL_SCANCODE_KP_MINUS] = dik::kSubtract;
    m[SDL_SCANCODE_KP_4] = dik::kNumpad4;
    m[SDL_SCANCODE_KP_5] = dik::kNumpad5;
    m[SDL_SCANCODE_KP_6] = dik::kNumpad6;
    m[SDL_SCANCODE_KP_PLUS] = dik::kAdd;
    m[SDL_SCANCODE_KP_1] = dik::kNumpad1;
    m[SDL_SCANCODE_KP_2] = dik::kNumpad2;
    m[SDL_SCANCODE_KP_3] = dik::kNumpad3;
    m[SDL_SCANCODE_KP_0] = dik::kNumpad0;
    m[SDL_SCANCODE_KP_PERIOD] = dik::kDecimal;
    m[SDL_SCANCODE_KP_ENTER] = dik::kNumpadEnter;
    m[SDL_SCANCODE_RCTRL] = dik::kRControl;
    m[SDL_SCANCODE_KP_DIVIDE] = dik::kDivide;
    m[SDL_SCANCODE_RALT] = dik::kRMenu;
    m[SDL_SCANCODE_HOME] = dik::kHome;
    m[SDL_SCANCODE_UP] = dik::kUp;
    m[SDL_SCANCODE_PAGEUP] = dik::kPrior;
    m[SDL_SCANCODE_LEFT] = dik::kLeft;
    m[SDL_SCANCODE_RIGHT] = dik::kRight;
    m[SDL_SCANCODE_END] = dik::kEnd;
    m[SDL_SCANCODE_DOWN] = dik::kDown;
    m[SDL_SCANCODE_PAGEDOWN] = dik::kNext;
    m[SDL_SCANCODE_INSERT] = dik::kInsert;
    m[SDL_SCANCODE_DELETE] = dik::kDelete;
    return m;
}

const std::array<uint8_t, SDL_NUM_SCANCODES>& KeyMap()
{
    static const auto map = BuildKeyMap();
    return map;
}

} // namespace

SdlInputSource::~SdlInputSource() { UnacquireMouse(); }

// Like a foreground device: losing the focus unacquires it; the first read after that reports the
// loss, later ones report that the device is not acquired, and acquiring fails until the window
// has the focus again.
DeviceRead SdlInputSource::LostOrNotAcquired(DeviceState& device)
{
    if (device.lostPending) {
        device.lostPending = false;
        return DeviceRead::InputLost;
    }
    return DeviceRead::NotAcquired;
}

void SdlInputSource::TrackFocus(DeviceState& device)
{
    if (device.acquired && !window_.focused()) {
        device.acquired = false;
        device.lostPending = true;
    }
}

bool SdlInputSource::AcquireKeyboard()
{
    // A failed attempt also drops the pending loss, so the next read then gives NotAcquired rather
    // than InputLost.
    keyboard_.lostPending = false;
    keyboard_.acquired = window_.focused();
    // Presses made while the keyboard was not ours are not the game's.
    if (keyboard_.acquired)
        window_.TakeKeyPresses();
    return keyboard_.acquired;
}

bool SdlInputSource::AcquireMouse()
{
    mouse_.lostPending = false;
    if (!window_.focused())
        return false;
    // Only the change from released to acquired resets the counters. Acquiring again while held
    // keeps motion, wheel and clicks that have not been read yet.
    if (!mouse_.acquired) {
        SDL_SetRelativeMouseMode(SDL_TRUE);
        SDL_GetRelativeMouseState(nullptr, nullptr); // count motion from now on
        window_.TakeWheel();
        window_.TakeButtonPresses();
        mouse_.acquired = true;
    }
    return true;
}

void SdlInputSource::UnacquireMouse()
{
    if (mouse_.acquired) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        mouse_.acquired = false;
    }
}

DeviceRead SdlInputSource::ReadKeyboard(uint8_t keys[256])
{
    TrackFocus(keyboard_);
    if (!keyboard_.acquired)
        return LostOrNotAcquired(keyboard_);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // A key pressed since the last read counts as down even if it is up again by now.
    const std::bitset<512> presses = window_.TakeKeyPresses();
    std::memset(keys, 0, 256);
    const auto& map = KeyMap();
    // Scancodes without a key code map to 0 and are skipped, so keys[0] stays clear. If Escape is
    // tapped and released between two reads, its state is 0 but its press bit is set, and
    // keys[dik::kEscape] becomes 0x80.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const bool down = (sc < count && state[sc]) || (static_cast<std::size_t>(sc) < presses.size() && presses[sc]);
        if (down && map[sc])
            keys[map[sc]] = 0x80;
    }
    return DeviceRead::Ok;
}

DeviceRead SdlInputSource::ReadMouse(MouseSnapshot& mouse)
{
    // TrackFocus would change only the flags. The mouse also has to leave relative mode, so it is
    // released through UnacquireMouse before the loss is recorded.
    if (mouse_.acquired && !window_.focused()) {
        UnacquireMouse();
        mouse_.lostPending = true;
    }
    if (!mouse_.acquired)
        return LostOrNotAcquired(mouse_);
    int x = 0, y = 0;
    // SDL returns the motion since the previous call and restarts its count, so a result that is
    // not passed on is movement lost.
    Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
    // A click since the last read counts as held even if the button is up again by now.
    const uint8_t presses = window_.TakeButtonPresses();
    mouse.dx = x;
    mouse.dy = y;
    mouse.dz = window_.TakeWheel();
    // The order fixes the button indexes: 0 left, 1 right, 2 middle, 3 first extra button. The
    // press bits are read in the same order, so presses = 2 sets buttons[1].
    const Uint32 masks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
    for (int b = 0; b < 4; ++b)
        mouse.buttons[b] = ((buttons & masks[b]) || (presses & (1u << b))) ? 0x80 : 0;
    return DeviceRead::Ok;
}

void ScriptedInputSource::Push(const ScriptedFrame& frame)
{
    // The frames read go before the storage grows (a queue that never runs empty stays small).
    if (next_ > 0 && frames_.size() == frames_.capacity()) {
        // With capacity 4, four frames stored and next_ = 3, the three read frames are erased, the
        // waiting one moves to index 0 and the new one fits without reallocation.
        frames_.erase(frames_.begin(), frames_.begin() + std::ptrdiff_t(next_));
        next_ = 0;
    }
    frames_.push_back(frame);
}

DeviceRead ScriptedInputSource::ReadKeyboard(uint8_t keys[256])
{
    ++keyboardReads;
    if (Pending() > 0 && frames_[next_].lostReads > 0) {
        // The frame stays at the head of the queue while its failures are counted down: lostReads
        // = 2 gives two InputLost results and the frame on the third read. current_ keeps the
        // previous frame meanwhile.
        --frames_[next_].lostReads;
        return DeviceRead::InputLost;
    }
    if (Pending() == 0)
        current_ = ScriptedFrame{};
    else
        current_ = frames_[next_++];
    // A frame with a failing result has been consumed all the same, and keys is left unwritten.
    if (current_.keyboardResult != DeviceRead::Ok)
        return current_.keyboardResult;
    std::memcpy(keys, current_.keys, 256);
    return DeviceRead::Ok;
}

DeviceRead ScriptedInputSource::ReadMouse(MouseSnapshot& mouse)
{
    // Nothing is consumed here, so repeated mouse reads between two keyboard reads return the same
    // motion again.
    if (current_.mouseResult != DeviceRead::Ok)
        return current_.mouseResult;
    mouse = current_.mouse;
    return DeviceRead::Ok;
}

} // namespace platform
