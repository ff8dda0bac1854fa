// The CSG of convex shapes. Each face of each shape is cut by the planes of the shapes that
// overlap it into pieces that lie wholly inside or outside each of them; a piece is boundary when
// the last operation covering the space just behind it is its own shape and the space just in
// front of it (covered by an earlier operation or none) has the other state. The later of the two
// operations owns a boundary, so a carved room's walls take the room's textures and a block put
// back shows its own. The pieces of one plane and texture are then joined: cut into trapezoids
// between the heights (in the plane's frame) of all their corners, joined side by side and then
// upwards where the sides continue, and cut to the largest extent a lightmap takes.

#include "tools/level/level_csg.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace levelc {

namespace {

using geom::Add;
using geom::Cross;
using geom::Dot;
using geom::Scale;
using geom::Sub;

constexpr double kOffset = 1e-3; // how far in front of and behind a piece its two sides are tested
constexpr double kInside = 1e-9;
constexpr double kJoin = 1e-6; // trapezoid corners this close are the same

struct Solid {
    const BoxOp* op = nullptr;
    int index = 0;
    std::vector<int> planes;
    std::vector<int> slots;
    std::vector<std::vector<Vec3>> faces; // one per plane
    std::array<double, 3> lo{}, hi{};
};

bool Contains(const Solid& s, const PlaneTable& planes, const Vec3& p)
{
    for (int k = 0; k < 3; ++k)
        if (p[k] <= s.lo[k] || p[k] >= s.hi[k])
            return false;
    for (int id : s.planes)
        if (planes[id].Value(p) >= -kInside)
            return false;
    return true;
}

// Index of the last operation whose shape holds p, or -1.
int LastCovering(const std::vector<Solid>& solids, const PlaneTable& planes, const Vec3& p)
{
    for (std::size_t i = solids.size(); i-- > 0;)
        if (Contains(solids[i], planes, p))
            return static_cast<int>(i);
    return -1;
}

Vec3 Centroid(const std::vector<Vec3>& points)
{
    Vec3 c{0, 0, 0};
    for (const Vec3& p : points)
        c = Add(c, p);
    return Scale(c, 1.0 / static_cast<double>(points.size()));
}

// The polygon of the plane inside all the other planes: a large square on the plane, clipped.
std::vector<Vec3> FacePolygon(const PlaneTable& planes, const std::vector<int>& ids, std::size_t which)
{
    const PlaneInfo& p = planes[ids[which]];
    const PlaneFrame f = FrameOf(p);
    constexpr double kHuge = 1e5;
    std::vector<Vec3> poly = {f.Point(-kHuge, -kHuge, p.d), f.Point(kHuge, -kHuge, p.d), f.Point(kHuge, kHuge, p.d),
                              f.Point(-kHuge, kHuge, p.d)};
    if (Dot(Cross(Sub(poly[1], poly[0]), Sub(poly[2], poly[0])), p.normal) < 0)
        std::reverse(poly.begin(), poly.end());
    std::vector<Vec3> front, back;
    for (std::size_t k = 0; k < ids.size() && !poly.empty(); ++k) {
        if (k == which)
            continue;
        SplitPolygon(poly, planes[ids[k]], front, back);
        poly.swap(back);
    }
    for (Vec3& q : poly)
        q = geom::Snapped(q);
    return poly;
}

// Texture slot of a side of a shape: the box face whose outward direction is nearest its normal.
int SideSlot(const Vec3& n)
{
    if (std::fabs(n[0]) >= std::fabs(n[2]))
        return n[0] > 0 ? kFaceMaxX : kFaceMinX;
    return n[2] > 0 ? kFaceMaxZ : kFaceMinZ;
}

bool SplitsAPiece(const PlaneInfo& a, const PlaneInfo& b)
{
    // Planes of the piece's own plane (either way round) decide nothing inside it.
    return !(a.key == b.key ||
             (a.key[0] == -b.key[0] && a.key[1] == -b.key[1] && a.key[2] == -b.key[2] && a.key[3] == -b.key[3]));
}

// Cuts every piece into the parts outside the solid (one per plane it leaves by) and the part
// inside it.
void CutBy(std::vector<std::vector<Vec3>>& pieces, const Solid& s, const PlaneTable& planes, const PlaneInfo& own)
{
    std::vector<std::vector<Vec3>> out;
    std::vector<Vec3> front, back;
    for (std::vector<Vec3>& piece : pieces) {
        std::vector<Vec3> rest = std::move(piece);
        for (int id : s.planes) {
            const PlaneInfo& p = planes[id];
            if (!SplitsAPiece(p, own))
                continue;
            const Side side = ClassifyPoints(rest, p);
            if (side == Side::kFront) {
                out.push_back(std::move(rest));
                rest.clear();
                break;
            }
            if (side == Side::kSpan) {
                SplitPolygon(rest, p, front, back);
                if (!front.empty())
                    out.push_back(front);
                rest = back;
                if (rest.empty())
                    break;
            }
        }
        if (!rest.empty())
            out.push_back(std::move(rest));
    }
    pieces.swap(out);
}

bool Overlap(const Solid& a, const std::array<double, 3>& lo, const std::array<double, 3>& hi)
{
    for (int k = 0; k < 3; ++k)
        if (a.hi[k] < lo[k] || a.lo[k] > hi[k])
            return false;
    return true;
}

int MaterialIndex(std::vector<FaceTexture>& materials, const FaceTexture& tex)
{
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i] == tex)
            return static_cast<int>(i);
    materials.push_back(tex);
    return static_cast<int>(materials.size()) - 1;
}

// A piece of a plane between two heights v0 < v1 of its frame, bounded left and right by straight
// sides: u from l0 to r0 at v0 and from l1 to r1 at v1.
struct Trapezoid {
    double v0, v1, l0, r0, l1, r1;
};

// The span of u over the convex outline at height v.
bool SpanAt(const std::vector<std::array<double, 2>>& poly, double v, double& lo, double& hi)
{
    lo = 1e300;
    hi = -1e300;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % poly.size()];
        if ((a[1] - v) * (b[1] - v) > 0)
            continue;
        if (std::fabs(a[1] - b[1]) < 1e-12) {
            lo = std::min({lo, a[0], b[0]});
            hi = std::max({hi, a[0], b[0]});
            continue;
        }
        const double u = a[0] + (b[0] - a[0]) * (v - a[1]) / (b[1] - a[1]);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    return lo <= hi;
}

bool Near(double a, double b) { return std::fabs(a - b) < kJoin; }

// Does the side from (a0, v0) to (a1, v1) run on straight to (b1, w1)?
bool Continues(double a0, double v0, double a1, double v1, double b1, double w1)
{
    const double cross = (a1 - a0) * (w1 - v0) - (b1 - a0) * (v1 - v0);
    return std::fabs(cross) < kJoin * std::max(1.0, (w1 - v0));
}

std::vector<Trapezoid> JoinedTrapezoids(const std::vector<std::vector<std::array<double, 2>>>& polys)
{
    std::vector<double> heights;
    for (const auto& p : polys)
        for (const auto& q : p)
            heights.push_back(q[1]);
    std::sort(heights.begin(), heights.end());
    std::vector<double> levels;
    for (double h : heights)
        if (levels.empty() || h - levels.back() > kJoin)
            levels.push_back(h);
    std::vector<Trapezoid> done, open;
    for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
        const double v0 = levels[k], v1 = levels[k + 1];
        std::vector<Trapezoid> row;
        for (const auto& p : polys) {
            double pmin = 1e300, pmax = -1e300;
            for (const auto& q : p) {
                pmin = std::min(pmin, q[1]);
                pmax = std::max(pmax, q[1]);
            }
            if (pmin > v0 + kJoin || pmax < v1 - kJoin)
                continue;
            Trapezoid t{v0, v1, 0, 0, 0, 0};
            if (SpanAt(p, v0, t.l0, t.r0) && SpanAt(p, v1, t.l1, t.r1))
                row.push_back(t);
        }
        std::sort(row.begin(), row.end(),
                  [](const Trapezoid& a, const Trapezoid& b) { return a.l0 + a.l1 < b.l0 + b.l1; });
        std::vector<Trapezoid> merged;
        for (const Trapezoid& t : row) {
            if (!merged.empty() && Near(merged.back().r0, t.l0) && Near(merged.back().r1, t.l1)) {
                merged.back().r0 = t.r0;
                merged.back().r1 = t.r1;
            } else {
                merged.push_back(t);
            }
        }
        // Upwards: a trapezoid continues one of the row below whose top it matches and whose
        // sides it prolongs.
        std::vector<Trapezoid> stillOpen;
        std::vector<bool> extended(open.size(), false);
        for (const Trapezoid& t : merged) {
            bool joined = false;
            for (std::size_t i = 0; i < open.size() && !joined; ++i) {
                Trapezoid& o = open[i];
                if (extended[i] || !Near(o.v1, t.v0) || !Near(o.l1, t.l0) || !Near(o.r1, t.r0) ||
                    !Continues(o.l0, o.v0, o.l1, o.v1, t.l1, t.v1) || !Continues(o.r0, o.v0, o.r1, o.v1, t.r1, t.v1))
                    continue;
                o.v1 = t.v1;
                o.l1 = t.l1;
                o.r1 = t.r1;
                extended[i] = joined = true;
                stillOpen.push_back(o);
            }
            if (!joined)
                stillOpen.push_back(t);
        }
        for (std::size_t i = 0; i < open.size(); ++i)
            if (!extended[i])
                done.push_back(open[i]);
        open.swap(stillOpen);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

// Cuts at `parts` equal steps between lo and hi (whole numbers stay whole).
std::vector<double> Cuts(double lo, double hi, int maxExtent)
{
    const int parts = std::max(1, static_cast<int>(std::ceil((hi - lo - kJoin) / maxExtent)));
    std::vector<double> cuts;
    const bool whole = lo == std::round(lo) && hi == std::round(hi);
    for (int i = 1; i < parts; ++i) {
        const double c = whole ? double(static_cast<long long>(lo) + (static_cast<long long>(hi - lo) * i) / parts)
                               : lo + (hi - lo) * i / parts;
        cuts.push_back(c);
    }
    return cuts;
}

// The pieces of one plane and texture joined, cut to maxExtent, back in 3D facing along the
// plane's normal.
void JoinPlane(const PlaneInfo& plane, int planeId, int material, const std::vector<std::vector<Vec3>>& pieces,
               int maxExtent, std::vector<Face>& out)
{
    const PlaneFrame frame = FrameOf(plane);
    std::vector<std::vector<std::array<double, 2>>> flat;
    for (const auto& piece : pieces) {
        flat.emplace_back();
        for (const Vec3& p : piece)
            flat.back().push_back(frame.At(p));
    }
    for (const Trapezoid& t : JoinedTrapezoids(flat)) {
        std::vector<std::array<double, 2>> corners = {{t.l0, t.v0}, {t.r0, t.v0}, {t.r1, t.v1}, {t.l1, t.v1}};
        std::vector<Vec3> poly;
        for (const auto& c : corners) {
            const Vec3 p = geom::Snapped(frame.Point(c[0], c[1], plane.d));
            if (poly.empty() || Dot(Sub(p, poly.back()), Sub(p, poly.back())) > kJoin * kJoin)
                poly.push_back(p);
        }
        if (poly.size() > 2 && Dot(Sub(poly.back(), poly[0]), Sub(poly.back(), poly[0])) <= kJoin * kJoin)
            poly.pop_back();
        if (poly.size() < 3)
            continue;
        if (Dot(Cross(Sub(poly[1], poly[0]), Sub(poly[2], poly[0])), plane.normal) < 0)
            std::reverse(poly.begin(), poly.end());
        // Cut to the lightmap's largest extent along u, then along v.
        const std::array<double, 4> e = ExtentIn(frame, poly);
        std::vector<std::vector<Vec3>> cut = {poly};
        for (int axis = 0; axis < 2; ++axis) {
            for (double c : Cuts(e[static_cast<std::size_t>(axis)], e[static_cast<std::size_t>(axis + 2)], maxExtent)) {
                PlaneInfo line;
                line.normal = axis == 0 ? frame.u : frame.v;
                line.d = c;
                for (int k = 0; k < 3; ++k)
                    if (line.normal[static_cast<std::size_t>(k)] == 1)
                        line.axis = k, line.sign = 1;
                std::vector<std::vector<Vec3>> next;
                std::vector<Vec3> front, back;
                for (const auto& q : cut) {
                    SplitPolygon(q, line, front, back);
                    if (!front.empty())
                        next.push_back(front);
                    if (!back.empty())
                        next.push_back(back);
                }
                cut.swap(next);
            }
        }
        for (auto& q : cut) {
            Face f;
            f.points = std::move(q);
            f.plane = planeId;
            f.material = material;
            out.push_back(std::move(f));
        }
    }
}

// Prism corners inscribed in the box, as whole numbers; false when rounding breaks the outline.
bool PrismCorners(const BoxOp& op, std::vector<std::array<int, 2>>& corners)
{
    const int n = op.sides;
    std::vector<std::array<double, 2>> unit;
    double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
    for (int k = 0; k < n; ++k) {
        const double a = (k + 0.5) * 2 * 3.14159265358979323846 / n;
        unit.push_back({std::cos(a), std::sin(a)});
        x0 = std::min(x0, unit.back()[0]);
        x1 = std::max(x1, unit.back()[0]);
        z0 = std::min(z0, unit.back()[1]);
        z1 = std::max(z1, unit.back()[1]);
    }
    corners.clear();
    for (const auto& u : unit)
        corners.push_back({static_cast<int>(std::lround(op.lo[0] + (u[0] - x0) / (x1 - x0) * (op.hi[0] - op.lo[0]))),
                           static_cast<int>(std::lround(op.lo[2] + (u[1] - z0) / (z1 - z0) * (op.hi[2] - op.lo[2])))});
    for (int k = 0; k < n; ++k) {
        const auto& a = corners[static_cast<std::size_t>(k)];
        const auto& b = corners[static_cast<std::size_t>((k + 1) % n)];
        const auto& c = corners[static_cast<std::size_t>((k + 2) % n)];
        const long long cross =
            static_cast<long long>(b[0] - a[0]) * (c[1] - b[1]) - static_cast<long long>(b[1] - a[1]) * (c[0] - b[0]);
        if (cross <= 0)
            return false;
    }
    return true;
}

// The outward planes of an operation's shape, entered into `planes`, with the box face whose
// texture each plane's face takes. False with `error` when the shape cannot be made (a prism too
// small for its sides).
bool ShapePlanes(const BoxOp& op, PlaneTable& planes, std::vector<int>& ids, std::vector<int>& slots,
                 std::string& error)
{
    ids.clear();
    slots.clear();
    const auto& lo = op.lo;
    const auto& hi = op.hi;
    Vec3 inside{(lo[0] + hi[0]) / 2.0, (lo[1] + hi[1]) / 2.0, (lo[2] + hi[2]) / 2.0};
    auto add = [&](int id, int slot) {
        ids.push_back(id);
        slots.push_back(slot);
    };
    if (op.shape == Shape::kPrism) {
        std::vector<std::array<int, 2>> c;
        if (!PrismCorners(op, c)) {
            error = "the prism is too small for " + std::to_string(op.sides) + " sides";
            return false;
        }
        add(planes.Axis(1, 1, hi[1]), kFaceMaxY);
        add(planes.Axis(1, -1, lo[1]), kFaceMinY);
        for (std::size_t k = 0; k < c.size(); ++k) {
            const auto& a = c[k];
            const auto& b = c[(k + 1) % c.size()];
            // Corners run counter-clockwise seen from above (+x towards +z), so the outward normal
            // of the side from a to b is (b.z - a.z, 0, a.x - b.x).
            const int64_t nx = b[1] - a[1], nz = a[0] - b[0];
            const int id = planes.Intern(nx, 0, nz, nx * a[0] + nz * a[1]);
            add(id, SideSlot(planes[id].normal));
        }
        return true;
    }
    // Boxes and wedges share the bottom and the two sides along the slope.
    add(planes.Axis(1, -1, lo[1]), kFaceMinY);
    if (op.shape == Shape::kBox) {
        add(planes.Axis(1, 1, hi[1]), kFaceMaxY);
        for (int axis : {0, 2}) {
            add(planes.Axis(axis, -1, lo[static_cast<std::size_t>(axis)]), axis == 0 ? kFaceMinX : kFaceMinZ);
            add(planes.Axis(axis, 1, hi[static_cast<std::size_t>(axis)]), axis == 0 ? kFaceMaxX : kFaceMaxZ);
        }
        return true;
    }
    const int along = op.rise == kRisePlusX || op.rise == kRiseMinusX ? 0 : 2;
    const int across = 2 - along;
    const bool up = op.rise == kRisePlusX || op.rise == kRisePlusZ;
    // The high end's wall and the two sides.
    add(planes.Axis(along, up ? 1 : -1, up ? hi[static_cast<std::size_t>(along)] : lo[static_cast<std::size_t>(along)]),
        along == 0 ? (up ? kFaceMaxX : kFaceMinX) : (up ? kFaceMaxZ : kFaceMinZ));
    add(planes.Axis(across, -1, lo[static_cast<std::size_t>(across)]), across == 0 ? kFaceMinX : kFaceMinZ);
    add(planes.Axis(across, 1, hi[static_cast<std::size_t>(across)]), across == 0 ? kFaceMaxX : kFaceMaxZ);
    // The slope, from the bottom of the low end to the top of the high end.
    std::array<int, 3> p = lo, q = lo, r = lo;
    p[static_cast<std::size_t>(along)] = up ? lo[static_cast<std::size_t>(along)] : hi[static_cast<std::size_t>(along)];
    q = p;
    q[static_cast<std::size_t>(along)] = up ? hi[static_cast<std::size_t>(along)] : lo[static_cast<std::size_t>(along)];
    q[1] = hi[1];
    r = p;
    r[static_cast<std::size_t>(across)] = hi[static_cast<std::size_t>(across)];
    int slope = planes.Through(p, q, r);
    // A third of the way up from the low end lies under the slope.
    inside[static_cast<std::size_t>(along)] =
        up ? lo[static_cast<std::size_t>(along)] +
                 (hi[static_cast<std::size_t>(along)] - lo[static_cast<std::size_t>(along)]) * 2.0 / 3
           : hi[static_cast<std::size_t>(along)] -
                 (hi[static_cast<std::size_t>(along)] - lo[static_cast<std::size_t>(along)]) * 2.0 / 3;
    inside[1] = lo[1] + (hi[1] - lo[1]) / 3.0;
    if (planes[slope].Value(inside) > 0)
        slope = planes.Opposite(slope);
    add(slope, kFaceMaxY);
    return true;
}

} // namespace

bool BuildCsgFaces(const std::vector<BoxOp>& ops, int maxExtent, CsgResult& out, std::string& error)
{
    out = CsgResult{};
    if (ops.empty() || std::none_of(ops.begin(), ops.end(), [](const BoxOp& op) { return op.carve; })) {
        error = "the part carves no space";
        return false;
    }
    out.bounds.lo = ops[0].lo;
    out.bounds.hi = ops[0].hi;
    std::vector<Solid> solids(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        Solid& s = solids[i];
        s.op = &ops[i];
        s.index = static_cast<int>(i);
        if (!ShapePlanes(ops[i], out.planes, s.planes, s.slots, error)) {
            error = "line " + std::to_string(ops[i].line) + ": " + error;
            return false;
        }
        for (std::size_t k = 0; k < s.planes.size(); ++k)
            s.faces.push_back(FacePolygon(out.planes, s.planes, k));
        for (int a = 0; a < 3; ++a) {
            s.lo[static_cast<std::size_t>(a)] = ops[i].lo[static_cast<std::size_t>(a)];
            s.hi[static_cast<std::size_t>(a)] = ops[i].hi[static_cast<std::size_t>(a)];
            out.bounds.lo[static_cast<std::size_t>(a)] =
                std::min(out.bounds.lo[static_cast<std::size_t>(a)], ops[i].lo[static_cast<std::size_t>(a)]);
            out.bounds.hi[static_cast<std::size_t>(a)] =
                std::max(out.bounds.hi[static_cast<std::size_t>(a)], ops[i].hi[static_cast<std::size_t>(a)]);
        }
    }

    // Boundary pieces by plane and texture.
    std::map<std::pair<int, int>, std::vector<std::vector<Vec3>>> groups;
    for (const Solid& s : solids) {
        for (std::size_t k = 0; k < s.faces.size(); ++k) {
            if (s.faces[k].size() < 3)
                continue;
            const PlaneInfo own = out.planes[s.planes[k]];
            std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
            for (const Vec3& p : s.faces[k])
                for (int a = 0; a < 3; ++a) {
                    lo[static_cast<std::size_t>(a)] =
                        std::min(lo[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(a)]);
                    hi[static_cast<std::size_t>(a)] =
                        std::max(hi[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(a)]);
                }
            std::vector<std::vector<Vec3>> pieces = {s.faces[k]};
            for (const Solid& other : solids)
                if (other.index != s.index && Overlap(other, lo, hi))
                    CutBy(pieces, other, out.planes, own);
            for (std::vector<Vec3>& piece : pieces) {
                const Vec3 c = Centroid(piece);
                const int inner = LastCovering(solids, out.planes, Sub(c, Scale(own.normal, kOffset)));
                const int outer = LastCovering(solids, out.planes, Add(c, Scale(own.normal, kOffset)));
                if (inner != s.index || outer >= s.index)
                    continue;
                const bool outerEmpty = outer >= 0 && ops[static_cast<std::size_t>(outer)].carve;
                if (s.op->carve == outerEmpty)
                    continue;
                ++out.fragments;
                int plane = s.planes[k];
                if (s.op->carve) { // the wall of a carved space faces into it
                    plane = out.planes.Opposite(plane);
                    std::reverse(piece.begin(), piece.end());
                }
                const int material = MaterialIndex(out.materials, s.op->faces[static_cast<std::size_t>(s.slots[k])]);
                groups[{plane, material}].push_back(std::move(piece));
            }
        }
    }
    // Axis-aligned planes by axis and coordinate first, as the BSP samples its candidates in
    // this order; slanted planes after them in the order they were made.
    std::vector<std::pair<int, int>> keys;
    for (const auto& [key, pieces] : groups)
        keys.push_back(key);
    auto order = [&](const std::pair<int, int>& k) {
        const PlaneInfo& p = out.planes[k.first];
        return std::make_tuple(p.axis < 0 ? 3 : p.axis, p.axis < 0 ? 0.0 : p.d * p.sign, p.sign,
                               p.axis < 0 ? k.first : 0, k.second);
    };
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return order(a) < order(b); });
    for (const auto& key : keys)
        JoinPlane(out.planes[key.first], key.first, key.second, groups[key], maxExtent, out.faces);
    return true;
}

} // namespace levelc
