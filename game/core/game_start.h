#pragma once

class Engine;

// Prepares playing the current level part: loads what is not loaded yet and puts the player on
// the part's start point. Always true.
bool StartGame(Engine& engine);
