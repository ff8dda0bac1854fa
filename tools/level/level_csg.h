#pragma once
// Constructive solid geometry of boxes: space starts solid, each operation in order makes its box
// empty (carve) or solid (put back). The boundary between empty and solid space becomes faces
// facing into the empty side, joined into as few rectangles as the textures allow.

#include "tools/level/level_geometry.h"

#include <string>
#include <vector>

namespace levelc {

struct CsgResult {
    std::vector<FaceRect> rects;
    std::vector<FaceTexture> materials;
    IntBox bounds;             // of every operation
    std::size_t cellCount = 0; // grid cells the operations were resolved on
    std::size_t faceCells = 0; // boundary faces before joining
};

// `ops` in order; rectangles are no larger than maxExtent units along either side.
bool BuildCsgFaces(const std::vector<BoxOp>& ops, int maxExtent, CsgResult& out, std::string& error);

} // namespace levelc
