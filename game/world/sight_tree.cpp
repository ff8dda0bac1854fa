#include "game/world/sight_tree.h"

#include "game/world/bsp_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kSideTolerance = kSightTolerance;
// A leaf's box is tried this far inside its sides, where the walk's values are clear of the
// tolerance on every plane the leaf lies against.
constexpr float kInset = 0.05f;
constexpr float kCellSize = 64;
constexpr std::size_t kMaxCells = std::size_t(1) << 16;
constexpr uint16_t kNoBox = 0xFFFF;

bool Inside(const Vec3f& p, const Vec3f& lo, const Vec3f& hi)
{
    return (p.x >= lo.x) & (p.x <= hi.x) & (p.y >= lo.y) & (p.y <= hi.y) & (p.z >= lo.z) & (p.z <= hi.z);
}

bool Finite(const Vec3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The slot of a plane whose only non-zero coefficient is that of one axis (see SightLinkSlot).
int32_t SlotOf(const Plane& p)
{
    const float k[3] = {p.a, p.b, p.c};
    if (!std::isfinite(p.d))
        return kSightFullSlot;
    for (int32_t axis = 0; axis < 3; ++axis)
        if (k[axis] != 0.0f && std::isfinite(k[axis]) && k[(axis + 1) % 3] == 0.0f && k[(axis + 2) % 3] == 0.0f)
            return k[axis] > 0 ? axis : axis + 3;
    return kSightFullSlot;
}

// Floats other than NaN in their order as integers, -infinity ... +infinity (-0 left out).
int32_t FloatKey(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits >= 0 ? bits : -(bits & 0x7FFFFFFF);
}
float KeyFloat(int32_t key)
{
    const uint32_t bits = key >= 0 ? uint32_t(key) : 0x80000000u | uint32_t(-key);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The plane value at the point whose slot coordinate is q and whose other coordinates are zero:
// for finite points the same number as at any point with that coordinate (the other terms add
// zeros), and never falling as q grows (each rounded product and sum is monotone).
float SlotValue(const Plane& p, int32_t slot, float q)
{
    const float c = slot < 3 ? q : -q;
    const int32_t axis = slot % 3;
    return p.ValueAt({axis == 0 ? c : 0.0f, axis == 1 ? c : 0.0f, axis == 2 ? c : 0.0f});
}

// The least q (as a key) at which `reached(value)` holds; it holds at +infinity and, once it
// holds, for every greater q.
template <class Reached>
int32_t FirstKey(const Plane& p, int32_t slot, Reached reached)
{
    int32_t lo = FloatKey(-INFINITY), hi = FloatKey(INFINITY); // reached(hi); lo may hold too
    if (reached(SlotValue(p, slot, -INFINITY)))
        return lo;
    while (int64_t(hi) - lo > 1) {
        const int32_t mid = int32_t((int64_t(lo) + hi) / 2);
        (reached(SlotValue(p, slot, KeyFloat(mid))) ? hi : lo) = mid;
    }
    return hi;
}

// Thresholds on the slot coordinate: q > front exactly where value > -0.01, q < behind exactly
// where value < -0.01.
SightNode Thresholds(const Plane& p, int32_t slot)
{
    if (slot >= kSightFullSlot)
        return {kSideTolerance, kSideTolerance, {}};
    const int32_t firstFront = FirstKey(p, slot, [](float v) { return v > kSideTolerance; });
    const int32_t firstNotBehind = FirstKey(p, slot, [](float v) { return !(v < kSideTolerance); });
    return {firstFront == FloatKey(-INFINITY) ? -INFINITY : KeyFloat(firstFront - 1), KeyFloat(firstNotBehind), {}};
}

} // namespace

void SightTree::Clear()
{
    nodes_.clear();
    planes_.clear();
    links_.clear();
    allAxial_ = false;
    openBoxes_.clear();
    cellBoxes_.clear();
    cells_[0] = cells_[1] = cells_[2] = 0;
}

void SightTree::Build(std::span<const BspNode> nodes, std::span<const LeafBox> leaves)
{
    Clear();
    links_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        links_.push_back(int32_t(i << kSightNodeShift) | SlotOf(nodes[i].plane));
    auto link = [&](int32_t node) { return node > kSightRunawayNode ? kSightRunaway : links_[std::size_t(node)]; };
    nodes_.reserve(nodes.size());
    planes_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const BspNode& n = nodes[i];
        SightNode s = Thresholds(n.plane, SightLinkSlot(links_[i]));
        s.child[0] = n.back < 0 ? kSightSolid : link(n.back);
        s.child[1] = n.frontIsLeaf ? kSightLeaf : link(n.front);
        nodes_.push_back(s);
        planes_.push_back(n.plane);
    }
    allAxial_ = std::all_of(links_.begin(), links_.end(), [](int32_t l) { return SightLinkSlot(l) < kSightFullSlot; });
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
    const float los[6] = {lo.x, lo.y, lo.z, -hi.x, -hi.y, -hi.z};
    const float his[6] = {hi.x, hi.y, hi.z, -lo.x, -lo.y, -lo.z};
    int32_t link = links_[0];
    for (;;) {
        const int32_t index = SightLinkNode(link), slot = SightLinkSlot(link);
        const SightNode& n = nodes_[std::size_t(index)];
        int side;
        if (slot < kSightFullSlot) {
            if (los[slot] > n.front)
                side = 1;
            else if (his[slot] < n.behind)
                side = 0;
            else
                return false;
        } else {
            const Plane& p = planes_[std::size_t(index)];
            const float least = p.ValueAt({p.a >= 0 ? lo.x : hi.x, p.b >= 0 ? lo.y : hi.y, p.c >= 0 ? lo.z : hi.z});
            const float most = p.ValueAt({p.a >= 0 ? hi.x : lo.x, p.b >= 0 ? hi.y : lo.y, p.c >= 0 ? hi.z : lo.z});
            if (least > kSideTolerance)
                side = 1;
            else if (most < kSideTolerance)
                side = 0;
            else
                return false;
        }
        link = n.child[side];
        if (link == kSightLeaf)
            return true;
        if (link < 0)
            return false;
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
    return (int(Inside(s, b.lo, b.hi)) & int(Inside(e, b.lo, b.hi))) != 0;
}
