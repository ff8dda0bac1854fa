#pragma once
// The BSP tree in the form the line-of-sight walk takes it (line_of_sight.cpp): 16-byte nodes
// whose links to their children carry the ends of the walk (leaf, solid) and, for a plane of one
// axis, which coordinate decides the side, compared with two thresholds instead of the plane sum.
// Beside it, the cells (sight_cells.cpp): boxes of a loose grid over the level, each with the
// tree cut down to it. In a cell's tree a node whose plane leaves the whole cell on one side is
// replaced by that side's child, so a part with both ends in the cell descends as in the whole
// tree, minus the nodes that could not split it. Where a part's crossing point leaves the cell
// the walk goes on in the whole tree. Each cell also names two open boxes of two leaves, a leaf's
// box (or its part in the cell) a little inset whose every point the walk takes down one path
// into that leaf: a segment with both ends in one is free without splitting, leaving both planes
// at zero. The walk's side of the grid works on four floats at a time (sight_vec.h).

#include "game/world/sight_vec.h"
#include "game/world/world_types.h"

#include <algorithm>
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
// (in a cell's tree) every point of the cell descends from here into solid space
inline constexpr int32_t kSightSolidCell = -5;
inline constexpr int32_t kSightNoCell = -6; // (a result of CellEntry) no cell holds the segment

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
    struct Box {
        Vec3f lo, hi; // closed
    };
    // A box in lanes (sight_vec.h), the fourth lane 1 in both corners.
    struct LaneBox {
        SightVec lo, hi; // closed
    };

    // A part of the segment being walked: for each slot the lesser and the greater of the slot
    // coordinates of its ends, and the ends (fourth lane 1).
    struct Part {
        float least[8], most[8];
        SightVec s, e;
    };

    // `nodes` must have passed the tree's checks (children in range, no cycle, bounded depth).
    void Build(std::span<const BspNode> nodes, std::span<const LeafBox> leaves);
    void Clear();

    const SightNode& node(int32_t index) const { return nodes_[std::size_t(index)]; }
    // The node of the whole tree that a node of a cell's tree stands for (itself for the whole tree's).
    int32_t source(int32_t index) const { return source_[std::size_t(index)]; }
    const Plane& plane(int32_t index) const { return planes_[std::size_t(source(index))]; }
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

    // For a segment of finite points: kSightLeaf when it lies in one of the open boxes of the cell
    // at its lesser corner, else the link into the tree of that cell with the cell's box when the
    // cell holds it, else kSightNoCell.
    [[gnu::always_inline]] int32_t CellEntry(SightVec s, SightVec e, LaneBox& cell) const
    {
        const SightVec lo = SightMin(s, e), hi = SightMax(s, e);
        const SightMask at = CellAt(lo);
        if (!SightAll(SightUnsigned(at) < cells_))
            return kSightNoCell;
        cell = CellBox(at);
        const Cell& c =
            cellEntries_[(std::size_t(at[0]) * cells_[1] + std::size_t(at[1])) * cells_[2] + std::size_t(at[2])];
        bool open = false;
        for (int32_t box : c.openBox) {
            const LaneBox& b = openBoxes_[std::size_t(box)];
            open |= SightAll((lo >= b.lo) & (hi <= b.hi));
        }
        // Nearly always held: a test that branches is cheaper here. A segment too long for a cell
        // may still lie in an open box.
        if (!SightAll((lo >= cell.lo) & (hi <= cell.hi)))
            return open ? kSightLeaf : kSightNoCell;
        return open ? kSightLeaf : c.link;
    }
    // Does the box hold the point?
    static bool InBox(SightVec p, const LaneBox& b) { return SightAll((p >= b.lo) & (p <= b.hi)); }

private:
    class Interned;

    // Which side of node `link`'s plane the walk takes for every point of the box: 1 front, 0
    // behind, -1 not one side for all.
    int BoxSide(int32_t link, const Box& box) const;
    void BuildCells(std::span<const LeafBox> leaves);
    static constexpr std::size_t kOpenBoxes = 2;
    struct Cell {
        int32_t link;                 // into the cell's tree
        uint16_t openBox[kOpenBoxes]; // the open boxes that serve the cell best (0: none)
    };

    // Per axis, the cell that starts just below the point's coordinate; clamped to -1 ... cells
    // before the conversion, so that outside the grid it runs past the grid.
    SightMask CellAt(SightVec p) const
    {
        const SightVec at = (p - origin_) * inverseStride_;
        return __builtin_convertvector(SightMin(cellCounts_, SightMax(SightSplat(-1.0f), at)), SightMask);
    }
    uint32_t CellIndex(float q, int axis) const
    {
        SightVec p = origin_;
        p[axis] = q;
        return uint32_t(CellAt(p)[axis]);
    }
    // The box of the cell that starts at `at` (fourth lane 0): from origin + at * stride on, a
    // span long.
    LaneBox CellBox(SightMask at) const
    {
        const SightVec lo = origin_ + __builtin_convertvector(at, SightVec) * stride_;
        return {lo, lo + span_};
    }
    // True when every point of the box descends into an empty leaf, never split.
    bool LeadsIntoOneLeaf(const Box& box) const;
    Box CellBounds(uint32_t i, uint32_t j, uint32_t k) const;
    void FindOpenBoxes(std::span<const LeafBox> leaves);
    void ChooseOpenBoxes(std::span<const LeafBox> leaves);
    // The tree below `link` cut down to the box; new nodes are added to the arrays.
    int32_t CutToBox(int32_t link, const Box& box, Interned& interned);

    std::vector<SightNode> nodes_; // the whole tree's, the sink, then those of the cells' trees
    std::vector<Plane> planes_;    // per node of the whole tree
    std::vector<int32_t> source_;
    std::vector<int32_t> links_; // per node of the whole tree, the link that leads to it
    bool allAxial_ = false;
    // A node of one axis whose both children lead into a leaf: where a two-step descent that has
    // reached its end takes its second step.
    int32_t sinkLink_ = 0;
    // The loose grid: cell (i, j, k) spans origin + (i, j, k) * stride ... that + span, where the
    // span is a stride and a reach: a segment whose lesser corner lies in a cell's first stride and
    // that is no longer than the reach on each axis fits in it. In the fourth lane: origin 1,
    // stride and span 0, cells 1.
    SightVec origin_{0, 0, 0, 1};
    SightVec stride_{};
    SightVec span_{};
    SightVec inverseStride_{};
    SightUnsigned cells_{0, 0, 0, 1};
    SightVec cellCounts_{0, 0, 0, 1}; // cells_ as floats
    std::vector<Cell> cellEntries_;
    // 0: a box that holds no point; 1 + leaf: the leaf's box a little inset where every point of
    // it descends into that leaf, else one that holds no point; then parts of such boxes inside a
    // cell where the whole box does not lead into its leaf but the part does.
    std::vector<LaneBox> openBoxes_;
};
