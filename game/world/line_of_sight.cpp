// BspTree::LineOfSight: is a segment free of the solid space of the tree? The segment descends
// without recursion while it stays on one side of a node's plane and splits (one recursion) only
// at planes it crosses, the part that starts at the segment's start first. A point whose plane
// value is above -0.01 is in front, below -0.01 behind; a value of exactly -0.01 makes the
// segment count as crossing.
//
// The walk runs over the SightTree (sight_tree.h): a plane of one axis is decided by one compare
// of the lesser or greater slot coordinate of the part's ends with the node's threshold, every
// other plane (and every plane for a part whose coordinates are not all finite) by its full sum.
// A segment that fits in a cell of the tree's grid walks that cell's cut-down tree; one inside
// one of the cell's open boxes is answered without the walk: free, with the planes as reset at
// the root.
// Asked for debug rows, the recursion runs as written over the file's nodes and logs each step.

#include "game/base/log.h"
#include "game/world/bsp_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

Vec3f Lerp(const Vec3f& s, const Vec3f& e, float t)
{
    return {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
}

// The plane value of the point, summed as Plane::ValueAt sums it.
float PlaneValue(const Plane& plane, SightVec p) { return plane.a * p[0] + plane.b * p[1] + plane.c * p[2] + plane.d; }

// Where the segment meets the plane, as the recursion computes it.
Vec3f Crossing(const Plane& p, const Vec3f& s, const Vec3f& e)
{
    const float t =
        -(p.a * s.x + p.b * s.y + p.c * s.z + p.d) / (p.a * (e.x - s.x) + p.b * (e.y - s.y) + p.c * (e.z - s.z));
    return Lerp(s, e, t);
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
    if (node != 0 && (node > kSightRunawayNode || node < 0 || node >= nodeCount())) {
        LogRunaway();
        return false;
    }
    if (node == 0) {
        collisionPlane = {};
        clipPlane = {};
        // A finite sum means finite coordinates (an overflow only costs speed).
        if (!debug && std::isfinite(from.x + from.y + from.z + to.x + to.y + to.z)) {
            const SightVec s = SightPoint(from), e = SightPoint(to);
            SightTree::LaneBox cell;
            const int32_t entry = sight_.CellEntry(s, e, cell);
            if (entry == kSightLeaf)
                return true;
            if (entry != kSightNoCell)
                return WalkPart(entry, origin, s, e, &cell);
        }
    }
    if (debug)
        return DebugSight(node, origin, from, to);
    return WalkPart(sight_.Link(node), origin, SightPoint(from), SightPoint(to), nullptr);
}

// Where a descent ended: an empty leaf (free), solid space (blocked, the working plane kept as
// the blocking one unless a nearer one is kept) or a runaway index (blocked).
bool BspTree::EndOfDescent(int32_t code, const Vec3f& origin)
{
    if (code == kSightLeaf)
        return true;
    if (code == kSightSolid || code == kSightSolidCell)
        KeepClipPlane(origin);
    else
        LogRunaway();
    return false;
}

// The segment blocked behind a node with solid space at its back: the working plane becomes the
// blocking one unless a nearer one to the origin is already kept.
bool BspTree::KeepClipPlane(const Vec3f& origin)
{
    if (collisionPlane.IsZero() || std::abs(collisionPlane.ValueAt(origin)) > std::abs(clipPlane.ValueAt(origin))) {
        collisionPlane = clipPlane;
        return true;
    }
    return false;
}

template <SightTree::Planes Kind>
int32_t SightTree::Descend(int32_t link, const Part& part, int32_t& index) const
{
    const char* base = reinterpret_cast<const char*>(nodes_.data());
    // The sides of the part at node `at`: front, behind, or neither (it crosses the plane).
    auto sides = [&](int32_t at, const SightNode& n, bool& front, bool& behind) {
        const uint32_t slot = uint32_t(at) & kSightSlotMask;
        if (Kind == Planes::Axial || (Kind == Planes::Mixed && slot < kSightFullSlot)) {
            front = part.least[slot] > n.front;
            behind = part.most[slot] < n.behind;
        } else {
            const Plane& p = plane(SightLinkNode(at));
            const float ds = PlaneValue(p, part.s), de = PlaneValue(p, part.e);
            front = (ds > kSightTolerance) & (de > kSightTolerance);
            behind = (ds < kSightTolerance) & (de < kSightTolerance);
        }
    };
    if (Kind == Planes::Full) {
        for (;;) {
            const SightNode& n =
                *reinterpret_cast<const SightNode*>(base + (uint32_t(link) & ~uint32_t(kSightNodeMask)));
            bool front, behind;
            sides(link, n, front, behind);
            if (!(front | behind)) {
                index = SightLinkNode(link);
                return kSightCrossing;
            }
            const int32_t next = n.child[front];
            if (next < 0)
                return next;
            link = next;
        }
    }
    // Most descents end within two nodes: two steps run without a branch, then one test. A step
    // from a code (the end reached) or from a node the part crosses stays where it is.
    // Masks, not branches (the compiler would make branches of selects here).
    auto step = [&](int32_t at) {
        const int32_t ended = at >> 31; // all ones for a code
        const int32_t node = (at & ~ended) | (sinkLink_ & ended);
        const SightNode& n = *reinterpret_cast<const SightNode*>(base + (uint32_t(node) & ~uint32_t(kSightNodeMask)));
        bool front, behind;
        sides(node, n, front, behind);
        const int32_t stay = -int32_t(!(front | behind)) | ended;
        return (n.child[front] & ~stay) | (at & stay);
    };
    for (;;) {
        const int32_t first = step(link), second = step(first);
        if (second < 0)
            return second;
        if (second == first) {
            index = SightLinkNode(second);
            return kSightCrossing;
        }
        link = second;
    }
}

// One part of the segment from `link` on; recurses only where the part crosses a plane. The
// ends travel in two vector registers.
bool BspTree::WalkPart(int32_t link, const Vec3f& origin, SightVec s, SightVec e, const SightTree::LaneBox* cell)
{
    if (link < 0) // a child of a cell's tree that ends the descent, or a runaway node index
        return EndOfDescent(link, origin);
    SightTree::Part part;
    part.s = s, part.e = e;
    // Both ends in front: the lesser one is; behind: the greater one is (finite values). Slots
    // 3 ... 5 take the coordinates negated, stored over the fourth lane of slots 0 ... 2.
    const SightVec least = SightMin(s, e), most = SightMax(s, e), negatedLeast = -most, negatedMost = -least;
    std::memcpy(part.least, &least, sizeof least);
    std::memcpy(part.least + 3, &negatedLeast, sizeof negatedLeast);
    std::memcpy(part.most, &most, sizeof most);
    std::memcpy(part.most + 3, &negatedMost, sizeof negatedMost);
    // Without finite coordinates every plane takes its full sum (a finite sum means finite
    // coordinates; an overflow only costs speed). The ends of a part in a cell are in its box.
    int32_t index;
    int32_t reached;
    if (!cell && !std::isfinite(s[0] + s[1] + s[2] + e[0] + e[1] + e[2]))
        reached = sight_.Descend<SightTree::Planes::Full>(link, part, index);
    else if (sight_.allAxial())
        reached = sight_.Descend<SightTree::Planes::Axial>(link, part, index);
    else
        reached = sight_.Descend<SightTree::Planes::Mixed>(link, part, index);
    if (reached != kSightCrossing)
        return EndOfDescent(reached, origin);

    // The part crosses the plane.
    const SightNode* n = &sight_.node(index);
    const Plane& q = sight_.plane(index);
    if (n->child[0] == kSightSolid) {
        collisionPlane = q;
        return false;
    }
    const Plane savedClip = clipPlane;
    clipPlane = q;
    // [s, hit] goes to the front child only when s is clearly in front and e clearly behind.
    const float ds = PlaneValue(q, s), de = PlaneValue(q, e);
    const bool startsInFront = (ds > kSightTolerance) & (de < kSightTolerance);
    // The crossing point, as the recursion computes it.
    const SightVec d = e - s;
    const float t = -ds / (q.a * d[0] + q.b * d[1] + q.c * d[2]);
    const SightVec hit = s + t * d;
    if (cell && !SightTree::InBox(hit, *cell)) {
        // The crossing point lies outside the cell: its parts go on in the whole tree.
        n = &sight_.node(sight_.source(index));
        cell = nullptr;
    }
    // A child that ends the descent at once (in a cell's tree) is answered without a call.
    auto walk = [&](int32_t child, SightVec a, SightVec b) {
        return child < 0 ? EndOfDescent(child, origin) : WalkPart(child, origin, a, b, cell);
    };
    if (n->child[1] == kSightLeaf) {
        // Only the part behind the plane can meet solid space.
        if (!walk(n->child[0], SightSelect(startsInFront, hit, s), SightSelect(startsInFront, e, hit)))
            return false;
    } else if (!walk(n->child[startsInFront], s, hit) || !walk(n->child[!startsInFront], hit, e)) {
        return false;
    }
    clipPlane = savedClip;
    return true;
}

// The recursion as written, over the file's nodes, with its rows in the log.
bool BspTree::DebugSight(int32_t node, const Vec3f& origin, const Vec3f& s, const Vec3f& e)
{
    if (node > kSightRunawayNode) {
        LogRunaway();
        return false;
    }
    for (;;) {
        if (node == 0)
            LogDetail("test start");
        LogDetail("Testuju %0.2f, %0.2f, %0.2f  --->  %0.2f, %0.2f, %0.2f", double(s.x), double(s.y), double(s.z),
                  double(e.x), double(e.y), double(e.z));
        const BspNode& n = nodes_[std::size_t(node)];
        const float ds = n.plane.ValueAt(s), de = n.plane.ValueAt(e);
        if (ds > kSightTolerance && de > kSightTolerance) {
            if (n.frontIsLeaf)
                return true;
            node = n.front;
        } else if (ds < kSightTolerance && de < kSightTolerance) {
            if (n.back < 0) {
                if (KeepClipPlane(origin))
                    LogPlane("New cfl plane from clipplane, %0.1fx + %0.1fy + %0.1fz + %0.1f, vzdal %0.1f",
                             collisionPlane, collisionPlane.ValueAt(origin));
                LogDetail("Obe sou za rovinou, back je solid - false");
                return false;
            }
            node = n.back;
        } else {
            break;
        }
        if (node > kSightRunawayNode) {
            LogRunaway();
            return false;
        }
    }

    // The segment crosses the plane.
    const BspNode& n = nodes_[std::size_t(node)];
    if (n.back < 0) {
        collisionPlane = n.plane;
        LogPlane("New cfl plane, %0.1fx + %0.1fy + %0.1fz + %0.1f, vzdal %0.1f", n.plane, n.plane.ValueAt(origin));
        LogDetail("Back je solid - false");
        return false;
    }
    const Plane savedClip = clipPlane;
    clipPlane = n.plane;
    LogDetail("New clip plane %0.1fx + %0.1fy + %0.1fz + %0.1f, back %d, front %d, isleaf %d", double(n.plane.a),
              double(n.plane.b), double(n.plane.c), double(n.plane.d), n.back, n.front, int(n.frontIsLeaf));
    const Vec3f hit = Crossing(n.plane, s, e);
    const float ds = n.plane.ValueAt(s), de = n.plane.ValueAt(e);
    const bool startsInFront = ds > kSightTolerance && de < kSightTolerance;
    if (n.frontIsLeaf) {
        if (!(startsInFront ? DebugSight(n.back, origin, hit, e) : DebugSight(n.back, origin, s, hit)))
            return false;
    } else {
        const int32_t first = startsInFront ? n.front : n.back, second = startsInFront ? n.back : n.front;
        if (!DebugSight(first, origin, s, hit) || !DebugSight(second, origin, hit, e))
            return false;
    }
    clipPlane = savedClip;
    return true;
}
