#pragma once
// The portals of a solid-leaf BSP: the openings through which one leaf looks into another.
// Found through the tree: the plane of every node, cut to the node's cell, is pushed down both
// of its subtrees; each piece that ends in a leaf on both sides is a portal between those
// leaves (pieces that meet solid space are walls). The pieces between the same two leaves are
// joined into one winding.

#include "tools/level/compiled_level.h"
#include "tools/level/level_geometry.h"
#include "tools/level/level_winding.h"

#include <vector>

namespace levelc {

struct LeafPortal {
    int front = 0, back = 0; // the leaves on either side
    PlaneD plane;            // normal points from `back` into `front`
    Winding winding;
};

// `bounds` must hold every leaf. The portals come in the order of the nodes they lie on.
std::vector<LeafPortal> FindPortals(const std::vector<BspNode>& nodes, const IntBox& bounds);

} // namespace levelc
