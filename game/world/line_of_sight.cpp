// BspTree::LineOfSight: is a segment free of the solid space of the tree? The segment descends
// without recursion while it stays on one side of a node's plane and splits (one recursion) only
// at planes it crosses. A point whose plane value is above -0.01 is in front, below -0.01 behind;
// a value of exactly -0.01 makes the segment count as crossing.
//
// The walk runs over the SightTree (sight_tree.h): children side by side, the ends of the walk
// coded into the child, a plane of one axis valued with one product. A segment inside one of its
// open boxes is answered without the walk: free, with the planes as reset at the root.

#include "game/base/log.h"
#include "game/world/bsp_tree.h"

#include <cmath>

namespace {

constexpr float kSideTolerance = -0.01f;

Vec3f Lerp(const Vec3f& s, const Vec3f& e, float t)
{
    return {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
}

void LogPlane(const char* format, const Plane& p, float distance)
{
    LogDetail(format, double(p.a), double(p.b), double(p.c), double(p.d), double(distance));
}

void LogRunaway() { LogWarning("Chyba - pravdepodobne zacykleni ve volani funkce LineOfSight"); }

} // namespace

bool BspTree::LineOfSight(int32_t node, const Vec3f& origin, const Vec3f& from, const Vec3f& to, bool debug)
{
    if (nodes_.empty())
        return true; // no tree: nothing solid to hit
    if (node > kSightRunawayNode || node < 0 || node >= nodeCount()) {
        LogRunaway();
        return false;
    }
    if (node == 0) {
        collisionPlane = {};
        clipPlane = {};
        if (!debug && sight_.InOneOpenBox(from, to))
            return true;
    }
    return debug ? Sight<true>(node, origin, from, to) : Sight<false>(node, origin, from, to);
}

template <bool Debug>
bool BspTree::Sight(int32_t node, const Vec3f& origin, const Vec3f& s, const Vec3f& e)
{
    if (node < 0) {
        LogRunaway();
        return false;
    }
    // The coordinates by axis index; the value of a plane of one axis is exact only for finite
    // coordinates. (A finite sum means finite coordinates; a sum that overflows only sends the
    // walk to the full sums.)
    const bool finite = std::isfinite(s.x + s.y + s.z + e.x + e.y + e.z);
    const float sv[3] = {s.x, s.y, s.z}, ev[3] = {e.x, e.y, e.z};
    for (;;) {
        if constexpr (Debug) {
            if (node == 0)
                LogDetail("test start");
            LogDetail("Testuju %0.2f, %0.2f, %0.2f  --->  %0.2f, %0.2f, %0.2f", double(s.x), double(s.y), double(s.z),
                      double(e.x), double(e.y), double(e.z));
        }
        const SightNode& n = sight_.node(node);
        float ds, de;
        if (n.axis < 3 && finite) {
            ds = AxialValue(n, sv[n.axis]);
            de = AxialValue(n, ev[n.axis]);
        } else {
            ds = n.plane.ValueAt(s);
            de = n.plane.ValueAt(e);
        }
        const bool inFront = ds > kSideTolerance && de > kSideTolerance;

        if (inFront || (ds < kSideTolerance && de < kSideTolerance)) {
            const int32_t next = n.child[inFront];
            if (next >= 0) {
                node = next;
                continue;
            }
            if (next == kSightLeaf)
                return true;
            if (next == kSightRunaway) {
                LogRunaway();
                return false;
            }
            if (collisionPlane.IsZero() ||
                std::abs(collisionPlane.ValueAt(origin)) > std::abs(clipPlane.ValueAt(origin))) {
                collisionPlane = clipPlane;
                if constexpr (Debug)
                    LogPlane("New cfl plane from clipplane, %0.1fx + %0.1fy + %0.1fz + %0.1f, vzdal %0.1f",
                             collisionPlane, collisionPlane.ValueAt(origin));
            }
            if constexpr (Debug)
                LogDetail("Obe sou za rovinou, back je solid - false");
            return false;
        }

        // The segment crosses the plane.
        const int32_t back = n.child[0];
        if (back == kSightSolid) {
            collisionPlane = n.plane;
            if constexpr (Debug) {
                LogPlane("New cfl plane, %0.1fx + %0.1fy + %0.1fz + %0.1f, vzdal %0.1f", n.plane,
                         n.plane.ValueAt(origin));
                LogDetail("Back je solid - false");
            }
            return false;
        }
        const Plane savedClip = clipPlane;
        clipPlane = n.plane;
        if constexpr (Debug) {
            const BspNode& original = nodes_[std::size_t(node)];
            LogDetail("New clip plane %0.1fx + %0.1fy + %0.1fz + %0.1f, back %d, front %d, isleaf %d",
                      double(n.plane.a), double(n.plane.b), double(n.plane.c), double(n.plane.d), original.back,
                      original.front, int(original.frontIsLeaf));
        }
        const Plane& p = n.plane;
        const float t =
            -(p.a * s.x + p.b * s.y + p.c * s.z + p.d) / (p.a * (e.x - s.x) + p.b * (e.y - s.y) + p.c * (e.z - s.z));
        const Vec3f hit = Lerp(s, e, t);
        const bool startsInFront = ds > kSideTolerance && de < kSideTolerance;
        // [s, hit] goes to the front child only when s is clearly in front and e clearly behind.
        if (n.child[1] == kSightLeaf) {
            const bool clear = startsInFront ? Sight<Debug>(back, origin, hit, e) : Sight<Debug>(back, origin, s, hit);
            if (!clear)
                return false;
        } else {
            if (!Sight<Debug>(n.child[startsInFront], origin, s, hit))
                return false;
            if (!Sight<Debug>(n.child[!startsInFront], origin, hit, e))
                return false;
        }
        clipPlane = savedClip;
        return true;
    }
}
