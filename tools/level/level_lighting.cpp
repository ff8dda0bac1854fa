// Lightmap packing and baking.

#include "tools/level/level_lighting.h"

#include "tools/level/level_bsp_query.h"
#include "tools/level/level_parallel.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace levelc {

namespace {

// Texels added on each side of a polygon's samples, so a 5 by 3 grid takes 7 by 5 on the page.
constexpr int kBorder = 1;
constexpr double kSampleLift = 1.0; // luxel sample points sit this far in front of the face
// Also the divisor of the gathered sum, so changing it alters the noise and the cost but not the
// overall brightness.
constexpr int kBounceRays = 12;
constexpr double kBounceReach = 4096.0;

// One polygon's sample layout, shared by packing, coordinates, baking and encoding. The samples
// span the extent from edge to edge, and x0, y0 already lie past the border.
struct Grid {
    int x0 = 0, y0 = 0; // first sample texel on the page
    // Never below 2, because the sample spacing divides by nu - 1 and nv - 1.
    int nu = 2, nv = 2; // samples along u and v
    PlaneFrame frame;
    double d = 0;                             // the plane's distance along its normal
    std::array<double, 4> extent{};           // min u, min v, max u, max v
    std::vector<std::array<double, 2>> inset; // the outline shrunk a little, in the frame
};

// An extent of 64 at luxel 16 gives 4 steps and 5 samples; 65 gives 6. The 1e-9 stops rounding
// noise above a whole quotient from adding a sample.
int Samples(double extent, int luxel) { return std::max(2, static_cast<int>(std::ceil(extent / luxel - 1e-9)) + 1); }

// Skyline packing on one page: for each column the first free row.
class PagePacker {
public:
    // Tries every column and rests the rectangle on the highest filled row beneath it. The lowest
    // position wins, and the leftmost among equals because the comparison is strict. On failure
    // the skyline is unchanged.
    bool Place(int w, int h, int& x, int& y)
    {
        int bestX = -1, bestY = kLightmapSize;
        for (int cx = 0; cx + w <= kLightmapSize; ++cx) {
            int top = 0;
            for (int k = cx; k < cx + w; ++k)
                top = std::max(top, sky_[k]);
            if (top + h <= kLightmapSize && top < bestY) {
                bestY = top;
                bestX = cx;
            }
        }
        if (bestX < 0)
            return false;
        // The space under the rectangle is given up: over rows 0, 4, 2 it rests at 4, and all
        // three columns become 4 + h.
        for (int k = bestX; k < bestX + w; ++k)
            sky_[k] = bestY + h;
        x = bestX;
        y = bestY;
        return true;
    }

private:
    int sky_[kLightmapSize] = {};
};

using Point2 = std::array<double, 2>;

double Cross2(const Point2& o, const Point2& a, const Point2& b)
{
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// The convex outline moved inwards by `by` along every edge; empty when it vanishes.
std::vector<Point2> Shrunk(std::vector<Point2> poly, double by)
{
    // Twice the signed area. A negative value means a clockwise outline, which is reversed so that
    // the inside lies to the left of each edge.
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i)
        area += Cross2({0, 0}, poly[i], poly[(i + 1) % poly.size()]);
    if (area < 0)
        std::reverse(poly.begin(), poly.end());
    std::vector<Point2> out = poly;
    // Each pass clips the current result by one edge of the untouched input, so earlier cuts do
    // not shift later ones.
    for (std::size_t e = 0; e < poly.size() && !out.empty(); ++e) {
        const Point2& a = poly[e];
        const Point2& b = poly[(e + 1) % poly.size()];
        const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
        // Repeated points make an edge without a direction, and dividing by its length would fail.
        if (len < 1e-9)
            continue;
        // Keep Cross2(a, b, p) / len >= by.
        auto value = [&](const Point2& p) { return Cross2(a, b, p) / len - by; };
        std::vector<Point2> next;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const Point2& p = out[i];
            const Point2& q = out[(i + 1) % out.size()];
            const double vp = value(p), vq = value(q);
            if (vp >= 0)
                next.push_back(p);
            if ((vp >= 0) != (vq >= 0)) {
                // The two signs differ here, so the divisor is not zero; values 1 and -3 give t =
                // 0.25.
                const double t = vp / (vp - vq);
                next.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
            }
        }
        out = next.size() >= 3 ? next : std::vector<Point2>{};
    }
    return out;
}

// The nearest point of the convex outline (counter-clockwise) to p.
Point2 Nearest(const std::vector<Point2>& poly, const Point2& p)
{
    // Relies on the counter-clockwise order that Shrunk produces. The outline must have at least
    // one point, since poly[0] is read below.
    bool inside = true;
    for (std::size_t i = 0; i < poly.size() && inside; ++i)
        inside = Cross2(poly[i], poly[(i + 1) % poly.size()], p) >= 0;
    if (inside)
        return p;
    Point2 best = poly[0];
    double bestD = 1e300;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point2& a = poly[i];
        const Point2& b = poly[(i + 1) % poly.size()];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double len2 = dx * dx + dy * dy;
        // Clamping keeps the projection between the edge's ends; a zero-length edge stands for its
        // start point.
        const double t = len2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0.0;
        const Point2 q{a[0] + dx * t, a[1] + dy * t};
        const double d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
        if (d < bestD) {
            bestD = d;
            best = q;
        }
    }
    return best;
}

Grid GridOf(const PolygonOutline& poly, const PlaneTable& planes, int luxel)
{
    Grid g;
    const PlaneInfo& plane = planes[poly.face.plane];
    g.frame = FrameOf(plane);
    g.d = plane.d;
    g.extent = ExtentIn(g.frame, poly.face.points);
    g.nu = Samples(g.extent[2] - g.extent[0], luxel);
    g.nv = Samples(g.extent[3] - g.extent[1], luxel);
    std::vector<Point2> outline;
    for (const Vec3& p : poly.face.points)
        outline.push_back(g.frame.At(p));
    // Keep samples a little inside the face so that the corners do not sample the next wall.
    const double inset = std::min(1.0, std::min(g.extent[2] - g.extent[0], g.extent[3] - g.extent[1]) / 4);
    // The inset is at most 1 and at most a quarter of the shorter extent: a 64 by 2 face shrinks
    // by 0.5, not away to nothing.
    g.inset = Shrunk(outline, inset);
    // A sliver can still vanish, and then the average of its corners serves as the one sample
    // position.
    if (g.inset.empty()) {
        Point2 c{0, 0};
        for (const Point2& q : outline)
            c = {c[0] + q[0] / outline.size(), c[1] + q[1] / outline.size()};
        g.inset = {c};
    }
    return g;
}

Vec3 SamplePoint(const Grid& g, int i, int j)
{
    const double eu = g.extent[2] - g.extent[0], ev = g.extent[3] - g.extent[1];
    // The first and last samples land on the extent's edges; 5 samples over 64 units are 16 apart.
    const Point2 at{g.extent[0] + eu * i / (g.nu - 1), g.extent[1] + ev * j / (g.nv - 1)};
    // A single point must bypass Nearest, whose inside test has only a zero-length edge there and
    // would return the position unmoved. Otherwise samples outside the inset outline move to its
    // closest point, so several luxels may share a position.
    const Point2 q = g.inset.size() == 1 ? g.inset[0] : Nearest(g.inset, at);
    return g.frame.Point(q[0], q[1], g.d + kSampleLift);
}

using Rgb = std::array<double, 3>;

Rgb DirectLight(const LightingInput& in, const Vec3& p, const Vec3& n)
{
    Rgb e{0, 0, 0};
    for (const LightRecord& l : in.lights) {
        const Vec3 d{l.x - p[0], l.y - p[1], l.z - p[2]};
        const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The falloff reaches zero at the radius, so skipping lights beyond it leaves no visible
        // edge. The lower bound protects the division by dist.
        if (dist >= l.radius || dist < 1e-6)
            continue;
        const double cosine = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / dist;
        if (cosine <= 0)
            continue;
        // The line-of-sight query through the tree runs only for lights that are in range and in
        // front of the face.
        if (!SegmentFreeIn(*in.nodes, p, {l.x, l.y, l.z}))
            continue;
        const double fall = 1.0 - dist / l.radius;
        // A light straight ahead at half its radius has weight 0.25 / 128, so a colour value of
        // 128 adds 0.25.
        const double w = cosine * fall * fall / 128.0;
        for (int k = 0; k < 3; ++k)
            e[k] += l.colour[k] * w;
    }
    return e;
}

// Polygons by plane, to find the one a bounce ray lands on.
class FaceLocator {
public:
    // Keeps references to the planes and grids, which must outlive the locator. Entry i of the
    // grids must belong to polygon i.
    FaceLocator(const std::vector<PolygonOutline>& polys, const PlaneTable& planes, const std::vector<Grid>& grids)
        : planes_(planes), grids_(grids)
    {
        outlines_.resize(polys.size());
        for (std::size_t i = 0; i < polys.size(); ++i) {
            byPlane_[polys[i].face.plane].push_back(static_cast<int>(i));
            Outline& o = outlines_[i];
            for (const Vec3& q : polys[i].face.points)
                o.points.push_back(grids[i].frame.At(q));
            for (std::size_t k = 0; k < o.points.size(); ++k) {
                const Point2& a = o.points[k];
                const Point2& b = o.points[(k + 1) % o.points.size()];
                // Stored once because Inside needs the length of each edge for every ray that is
                // tested.
                o.edgeLength.push_back(std::hypot(b[0] - a[0], b[1] - a[1]));
                for (int c = 0; c < 2; ++c) {
                    o.lo[c] = std::min(o.lo[c], a[c]);
                    o.hi[c] = std::max(o.hi[c], a[c]);
                }
            }
        }
    }

    // The polygon at `at` on the plane of `planeId` (either side) that faces against `dir`.
    int Find(int planeId, const Vec3& at, const Vec3& dir) const
    {
        // A node's plane may face either way while polygons are filed under the side they face, so
        // both ids are tried. The opposite side may have no entry, in which case Find gives -1.
        const std::array<int64_t, 4> k = planes_[planeId].key;
        for (int id : {planeId, planes_.Find({-k[0], -k[1], -k[2], -k[3]})}) {
            // Opposite normals have opposite signs against dir, so at most one side passes; a ray
            // parallel to the plane matches neither.
            if (id < 0 || geom::Dot(planes_[id].normal, dir) >= 0)
                continue;
            auto it = byPlane_.find(id);
            if (it == byPlane_.end())
                continue;
            for (int i : it->second)
                if (Inside(outlines_[static_cast<std::size_t>(i)], grids_[static_cast<std::size_t>(i)].frame.At(at)))
                    return i;
        }
        return -1;
    }

private:
    // A polygon's outline in its plane's frame, with the lengths of its edges and its box.
    struct Outline {
        std::vector<Point2> points;
        std::vector<double> edgeLength; // from point k to point k + 1
        // Starts inverted so that the first point sets both corners.
        Point2 lo{1e300, 1e300}, hi{-1e300, -1e300};
    };

    static bool Inside(const Outline& o, const Point2& p)
    {
        // Well outside the box, a point is beyond some edge and before the opposite one.
        constexpr double kBoxMargin = 1.0;
        if (p[0] < o.lo[0] - kBoxMargin || p[0] > o.hi[0] + kBoxMargin || p[1] < o.lo[1] - kBoxMargin ||
            p[1] > o.hi[1] + kBoxMargin)
            return false;
        // A point is inside when no two edges see it on opposite sides. This works for either
        // winding, which matters because outlines on negative axis planes run clockwise in their
        // frame.
        bool pos = false, neg = false;
        for (std::size_t i = 0; i < o.points.size(); ++i) {
            const Point2& a = o.points[i];
            const Point2& b = o.points[(i + 1) % o.points.size()];
            const double len = o.edgeLength[i];
            // Dividing by the edge length turns the cross product into a distance, so the 0.01
            // tolerance is in world units whatever the edge's length.
            const double c = len > 0 ? Cross2(a, b, p) / len : 0;
            pos |= c > 0.01;
            neg |= c < -0.01;
        }
        return !(pos && neg);
    }

    const PlaneTable& planes_;
    const std::vector<Grid>& grids_;
    std::map<int, std::vector<int>> byPlane_;
    std::vector<Outline> outlines_;
};

// Fixed cosine-weighted directions around the normal, turned per luxel by a hashed angle.
Vec3 BounceDirection(int k, uint32_t seed, const Vec3& n)
{
    const double golden = 2.399963229728653;
    // Runs from 1/24 to 23/24 with 12 rays, so no ray lies exactly along the normal or in the
    // surface.
    const double r1 = (k + 0.5) / kBounceRays;
    // The remainder gives a turn of 0 to 6.282 radians, close to a full circle.
    const double phi = k * golden + (seed % 6283) / 1000.0;
    // The square root is what makes the directions cosine-weighted: ray 0 has a cosine of about
    // 0.98 and ray 11 about 0.20.
    const double sinT = std::sqrt(r1), cosT = std::sqrt(1 - r1);
    const double lx = sinT * std::cos(phi), ly = sinT * std::sin(phi);
    // The helper must not be nearly parallel to the normal, or the cross product would be too
    // short to normalize reliably.
    const Vec3 helper = std::fabs(n[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 t1 = geom::Normalized(geom::Cross(n, helper));
    const Vec3 t2 = geom::Cross(n, t1);
    return {t1[0] * lx + t2[0] * ly + n[0] * cosT, t1[1] * lx + t2[1] * ly + n[1] * cosT,
            t1[2] * lx + t2[2] * ly + n[2] * cosT};
}

} // namespace

// At the page-bound limit a face has kLightmapSize - 3 samples, and the border brings it to
// kLightmapSize - 1, so it fits with a texel to spare.
int MaxFaceExtent(int luxel) { return std::min(1024, (kLightmapSize - 2 * kBorder - 2) * luxel); }

uint8_t EncodeLuxel(double albedo, double exposure)
{
    // Exposure above 2.5 is cut off, so albedo 1 encodes to 191 at most.
    const double e = std::clamp(exposure, 0.0, 2.5);
    // Exposure 2 gives one half, stored as 128, for any albedo. Lower exposure darkens and higher
    // brightens in proportion to albedo: at albedo 0.5, exposure 0 gives 0.
    const double l = (albedo * e - 2 * albedo + 1) / 2;
    return static_cast<uint8_t>(std::clamp(std::lround(l * 255.0), 0L, 255L));
}

// Packs the polygons first, since every later step needs their grids, then computes coordinates,
// direct light, one bounce and the final bytes. All per-polygon vectors share the polygon index,
// and in.albedo needs an entry for each polygon. After a false return, out may be partly filled.
bool BakeLightmaps(const LightingInput& in, LightingResult& out, std::string& error)
{
    const std::vector<PolygonOutline>& polys = *in.polygons;
    out = LightingResult{};
    std::vector<Grid> grids(polys.size());
    out.page.assign(polys.size(), 0);

    // Packing, in file order; a polygon never goes to an earlier page than the one before it.
    PagePacker packer;
    int page = 0;
    for (std::size_t i = 0; i < polys.size(); ++i) {
        Grid& g = grids[i];
        // The huge luxel size for unlit polygons brings them down to the smallest grid of 2 by 2
        // samples. The unlit list may be shorter than the polygon list; the rest count as lit.
        g = GridOf(polys[i], *in.planes, i < in.unlit.size() && in.unlit[i] ? 1 << 20 : in.luxel);
        const int w = g.nu + 2 * kBorder, h = g.nv + 2 * kBorder;
        // Checked before packing, so the second Place below, on an empty page, cannot fail.
        if (w > kLightmapSize || h > kLightmapSize) {
            error = "a face is too large for one lightmap page";
            return false;
        }
        int x = 0, y = 0;
        if (!packer.Place(w, h, x, y)) {
            // The old skyline is dropped, so gaps left on earlier pages are not filled later.
            packer = PagePacker{};
            ++page;
            packer.Place(w, h, x, y);
        }
        // Pages count from zero, so an index equal to kLightmapSlots is already one too many.
        if (page >= static_cast<int>(kLightmapSlots)) {
            error = "the lightmaps need more than 100 pages (raise the luxel size)";
            return false;
        }
        g.x0 = x + kBorder;
        g.y0 = y + kBorder;
        out.page[i] = page;
        out.luxels += static_cast<std::size_t>(g.nu) * g.nv;
    }
    // Even without polygons there is one page.
    out.pages.resize(static_cast<std::size_t>(page) + 1);

    // Lightmap coordinates of every outline point.
    out.coords.resize(polys.size());
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const Grid& g = grids[i];
        const double eu = g.extent[2] - g.extent[0], ev = g.extent[3] - g.extent[1];
        for (const auto& p : polys[i].points) {
            const Point2 f = g.frame.At(p);
            // A zero extent would divide by zero, so its points all take the first sample.
            const double fu = eu > 0 ? (f[0] - g.extent[0]) / eu : 0, fv = ev > 0 ? (f[1] - g.extent[1]) / ev : 0;
            // Uses the same spacing as SamplePoint, with 0.5 added to hit the texel's centre. With
            // x0 = 1 and 5 samples, a point halfway along sits at 3.5 texels before the division
            // by the page size.
            out.coords[i].push_back({static_cast<float>((g.x0 + fu * (g.nu - 1) + 0.5) / kLightmapSize),
                                     static_cast<float>((g.y0 + fv * (g.nv - 1) + 0.5) / kLightmapSize)});
        }
    }

    // Direct light per luxel.
    std::vector<std::vector<Rgb>> direct(polys.size());
    // Each call writes only its own direct[i], and the outer vector already has its full size, so
    // the calls need no lock here.
    ParallelFor(polys.size(), in.jobs, [&](std::size_t i) {
        const Grid& g = grids[i];
        direct[i].resize(static_cast<std::size_t>(g.nu) * g.nv);
        for (int j = 0; j < g.nv; ++j)
            for (int k = 0; k < g.nu; ++k)
                direct[i][static_cast<std::size_t>(j) * g.nu + k] = DirectLight(in, SamplePoint(g, k, j), g.frame.n);
    });

    // One bounce: each luxel gathers what the faces around it reflect of their direct light.
    std::vector<Rgb> reflected(polys.size(), Rgb{0, 0, 0});
    // Must wait until all direct light is done, since a ray can land on any polygon. Each face
    // keeps one average colour: mean 0.5 with albedo 0.4 reflects 0.2. Ambient light is not part
    // of it.
    for (std::size_t i = 0; i < polys.size(); ++i) {
        Rgb sum{0, 0, 0};
        for (const Rgb& e : direct[i])
            for (int k = 0; k < 3; ++k)
                sum[k] += e[k];
        for (int k = 0; k < 3; ++k)
            reflected[i][k] =
                sum[k] / static_cast<double>(direct[i].size()) * in.albedo[i][static_cast<std::size_t>(k)];
    }
    const FaceLocator locator(polys, *in.planes, grids);
    std::vector<std::vector<Rgb>> bounce(polys.size());
    // Without a bounce factor the inner vectors stay empty, which the encoding step tests for.
    if (in.bounce > 0) {
        ParallelFor(polys.size(), in.jobs, [&](std::size_t i) {
            const Grid& g = grids[i];
            const Vec3& n = g.frame.n;
            bounce[i].assign(static_cast<std::size_t>(g.nu) * g.nv, Rgb{0, 0, 0});
            for (int j = 0; j < g.nv; ++j)
                for (int k = 0; k < g.nu; ++k) {
                    const Vec3 p = SamplePoint(g, k, j);
                    Rgb sum{0, 0, 0};
                    // Depends only on the polygon and luxel indices, so the result does not change
                    // with the number of jobs or their order.
                    const uint32_t seed = static_cast<uint32_t>(i * 7919 + static_cast<std::size_t>(j) * 131 + k);
                    for (int ray = 0; ray < kBounceRays; ++ray) {
                        const Vec3 dir = BounceDirection(ray, seed * 2654435761u, n);
                        RayHit hit;
                        // Rays that hit nothing usable add no light but still count in the average
                        // below.
                        if (!TraceRayIn(*in.nodes, p, dir, kBounceReach, hit) || hit.t <= 0 || hit.planeNode < 0)
                            continue;
                        const Vec3 at{p[0] + dir[0] * hit.t, p[1] + dir[1] * hit.t, p[2] + dir[2] * hit.t};
                        // The hit names a tree node, and nodePlanes translates it to a plane id of
                        // the table.
                        const int face =
                            locator.Find((*in.nodePlanes)[static_cast<std::size_t>(hit.planeNode)], at, dir);
                        if (face < 0)
                            continue;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += reflected[static_cast<std::size_t>(face)][c];
                    }
                    // A plain mean is enough because the directions are already cosine-weighted.
                    // If 3 of 12 rays find faces reflecting 0.4, the luxel gets 0.1 times
                    // in.bounce.
                    for (int c = 0; c < 3; ++c)
                        bounce[i][static_cast<std::size_t>(j) * g.nu + k][c] = sum[c] / kBounceRays * in.bounce;
                }
        });
    }

    // Encoding and the border that keeps filtering from reaching the neighbours on the page.
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const Grid& g = grids[i];
        LightmapPage& pg = out.pages[static_cast<std::size_t>(out.page[i])];
        for (int j = -kBorder; j < g.nv + kBorder; ++j)
            for (int k = -kBorder; k < g.nu + kBorder; ++k) {
                // Border texels repeat the nearest edge sample: column -1 copies sample 0 and
                // column nu copies sample nu - 1.
                const int sj = std::clamp(j, 0, g.nv - 1), sk = std::clamp(k, 0, g.nu - 1);
                const std::size_t s = static_cast<std::size_t>(sj) * g.nu + sk;
                uint8_t* t = pg.At(g.x0 + k, g.y0 + j);
                for (int c = 0; c < 3; ++c) {
                    // Ambient is divided by 128 like the light colours, so the terms add up on one
                    // scale; 128 counts as 1.0.
                    double e = in.ambient[static_cast<std::size_t>(c)] / 128.0 + direct[i][s][c];
                    if (!bounce[i].empty())
                        e += bounce[i][s][c];
                    t[c] = EncodeLuxel(in.albedo[i][static_cast<std::size_t>(c)], e);
                }
            }
    }
    return true;
}

} // namespace levelc
