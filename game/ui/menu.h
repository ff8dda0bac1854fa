#pragma once

class Engine;

// Creates the menu's panels, pictures and the weapon table at start-up.
void InitMenu(Engine& engine);
// Enters the main menu (its items, music and cursor).
void SetupMainMenu(Engine& engine);
// One pass of the menu screens (main menu, level selection, score screen, shop); draws its frame.
void UpdateMenu(Engine& engine);
