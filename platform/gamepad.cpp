/*
 * Polls one SDL game controller into a snapshot. Read refreshes SDL's state, drops a controller
 * that has gone, looks for one if none is held, then copies buttons and axes through two tables
 * that translate the snapshot's indices to SDL's. The handle, the joystick count at the last
 * search and the connection counter carry over between reads.
 */
#include "platform/gamepad.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

SDL_GameController* Controller(void* p) { return static_cast<SDL_GameController*>(p); }

constexpr SDL_GameControllerButton kButtons[kGamepadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

constexpr SDL_GameControllerAxis kAxes[kGamepadAxisCount] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

bool FileExists(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

SdlGamepadSource::SdlGamepadSource(const std::string& mappingFile)
{
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    mappingFileFound_ = !mappingFile.empty() && FileExists(mappingFile);
    if (!started_ || !mappingFileFound_)
        return;
    mappingsAdded_ = SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
    if (mappingsAdded_ < 0)
        mappingsAdded_ = -1;
}

SdlGamepadSource::~SdlGamepadSource()
{
    // The handle is closed before the subsystem it belongs to is shut down.
    if (controller_)
        SDL_GameControllerClose(Controller(controller_));
    if (started_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepadSource::CloseIfUnplugged()
{
    if (controller_ && !SDL_GameControllerGetAttached(Controller(controller_))) {
        SDL_GameControllerClose(Controller(controller_));
        controller_ = nullptr;
        joystickCount_ = -1; // look for another one
    }
}

void SdlGamepadSource::OpenFirstController()
{
    // A search runs only when the joystick count differs from the last one, so a device that
    // failed to open is not retried on each read. If one joystick was seen then, plugging in a
    // second makes the count 2 and starts a new search.
    const int count = SDL_NumJoysticks();
    if (controller_ || count == joystickCount_)
        return;
    joystickCount_ = count;
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c)
            continue;
        controller_ = c;
        ++connection_;
        const char* name = SDL_GameControllerName(c);
        // SDL may have no name for the controller. snprintf cuts a long one to 63 characters and
        // ends it with a zero, so Read can copy the whole array.
        std::snprintf(name_, sizeof name_, "%s", name ? name : "");
        return;
    }
}

void SdlGamepadSource::Read(GamepadSnapshot& pad)
{
    pad = GamepadSnapshot{};
    if (!started_)
        return;
    SDL_GameControllerUpdate();
    CloseIfUnplugged();
    OpenFirstController();
    pad.connection = connection_;
    if (!controller_)
        return;
    SDL_GameController* c = Controller(controller_);
    pad.connected = true;
    std::memcpy(pad.name, name_, sizeof pad.name);
    for (int b = 0; b < kGamepadButtonCount; ++b)
        pad.buttons[b] = SDL_GameControllerGetButton(c, kButtons[b]) ? 0x80 : 0;
    for (int a = 0; a < kGamepadAxisCount; ++a)
        pad.axes[a] = SDL_GameControllerGetAxis(c, kAxes[a]);
}

} // namespace platform
