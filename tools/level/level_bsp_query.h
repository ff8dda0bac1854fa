#pragma once
// Point, segment and ray queries on a compiled solid-leaf BSP (the node array of the tree file).
// The tree must have passed the structure check (child indices in range, no cycles).

#include "tools/level/compiled_level.h"

#include <array>
#include <vector>

namespace levelc {

using Vec3 = std::array<double, 3>;

// Leaf that holds the point, or -1 in solid space. A point on a plane goes to the front, and
// the values are computed in single precision, as the game does.
int FindLeafIn(const std::vector<BspNode>& nodes, const Vec3& p);

// True when the segment stays in empty space. A point counts as in front of a plane when its
// value is above -0.01, as in the game's line-of-sight test.
bool SegmentFreeIn(const std::vector<BspNode>& nodes, const Vec3& a, const Vec3& b);

struct RayHit {
    double t = 0;       // distance along the unit direction
    int planeNode = -1; // node whose plane the ray crossed into solid; -1 when it started there
};

// First entry of the ray origin + t * dir (0 <= t <= maxT) into solid space.
bool TraceRayIn(const std::vector<BspNode>& nodes, const Vec3& origin, const Vec3& dir, double maxT, RayHit& hit);

} // namespace levelc
