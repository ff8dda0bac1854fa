#pragma once
// One game controller, polled like the keyboard and the mouse: a snapshot of its buttons and
// axes. Controllers come and go while the game runs; the source opens the first one plugged in
// and reports when it is unplugged.

#include <cstdint>
#include <string>

namespace platform {

// The controller's buttons, in the order of the game-controller mapping standard (an Xbox-style
// layout): face buttons by position, then the small middle buttons, stick clicks, shoulders and
// the directional pad.
enum class GamepadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};
inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::Count);

// Sticks -32768 ... 32767 (x to the right, y down), triggers 0 ... 32767.
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
inline constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::Count);

struct GamepadSnapshot {
    bool connected = false;
    // Counts the controllers opened so far: another value means another plug-in.
    uint32_t connection = 0;
    char name[64] = {};
    uint8_t buttons[kGamepadButtonCount] = {};
    int16_t axes[kGamepadAxisCount] = {};

    bool Down(GamepadButton b) const { return buttons[static_cast<int>(b)] != 0; }
    int16_t Axis(GamepadAxis a) const { return axes[static_cast<int>(a)]; }
};

class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    // The controller's state now; all zero and not connected when there is none.
    virtual void Read(GamepadSnapshot& pad) = 0;
};

// Controllers through SDL's game-controller API. The mappings of `mappingFile` (the community's
// gamecontrollerdb.txt format) are added to SDL's own when the file exists. Reading opens the first
// controller that is plugged in and closes it when it goes; while the game's window lacks the
// focus SDL reports it at rest.
class SdlGamepadSource final : public GamepadSource {
public:
    explicit SdlGamepadSource(const std::string& mappingFile = {});
    ~SdlGamepadSource() override;
    SdlGamepadSource(const SdlGamepadSource&) = delete;
    SdlGamepadSource& operator=(const SdlGamepadSource&) = delete;

    void Read(GamepadSnapshot& pad) override;

    // False when SDL's controller support could not be started (no controller is ever read).
    bool available() const { return started_; }
    // The mapping file: whether it exists, and how many mappings it added that SDL did not have
    // (one that replaces a known controller's counts as none; -1: SDL refused the file).
    bool mappingFileFound() const { return mappingFileFound_; }
    int mappingsAdded() const { return mappingsAdded_; }

private:
    void CloseIfUnplugged();
    void OpenFirstController();

    bool started_ = false;
    bool mappingFileFound_ = false;
    int mappingsAdded_ = 0;
    void* controller_ = nullptr; // SDL_GameController
    int joystickCount_ = -1;
    uint32_t connection_ = 0;
    char name_[64] = {};
};

} // namespace platform
