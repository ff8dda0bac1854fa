#pragma once
// The BSP tree in the form the line-of-sight test walks it (line_of_sight.cpp): each node's plane
// with its two children side by side and the ends of the walk coded into the child. Beside it,
// the open boxes: each leaf's box, a little inset, when the walk takes every point of it down one
// path into that empty leaf. A segment with both ends inside one of them lies in the leaf (a
// convex cell), so the walk would find it free without splitting it, leaving both planes at
// zero. A grid over the level names the box to try for a point.

#include "game/world/world_types.h"

#include <cstdint>
#include <span>
#include <vector>

struct BspNode;
struct LeafBox;

// Child codes besides node indices.
inline constexpr int32_t kSightSolid = -1;   // solid space behind the plane
inline constexpr int32_t kSightLeaf = -2;    // an empty leaf in front
inline constexpr int32_t kSightRunaway = -3; // a node index above the walk's runaway limit

// Node indices above this count as a runaway walk.
inline constexpr int32_t kSightRunawayNode = 100000;

struct SightNode {
    Plane plane;
    int32_t child[2]; // [0] behind, [1] in front: a node index or a kSight* code
    int32_t axis;     // 0, 1, 2 for a plane of one axis (coefficient `sign` = +-1, the others 0); 3 otherwise
    float sign;
};

// The plane value of a point on a plane of one axis: the same number as the full sum of the plane
// gives when the coordinates are finite (the other products are zeros).
inline float AxialValue(const SightNode& n, float coordinate) { return n.sign * coordinate + n.plane.d; }

class SightTree {
public:
    // `nodes` must have passed the tree's checks (children in range, no cycle, bounded depth).
    void Build(std::span<const BspNode> nodes, std::span<const LeafBox> leaves);
    void Clear();

    const SightNode& node(int32_t index) const { return nodes_[std::size_t(index)]; }

    // True when both points lie inside one open box (never for a coordinate that is not finite).
    bool InOneOpenBox(const Vec3f& s, const Vec3f& e) const;

private:
    struct Box {
        Vec3f lo, hi;
    };

    bool LeadsIntoOneLeaf(const Box& box) const;
    void FindOpenBoxes(std::span<const LeafBox> leaves);
    void FillGrid(std::span<const BspNode> nodes, std::span<const LeafBox> leaves);

    std::vector<SightNode> nodes_;
    std::vector<Box> openBoxes_; // per leaf; one that holds no point where the leaf's box is not open
    Vec3f origin_;
    float inverseCellSize_ = 0;
    uint32_t cells_[3]{};
    std::vector<uint16_t> cellBoxes_; // per cell the leaf whose box holds the cell's centre
};
