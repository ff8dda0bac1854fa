// Lightmap packing and baking.

#include "tools/level/level_lighting.h"

#include "tools/level/level_bsp_query.h"
#include "tools/level/level_parallel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace levelc {

namespace {

constexpr int kBorder = 1;
constexpr double kSampleLift = 1.0; // luxel sample points sit this far in front of the face
constexpr int kBounceRays = 12;
constexpr double kBounceReach = 4096.0;

struct Grid {
    int x0 = 0, y0 = 0; // first sample texel on the page
    int nu = 2, nv = 2; // samples along u and v
};

int Samples(int extent, int luxel) { return std::max(2, (extent + luxel - 1) / luxel + 1); }

// Skyline packing on one page: for each column the first free row.
class PagePacker {
public:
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
        for (int k = bestX; k < bestX + w; ++k)
            sky_[k] = bestY + h;
        x = bestX;
        y = bestY;
        return true;
    }

private:
    int sky_[kLightmapSize] = {};
};

struct Frame {
    Vec3 origin{}, du{}, dv{}, normal{};
};

Frame FrameOf(const FaceRect& r)
{
    Frame f;
    f.origin[r.axis] = r.coord;
    f.origin[AxisU(r.axis)] = r.lo[0];
    f.origin[AxisV(r.axis)] = r.lo[1];
    f.du[AxisU(r.axis)] = 1;
    f.dv[AxisV(r.axis)] = 1;
    f.normal[r.axis] = r.sign;
    return f;
}

Vec3 SamplePoint(const FaceRect& r, const Grid& g, int i, int j)
{
    const Frame f = FrameOf(r);
    const double eu = r.hi[0] - r.lo[0], ev = r.hi[1] - r.lo[1];
    // Keep samples a little inside the face so that the corners do not sample the next wall.
    const double inset_u = std::min(1.0, eu / 4), inset_v = std::min(1.0, ev / 4);
    const double su = std::clamp(eu * i / (g.nu - 1), inset_u, eu - inset_u);
    const double sv = std::clamp(ev * j / (g.nv - 1), inset_v, ev - inset_v);
    Vec3 p;
    for (int k = 0; k < 3; ++k)
        p[k] = f.origin[k] + f.du[k] * su + f.dv[k] * sv + f.normal[k] * kSampleLift;
    return p;
}

using Rgb = std::array<double, 3>;

Rgb DirectLight(const LightingInput& in, const Vec3& p, const Vec3& n)
{
    Rgb e{0, 0, 0};
    for (const LightRecord& l : in.lights) {
        const Vec3 d{l.x - p[0], l.y - p[1], l.z - p[2]};
        const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (dist >= l.radius || dist < 1e-6)
            continue;
        const double cosine = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / dist;
        if (cosine <= 0)
            continue;
        if (!SegmentFreeIn(*in.nodes, p, {l.x, l.y, l.z}))
            continue;
        const double fall = 1.0 - dist / l.radius;
        const double w = cosine * fall * fall / 128.0;
        for (int k = 0; k < 3; ++k)
            e[k] += l.colour[k] * w;
    }
    return e;
}

// Faces by plane, to find the face a bounce ray lands on.
class FaceLocator {
public:
    explicit FaceLocator(const std::vector<PolygonOutline>& polys) : polys_(polys)
    {
        for (std::size_t i = 0; i < polys.size(); ++i) {
            const FaceRect& r = polys[i].rect;
            byPlane_[{r.axis, r.coord, r.sign}].push_back(static_cast<int>(i));
        }
    }

    int Find(const Vec3& p, const Vec3& dir) const
    {
        for (int axis = 0; axis < 3; ++axis) {
            const double c = std::round(p[axis]);
            if (std::fabs(p[axis] - c) > 0.01 || dir[axis] == 0)
                continue;
            const int sign = dir[axis] > 0 ? -1 : 1;
            auto it = byPlane_.find({axis, static_cast<int>(c), sign});
            if (it == byPlane_.end())
                continue;
            const double u = p[AxisU(axis)], v = p[AxisV(axis)];
            for (int i : it->second) {
                const FaceRect& r = polys_[static_cast<std::size_t>(i)].rect;
                if (u >= r.lo[0] - 0.01 && u <= r.hi[0] + 0.01 && v >= r.lo[1] - 0.01 && v <= r.hi[1] + 0.01)
                    return i;
            }
        }
        return -1;
    }

private:
    const std::vector<PolygonOutline>& polys_;
    std::map<std::tuple<int, int, int>, std::vector<int>> byPlane_;
};

// Fixed cosine-weighted directions around +z, turned per luxel by a hashed angle.
Vec3 BounceDirection(int k, uint32_t seed, const Vec3& n)
{
    const double golden = 2.399963229728653;
    const double r1 = (k + 0.5) / kBounceRays;
    const double phi = k * golden + (seed % 6283) / 1000.0;
    const double sinT = std::sqrt(r1), cosT = std::sqrt(1 - r1);
    const double lx = sinT * std::cos(phi), ly = sinT * std::sin(phi);
    // Axis-aligned normals: pick two tangents.
    Vec3 t1{0, 0, 0}, t2{0, 0, 0};
    const int axis = n[0] != 0 ? 0 : (n[1] != 0 ? 1 : 2);
    t1[(axis + 1) % 3] = 1;
    t2[(axis + 2) % 3] = 1;
    return {t1[0] * lx + t2[0] * ly + n[0] * cosT, t1[1] * lx + t2[1] * ly + n[1] * cosT,
            t1[2] * lx + t2[2] * ly + n[2] * cosT};
}

} // namespace

int MaxFaceExtent(int luxel) { return std::min(1024, (kLightmapSize - 2 * kBorder - 2) * luxel); }

uint8_t EncodeLuxel(double albedo, double exposure)
{
    const double e = std::clamp(exposure, 0.0, 2.5);
    const double l = (albedo * e - 2 * albedo + 1) / 2;
    return static_cast<uint8_t>(std::clamp(std::lround(l * 255.0), 0L, 255L));
}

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
        const FaceRect& r = polys[i].rect;
        Grid& g = grids[i];
        g.nu = Samples(r.hi[0] - r.lo[0], in.luxel);
        g.nv = Samples(r.hi[1] - r.lo[1], in.luxel);
        const int w = g.nu + 2 * kBorder, h = g.nv + 2 * kBorder;
        if (w > kLightmapSize || h > kLightmapSize) {
            error = "a face is too large for one lightmap page";
            return false;
        }
        int x = 0, y = 0;
        if (!packer.Place(w, h, x, y)) {
            packer = PagePacker{};
            ++page;
            packer.Place(w, h, x, y);
        }
        if (page >= static_cast<int>(kLightmapSlots)) {
            error = "the lightmaps need more than 100 pages (raise the luxel size)";
            return false;
        }
        g.x0 = x + kBorder;
        g.y0 = y + kBorder;
        out.page[i] = page;
        out.luxels += static_cast<std::size_t>(g.nu) * g.nv;
    }
    out.pages.resize(static_cast<std::size_t>(page) + 1);

    // Lightmap coordinates of every outline point.
    out.coords.resize(polys.size());
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const FaceRect& r = polys[i].rect;
        const Grid& g = grids[i];
        for (const auto& p : polys[i].points) {
            const double fu = (p[AxisU(r.axis)] - r.lo[0]) / (r.hi[0] - r.lo[0]);
            const double fv = (p[AxisV(r.axis)] - r.lo[1]) / (r.hi[1] - r.lo[1]);
            out.coords[i].push_back({static_cast<float>((g.x0 + fu * (g.nu - 1) + 0.5) / kLightmapSize),
                                     static_cast<float>((g.y0 + fv * (g.nv - 1) + 0.5) / kLightmapSize)});
        }
    }

    // Direct light per luxel.
    std::vector<std::vector<Rgb>> direct(polys.size());
    ParallelFor(polys.size(), in.jobs, [&](std::size_t i) {
        const FaceRect& r = polys[i].rect;
        const Grid& g = grids[i];
        const Vec3 n = FrameOf(r).normal;
        direct[i].resize(static_cast<std::size_t>(g.nu) * g.nv);
        for (int j = 0; j < g.nv; ++j)
            for (int k = 0; k < g.nu; ++k)
                direct[i][static_cast<std::size_t>(j) * g.nu + k] = DirectLight(in, SamplePoint(r, g, k, j), n);
    });

    // One bounce: each luxel gathers what the faces around it reflect of their direct light.
    std::vector<Rgb> reflected(polys.size(), Rgb{0, 0, 0});
    for (std::size_t i = 0; i < polys.size(); ++i) {
        Rgb sum{0, 0, 0};
        for (const Rgb& e : direct[i])
            for (int k = 0; k < 3; ++k)
                sum[k] += e[k];
        for (int k = 0; k < 3; ++k)
            reflected[i][k] =
                sum[k] / static_cast<double>(direct[i].size()) * in.albedo[i][static_cast<std::size_t>(k)];
    }
    const FaceLocator locator(polys);
    std::vector<std::vector<Rgb>> bounce(polys.size());
    if (in.bounce > 0) {
        ParallelFor(polys.size(), in.jobs, [&](std::size_t i) {
            const FaceRect& r = polys[i].rect;
            const Grid& g = grids[i];
            const Vec3 n = FrameOf(r).normal;
            bounce[i].assign(static_cast<std::size_t>(g.nu) * g.nv, Rgb{0, 0, 0});
            for (int j = 0; j < g.nv; ++j)
                for (int k = 0; k < g.nu; ++k) {
                    const Vec3 p = SamplePoint(r, g, k, j);
                    Rgb sum{0, 0, 0};
                    const uint32_t seed = static_cast<uint32_t>(i * 7919 + static_cast<std::size_t>(j) * 131 + k);
                    for (int ray = 0; ray < kBounceRays; ++ray) {
                        const Vec3 dir = BounceDirection(ray, seed * 2654435761u, n);
                        RayHit hit;
                        if (!TraceRayIn(*in.nodes, p, dir, kBounceReach, hit) || hit.t <= 0)
                            continue;
                        const Vec3 at{p[0] + dir[0] * hit.t, p[1] + dir[1] * hit.t, p[2] + dir[2] * hit.t};
                        const int face = locator.Find(at, dir);
                        if (face < 0)
                            continue;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += reflected[static_cast<std::size_t>(face)][c];
                    }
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
                const int sj = std::clamp(j, 0, g.nv - 1), sk = std::clamp(k, 0, g.nu - 1);
                const std::size_t s = static_cast<std::size_t>(sj) * g.nu + sk;
                uint8_t* t = pg.At(g.x0 + k, g.y0 + j);
                for (int c = 0; c < 3; ++c) {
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
