/*
 * Walks the BSP from its root and keeps the cell of the current node as a list of half-spaces.
 * Each node whose back child is not solid has its plane made into a large winding, cut to the
 * bounds and the cell, then filtered down the front subtree, and each resulting piece down the
 * back subtree. What survives both is grouped by its pair of leaves and joined into a convex hull
 * where that fits. The tree must stay unchanged during the search, as the classes hold references
 * to it.
 */
#include "tools/level/level_portals.h"

#include <algorithm>
#include <map>
#include <utility>

namespace levelc {

namespace {

// Pieces of less area are the edges and corners where leaves only touch.
constexpr double kMinArea2 = 1e-3;

PlaneD NodePlane(const BspNode& n)
{
    // The node stores a*x + b*y + c*z + d = 0 while PlaneD measures n * p - d, hence the sign: a =
    // 1, d = -64 becomes the plane x = 64.
    return {{double(n.plane.a), double(n.plane.b), double(n.plane.c)}, -double(n.plane.d)};
}

// A square on the plane larger than the bounds, cut to them.
Winding BoundedWinding(const PlaneD& plane, const IntBox& bounds)
{
    int major = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(plane.n[a]) > std::fabs(plane.n[major]))
            major = a;
    Vec3 up{0, 0, 0};
    // An axis other than the normal's largest one cannot be parallel to it, so something is left
    // after projecting into the plane and len is not zero.
    up[major == 2 ? 0 : 2] = 1;
    const double along = Dot(up, plane.n);
    up = {up[0] - plane.n[0] * along, up[1] - plane.n[1] * along, up[2] - plane.n[2] * along};
    const double len = std::sqrt(Dot(up, up));
    up = {up[0] / len, up[1] / len, up[2] / len};
    const Vec3 right = Cross(up, plane.n);
    double size = 0;
    // Reaches past the box from the plane's point nearest the world origin: bounds of -64 to 64 on
    // each axis give 3 * (128 + 64 + 64) = 768 each way.
    for (int a = 0; a < 3; ++a)
        size += double(bounds.hi[a]) - bounds.lo[a] + std::fabs(double(bounds.hi[a])) + std::fabs(double(bounds.lo[a]));
    const Vec3 origin{plane.n[0] * plane.d, plane.n[1] * plane.d, plane.n[2] * plane.d};
    Winding w;
    w.count = 4;
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
            w.p[k][a] = origin[a] + (right[a] * corners[k][0] + up[a] * corners[k][1]) * size;
    for (int a = 0; a < 3; ++a) {
        PlaneD lo, hi;
        lo.n[a] = 1;
        lo.d = bounds.lo[a];
        hi.n[a] = -1;
        hi.d = -bounds.hi[a];
        if (!ClipWinding(w, lo, 0, w, true) || !ClipWinding(w, hi, 0, w, true))
            return Winding{};
    }
    return w;
}

struct Piece {
    int leaf = 0;
    Winding winding;
};

// Where the tree sends a winding. `into` is the side of the plane the winding stands for: a
// winding in the plane of a node goes to the child on that side.
class Filter {
public:
    explicit Filter(const std::vector<BspNode>& nodes) : nodes_(nodes) {}

    // Recurses until each piece sits in a leaf, which goes to `out`, or in solid space, which
    // drops it. Only a front child can be a leaf; a back child is a node or, when negative, solid.
    void Push(int child, bool isLeaf, const Winding& w, const Vec3& into, std::vector<Piece>& out) const
    {
        if (isLeaf) {
            out.push_back({child, w});
            return;
        }
        if (child < 0)
            return; // solid
        const BspNode& node = nodes_[static_cast<std::size_t>(child)];
        const PlaneD plane = NodePlane(node);
        bool front = false, back = false;
        for (int i = 0; i < w.count; ++i) {
            const double v = plane.Value(w.p[i]);
            front |= v > kOnPlane;
            back |= v < -kOnPlane;
        }
        if (!front && !back) {
            front = Dot(plane.n, into) > 0;
            back = !front;
        }
        if (front && back) {
            Winding f, b;
            if (ClipWinding(w, plane, 0, f))
                Push(node.front, node.frontIsLeaf != 0, f, into, out);
            if (ClipWinding(w, plane.Flipped(), 0, b))
                Push(node.back, false, b, into, out);
        } else if (front) {
            Push(node.front, node.frontIsLeaf != 0, w, into, out);
        } else {
            Push(node.back, false, w, into, out);
        }
    }

private:
    const std::vector<BspNode>& nodes_;
};

// The convex hull of the pieces' corners, in the plane; false when it needs more points than a
// winding holds.
bool JoinPieces(const std::vector<const Winding*>& pieces, const PlaneD& plane, Winding& out)
{
    int major = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(plane.n[a]) > std::fabs(plane.n[major]))
            major = a;
    // Dropping the normal's largest axis keeps the flat shape from collapsing to a line; a normal
    // mostly along z leaves u = x and v = y.
    const int u = (major + 1) % 3, v = (major + 2) % 3;
    std::vector<Vec3> points;
    for (const Winding* w : pieces)
        points.insert(points.end(), w->p, w->p + w->count);
    std::sort(points.begin(), points.end(),
              [&](const Vec3& a, const Vec3& b) { return a[u] < b[u] || (a[u] == b[u] && a[v] < b[v]); });
    auto turn = [&](const Vec3& o, const Vec3& a, const Vec3& b) {
        return (a[u] - o[u]) * (b[v] - o[v]) - (a[v] - o[v]) * (b[u] - o[u]);
    };
    std::vector<Vec3> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Monotone chain: along the sorted points for one side of the hull, then back for the
        // other. A turn of zero or less also drops corners on a straight line, which saves winding
        // points.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // `lower` keeps the second pass from popping the first chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The second pass ends on the starting point again, so a square yields k = 5 and count = 4.
    const std::size_t count = k - 1;
    if (count < 3 || count > static_cast<std::size_t>(kMaxWindingPoints))
        return false;
    out.count = static_cast<int>(count);
    std::copy(hull.begin(), hull.begin() + static_cast<std::ptrdiff_t>(count), out.p);
    return true;
}

class PortalFinder {
public:
    PortalFinder(const std::vector<BspNode>& nodes, const IntBox& bounds, std::vector<LeafPortal>& out)
        : nodes_(nodes), bounds_(bounds), filter_(nodes), out_(out)
    {}

    // `cell`: the half-spaces (value >= 0) that bound the node's cell.
    void Walk(int nodeIndex, std::vector<PlaneD>& cell)
    {
        const BspNode& node = nodes_[static_cast<std::size_t>(nodeIndex)];
        const PlaneD plane = NodePlane(node);
        // Solid behind the plane means no leaf there, so no portal can lie on it.
        if (node.back >= 0)
            PortalsOnPlane(node, plane, cell);
        if (!node.frontIsLeaf) {
            cell.push_back(plane);
            Walk(node.front, cell);
            cell.pop_back();
        }
        if (node.back >= 0) {
            cell.push_back(plane.Flipped());
            Walk(node.back, cell);
            cell.pop_back();
        }
    }

private:
    void PortalsOnPlane(const BspNode& node, const PlaneD& plane, const std::vector<PlaneD>& cell)
    {
        Winding w = BoundedWinding(plane, bounds_);
        for (const PlaneD& h : cell)
            if (w.count == 0 || !ClipWinding(w, h, 0, w, true))
                return;
        if (w.count < 3 || WindingArea2(w) < kMinArea2)
            return;
        const Vec3 back = plane.Flipped().n;
        std::vector<Piece> fronts;
        filter_.Push(node.front, node.frontIsLeaf != 0, w, plane.n, fronts);
        std::map<std::pair<int, int>, std::vector<const Winding*>> pairs;
        std::vector<std::vector<Piece>> keep;
        keep.reserve(fronts.size());
        for (const Piece& f : fronts) {
            keep.emplace_back();
            // Splitting each front piece again on the back side makes every result lie in one leaf
            // on each side. The pointers are taken after Push has filled the vector, as its growth
            // would move the pieces.
            filter_.Push(node.back, false, f.winding, back, keep.back());
            for (const Piece& b : keep.back())
                if (WindingArea2(b.winding) >= kMinArea2)
                    pairs[{f.leaf, b.leaf}].push_back(&b.winding);
        }
        for (const auto& [leaves, pieces] : pairs) {
            LeafPortal portal{leaves.first, leaves.second, plane, {}};
            // A single piece, or a hull with too many or too few points, goes out unjoined: one
            // portal per piece.
            if (pieces.size() == 1 || !JoinPieces(pieces, plane, portal.winding)) {
                for (const Winding* piece : pieces) {
                    portal.winding = *piece;
                    out_.push_back(portal);
                }
                continue;
            }
            out_.push_back(portal);
        }
    }

    const std::vector<BspNode>& nodes_;
    IntBox bounds_;
    Filter filter_;
    std::vector<LeafPortal>& out_;
};

} // namespace

std::vector<LeafPortal> FindPortals(const std::vector<BspNode>& nodes, const IntBox& bounds)
{
    std::vector<LeafPortal> portals;
    if (nodes.empty())
        return portals;
    // The root's cell is the whole space, so it starts without half-spaces.
    std::vector<PlaneD> cell;
    PortalFinder(nodes, bounds, portals).Walk(0, cell);
    return portals;
}

} // namespace levelc
