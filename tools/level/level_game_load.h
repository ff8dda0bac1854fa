#pragma once
// Loads a compiled level part with the game's own loaders (Map with its BSP tree, PVS,
// textures and lightmaps on a recording render device, and the light table) inside the data
// folder, and collects the error and warning rows they write to the HTML log.

#include <cstdint>
#include <string>
#include <vector>

namespace levelc {

struct GameLoadResult {
    std::vector<std::string> errorRows;
    std::vector<std::string> warningRows;
    uint32_t polygons = 0, rejectedPolygons = 0, lightmaps = 0, leaves = 0, lightsWithCorona = 0;
};

// False when the data folder cannot be entered. The log rows written meanwhile are taken out of
// the folder's gamelog.html again.
bool LoadWithGameLoaders(const std::string& dataDir, int level, int part, GameLoadResult& out);

} // namespace levelc
