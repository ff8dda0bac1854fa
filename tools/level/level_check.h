#pragma once
// Checks of a compiled level part against everything the game relies on, and its statistics.
// The PVS verification samples eye points in every leaf, traces view rays through the BSP to the
// polygon each one hits, and reports any polygon whose leaf the eye leaf's PVS row leaves out;
// a ray in a random direction that reaches solid space where no polygon is, or leaves the level,
// is a hole. What the rays saw also measures how tight the PVS is: the polygons its rows keep
// against the polygons seen, checked against a bound.

#include "tools/level/compiled_level.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelc {

struct CheckOptions {
    int eyesPerLeaf = 16;
    int raysPerEye = 64;
    int aimsPerPolygon = 4;      // rays at points on a polygon, beside those near its corners
    int searchEyesPerLeaf = 256; // eyes that only look for what the PVS keeps and no ray saw yet
    // Most polygons the PVS may keep per polygon the rays saw: more is a warning, or an error
    // with pvsBoundIsError; 0 checks no bound.
    double pvsBound = 1.5;
    bool pvsBoundIsError = false;
    int jobs = 0;
    uint64_t seed = 1;
};

struct CheckReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::size_t polygons = 0, vertices = 0, indices = 0, textures = 0;
    std::size_t nodes = 0, leaves = 0, lightmaps = 0, lights = 0;
    std::size_t tjunctions = 0; // vertices lying inside another polygon's edge
    std::size_t rays = 0, pvsMisses = 0, holes = 0;
    double pvsPolygonShare = 0;     // average share of all polygons in the leaves a PVS row keeps
    double sampledVisibleShare = 0; // average share of all polygons that the sampled rays hit
    double pvsOverSeen = 0;         // pvsPolygonShare / sampledVisibleShare
};

// False when any error was found. The structure checks run first; the queries that need a sound
// tree (leaf of each polygon, rays) run only when the tree passed them.
bool CheckCompiledPart(const CompiledPart& part, const CheckOptions& options, CheckReport& report);

} // namespace levelc
