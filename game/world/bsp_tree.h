#pragma once
// The solid-leaf BSP tree of a level part with its leaf boxes and the potentially visible set
// (maps\<level><part>bsptree.dat and visibleset.dat). Answers which leaf holds a point, whether a
// leaf may see another, whether a leaf box meets the view frustum, and whether a segment is free
// of solid space (LineOfSight, in line_of_sight.cpp).

#include "game/base/engine_object.h"
#include "game/world/bsp_file.h"
#include "game/world/sight_tree.h"
#include "game/world/world_types.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct Light;

// Larger trees are refused: the PVS is a full leafCount x leafCount byte matrix (64 MB here).
inline constexpr uint32_t kMaxLeaves = 8192;
// A deeper tree is refused at load so that the line-of-sight recursion stays shallow.
inline constexpr int kMaxTreeDepth = 2048;
// The largest tree file read: the header, a node for each index the level buffers can hold (a
// splitting plane per polygon is far fewer) and every leaf box.
inline constexpr std::size_t kMaxBspTreeFileBytes =
    8 + std::size_t(65535) * kBspNodeBytes + std::size_t(kMaxLeaves) * kLeafBoxBytes;

class BspTree : public EngineObject {
public:
    // An empty tree: no nodes, no leaves; every point is solid and every segment is free.
    BspTree() = default;
    // Reads maps\<level><part>bsptree.dat and visibleset.dat. A missing, short or malformed tree
    // file is logged as an error and leaves the tree empty.
    BspTree(int32_t levelNumber, int32_t levelPart);
    ~BspTree() override;

    // Takes a parsed tree (used by the loader and by tests that build trees in code). False, and
    // an empty tree, when a child index is out of range, a node is reached twice or the tree is
    // deeper than kMaxTreeDepth; `fault` then names the reason. The PVS becomes all visible.
    bool Assign(std::vector<BspNode> nodes, std::vector<LeafBox> boxes, const char** fault = nullptr);

    // Leaf containing the point, -1 for solid space (a point on a plane belongs to the front).
    int32_t FindLeaf(float x, float y, float z) const;
    int32_t FindLeaf(const Vec3f& p) const { return FindLeaf(p.x, p.y, p.z); }

    // The PVS byte of the pair: may leaf `to` be visible from leaf `from`? Pairs outside the table
    // count as visible (the set only ever culls what it knows to be hidden).
    bool LeafSees(int32_t from, int32_t to) const
    {
        if (from < 0 || to < 0 || uint32_t(from) >= leafCount_ || uint32_t(to) >= leafCount_)
            return true;
        return pvs_[std::size_t(from) * leafCount_ + std::size_t(to)] != 0;
    }
    void SetLeafSees(int32_t from, int32_t to, bool visible);
    // The PVS row of a leaf (leafCount bytes), or null for an index outside the tree.
    const uint8_t* PvsRow(int32_t leaf) const
    {
        return leaf < 0 || uint32_t(leaf) >= leafCount_ ? nullptr : pvs_.data() + std::size_t(leaf) * leafCount_;
    }
    std::span<const uint8_t> PvsBytes() const { return pvs_; }

    // Loads the PVS bytes row by row; bytes beyond the end of `bytes` read as 1 (visible).
    void SetPvsBytes(std::span<const uint8_t> bytes);

    // Frustum of the frame from the view and projection transforms (row-vector matrices, element
    // [row * 4 + column]); the six planes point out of the view volume and are not normalised.
    void ExtractFrustumPlanes(const float view[16], const float projection[16]);
    bool PointInFrustum(float x, float y, float z) const;
    // The box test of the level culling: false when the box lies wholly outside one plane.
    bool BoxInFrustum(const LeafBox& box) const;

    // Is the segment from -> to free of solid space? Starts at `node` (callers pass 0). When it
    // is blocked, collisionPlane holds the blocking plane nearest to `origin`. See line_of_sight.cpp.
    bool LineOfSight(int32_t node, const Vec3f& origin, const Vec3f& from, const Vec3f& to, bool debug = false);

    // Console "imp": marks leaf pairs visible by sampling random points of every leaf (80 passes)
    // and the lights' positions from the eye. Only ever adds visibility.
    void ImprovePvs(const Vec3f& eye, std::span<const Light> lights);
    // Console "sav": rewrites maps\<level><part>visibleset.dat with the current PVS.
    bool SavePvs(int32_t levelNumber, int32_t levelPart) const;
    // Reads maps\<level><part>visibleset.dat again for the loaded tree (as the construction does
    // after the tree file): a missing file leaves every pair visible with a warning, a file that
    // cannot be read or is larger than the table every pair visible, a short one the rest.
    void LoadPvs(int32_t levelNumber, int32_t levelPart);

    int32_t nodeCount() const { return int32_t(nodes_.size()); }
    uint32_t leafCount() const { return leafCount_; }
    std::span<const BspNode> nodes() const { return nodes_; }
    const LeafBox& leafBox(int32_t leaf) const { return boxes_[std::size_t(leaf)]; }

    // Of the frame: written by ExtractFrustumPlanes; inside means a*x + b*y + c*z + d <= 0 for all.
    std::array<Plane, 6> frustumPlanes{};
    // The blocking plane of the last failed segment test; all zero when none was found.
    Plane collisionPlane;
    // The working plane of the line-of-sight recursion.
    Plane clipPlane;

private:
    void Load(int32_t levelNumber, int32_t levelPart);
    void Clear();
    // The walks of LineOfSight (line_of_sight.cpp): the fast one of a part from a SightTree link,
    // and the one that logs each step from a node.
    bool WalkPart(int32_t link, const Vec3f& origin, SightVec s, SightVec e, const SightTree::LaneBox* cell);
    bool EndOfDescent(int32_t code, const Vec3f& origin);
    bool DebugSight(int32_t node, const Vec3f& origin, const Vec3f& s, const Vec3f& e);
    // Takes clipPlane as the blocking plane unless the one kept is nearer to `origin`; true if taken.
    bool KeepClipPlane(const Vec3f& origin);

    std::vector<BspNode> nodes_;
    std::vector<LeafBox> boxes_;
    SightTree sight_; // nodes_ and boxes_ in the form LineOfSight walks
    uint32_t leafCount_ = 0;
    std::vector<uint8_t> pvs_; // row-major, leafCount_ x leafCount_
};
