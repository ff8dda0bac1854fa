#pragma once
// Where the player's own files are: beside setup.dat. Every player file that the settings add
// (brezal.cfg, gamecontrollerdb.txt) is named through here.

#include <string>
#include <string_view>

inline constexpr const char* kConfigFileName = "brezal.cfg";
inline constexpr const char* kGamepadMappingFileName = "gamecontrollerdb.txt";

// The path of the player file `name`.
std::string PlayerFilePath(std::string_view name);
