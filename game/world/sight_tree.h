#pragma once
// The BSP tree in the form the line-of-sight walk takes it (line_of_sight.cpp): 16-byte nodes
// whose links to their children carry the ends of the walk (leaf, solid) and, for a plane of one
// axis, which coordinate decides the side, compared with two thresholds instead of the plane sum.
// Beside it, the cells (sight_cells.cpp): boxes of a loose grid over the level, each with the
// tree cut down to it. In a cell's tree a node whose plane leaves the whole cell on one side is
// replaced by that side's child, so a part with both ends in the cell descends as in the whole
// tree, minus the nodes that could not split it. Where a part's crossing point leaves the cell
// the walk goes on in the whole tree. Each cell also names an open box, a leaf's box (or its part
// in the cell) a little inset whose every point the walk takes down one path into that leaf: a
// segment with both ends in it is free without splitting, leaving both planes at zero.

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

    // For a segment of finite points: kSightLeaf when it lies in the open box of the cell at its
    // lesser corner, else the link into the tree of that cell with the cell's box when the cell
    // holds it, else kSightNoCell.
    [[gnu::always_inline]] int32_t CellEntry(const Vec3f& s, const Vec3f& e, Box& cell) const
    {
        const Box span{{std::min(s.x, e.x), std::min(s.y, e.y), std::min(s.z, e.z)},
                       {std::max(s.x, e.x), std::max(s.y, e.y), std::max(s.z, e.z)}};
        const uint32_t i = CellIndex(span.lo.x, 0), j = CellIndex(span.lo.y, 1), k = CellIndex(span.lo.z, 2);
        if ((i >= cells_[0]) | (j >= cells_[1]) | (k >= cells_[2]))
            return kSightNoCell;
        const float* x = edges_[0].data() + i;
        const float* y = edges_[1].data() + j;
        const float* z = edges_[2].data() + k;
        cell = {{x[0], y[0], z[0]}, {x[2], y[2], z[2]}};
        const Cell& c = cellEntries_[(std::size_t(i) * cells_[1] + j) * cells_[2] + k];
        const bool open = Holds(openBoxes_[std::size_t(c.openBox)], span);
        // Nearly always held: tests that branch are cheaper here. A segment too long for a cell
        // may still lie in the open box.
        if (!(span.hi.x <= cell.hi.x && span.hi.y <= cell.hi.y && span.hi.z <= cell.hi.z && span.lo.x >= cell.lo.x &&
              span.lo.y >= cell.lo.y && span.lo.z >= cell.lo.z))
            return open ? kSightLeaf : kSightNoCell;
        return open ? kSightLeaf : c.link;
    }
    // Does the box hold the point, or the other box?
    static bool InBox(const Vec3f& p, const Box& b)
    {
        return (p.x >= b.lo.x) & (p.x <= b.hi.x) & (p.y >= b.lo.y) & (p.y <= b.hi.y) & (p.z >= b.lo.z) &
               (p.z <= b.hi.z);
    }
    static bool Holds(const Box& b, const Box& inner)
    {
        return (inner.lo.x >= b.lo.x) & (inner.hi.x <= b.hi.x) & (inner.lo.y >= b.lo.y) & (inner.hi.y <= b.hi.y) &
               (inner.lo.z >= b.lo.z) & (inner.hi.z <= b.hi.z);
    }

private:
    class Interned;

    // Which side of node `link`'s plane the walk takes for every point of the box: 1 front, 0
    // behind, -1 not one side for all.
    int BoxSide(int32_t link, const Box& box) const;
    void BuildCells(std::span<const LeafBox> leaves);
    struct Cell {
        int32_t link;    // into the cell's tree
        int32_t openBox; // the open box that overlaps the cell most (0: none)
    };

    // The cell on `axis` that starts just below q; clamped to -1 ... cells before the conversion,
    // so that outside the grid it runs past the grid.
    uint32_t CellIndex(float q, int axis) const
    {
        const float at = (q - origin_[axis]) * inverseStride_;
        return uint32_t(int32_t(std::min(cellCounts_[axis], std::max(-1.0f, at))));
    }
    // True when every point of the box descends into an empty leaf, never split.
    bool LeadsIntoOneLeaf(const Box& box) const;
    Box CellBounds(uint32_t i, uint32_t j, uint32_t k) const;
    void FindOpenBoxes(std::span<const LeafBox> leaves);
    void ChooseOpenBoxes(std::span<const LeafBox> leaves);
    // The tree below `link` cut down to the box; new nodes are added to the arrays.
    int32_t CutToBox(int32_t link, const Box& box, Interned& interned);

    std::vector<SightNode> nodes_; // the whole tree's, then those of the cells' trees
    std::vector<Plane> planes_;    // per node of the whole tree
    std::vector<int32_t> source_;
    std::vector<int32_t> links_; // per node of the whole tree, the link that leads to it
    bool allAxial_ = false;
    // The loose grid: cell (i, j, k) spans edges (i, j, k) ... edges (i + 2, j + 2, k + 2), so
    // cells overlap by half and a segment no longer than a stride on each axis fits in one.
    float origin_[3]{};
    float inverseStride_ = 0;
    uint32_t cells_[3]{};
    float cellCounts_[3]{};       // cells_ as floats
    std::vector<float> edges_[3]; // per axis, where the cells start: origin + n * stride, n = 0 ... cells + 1
    std::vector<Cell> cellEntries_;
    // 0: a box that holds no point; 1 + leaf: the leaf's box a little inset where every point of
    // it descends into that leaf, else one that holds no point; then parts of such boxes inside a
    // cell where the whole box does not lead into its leaf but the part does.
    std::vector<Box> openBoxes_;
};
