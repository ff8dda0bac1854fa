#pragma once
// The display screen ("Obraz"): window or full screen, the frame size, v-sync, chosen first and
// applied together through the device reset ("Použít"); the FPS line switches at once.

#include <cstdint>

class Engine;

// The rows of the display screen, top to bottom.
enum DisplayRow : int {
    kDisplayRowMode,
    kDisplayRowSize,
    kDisplayRowVsync,
    kDisplayRowFps,
    kDisplayRowApply,
    kDisplayRowBack,
};

// Takes the current values and the sizes the graphics system offers.
void OpenDisplayScreen(Engine& engine);
void FollowDisplayScreen(Engine& engine);
void DisplayScreenActions(Engine& engine, bool click, bool escape);
void DrawDisplayScreen(Engine& engine, const char* message, uint32_t modeTimeMs, uint8_t phase);
// Applies the values chosen on the screen: the device reset, the panels placed for the new size,
// setup.dat. False (the previous values kept and restored) when the device cannot take them.
bool ApplyDisplayChoice(Engine& engine);
