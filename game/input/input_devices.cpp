#include "game/input/input_devices.h"

#include "game/base/log.h"
#include "platform/key_codes.h"

#include <cstring>

namespace {

constexpr int kLostRetries = 100;

} // namespace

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

bool InputDevices::Init(platform::InputSource* source)
{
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
    std::memcpy(previousKeys_, keys_, sizeof keys_);
    previousMouse_ = mouse_;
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

bool FullScreenSwitchPressed(const InputDevices& input)
{
    auto altAndReturn = [&input](bool (InputDevices::*down)(uint8_t) const) {
        return ((input.*down)(dik::kLMenu) || (input.*down)(dik::kRMenu)) && (input.*down)(dik::kReturn);
    };
    return altAndReturn(&InputDevices::KeyDown) && !altAndReturn(&InputDevices::KeyWasDown);
}
