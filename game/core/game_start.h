#pragma once

class Engine;

// Prepares playing the current level part: loads what is not loaded yet (HUD panels and flare
// sprites, the Map, the sounds, the effects, the lights, the objects, the skybox, the music) and
// puts the player on the part's start point. Always true.
bool StartGame(Engine& engine);

// Draws and presents one loading frame (nothing on a restart after death).
void ShowLoadingScreen(Engine& engine, const char* line1, const char* line2);
