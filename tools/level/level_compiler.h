#pragma once
// The level compiler: a parsed level source to the game's files, part by part, with a progress
// line per stage.

#include "tools/level/compiled_level.h"
#include "tools/level/level_source.h"

#include <cstdio>
#include <string>
#include <vector>

namespace levelc {

struct CompileOptions {
    int jobs = 0;                  // threads for the PVS and the lighting; 0: one per core
    std::FILE* progress = nullptr; // progress lines, or none
};

struct StageTimes {
    double csg = 0, bsp = 0, polygons = 0, pvs = 0, lighting = 0;
};

struct PartReport {
    int level = 0, part = 0;
    std::size_t boundaryPieces = 0, polygons = 0, vertices = 0, indices = 0, textures = 0;
    std::size_t nodes = 0, leaves = 0, portals = 0, pvsCutShortPortals = 0;
    std::size_t lightmaps = 0, luxels = 0, tjunctionPoints = 0, lights = 0;
    double pvsPolygonShare = 0; // average share of the polygons that a leaf's PVS row keeps
    StageTimes ms;
    std::vector<std::string> warnings;
};

// Compiles part `partNumber` (1-based) of the source.
bool CompileLevelPart(const LevelSource& source, int partNumber, const CompileOptions& options, CompiledPart& out,
                      PartReport& report, std::string& error);

// Reads, compiles and writes a whole level source into dataDir: maps/, Textures/ (every texture
// the level uses and textura.bmp) and Objects/level<n>.txt when the source has an objects block.
bool BuildLevelFile(const std::string& sourcePath, const std::string& dataDir, const CompileOptions& options,
                    std::vector<PartReport>& reports, std::string& error);

// The same for source text already in memory.
bool BuildLevelText(const std::string& text, const std::string& sourceName, const std::string& dataDir,
                    const CompileOptions& options, std::vector<PartReport>& reports, std::string& error);

// Checks an objects block the way the game reads it (models 0..19, at most 10 keys per object,
// at most 150 objects, five numbers per effect); problems that would lose or break objects are
// errors, doubtful placements warnings.
bool CheckObjectLines(const std::vector<std::string>& lines, const std::vector<CompiledPart>& parts,
                      std::vector<std::string>& warnings, std::string& error);

} // namespace levelc
