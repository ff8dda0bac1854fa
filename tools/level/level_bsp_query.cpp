/*
 * Locates points and follows segments and rays through a solid-leaf BSP held as an array of nodes.
 * The queries start at node 0 and go down by the sign of the plane value; a front child may be a
 * leaf, and a back child below zero is solid. Where a segment or ray crosses a plane, it is cut
 * there and both pieces are followed, the near one first. Child indices are used as they stand, so
 * the tree must be sound before any query.
 */
#include "tools/level/level_bsp_query.h"

#include <cmath>

namespace levelc {

namespace {

double PlaneValue(const BspNode& n, const Vec3& p)
{
    return n.plane.a * p[0] + n.plane.b * p[1] + n.plane.c * p[2] + n.plane.d;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, double t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

constexpr double kFrontTolerance = -0.01;

// `child` is a node index (isLeaf false), a leaf (isLeaf true) or solid (-1, isLeaf false).
bool SegmentFreeChild(const std::vector<BspNode>& nodes, bool isLeaf, int child, const Vec3& a, const Vec3& b)
{
    for (;;) {
        if (isLeaf)
            return true;
        if (child < 0)
            return false;
        const BspNode& n = nodes[static_cast<std::size_t>(child)];
        const double da = PlaneValue(n, a), db = PlaneValue(n, b);
        if (da > kFrontTolerance && db > kFrontTolerance) {
            isLeaf = n.frontIsLeaf != 0;
            child = n.front;
            continue;
        }
        if (da < kFrontTolerance && db < kFrontTolerance) {
            isLeaf = false;
            child = n.back;
            continue;
        }
        // Part of the segment lies behind the plane, so solid there blocks it whatever the front
        // holds.
        if (n.back < 0)
            return false;
        // Equal values get this far when both are exactly -0.01, which neither strict test above
        // takes; the start then stands in for the crossing. Otherwise da = 3 and db = -1 put m at
        // 3/4 of the way.
        const double denom = da - db;
        const Vec3 m = denom != 0 ? Lerp(a, b, da / denom) : a;
        const bool aFront = da > kFrontTolerance;
        if (aFront)
            return SegmentFreeChild(nodes, n.frontIsLeaf != 0, n.front, a, m) &&
                   SegmentFreeChild(nodes, false, n.back, m, b);
        return SegmentFreeChild(nodes, false, n.back, a, m) &&
               SegmentFreeChild(nodes, n.frontIsLeaf != 0, n.front, m, b);
    }
}

// Refers to the caller's data for one query; `hit` is written only when solid is met.
struct Tracer {
    const std::vector<BspNode>& nodes;
    const Vec3& origin;
    const Vec3& dir;
    RayHit& hit;

    Vec3 At(double t) const { return {origin[0] + dir[0] * t, origin[1] + dir[1] * t, origin[2] + dir[2] * t}; }

    // True when solid is entered within [t0, t1]; `entry` is the node whose plane begins the range.
    bool Child(bool isLeaf, int child, double t0, double t1, int entry)
    {
        while (true) {
            if (isLeaf)
                return false;
            if (child < 0) {
                // The range begins where its last plane was crossed, so t0 is the entry point.
                // `entry` is still -1 if no plane was crossed on the way.
                hit.t = t0;
                hit.planeNode = entry;
                return true;
            }
            const BspNode& n = nodes[static_cast<std::size_t>(child)];
            double d0 = PlaneValue(n, At(t0)), d1 = PlaneValue(n, At(t1));
            // A range that starts or ends on the plane (where a parent cut it) lies on the side of
            // its other end; rounding must not flip it into the wrong child.
            constexpr double kOnPlane = 1e-7;
            // With d0 = 5e-8 and d1 = -4, d0 becomes -1e-7 and the whole range goes to the back.
            if (std::fabs(d0) < kOnPlane)
                d0 = std::fabs(d1) < kOnPlane ? 0 : (d1 > 0 ? 0 : -kOnPlane);
            if (std::fabs(d1) < kOnPlane)
                d1 = d0 >= 0 ? 0 : -kOnPlane;
            if (d0 >= 0 && d1 >= 0) {
                isLeaf = n.frontIsLeaf != 0;
                child = n.front;
                continue;
            }
            if (d0 < 0 && d1 < 0) {
                isLeaf = false;
                child = n.back;
                continue;
            }
            // The signs differ here, so the divisor is not zero: d0 = 2 and d1 = -6 cut the range
            // at a quarter.
            const double tm = t0 + (t1 - t0) * (d0 / (d0 - d1));
            const int self = child;
            // The near piece goes first, so the first hit is the nearest. It keeps `entry`, while
            // the far piece begins on this node's plane.
            if (d0 >= 0)
                return Child(n.frontIsLeaf != 0, n.front, t0, tm, entry) || Child(false, n.back, tm, t1, self);
            return Child(false, n.back, t0, tm, entry) || Child(n.frontIsLeaf != 0, n.front, tm, t1, self);
        }
    }
};

} // namespace

int FindLeafIn(const std::vector<BspNode>& nodes, const Vec3& p)
{
    if (nodes.empty())
        return -1;
    const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]), z = static_cast<float>(p[2]);
    std::size_t n = 0;
    // The limit ends the walk if the nodes form a cycle.
    for (int step = 0; step < 100000; ++step) {
        const BspNode& node = nodes[n];
        const float v = node.plane.a * x + node.plane.b * y + node.plane.c * z + node.plane.d;
        if (v >= 0) {
            if (node.frontIsLeaf)
                return node.front;
            n = static_cast<std::size_t>(node.front);
        } else {
            if (node.back < 0)
                return -1;
            n = static_cast<std::size_t>(node.back);
        }
    }
    return -1;
}

bool SegmentFreeIn(const std::vector<BspNode>& nodes, const Vec3& a, const Vec3& b)
{
    return !nodes.empty() && SegmentFreeChild(nodes, false, 0, a, b);
}

bool TraceRayIn(const std::vector<BspNode>& nodes, const Vec3& origin, const Vec3& dir, double maxT, RayHit& hit)
{
    if (nodes.empty())
        return false;
    Tracer tracer{nodes, origin, dir, hit};
    return tracer.Child(false, 0, 0.0, maxT, -1);
}

} // namespace levelc
