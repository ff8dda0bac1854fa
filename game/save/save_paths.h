#pragma once
// Where the saved games live. Every path of a saved game is made here and nowhere else.

#include <string>

// Saved game `slot` (0 ... 7): "saves/slot<slot + 1>.sav" in the folder that holds setup.dat.
std::string SaveSlotPath(int slot);
