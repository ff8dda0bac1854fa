#include "game/save/save_paths.h"

std::string SaveSlotPath(const PlayerPaths& paths, int slot)
{
    return paths.savesFolder + "/slot" + std::to_string(slot + 1) + ".sav";
}
