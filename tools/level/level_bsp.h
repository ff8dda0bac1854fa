#pragma once
// The solid-leaf BSP of a part, built from its faces: each node splits by the plane of one face;
// faces in that plane facing the same way go to the front. A front side with no unsplit faces
// left is an empty convex leaf; a back side with no faces is solid. Leaves hang on the front
// side only. Faces that straddle a plane are cut, so that each face lies in one leaf.

#include "tools/level/compiled_level.h"
#include "tools/level/level_geometry.h"

#include <string>
#include <vector>

namespace levelc {

struct BspBuild {
    std::vector<BspNode> nodes;    // node 0 is the root
    std::vector<IntBox> leafBoxes; // the convex cell of each leaf (a box: every plane is axial)
    std::vector<FaceRect> rects;   // the faces after cutting, each with its leaf
};

bool BuildBsp(const std::vector<FaceRect>& rects, const IntBox& bounds, BspBuild& out, std::string& error);

} // namespace levelc
