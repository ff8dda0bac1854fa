#pragma once
// The solid-leaf BSP of a part, built from its faces: each node splits by the plane of one face;
// faces in that plane facing the same way go to the front. A front side with no unsplit faces
// left is an empty convex leaf; a back side with no faces is solid. Leaves hang on the front
// side only. Faces that straddle a plane are cut, so that each face lies in one leaf.
//
// Axis-aligned planes split first. A sloped or slanted plane splits only a cell where nothing
// lies behind it, so that its back is solid: every leaf is then a box cut only by planes with
// solid behind them, the box is the leaf's box, and leaves meet only across axis-aligned
// portals inside the shared faces of their boxes (what the PVS works with). A cell where each
// slanted face has another one behind it is first split at the corners of those faces.

#include "tools/level/compiled_level.h"
#include "tools/level/level_geometry.h"

#include <string>
#include <vector>

namespace levelc {

struct BspBuild {
    std::vector<BspNode> nodes;    // node 0 is the root
    std::vector<int> nodePlanes;   // the plane of each node in the table
    std::vector<IntBox> leafBoxes; // the box of each leaf (its cell before any slanted cut)
    std::vector<Face> faces;       // the faces after cutting, each with its leaf
};

bool BuildBsp(const std::vector<Face>& faces, PlaneTable& planes, const IntBox& bounds, BspBuild& out,
              std::string& error);

} // namespace levelc
