// BspTree::LineOfSight: is a segment free of the solid space of the tree? The segment descends
// without recursion while it stays on one side of a node's plane and splits (one recursion) only
// at planes it crosses. A point whose plane value is above -0.01 is in front, below -0.01 behind;
// a value of exactly -0.01 makes the segment count as crossing.

#include "game/base/log.h"
#include "game/world/bsp_tree.h"

#include <cmath>

namespace {

constexpr float kSideTolerance = -0.01f;
constexpr int32_t kRunawayNode = 100000;

Vec3f Lerp(const Vec3f& s, const Vec3f& e, float t)
{
    return {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
}

void LogPlane(const char* format, const Plane& p, float distance)
{
    LogDetail(format, double(p.a), double(p.b), double(p.c), double(p.d), double(distance));
}

} // namespace

bool BspTree::LineOfSight(int32_t node, const Vec3f& origin, const Vec3f& from, const Vec3f& to, bool debug)
{
    if (nodes_.empty())
        return true; // no tree: nothing solid to hit
    const Vec3f s = from;
    const Vec3f e = to;
    for (;;) {
        if (node > kRunawayNode || node < 0 || node >= nodeCount()) {
            LogWarning("Chyba - pravdepodobne zacykleni ve volani funkce LineOfSight");
            return false;
        }
        if (debug) {
            if (node == 0)
                LogDetail("test start");
            LogDetail("Testuju %0.2f, %0.2f, %0.2f  --->  %0.2f, %0.2f, %0.2f", double(s.x), double(s.y),
                      double(s.z), double(e.x), double(e.y), double(e.z));
        }
        if (node == 0) {
            collisionPlane = {};
            clipPlane = {};
        }
        const BspNode& n = nodes_[std::size_t(node)];
        const float ds = n.plane.ValueAt(s);
        const float de = n.plane.ValueAt(e);

        if (ds > kSideTolerance && de > kSideTolerance) {
            if (n.frontIsLeaf)
                return true;
            node = n.front;
            continue;
        }
        if (ds < kSideTolerance && de < kSideTolerance) {
            if (n.back >= 0) {
                node = n.back;
                continue;
            }
            if (collisionPlane.IsZero() ||
                std::abs(collisionPlane.ValueAt(origin)) > std::abs(clipPlane.ValueAt(origin))) {
                collisionPlane = clipPlane;
                if (debug)
                    LogPlane("New cfl plane from clipplane, %0.1fx + %0.1fy + %0.1fz + %0.1f, vzdal %0.1f",
                             collisionPlane, collisionPlane.ValueAt(origin));
            }
            if (debug)
                LogDetail("Obe sou za rovinou, back je solid - false");
            return false;
        }

        // The segment crosses the plane.
        if (n.back < 0) {
            collisionPlane = n.plane;
            if (debug) {
                LogPlane("New cfl plane, %0.1fx + %0.1fy + %0.1fz + %0.1f, vzdal %0.1f", n.plane,
                         n.plane.ValueAt(origin));
                LogDetail("Back je solid - false");
            }
            return false;
        }
        const Plane savedClip = clipPlane;
        clipPlane = n.plane;
        if (debug)
            LogDetail("New clip plane %0.1fx + %0.1fy + %0.1fz + %0.1f, back %d, front %d, isleaf %d",
                      double(n.plane.a), double(n.plane.b), double(n.plane.c), double(n.plane.d), n.back, n.front,
                      int(n.frontIsLeaf));
        const Plane& p = n.plane;
        const float t = -(p.a * s.x + p.b * s.y + p.c * s.z + p.d) /
                        (p.a * (e.x - s.x) + p.b * (e.y - s.y) + p.c * (e.z - s.z));
        const Vec3f hit = Lerp(s, e, t);
        const bool startsInFront = ds > kSideTolerance && de < kSideTolerance;
        // [s, hit] goes to the front child only when s is clearly in front and e clearly behind.
        const int32_t firstChild = startsInFront ? n.front : n.back;
        const int32_t secondChild = startsInFront ? n.back : n.front;
        const int32_t back = n.back;
        if (n.frontIsLeaf) {
            const bool clear = startsInFront ? LineOfSight(back, origin, hit, e, debug)
                                             : LineOfSight(back, origin, s, hit, debug);
            if (!clear)
                return false;
        } else {
            if (!LineOfSight(firstChild, origin, s, hit, debug))
                return false;
            if (!LineOfSight(secondChild, origin, hit, e, debug))
                return false;
        }
        clipPlane = savedClip;
        return true;
    }
}
