#pragma once
// The line-of-sight recursion written plainly, one call per node visited, over the file's nodes:
// what BspTree::LineOfSight must answer, bit for bit, with the same blocking and working planes.

#include "common/random.h"
#include "game/world/bsp_file.h"

#include <span>

class PlainSight {
public:
    explicit PlainSight(std::span<const BspNode> nodes) : nodes_(nodes) {}

    bool Test(int32_t node, const Vec3f& origin, const Vec3f& s, const Vec3f& e);

    Plane collisionPlane, clipPlane;

private:
    std::span<const BspNode> nodes_;
};

// The same four floats, bit for bit.
bool SameBits(const Plane& p, const Plane& q);

// `p` moved onto the plane of a node drawn by `random`, or a hair off it on either side of the
// tolerance, along the plane's largest coefficient (so sloped planes are met too).
Vec3f OntoANodePlane(Vec3f p, std::span<const BspNode> nodes, Random15& random);
