/*
 * Tests a compiled part against the rules of its format and fills a report with errors, warnings,
 * counts and ray statistics. The passes over polygons, tree, PVS and T-junctions run first and
 * guard their own indexing. The leaf, start, goal and ray checks index and walk the data freely,
 * so they wait for a sound tree and an empty error list. The ray check handles leaves in parallel:
 * each leaf has its own random stream and tallies, and the workers meet only in atomic totals,
 * separate slots of one vector and the locked message lists.
 */
#include "tools/level/level_check.h"

#include "tools/level/level_bsp_query.h"
#include "tools/level/level_parallel.h"
#include "tools/level/split_mix.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace levelc {

namespace {

constexpr std::size_t kMaxListed = 20; // errors of one kind listed before they are only counted

// Gathers the messages of one severity in a list owned by the caller, which must outlive this
// object. Add takes a lock because the ray workers share one instance; Summarise takes none and
// must wait until they are done.
class Findings {
public:
    explicit Findings(std::vector<std::string>& out) : out_(out) {}
    void Add(const char* kind, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The count rises before the limit is tested, so it includes the messages that are
        // dropped. With 25 findings of one kind, 20 are listed and Summarise reports 5 more.
        if (++counts_[kind] > kMaxListed)
            return;
        // A longer message is cut to 511 characters by vsnprintf, not written past the end.
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        out_.emplace_back(text);
    }
    // Meant to be called once, after the last Add: a second call would append the same lines
    // again.
    void Summarise()
    {
        for (const auto& [kind, n] : counts_)
            if (n > kMaxListed)
                out_.push_back(std::to_string(n - kMaxListed) + " more: " + kind);
    }

private:
    std::vector<std::string>& out_;
    std::map<std::string, std::size_t> counts_;
    std::mutex mutex_;
};

Vec3 Pos(const LevelVertex& v) { return {v.x, v.y, v.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 Normal(const LevelPolygon& p) { return {p.normal[0], p.normal[1], p.normal[2]}; }

// NaN makes each comparison false, so it would slip through tests such as `lu < 0` or `lu > 1`.
// This test therefore comes before them.
bool Finite(const LevelVertex& v)
{
    for (float f : {v.x, v.y, v.z, v.u, v.v, v.lu, v.lv})
        if (!std::isfinite(f))
            return false;
    return true;
}

// Checks each polygon by itself and its order against the one before. Polygons with bad counts
// still enter the totals but skip the remaining tests, whose loops would run beyond the fixed
// vertex and index slots.
void CheckPolygons(const CompiledPart& part, Findings& err, CheckReport& r)
{
    // 64-bit sums, so that a total above the 65535 limit shows up as such instead of wrapping
    // round.
    uint64_t vertices = 0, indices = 0;
    for (std::size_t i = 0; i < part.polygons.size(); ++i) {
        const LevelPolygon& p = part.polygons[i];
        vertices += p.vertexCount;
        indices += p.indexCount;
        if (i > 0 && p.texture < part.polygons[i - 1].texture)
            err.Add("order", "polygon %zu: texture %u after %u (textures must not decrease)", i, p.texture,
                    part.polygons[i - 1].texture);
        // The two orders are tested separately over the whole list: a lightmap that falls from 3
        // to 0 is an error even where the texture number rises.
        if (i > 0 && p.lightmap < part.polygons[i - 1].lightmap)
            err.Add("order", "polygon %zu: lightmap %u after %u (lightmaps must not decrease)", i, p.lightmap,
                    part.polygons[i - 1].lightmap);
        if (p.vertexCount < 3 || p.vertexCount > kPolygonVertexSlots || p.indexCount % 3 != 0 || p.indexCount < 3 ||
            p.indexCount > kPolygonIndexSlots) {
            err.Add("counts", "polygon %zu: %u vertices, %u indices", i, p.vertexCount, p.indexCount);
            continue;
        }
        if (p.texture >= part.textureNames.size())
            err.Add("texture", "polygon %zu: texture %u of %zu", i, p.texture, part.textureNames.size());
        if (p.lightmap >= part.lightmaps.size() || p.lightmap >= kLightmapSlots)
            err.Add("lightmap", "polygon %zu: lightmap %u of %zu", i, p.lightmap, part.lightmaps.size());
        if (p.leaf >= part.LeafCount())
            err.Add("leaf", "polygon %zu: leaf %u of %zu", i, p.leaf, part.LeafCount());
        const Vec3 n = Normal(p);
        if (std::fabs(std::sqrt(Dot(n, n)) - 1.0) > 1e-3)
            err.Add("normal", "polygon %zu: the normal is not of unit length", i);
        bool bad = false;
        for (int k = 0; k < p.vertexCount; ++k) {
            const LevelVertex& v = p.vertices[k];
            if (!Finite(v) || v.lu < 0 || v.lu > 1 || v.lv < 0 || v.lv > 1)
                bad = true;
            else if (std::fabs(Dot(Sub(Pos(v), Pos(p.vertices[0])), n)) > 0.01)
                bad = true;
        }
        if (bad)
            err.Add("vertices", "polygon %zu: a vertex is off the plane, not finite or outside its lightmap", i);
        for (int t = 0; t < p.indexCount; t += 3) {
            const uint16_t a = p.indices[t], b = p.indices[t + 1], c = p.indices[t + 2];
            // This has to come before the corners are read through the indices. One message per
            // polygon is enough, so the loop stops at the first bad triangle.
            if (a >= p.vertexCount || b >= p.vertexCount || c >= p.vertexCount) {
                err.Add("indices", "polygon %zu: index beyond its %u vertices", i, p.vertexCount);
                break;
            }
            const Vec3 cr =
                Cross(Sub(Pos(p.vertices[b]), Pos(p.vertices[a])), Sub(Pos(p.vertices[c]), Pos(p.vertices[a])));
            // The product is twice the triangle's area, signed by its winding. Legs of 2 and 3 at
            // a right angle give 6 when wound to match the normal, -6 when reversed, and corners
            // in one line give 0.
            if (Dot(cr, n) <= 1e-6) {
                err.Add("winding", "polygon %zu: triangle %d is degenerate or faces away from the normal", i, t / 3);
                break;
            }
        }
        // A leaf number out of range was reported above and has no box to compare with. The 0.01
        // slack allows for rounding in the stored corners.
        if (p.leaf < part.LeafCount()) {
            const LeafBox& box = part.leafBoxes[p.leaf];
            for (int k = 0; k < p.vertexCount; ++k) {
                const Vec3 q = Pos(p.vertices[k]);
                bool inside = true;
                for (int a = 0; a < 3; ++a)
                    inside &= q[a] >= box.min[a] - 0.01 && q[a] <= box.max[a] + 0.01;
                if (!inside) {
                    err.Add("leaf box", "polygon %zu: vertex %d lies outside the box of leaf %u", i, k, p.leaf);
                    break;
                }
            }
        }
    }
    r.vertices = vertices;
    r.indices = indices;
    if (vertices > kMaxLevelVertices)
        err.Add("totals", "%llu vertices in all (at most 65535)", static_cast<unsigned long long>(vertices));
    if (indices > kMaxLevelIndices)
        err.Add("totals", "%llu indices in all (at most 65535)", static_cast<unsigned long long>(indices));
}

// Child references: each node and leaf reached exactly once from the root, all in range.
bool CheckTree(const CompiledPart& part, Findings& err, Findings& warn)
{
    // Works in two steps: a range test of all child indices, then a walk from the root that marks
    // what it reaches. The result says whether the tree can be walked by the queries, not whether
    // it is free of errors.
    const std::size_t nodes = part.nodes.size(), leaves = part.LeafCount();
    if (nodes == 0) {
        err.Add("tree", "the tree has no nodes");
        return false;
    }
    bool sound = true;
    for (std::size_t i = 0; i < nodes; ++i) {
        const BspNode& n = part.nodes[i];
        // Node 0 is the root and may be no one's child, hence `> 0` for nodes but `>= 0` for
        // leaves. The front must lead somewhere, while -1 at the back means solid.
        const bool frontOk = n.frontIsLeaf ? (n.front >= 0 && static_cast<std::size_t>(n.front) < leaves)
                                           : (n.front > 0 && static_cast<std::size_t>(n.front) < nodes);
        const bool backOk = n.back == -1 || (n.back > 0 && static_cast<std::size_t>(n.back) < nodes);
        if (!frontOk || !backOk) {
            err.Add("tree", "node %zu: child out of range (front %d%s, back %d)", i, n.front,
                    n.frontIsLeaf ? " leaf" : "", n.back);
            sound = false;
        }
        const double len =
            std::sqrt(double(n.plane.a) * n.plane.a + double(n.plane.b) * n.plane.b + double(n.plane.c) * n.plane.c);
        if (std::fabs(len - 1) > 1e-3)
            err.Add("plane", "node %zu: the plane normal is not of unit length", i);
    }
    // The walk below indexes both arrays by child number, so one child out of range rules it out.
    if (!sound)
        return false;
    // Marks are set when a child is found, not when it is taken off the stack. No node can then be
    // pushed twice, and the walk ends even if the nodes form a cycle.
    std::vector<uint8_t> nodeSeen(nodes, 0), leafSeen(leaves, 0);
    std::vector<int> stack{0};
    nodeSeen[0] = 1;
    while (!stack.empty()) {
        const BspNode& n = part.nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (n.frontIsLeaf) {
            // A leaf has nothing below it, so the walk can go on and find further faults. A node
            // met twice ends the check at once.
            if (leafSeen[static_cast<std::size_t>(n.front)]++) {
                err.Add("tree", "leaf %d hangs on more than one node", n.front);
                sound = false;
            }
        } else if (nodeSeen[static_cast<std::size_t>(n.front)]++) {
            err.Add("tree", "node %d is reached twice (a cycle or a shared subtree)", n.front);
            return false;
        } else {
            stack.push_back(n.front);
        }
        if (n.back >= 0) {
            if (nodeSeen[static_cast<std::size_t>(n.back)]++) {
                err.Add("tree", "node %d is reached twice (a cycle or a shared subtree)", n.back);
                return false;
            }
            stack.push_back(n.back);
        }
    }
    // A node out of reach is only a warning, since queries start at the root and never come to it.
    // The findings from here on leave `sound` as it is, but the errors among them still hold back
    // the later checks.
    for (std::size_t i = 0; i < nodes; ++i)
        if (!nodeSeen[i])
            warn.Add("tree", "node %zu is not reached from the root", i);
    for (std::size_t i = 0; i < leaves; ++i)
        if (!leafSeen[i])
            err.Add("tree", "leaf %zu hangs on no node", i);
    for (std::size_t i = 0; i < leaves; ++i) {
        const LeafBox& b = part.leafBoxes[i];
        if (b.min[0] > b.max[0] || b.min[1] > b.max[1] || b.min[2] > b.max[2])
            err.Add("leaf box", "leaf %zu: the box's minimum exceeds its maximum", i);
    }
    return sound;
}

void CheckPvsMatrix(const CompiledPart& part, Findings& err, Findings& warn)
{
    const std::size_t n = part.LeafCount();
    // PvsBit reads at from * leaves + to without a bounds test, so a matrix of the wrong size ends
    // the check here.
    if (part.pvs.size() != n * n) {
        err.Add("pvs", "the PVS holds %zu bytes for %zu leaves", part.pvs.size(), n);
        return;
    }
    for (std::size_t a = 0; a < n; ++a) {
        if (!part.PvsBit(a, a))
            err.Add("pvs", "leaf %zu does not see itself", a);
        for (std::size_t b = 0; b < n; ++b) {
            // PvsBit takes any value but zero as visible, so a byte of 2 is an error of form that
            // still keeps the leaf.
            const uint8_t v = part.pvs[a * n + b];
            if (v > 1)
                err.Add("pvs", "PVS byte (%zu, %zu) is %u (the game writes 0 or 1)", a, b, v);
            // Looking only at b > a reports each pair once and leaves out the diagonal.
            if (b > a && (v != 0) != part.PvsBit(b, a))
                warn.Add("pvs symmetry", "leaf %zu and leaf %zu see each other in one direction only", a, b);
        }
    }
}

// Polygon corners that lie inside an edge of another polygon.
std::size_t CountTJunctions(const CompiledPart& part, Findings& err)
{
    // Corners are sorted into cells of 64 units, so that an edge is compared with the corners in
    // the cells its bounding box covers and not with those of the whole part.
    constexpr double kCell = 64.0;
    auto cellKey = [](const Vec3& p) {
        // Each cell number is kept in 21 bits, so three fit in 63. Negative ones wrap: x = -10
        // lies in cell -1, stored as 0x1FFFFF. Far cells that share a key do no harm, because the
        // distance test below turns their corners away.
        auto c = [](double v) { return static_cast<int64_t>(std::floor(v / kCell)) & 0x1FFFFF; };
        return (c(p[0]) << 42) | (c(p[1]) << 21) | c(p[2]);
    };
    std::unordered_map<int64_t, std::vector<Vec3>> grid;
    // Polygons with bad counts are still in the list here, hence the cap on k. A corner shared by
    // three polygons is stored three times, and counts three times if it lies inside an edge.
    for (const LevelPolygon& p : part.polygons)
        for (int k = 0; k < std::min<int>(p.vertexCount, kPolygonVertexSlots); ++k)
            grid[cellKey(Pos(p.vertices[k]))].push_back(Pos(p.vertices[k]));
    std::size_t found = 0;
    for (std::size_t i = 0; i < part.polygons.size(); ++i) {
        const LevelPolygon& p = part.polygons[i];
        if (p.vertexCount > kPolygonVertexSlots || p.indexCount > kPolygonIndexSlots)
            continue;
        // Boundary edges: those used by one triangle only.
        std::map<std::pair<int, int>, int> uses;
        // A quad of triangles 0 1 2 and 0 2 3 uses the edge 0-2 twice, so it is an inner diagonal;
        // its four sides are used once.
        for (int t = 0; t + 2 < p.indexCount; t += 3)
            for (int e = 0; e < 3; ++e) {
                int a = p.indices[t + e], b = p.indices[t + (e + 1) % 3];
                // Neighbouring triangles run along a shared edge in opposite directions; putting
                // the lower index first gives both the same key.
                if (a > b)
                    std::swap(a, b);
                ++uses[{a, b}];
            }
        for (const auto& [edge, count] : uses) {
            if (count != 1 || edge.first >= p.vertexCount || edge.second >= p.vertexCount)
                continue;
            const Vec3 a = Pos(p.vertices[edge.first]), b = Pos(p.vertices[edge.second]);
            const Vec3 d = Sub(b, a);
            const double len2 = Dot(d, d);
            // Such a short edge has no inside to speak of, and len2 is a divisor below.
            if (len2 < 1e-6)
                continue;
            Vec3 lo{std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2])};
            Vec3 hi{std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2])};
            for (double x = std::floor(lo[0] / kCell); x <= std::floor(hi[0] / kCell); ++x)
                for (double y = std::floor(lo[1] / kCell); y <= std::floor(hi[1] / kCell); ++y)
                    for (double z = std::floor(lo[2] / kCell); z <= std::floor(hi[2] / kCell); ++z) {
                        auto it = grid.find(cellKey({x * kCell, y * kCell, z * kCell}));
                        if (it == grid.end())
                            continue;
                        for (const Vec3& q : it->second) {
                            // The position along the edge as a fraction: 40 units along an edge of
                            // 100 gives 0.4. Corners at either end are shared properly and do not
                            // count.
                            const double t = Dot(Sub(q, a), d) / len2;
                            if (t <= 1e-6 || t >= 1 - 1e-6)
                                continue;
                            const Vec3 off = Sub(Sub(q, a), {d[0] * t, d[1] * t, d[2] * t});
                            // The squared distance from the edge, so the limit is 0.01 units.
                            if (Dot(off, off) > 1e-4)
                                continue;
                            ++found;
                            err.Add("t-junction",
                                    "polygon %zu: the corner (%.1f %.1f %.1f) of a neighbour lies inside "
                                    "its edge",
                                    i, q[0], q[1], q[2]);
                        }
                    }
        }
    }
    return found;
}

// Polygons grouped by their plane, to find the one a ray hit.
class PolygonFinder {
public:
    // Files each polygon under its plane. The distance is negated to match the nodes, whose planes
    // are written as n * p + d = 0. The part is kept by reference and must outlive the finder.
    explicit PolygonFinder(const CompiledPart& part) : part_(part)
    {
        for (std::size_t i = 0; i < part.polygons.size(); ++i) {
            const LevelPolygon& p = part.polygons[i];
            const Vec3 n = Normal(p);
            planes_[Key(n, -Dot(n, Pos(p.vertices[0])))].push_back(static_cast<int>(i));
        }
    }

    // The polygon at q on the node's plane that faces against the ray (the ray may cross the
    // plane from either side into solid space).
    int Find(const BspNode& plane, const Vec3& q, const Vec3& dir) const
    {
        Vec3 n{plane.plane.a, plane.plane.b, plane.plane.c};
        double d = plane.plane.d;
        // Polygons are filed with their own normal, which faces the ray, so a plane crossed from
        // behind is turned round first. A node plane (1, 0, 0, -64) met by a ray going towards +x
        // is looked up as (-1, 0, 0, 64).
        if (Dot(n, dir) > 0) {
            n = {-n[0], -n[1], -n[2]};
            d = -d;
        }
        auto it = planes_.find(Key(n, d));
        if (it == planes_.end())
            return -1;
        for (int i : it->second)
            if (Contains(part_.polygons[static_cast<std::size_t>(i)], q))
                return i;
        return -1;
    }

private:
    // Rounding lets a polygon and a node agree despite small float differences: normals go to
    // thousandths, distances to tenths. The plane y = 128 facing up becomes (0, 1000, 0, -1280).
    static std::tuple<long, long, long, long> Key(const Vec3& n, double d)
    {
        return {std::lround(n[0] * 1000), std::lround(n[1] * 1000), std::lround(n[2] * 1000), std::lround(d * 10)};
    }

    static bool Contains(const LevelPolygon& p, const Vec3& q)
    {
        const Vec3 n = Normal(p);
        constexpr double kTolerance = 0.05;
        for (int t = 0; t + 2 < p.indexCount; t += 3) {
            const Vec3 a = Pos(p.vertices[p.indices[t]]), b = Pos(p.vertices[p.indices[t + 1]]),
                       c = Pos(p.vertices[p.indices[t + 2]]);
            bool inside = true;
            for (const auto& [e0, e1] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
                Vec3 out = Cross(Sub(e1, e0), n); // points out of the triangle
                const double len = std::sqrt(Dot(out, out));
                // Dividing by the length turns the product into a distance from the edge. A point
                // up to 0.05 units outside still counts, so a hit on the seam of two triangles is
                // not lost to rounding; an edge without length rejects its triangle.
                if (len < 1e-9 || Dot(Sub(q, e0), out) / len > kTolerance) {
                    inside = false;
                    break;
                }
            }
            if (inside)
                return true;
        }
        return false;
    }

    const CompiledPart& part_;
    std::map<std::tuple<long, long, long, long>, std::vector<int>> planes_;
};

// Triangles of a polygon with their running areas, to pick points spread evenly over its face.
struct AimTarget {
    std::vector<Vec3> corners, inwards; // inwards: from each corner to the middle
    std::vector<std::array<Vec3, 3>> triangles;
    // Triangles of area 6 and 10 are stored as 6 and 16; the last entry is the area of the whole
    // face.
    std::vector<double> runningArea;
    Vec3 normal{};
    // This is n * p for a point on the face, the opposite sign to a node's d, so a point is in
    // front when Dot(normal, point) - planeD is positive.
    double planeD = 0;
};

// Builds the targets once for all leaves, at the same indices as the polygons. They are only read
// afterwards, so the workers can share them.
std::vector<AimTarget> MakeAimTargets(const CompiledPart& part)
{
    std::vector<AimTarget> targets(part.polygons.size());
    for (std::size_t i = 0; i < part.polygons.size(); ++i) {
        const LevelPolygon& p = part.polygons[i];
        AimTarget& t = targets[i];
        t.normal = Normal(p);
        double area = 0;
        for (int k = 0; k + 2 < p.indexCount; k += 3) {
            const std::array<Vec3, 3> tri{Pos(p.vertices[p.indices[k]]), Pos(p.vertices[p.indices[k + 1]]),
                                          Pos(p.vertices[p.indices[k + 2]])};
            const Vec3 c = Cross(Sub(tri[1], tri[0]), Sub(tri[2], tri[0]));
            area += std::sqrt(Dot(c, c)) / 2;
            t.triangles.push_back(tri);
            t.runningArea.push_back(area);
        }
        // The entry stays without triangles, which AimAt takes as the sign to skip it.
        if (t.triangles.empty())
            continue;
        t.planeD = Dot(t.normal, t.triangles[0][0]);
        Vec3 middle{0, 0, 0};
        for (int k = 0; k < p.vertexCount; ++k)
            for (int a = 0; a < 3; ++a)
                middle[a] += Pos(p.vertices[k])[a] / p.vertexCount;
        for (int k = 0; k < p.vertexCount; ++k) {
            const Vec3 v = Pos(p.vertices[k]);
            t.corners.push_back(v);
            t.inwards.push_back(Sub(middle, v));
        }
    }
    return targets;
}

// A point inside the polygon's face, drawn a little in from the edges so that the ray meets this
// face rather than grazing a neighbour.
Vec3 PointOn(const AimTarget& t, SplitMix& rng)
{
    // Larger triangles get more of the picks: with running areas 6 and 16, a pick of 9 falls to
    // the second. The min below holds the index in range should a pick reach the full area. There
    // must be at least one triangle.
    const double pick = rng.Unit() * t.runningArea.back();
    const std::size_t k = std::min<std::size_t>(
        static_cast<std::size_t>(std::upper_bound(t.runningArea.begin(), t.runningArea.end(), pick) -
                                 t.runningArea.begin()),
        t.triangles.size() - 1);
    double u = rng.Unit(), v = rng.Unit();
    // u and v span a parallelogram of which the triangle is half. Folding the other half back
    // keeps the spread even: (0.8, 0.7) becomes (0.2, 0.3).
    if (u + v > 1) {
        u = 1 - u;
        v = 1 - v;
    }
    constexpr double kInset = 0.98;
    // Shrinks the point towards the triangle's centre, where u = v = 1/3 stays put, while u = 0
    // moves in to about 0.0067.
    u = (1 - kInset) / 3 + kInset * u;
    v = (1 - kInset) / 3 + kInset * v;
    const auto& [a, b, c] = t.triangles[k];
    return {a[0] + (b[0] - a[0]) * u + (c[0] - a[0]) * v, a[1] + (b[1] - a[1]) * u + (c[1] - a[1]) * v,
            a[2] + (b[2] - a[2]) * u + (c[2] - a[2]) * v};
}

// A point near the polygon's corner k, a random 0.5 to 3 units in towards the middle: a ray aimed
// there passes close by the edges that end at that corner, where a view through a gap is
// narrowest, without running exactly along an edge.
Vec3 PointNearCorner(const AimTarget& t, std::size_t k, SplitMix& rng)
{
    const Vec3& v = t.corners[k];
    const Vec3& in = t.inwards[k];
    const double len = std::sqrt(Dot(in, in));
    // Distance turned into a fraction of the way to the middle: with the middle 10 units off, a
    // draw of 0.5 gives 1.75 units, or 0.175. The cap at 1 stops a tiny polygon's point from
    // passing the middle, and the max avoids dividing by zero.
    const double step = std::min(1.0, (0.5 + 2.5 * rng.Unit()) / std::max(len, 1e-9));
    return {v[0] + in[0] * step, v[1] + in[1] * step, v[2] + in[2] * step};
}

// Rays of one leaf: what they see, and the misses and holes they find.
class LeafRays {
public:
    // Each instance serves one leaf on one worker, so its tallies and marks need no lock; only
    // `err` is shared.
    LeafRays(const CompiledPart& part, const PolygonFinder& finder, std::size_t leaf, Findings& err)
        : part_(part), finder_(finder), leaf_(leaf), err_(err), seen_(part.polygons.size(), 0)
    {}

    // Rays aimed close by edges may slip along them where no face is: only rays in random
    // directions (`findHoles`) report holes.
    void Trace(const Vec3& eye, const Vec3& dir, bool findHoles)
    {
        ++rays;
        RayHit hit;
        // A ray that meets no solid within 1e6 units counts as having left the level.
        if (!TraceRayIn(part_.nodes, eye, dir, 1e6, hit)) {
            if (findHoles) {
                ++holes;
                err_.Add("hole", "a ray from (%.1f %.1f %.1f) leaves the level", eye[0], eye[1], eye[2]);
            }
            return;
        }
        // The eye itself was in solid, so no plane was crossed and there is no face to look up.
        if (hit.planeNode < 0)
            return;
        const Vec3 q{eye[0] + dir[0] * hit.t, eye[1] + dir[1] * hit.t, eye[2] + dir[2] * hit.t};
        const int poly = finder_.Find(part_.nodes[static_cast<std::size_t>(hit.planeNode)], q, dir);
        if (poly < 0 && !findHoles)
            return;
        if (poly < 0) {
            ++holes;
            err_.Add("hole", "a ray from (%.1f %.1f %.1f) meets a wall at (%.1f %.1f %.1f) where no polygon is", eye[0],
                     eye[1], eye[2], q[0], q[1], q[2]);
            return;
        }
        // Each polygon counts once per leaf, however many rays meet it. `misses` is therefore a
        // number of polygons, not of rays.
        if (seen_[static_cast<std::size_t>(poly)])
            return;
        seen_[static_cast<std::size_t>(poly)] = 1;
        ++seenCount;
        const uint16_t target = part_.polygons[static_cast<std::size_t>(poly)].leaf;
        if (!part_.PvsBit(leaf_, target)) {
            ++misses;
            err_.Add("pvs miss",
                     "leaf %zu sees polygon %d of leaf %u from (%.1f %.1f %.1f) but its PVS row leaves that leaf out",
                     leaf_, poly, target, eye[0], eye[1], eye[2]);
        }
    }

    bool Seen(std::size_t polygon) const { return seen_[polygon] != 0; }

    std::size_t rays = 0, misses = 0, holes = 0, seenCount = 0;

private:
    const CompiledPart& part_;
    const PolygonFinder& finder_;
    std::size_t leaf_;
    Findings& err_;
    std::vector<uint8_t> seen_;
};

// Equal steps in z cut a sphere into bands of equal area, so an even z with an even angle spreads
// the directions evenly. Two even angles would crowd them at the poles.
Vec3 RandomDirection(SplitMix& rng)
{
    const double z = 2 * rng.Unit() - 1, phi = 2 * 3.141592653589793 * rng.Unit();
    const double s = std::sqrt(1 - z * z);
    return {s * std::cos(phi), s * std::sin(phi), z};
}

// Eye e of a leaf's box: its corners first, then by turns a point on one of its edges, one on a
// face and one anywhere inside. Views through narrow gaps open from the box's edges and faces.
Vec3 EyeIn(const LeafBox& box, int e, SplitMix& rng)
{
    const int free = static_cast<int>(rng.Next() % 3);
    int atEdge = 0; // the axes held near a face of the box, one bit each
    // Eye 9 holds two axes and lets `free` range: free = 1 gives 7 & ~2 = 5, so x and z are held.
    // Eye 10 holds only the axis `free`, which puts it near a face, and eye 11 holds none.
    if (e < 8)
        atEdge = 7;
    else if (e % 3 == 0)
        atEdge = 7 & ~(1 << free);
    else if (e % 3 == 1)
        atEdge = 1 << free;
    Vec3 eye;
    for (int a = 0; a < 3; ++a) {
        // The margin of 0.25 keeps eyes off the box's faces. A box too thin for it gets the middle
        // of that axis.
        const double lo = box.min[a] + 0.25, hi = box.max[a] - 0.25;
        eye[a] = hi > lo ? lo + (hi - lo) * rng.Unit() : (box.min[a] + box.max[a]) / 2;
        // For the first eight eyes the bits of e name the corner: e = 5 is binary 101, so high x,
        // low y and high z.
        const bool high = e < 8 ? ((e >> a) & 1) != 0 : (rng.Next() & 1) != 0;
        // On an axis with 2 units or less to spare the eye keeps its random place, as near and far
        // side would hardly differ.
        if ((atEdge >> a) & 1 && hi - lo > 2) // a random 0.25 to 1.25 units in from the face
            eye[a] = high ? hi - rng.Unit() : lo + rng.Unit();
    }
    return eye;
}

// Rays aimed from `eye` at each of `polygons` that it stands in front of and has not seen yet:
// first near its corners, then at points anywhere on it, until one ray sees it.
void AimAt(const std::vector<AimTarget>& targets, const std::vector<uint32_t>& polygons, const Vec3& eye,
           int pointsPerPolygon, SplitMix& rng, LeafRays& rays)
{
    for (uint32_t p : polygons) {
        const AimTarget& t = targets[p];
        // A face seen from behind or edge-on cannot be hit from this eye, so no rays are spent on
        // it.
        if (t.triangles.empty() || Dot(t.normal, eye) - t.planeD < 0.01)
            continue;
        const std::size_t aims = t.corners.size() + static_cast<std::size_t>(std::max(0, pointsPerPolygon));
        // Seen is asked again before each ray, since a ray aimed at one polygon may mark another
        // on its way. A polygon seen from an earlier eye costs no ray at all.
        for (std::size_t k = 0; k < aims && !rays.Seen(p); ++k) {
            const Vec3 d = Sub(k < t.corners.size() ? PointNearCorner(t, k, rng) : PointOn(t, rng), eye);
            const double len = std::sqrt(Dot(d, d));
            if (len > 1e-6)
                rays.Trace(eye, {d[0] / len, d[1] / len, d[2] / len}, false);
        }
    }
}

// Three kinds of rays leave each sampled eye of a leaf: rays in random directions, rays aimed at
// every polygon, and, from many more eyes, rays aimed at the polygons of the leaves that the PVS
// row keeps but that no ray has seen yet. Random directions mostly miss small and distant faces
// and views through narrow gaps; aimed rays find polygons the row leaves out (misses), and the
// extra eyes look for the narrow views that keep a leaf in the row.
void VerifyByRays(const CompiledPart& part, const CheckOptions& options, Findings& err, CheckReport& r)
{
    const std::size_t leaves = part.LeafCount();
    const PolygonFinder finder(part);
    const std::vector<AimTarget> targets = MakeAimTargets(part);
    std::vector<uint32_t> everyPolygon(part.polygons.size());
    std::iota(everyPolygon.begin(), everyPolygon.end(), 0u);
    std::atomic<std::size_t> rays{0}, misses{0}, holes{0};
    std::vector<double> share(leaves, 0.0);
    ParallelFor(leaves, options.jobs, [&](std::size_t leaf) {
        // The stream depends on the seed and the leaf, not on the worker, so the same options
        // trace the same rays with any number of jobs.
        SplitMix rng{options.seed * 0x100000001B3ull + leaf};
        const LeafBox& box = part.leafBoxes[leaf];
        LeafRays sampled(part, finder, leaf, err);
        std::vector<uint32_t> unseenKept;
        const int eyes = std::max(0, options.eyesPerLeaf), searchEyes = std::max(0, options.searchEyesPerLeaf);
        for (int e = 0; e < eyes + searchEyes; ++e) {
            const Vec3 eye = EyeIn(box, e, rng);
            // The box is the leaf's cell before slanted planes cut it, so a point inside it may
            // lie in solid. Such an eye would say nothing about this leaf.
            if (FindLeafIn(part.nodes, eye) != static_cast<int>(leaf))
                continue;
            if (e < eyes) {
                // Only these rays can report holes; the aimed ones below go to faces that this eye
                // has not yet seen.
                for (int k = 0; k < options.raysPerEye; ++k)
                    sampled.Trace(eye, RandomDirection(rng), true);
                AimAt(targets, everyPolygon, eye, options.aimsPerPolygon, rng, sampled);
                continue;
            }
            if (e == eyes || e % 16 == 0) { // the search's list, shortened now and then
                unseenKept.clear();
                for (uint32_t p = 0; p < part.polygons.size(); ++p)
                    if (!sampled.Seen(p) && part.PvsBit(leaf, part.polygons[p].leaf))
                        unseenKept.push_back(p);
            }
            if (unseenKept.empty())
                break;
            AimAt(targets, unseenKept, eye, options.aimsPerPolygon, rng, sampled);
        }
        rays += sampled.rays;
        misses += sampled.misses;
        holes += sampled.holes;
        // Each worker writes its own element, so the vector needs no lock. The max avoids a
        // division by zero for a part without polygons.
        share[leaf] = static_cast<double>(sampled.seenCount) /
                      static_cast<double>(std::max<std::size_t>(1, part.polygons.size()));
    });
    r.rays = rays;
    r.pvsMisses = misses;
    r.holes = holes;
    double sum = 0;
    for (double s : share)
        sum += s;
    // A plain mean in which each leaf weighs the same, as each row does in PvsPolygonShare, so
    // that the two can be divided. A leaf in which no eye could be placed adds 0.
    r.sampledVisibleShare = leaves ? sum / static_cast<double>(leaves) : 0;
}

} // namespace

// Returns true when the report holds no errors; warnings do not matter. Findings are added to the
// lists already in `r`, so an error put there beforehand also fails the part and holds back the
// checks that need clean data.
bool CheckCompiledPart(const CompiledPart& part, const CheckOptions& options, CheckReport& r)
{
    Findings err(r.errors), warn(r.warnings);
    r.polygons = part.polygons.size();
    r.textures = part.textureNames.size();
    r.nodes = part.nodes.size();
    r.leaves = part.LeafCount();
    r.lightmaps = part.lightmaps.size();
    r.lights = part.lights.size();
    if (part.textureNames.size() > static_cast<std::size_t>(kMaxLevelTextures))
        err.Add("totals", "%zu textures (at most 199)", part.textureNames.size());
    // Two dots are refused anywhere in the name, so "a..b" is an error as well as "../a".
    for (const std::string& name : part.textureNames)
        if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos)
            err.Add("texture name", "texture name '%s' is empty or names a path", name.c_str());
    if (part.lightmaps.size() > static_cast<std::size_t>(kLightmapSlots))
        err.Add("totals", "%zu lightmaps (the game reads at most 100)", part.lightmaps.size());
    if (part.polygons.empty())
        err.Add("totals", "the part has no polygons");
    CheckPolygons(part, err, r);
    const bool treeSound = CheckTree(part, err, warn);
    CheckPvsMatrix(part, err, warn);
    r.tjunctions = CountTJunctions(part, err);

    // Type 0 draws no warning here, and the test for lights in solid space further down leaves it
    // out too.
    for (const LightRecord& l : part.lights)
        if (l.flareType > kFlareTypes)
            warn.Add("light", "a light has flare type %u (no corona)", l.flareType);

    // From here on indices, leaf numbers and the PVS are used without tests, which the passes
    // above have earned only if they found no error.
    if (treeSound && r.errors.empty()) {
        for (std::size_t i = 0; i < part.polygons.size(); ++i) {
            const LevelPolygon& p = part.polygons[i];
            const Vec3 a = Pos(p.vertices[p.indices[0]]), b = Pos(p.vertices[p.indices[1]]),
                       c = Pos(p.vertices[p.indices[2]]);
            const Vec3 n = Normal(p);
            // The middle of the first triangle, moved half a unit along the normal. That puts the
            // point in the space the polygon faces rather than on its plane, where rounding could
            // choose the side. Solid there gives -1, which matches no leaf number.
            const Vec3 q{(a[0] + b[0] + c[0]) / 3 + n[0] * 0.5, (a[1] + b[1] + c[1]) / 3 + n[1] * 0.5,
                         (a[2] + b[2] + c[2]) / 3 + n[2] * 0.5};
            const int leaf = FindLeafIn(part.nodes, q);
            if (leaf != p.leaf)
                err.Add("polygon leaf", "polygon %zu says leaf %u, but the space in front of it is leaf %d", i, p.leaf,
                        leaf);
        }
        for (const LightRecord& l : part.lights)
            if (l.flareType >= 1 && l.flareType <= kFlareTypes && FindLeafIn(part.nodes, {l.x, l.y, l.z}) < 0)
                warn.Add("light", "the light at (%.0f %.0f %.0f) lies in solid space: its corona never shows", l.x, l.y,
                         l.z);
        // One unit above the start, so that the result does not hang on the floor plane itself. A
        // start at y = 0 tests heights 1 and 90, and both must be in empty space.
        const Vec3 feet{double(part.start[0]), double(part.start[1]) + 1, double(part.start[2])};
        const Vec3 eye{feet[0], feet[1] + 89, feet[2]};
        // From the second part on the start only marks the no-return circle; it may lie in
        // the part before, outside this part's space.
        if (part.part <= 1 && (FindLeafIn(part.nodes, feet) < 0 || FindLeafIn(part.nodes, eye) < 0))
            err.Add("start", "the start (%d %d %d) is inside solid space", part.start[0], part.start[1], part.start[2]);
        if (FindLeafIn(part.nodes, {double(part.goal[0]), double(part.goal[1]), double(part.goal[2])}) < 0)
            warn.Add("goal", "the goal (%d %d %d) is inside solid space", part.goal[0], part.goal[1], part.goal[2]);

        r.pvsPolygonShare = part.PvsPolygonShare();
        if (options.eyesPerLeaf > 0) {
            VerifyByRays(part, options, err, r);
            // A PVS that keeps 0.30 of the polygons where rays saw 0.20 gives 1.5. Rays can
            // overlook narrow views, so the ratio may come out higher than the PVS deserves.
            if (r.sampledVisibleShare > 0)
                r.pvsOverSeen = r.pvsPolygonShare / r.sampledVisibleShare;
            // A bound of zero or less turns this test off.
            if (options.pvsBound > 0 && r.pvsOverSeen > options.pvsBound)
                (options.pvsBoundIsError ? err : warn)
                    .Add("pvs bound", "the PVS keeps %.2f times the polygons the sampled rays saw (more than %.2f)",
                         r.pvsOverSeen, options.pvsBound);
        }
    } else if (treeSound) {
        warn.Add("skipped", "the leaf, start and ray checks were skipped because of the errors above");
    }
    // Comes after the last Add, when the counts are final. It adds lines only for kinds that
    // already have some listed, so it cannot change the result.
    err.Summarise();
    warn.Summarise();
    return r.errors.empty();
}

} // namespace levelc
