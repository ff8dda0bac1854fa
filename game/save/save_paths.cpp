#include "game/save/save_paths.h"

std::string SaveSlotPath(int slot)
{
    // setup.dat is read from the working folder.
    return "saves/slot" + std::to_string(slot + 1) + ".sav";
}
