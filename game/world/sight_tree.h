#pragma once
// The BSP tree in the form the line-of-sight walk takes it (line_of_sight.cpp): 16-byte nodes
// whose links to their children carry the ends of the walk (leaf, solid) and, for a plane of one
// axis, which coordinate decides the side, compared with two thresholds instead of the plane sum.
// Beside it, the open boxes: each leaf's box, a little inset, when the walk takes every point of
// it down one path into that empty leaf. A segment with both ends inside one of them lies in the
// leaf (a convex cell), so the walk would find it free without splitting it, leaving both planes
// at zero. A grid over the level names the box to try for a point.

#include "game/world/world_types.h"

#include <cstdint>
#include <span>
#include <vector>

struct BspNode;
struct LeafBox;

// Link codes besides node links (which are >= 0).
inline constexpr int32_t kSightSolid = -1;    // solid space behind the plane
inline constexpr int32_t kSightLeaf = -2;     // an empty leaf in front
inline constexpr int32_t kSightRunaway = -3;  // a node index above the walk's runaway limit
inline constexpr int32_t kSightCrossing = -4; // (a result of Descend) the part crosses the plane

// Node indices above this count as a runaway walk.
inline constexpr int32_t kSightRunawayNode = 100000;

// A point is in front of a plane when its value is above this, behind when below.
inline constexpr float kSightTolerance = -0.01f;

// A node link is the node's byte offset (index * 16) with its slot in the low bits. Slots 0 ... 5
// name the coordinate that alone decides the side of a plane of one axis: x, y, z, or -x, -y, -z
// where the coefficient is negative. Slots 6 and 7 take the plane's full sum.
inline constexpr int32_t kSightNodeShift = 4;
inline constexpr int32_t kSightNodeMask = 15;
inline constexpr int32_t kSightSlotMask = 7;
inline constexpr int32_t kSightFullSlot = 6;

inline int32_t SightLinkNode(int32_t link) { return link >> kSightNodeShift; }
inline int32_t SightLinkSlot(int32_t link) { return link & kSightSlotMask; }

struct SightNode {
    // With the link's slot coordinate q of a point: in front when q > front, behind when
    // q < behind; the same sides as the plane value against the tolerance, for finite points.
    float front;
    float behind;
    int32_t child[2]; // [0] behind, [1] in front: a node link or a kSight* code
};
static_assert(sizeof(SightNode) == 16);

class SightTree {
public:
    // A part of the segment being walked: its ends (x, y, z of the start, then of the end), and
    // for each slot the lesser and the greater of their two slot coordinates.
    struct Part {
        float ends[6];
        float least[8], most[8];
    };

    // `nodes` must have passed the tree's checks (children in range, no cycle, bounded depth).
    void Build(std::span<const BspNode> nodes, std::span<const LeafBox> leaves);
    void Clear();

    const SightNode& node(int32_t index) const { return nodes_[std::size_t(index)]; }
    const Plane& plane(int32_t index) const { return planes_[std::size_t(index)]; }
    int32_t Link(int32_t index) const { return index > kSightRunawayNode ? kSightRunaway : links_[std::size_t(index)]; }

    // How Descend takes the planes: by slot where every plane has one (Axial), by slot where the
    // node's has one (Mixed), or all by their full sum (Full).
    enum class Planes { Axial, Mixed, Full };
    // Descends from `link` while both ends of the part lie on one side of the plane. Returns the
    // code reached (leaf, solid, runaway) or kSightCrossing; `index` is the last node. See
    // line_of_sight.cpp.
    template <Planes Kind>
    int32_t Descend(int32_t link, const Part& part, int32_t& index) const;
    // Every plane is one of one axis.
    bool allAxial() const { return allAxial_; }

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
    std::vector<Plane> planes_;
    std::vector<int32_t> links_; // per node, the link that leads to it
    bool allAxial_ = false;
    std::vector<Box> openBoxes_; // per leaf; one that holds no point where the leaf's box is not open
    Vec3f origin_;
    float inverseCellSize_ = 0;
    uint32_t cells_[3]{};
    std::vector<uint16_t> cellBoxes_; // per cell the leaf whose box holds the cell's centre
};
