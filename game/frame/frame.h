#pragma once

class Engine;

// Draws and presents one frame: the menu screen in the menu modes, otherwise the level, objects,
// particles, flares and HUD. Checks the device first and restores it when it can.
void RenderFrame(Engine& engine);

// The letterbox bars are cleared every frame with clearScreen 2, and on the first frame of each
// statistics second with clearScreen 1.
bool LetterboxBarsDue(const Engine& engine);
void ClearLetterboxBars(Engine& engine);
