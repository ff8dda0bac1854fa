#pragma once

#include <cstdint>

class Engine;

// Modes 3 (main menu), 5 (level selection), 6 (score screen), 7 (shop), 8 (save), 9 (load) and
// 10-14 (settings, bindings, display, credits) are menu screens.
bool IsMenuMode(uint8_t gameMode);

// Creates the menu's panels, pictures and the weapon table at start-up; starts the menu music.
void InitMenu(Engine& engine);
// Puts the level and shop pictures where the current screen size has them.
void PlaceMenuPictures(Engine& engine);
// Fills the main menu's captions (item 0 only while a level is loaded) and clears its highlights.
void SetupMainMenu(Engine& engine);
// One pass of the menu screens (main menu, level selection, score screen, shop); draws its frame.
void UpdateMenu(Engine& engine);
// One complete frame of the current menu screen.
void DrawMenuScreen(Engine& engine);

// Replaces the music player by a new one playing "menumusic.wma" from its start (the volume is
// left to the caller).
void StartMenuMusic(Engine& engine);
