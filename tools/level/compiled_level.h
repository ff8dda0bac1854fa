#pragma once
// A compiled level part: the contents of the game's five map files (the level file with its
// textures, polygons, start and goal; the BSP tree with its leaf boxes; the PVS matrix; the
// lightmap pages; the lights), in the records of game/world. The compiler fills one of these and
// writes it; `level check` and the tests read it back.

#include "game/world/bsp_file.h"
#include "game/world/level_file.h"
#include "game/world/light_file.h"
#include "game/world/lightmap_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelc {

struct CompiledPart : LevelFile, BspFile {
    int level = 0;
    int part = 0;
    std::vector<uint8_t> pvs; // leafCount x leafCount, row-major
    std::vector<LightmapPage> lightmaps;
    std::vector<LightRecord> lights;

    std::size_t LeafCount() const { return leafBoxes.size(); }
    bool PvsBit(std::size_t from, std::size_t to) const { return pvs[from * LeafCount() + to] != 0; }
    // The share of all polygons in the leaves that a PVS row keeps, averaged over the rows.
    double PvsPolygonShare() const;
};

// "<dataDir>/maps/<level><part><kind>.dat"
std::string CompiledFilePath(const std::string& dataDir, int level, int part, const char* kind);

// Writes the five files of the part under dataDir/maps/. False with `error` set on failure.
bool WriteCompiledPart(const std::string& dataDir, const CompiledPart& part, std::string& error);

// Reads the five files back. Every count is checked against the file size before anything is
// allocated; a problem is added to `problems` and the part is left as far as it could be read.
// Returns false when the level file or the BSP file is missing or unreadable.
bool ReadCompiledPart(const std::string& dataDir, int level, int partNumber, CompiledPart& out,
                      std::vector<std::string>& problems);

} // namespace levelc
