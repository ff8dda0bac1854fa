#pragma once
// The main loop: one pass pumps the window, measures the frame, advances the mode fades, polls the
// input, handles the global keys and runs the current screen.

#include <cstdint>

class Engine;

// Prepares the loop (two polls so that no key counts as freshly pressed, the frame clock).
void BeginGameLoop(Engine& engine);
// One pass of the loop; false once the loop has ended.
bool RunLoopPass(Engine& engine);
void RunGameLoop(Engine& engine);

// Ends the fade-out of the current mode: unloads and loads what the next mode needs, then enters it.
void CompleteModeTransition(Engine& engine);
// Requests `mode` after a fade-out of the current one.
void RequestModeChange(Engine& engine, uint8_t mode);
