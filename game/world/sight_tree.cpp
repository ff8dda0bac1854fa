#include "game/world/sight_tree.h"

#include "game/world/bsp_tree.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSideTolerance = -0.01f;
// A leaf's box is tried this far inside its sides, where the walk's values are clear of the
// tolerance on every plane the leaf lies against.
constexpr float kInset = 0.05f;
constexpr float kCellSize = 64;
constexpr std::size_t kMaxCells = std::size_t(1) << 16;
constexpr uint16_t kNoBox = 0xFFFF;

float Coordinate(const Vec3f& p, int32_t axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

bool Inside(const Vec3f& p, const Vec3f& lo, const Vec3f& hi)
{
    return (p.x >= lo.x) & (p.x <= hi.x) & (p.y >= lo.y) & (p.y <= hi.y) & (p.z >= lo.z) & (p.z <= hi.z);
}

bool Finite(const Vec3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

void SightTree::Clear()
{
    nodes_.clear();
    openBoxes_.clear();
    cellBoxes_.clear();
    cells_[0] = cells_[1] = cells_[2] = 0;
}

void SightTree::Build(std::span<const BspNode> nodes, std::span<const LeafBox> leaves)
{
    Clear();
    auto code = [](int32_t node) { return node > kSightRunawayNode ? kSightRunaway : node; };
    nodes_.reserve(nodes.size());
    for (const BspNode& n : nodes) {
        SightNode s{
            n.plane, {n.back < 0 ? kSightSolid : code(n.back), n.frontIsLeaf ? kSightLeaf : code(n.front)}, 3, 0};
        const float k[3] = {n.plane.a, n.plane.b, n.plane.c};
        for (int32_t axis = 0; axis < 3; ++axis)
            if ((k[axis] == 1.0f || k[axis] == -1.0f) && k[(axis + 1) % 3] == 0.0f && k[(axis + 2) % 3] == 0.0f) {
                s.axis = axis;
                s.sign = k[axis];
            }
        nodes_.push_back(s);
    }
    if (nodes_.empty() || leaves.empty() || leaves.size() >= kNoBox)
        return;
    FindOpenBoxes(leaves);
    FillGrid(nodes, leaves);
}

// Does the walk take every point of the box down one path into an empty leaf, the box's values
// on each plane on the way wholly on one side? Those values are monotone in every coordinate, so
// the box's extremes lie at the corners that the signs of the coefficients pick.
bool SightTree::LeadsIntoOneLeaf(const Box& box) const
{
    const Vec3f& lo = box.lo;
    const Vec3f& hi = box.hi;
    int32_t node = 0;
    for (;;) {
        const SightNode& n = nodes_[std::size_t(node)];
        float least, most;
        if (n.axis < 3) {
            const float a = AxialValue(n, Coordinate(lo, n.axis)), b = AxialValue(n, Coordinate(hi, n.axis));
            least = std::min(a, b);
            most = std::max(a, b);
        } else {
            const Plane& p = n.plane;
            least = p.ValueAt({p.a >= 0 ? lo.x : hi.x, p.b >= 0 ? lo.y : hi.y, p.c >= 0 ? lo.z : hi.z});
            most = p.ValueAt({p.a >= 0 ? hi.x : lo.x, p.b >= 0 ? hi.y : lo.y, p.c >= 0 ? hi.z : lo.z});
        }
        int side;
        if (least > kSideTolerance)
            side = 1;
        else if (most < kSideTolerance)
            side = 0;
        else
            return false;
        const int32_t next = n.child[side];
        if (next == kSightLeaf)
            return true;
        if (next < 0)
            return false;
        node = next;
    }
}

void SightTree::FindOpenBoxes(std::span<const LeafBox> leaves)
{
    openBoxes_.resize(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const LeafBox& b = leaves[i];
        Box box{{b.min.x + kInset, b.min.y + kInset, b.min.z + kInset},
                {b.max.x - kInset, b.max.y - kInset, b.max.z - kInset}};
        const bool sound =
            Finite(box.lo) && Finite(box.hi) && box.lo.x <= box.hi.x && box.lo.y <= box.hi.y && box.lo.z <= box.hi.z;
        if (!sound || !LeadsIntoOneLeaf(box))
            box = {{1, 1, 1}, {0, 0, 0}}; // holds no point
        openBoxes_[i] = box;
    }
}

void SightTree::FillGrid(std::span<const BspNode> nodes, std::span<const LeafBox> leaves)
{
    Vec3f lo = leaves[0].min, hi = leaves[0].max;
    for (const LeafBox& b : leaves) {
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
    }
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    for (float x : extent)
        if (!(x >= 0 && x <= 1e6f))
            return; // no grid over boxes that are not numbers, inverted or beyond any level
    origin_ = lo;
    float size = kCellSize;
    for (;; size *= 2) {
        std::size_t cells = 1;
        for (int a = 0; a < 3; ++a) {
            cells_[a] = uint32_t(extent[a] / size) + 1;
            cells *= cells_[a];
        }
        if (cells <= kMaxCells)
            break;
    }
    inverseCellSize_ = 1 / size;
    cellBoxes_.assign(std::size_t(cells_[0]) * cells_[1] * cells_[2], kNoBox);
    std::size_t cell = 0;
    for (uint32_t i = 0; i < cells_[0]; ++i)
        for (uint32_t j = 0; j < cells_[1]; ++j)
            for (uint32_t k = 0; k < cells_[2]; ++k, ++cell) {
                const Vec3f centre{origin_.x + (float(i) + 0.5f) * size, origin_.y + (float(j) + 0.5f) * size,
                                   origin_.z + (float(k) + 0.5f) * size};
                // The leaf of the centre, as FindLeaf finds it.
                int32_t n = 0;
                for (int step = 0; step <= kMaxTreeDepth; ++step) {
                    const BspNode& node = nodes[std::size_t(n)];
                    if (node.plane.ValueAt(centre) >= 0) {
                        if (node.frontIsLeaf) {
                            const Box& box = openBoxes_[std::size_t(node.front)];
                            if (Inside(centre, box.lo, box.hi))
                                cellBoxes_[cell] = uint16_t(node.front);
                            break;
                        }
                        n = node.front;
                    } else if ((n = node.back) < 0) {
                        break;
                    }
                }
            }
}

bool SightTree::InOneOpenBox(const Vec3f& s, const Vec3f& e) const
{
    if (cellBoxes_.empty())
        return false;
    // Clamped to -1 ... cells before the conversion (not a number to -1): outside the grid the
    // index runs past it.
    auto index = [&](float v, float o, uint32_t cells) {
        const float at = std::min(float(cells), std::max(-1.0f, (v - o) * inverseCellSize_));
        return uint32_t(int32_t(at));
    };
    const uint32_t i = index(s.x, origin_.x, cells_[0]), j = index(s.y, origin_.y, cells_[1]),
                   k = index(s.z, origin_.z, cells_[2]);
    if ((i >= cells_[0]) | (j >= cells_[1]) | (k >= cells_[2]))
        return false;
    const uint16_t box = cellBoxes_[(std::size_t(i) * cells_[1] + j) * cells_[2] + k];
    if (box == kNoBox)
        return false;
    const Box& b = openBoxes_[box];
    return Inside(s, b.lo, b.hi) & Inside(e, b.lo, b.hi);
}
