#pragma once
// Where the saved games live: the saves folder of the player files (common/game_folders.h).

#include "common/game_folders.h"

#include <string>

// Saved game `slot` (0 ... 7): "slot<slot + 1>.sav" in the player's saves folder.
std::string SaveSlotPath(const PlayerPaths& paths, int slot);
