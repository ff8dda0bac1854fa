#pragma once
// What the settings screens keep between frames: the chosen row of each screen's list, a binding
// waiting for its key, the display settings chosen but not yet applied, the message line and the
// credits' text and scroll.

#include "game/input/input_actions.h"

#include <array>
#include <cstdint>
#include <string>

// The row chosen in a list, the value column chosen in it, and the first row shown.
struct OptionListState {
    int8_t selected = 0;
    int8_t column = 0;
    int8_t firstRow = 0;
    // Where the cursor was when the list last looked (a moved cursor chooses the row under it).
    int32_t cursorX = -1;
    int32_t cursorY = -1;
};

// Pick an action, press a key: the place waiting for its control.
struct BindingCapture {
    bool active = false;
    BindingDevice device = BindingDevice::Keyboard;
    Action action = Action::MoveForward;
    int8_t slot = 0;
    // A modifier key held down: it is bound alone when let go, or with the next key pressed.
    uint8_t modifier = 0;
    uint32_t elapsedMs = 0;
};

// The display settings as the display screen shows them until they are applied.
struct DisplayChoice {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t windowed = 0;
    uint8_t vsync = 0;
    bool operator==(const DisplayChoice&) const = default;
};

inline constexpr int kMaxDisplaySizes = 32;
inline constexpr int kSettingsMessageBytes = 128;
inline constexpr uint32_t kSettingsMessageMs = 5000;
// The screens with a list: settings, key bindings, gamepad bindings, display.
inline constexpr int kOptionScreens = 4;

struct SettingsScreenState {
    std::array<OptionListState, kOptionScreens> lists{};
    BindingCapture capture;
    // The display values chosen on the screen, and those of the run it started from (an Alt+Enter
    // meanwhile makes it start again from the run's).
    DisplayChoice display;
    DisplayChoice displayOfRun;
    // The frame sizes offered (the graphics system's full-screen sizes), read on entering.
    struct Size {
        int32_t width, height;
    };
    std::array<Size, kMaxDisplaySizes> sizes{};
    int sizeCount = 0;
    // windows-1250, zero-terminated; shown while messageTimeMs < kSettingsMessageMs.
    char message[kSettingsMessageBytes] = {};
    uint32_t messageTimeMs = kSettingsMessageMs;
    // The credits in windows-1250 (made when the screen opens) and how far they have scrolled.
    std::string credits;
    float creditsScroll = 0;
};
