#pragma once
// Constructive solid geometry of convex shapes (boxes, wedges, prisms): space starts solid, each
// operation in order makes its shape empty (carve) or solid (put back). The boundary between
// empty and solid space becomes faces facing into the empty side; the faces of one plane and
// texture are joined into as few convex pieces as their outlines allow.

#include "tools/level/level_geometry.h"

#include <string>
#include <vector>

namespace levelc {

struct CsgResult {
    std::vector<Face> faces;
    PlaneTable planes;
    std::vector<FaceTexture> materials;
    IntBox bounds;             // of every operation
    std::size_t fragments = 0; // boundary pieces before joining
};

// `ops` in order; faces are no larger than maxExtent units along either side of their plane's
// frame.
bool BuildCsgFaces(const std::vector<BoxOp>& ops, int maxExtent, CsgResult& out, std::string& error);

} // namespace levelc
