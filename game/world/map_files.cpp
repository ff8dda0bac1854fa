/*
 * Builds level part file names, bare or prefixed with the maps folder.
 */
#include "game/world/world_types.h"

#include <cstdio>

std::string LevelPartFileName(int32_t levelNumber, int32_t levelPart, const char* kind)
{
    char name[96];
    // Longer names are cut to 95 characters.
    std::snprintf(name, sizeof name, "%d%d%s.dat", levelNumber, levelPart, kind);
    return name;
}

std::string MapFileName(int32_t levelNumber, int32_t levelPart, const char* kind)
{
    return "maps\\" + LevelPartFileName(levelNumber, levelPart, kind);
}
