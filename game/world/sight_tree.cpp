#include "game/world/sight_tree.h"

#include "game/world/bsp_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kSideTolerance = kSightTolerance;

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
    source_.clear();
    links_.clear();
    allAxial_ = false;
    cellEntries_.clear();
    openBoxes_.clear();
    origin_ = SightVec{0, 0, 0, 1};
    stride_ = span_ = inverseStride_ = SightVec{};
    cells_ = SightUnsigned{0, 0, 0, 1};
    cellCounts_ = SightVec{0, 0, 0, 1};
}

void SightTree::Build(std::span<const BspNode> nodes, std::span<const LeafBox> leaves)
{
    Clear();
    links_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        links_.push_back(int32_t(i << kSightNodeShift) | SlotOf(nodes[i].plane));
    // Only the nodes the root reaches have had their children checked; a child outside the table
    // (of a node nothing leads to) is never walked and is taken as a runaway index.
    auto link = [&](int32_t node) {
        return node > kSightRunawayNode || std::size_t(node) >= links_.size() ? kSightRunaway
                                                                              : links_[std::size_t(node)];
    };
    nodes_.reserve(nodes.size());
    planes_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const BspNode& n = nodes[i];
        SightNode s = Thresholds(n.plane, SightLinkSlot(links_[i]));
        s.child[0] = n.back < 0 ? kSightSolid : link(n.back);
        s.child[1] = n.frontIsLeaf ? kSightLeaf : link(n.front);
        nodes_.push_back(s);
        planes_.push_back(n.plane);
        source_.push_back(int32_t(i));
    }
    sinkLink_ = int32_t(nodes_.size() << kSightNodeShift);
    nodes_.push_back({-INFINITY, -INFINITY, {kSightLeaf, kSightLeaf}});
    source_.push_back(0);
    allAxial_ = std::all_of(links_.begin(), links_.end(), [](int32_t l) { return SightLinkSlot(l) < kSightFullSlot; });
    if (!links_.empty() && !leaves.empty())
        BuildCells(leaves);
}

// The walk's side for every point of the box. The plane values are monotone in every
// coordinate, so the box's extremes lie at the corners that the signs of the coefficients pick;
// a plane with a coefficient that is not finite is never taken as one side.
int SightTree::BoxSide(int32_t link, const Box& box) const
{
    const int32_t index = SightLinkNode(link), slot = SightLinkSlot(link);
    const SightNode& n = nodes_[std::size_t(index)];
    const Vec3f& lo = box.lo;
    const Vec3f& hi = box.hi;
    if (slot < kSightFullSlot) {
        const float los[6] = {lo.x, lo.y, lo.z, -hi.x, -hi.y, -hi.z};
        const float his[6] = {hi.x, hi.y, hi.z, -lo.x, -lo.y, -lo.z};
        if (los[slot] > n.front)
            return 1;
        return his[slot] < n.behind ? 0 : -1;
    }
    const Plane& p = plane(index);
    if (!std::isfinite(p.a) || !std::isfinite(p.b) || !std::isfinite(p.c) || !std::isfinite(p.d))
        return -1;
    const float least = p.ValueAt({p.a >= 0 ? lo.x : hi.x, p.b >= 0 ? lo.y : hi.y, p.c >= 0 ? lo.z : hi.z});
    const float most = p.ValueAt({p.a >= 0 ? hi.x : lo.x, p.b >= 0 ? hi.y : lo.y, p.c >= 0 ? hi.z : lo.z});
    if (least > kSideTolerance)
        return 1;
    return most < kSideTolerance ? 0 : -1;
}
