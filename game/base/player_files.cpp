#include "game/base/player_files.h"

std::string PlayerFilePath(std::string_view name)
{
    // setup.dat is read from the working folder.
    return std::string(name);
}
