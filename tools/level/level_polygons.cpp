// T-junction removal, the vertex limit and triangulation of the convex faces.

#include "tools/level/level_polygons.h"

#include "tools/level/compiled_level.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace levelc {

namespace {

using geom::Cross;
using geom::Dot;
using geom::Sub;

constexpr double kOnEdge = 1e-3; // a corner this close to an edge lies on it

// Every distinct corner of every face, found by a grid of cells.
class CornerIndex {
public:
    explicit CornerIndex(const std::vector<Face>& faces)
    {
        for (const Face& f : faces)
            for (const Vec3& p : f.points) {
                std::vector<Vec3>& cell = cells_[Key(Cell(p[0]), Cell(p[1]), Cell(p[2]))];
                if (std::none_of(cell.begin(), cell.end(), [&](const Vec3& q) { return Same(p, q); }))
                    cell.push_back(p);
            }
    }

    // The corners strictly inside the segment a -> b, in order from a.
    void Between(const Vec3& a, const Vec3& b, std::vector<Vec3>& out) const
    {
        out.clear();
        const Vec3 d = Sub(b, a);
        const double len2 = Dot(d, d);
        if (len2 < 1e-12)
            return;
        const double len = std::sqrt(len2);
        std::vector<std::pair<double, Vec3>> found;
        // The box is widened by kOnEdge so that a corner just across a cell border is found: an
        // edge from x = 64 to 100 searches cells 0 and 1, since 63.999 falls in cell 0.
        for (long long x = Cell(std::min(a[0], b[0]) - kOnEdge); x <= Cell(std::max(a[0], b[0]) + kOnEdge); ++x)
            for (long long y = Cell(std::min(a[1], b[1]) - kOnEdge); y <= Cell(std::max(a[1], b[1]) + kOnEdge); ++y)
                for (long long z = Cell(std::min(a[2], b[2]) - kOnEdge); z <= Cell(std::max(a[2], b[2]) + kOnEdge);
                     ++z) {
                    auto it = cells_.find(Key(x, y, z));
                    if (it == cells_.end())
                        continue;
                    for (const Vec3& q : it->second) {
                        // t is the position along the edge, 0 at a and 1 at b; times len it is a
                        // distance, so corners within kOnEdge of either end are taken as the ends
                        // themselves.
                        const double t = Dot(Sub(q, a), d) / len2;
                        if (t * len <= kOnEdge || (1 - t) * len <= kOnEdge)
                            continue;
                        const Vec3 off = Sub(Sub(q, a), geom::Scale(d, t));
                        if (Dot(off, off) <= kOnEdge * kOnEdge)
                            found.emplace_back(t, q);
                    }
                }
        // Cells are visited in grid order, not edge order, so the finds need sorting by t.
        std::sort(found.begin(), found.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (const auto& [t, q] : found)
            out.push_back(q);
    }

private:
    static constexpr double kCell = 64.0;
    // floor rather than truncation keeps the cells equal in size around zero: -1 falls in cell -1,
    // not in cell 0 with +1.
    static long long Cell(double v) { return static_cast<long long>(std::floor(v / kCell)); }
    static uint64_t Key(long long x, long long y, long long z)
    {
        // 21 bits per axis; the mask also folds negative cells in, -1 becoming 0x1FFFFF. Cells
        // 2^21 apart share a key, which Between tolerates because it tests the real distance of
        // each corner.
        return (static_cast<uint64_t>(x & 0x1FFFFF) << 42) | (static_cast<uint64_t>(y & 0x1FFFFF) << 21) |
               static_cast<uint64_t>(z & 0x1FFFFF);
    }
    static bool Same(const Vec3& p, const Vec3& q)
    {
        const Vec3 d = Sub(p, q);
        return Dot(d, d) < 1e-12;
    }
    std::unordered_map<uint64_t, std::vector<Vec3>> cells_;
};

// The face's corners with every corner of a neighbour on its edges; `along` counts the inserted
// corners on edges that run mostly along u (0) or v (1) of the frame.
std::vector<Vec3> Outline(const Face& f, const PlaneFrame& frame, const CornerIndex& index, std::array<int, 2>& along,
                          std::vector<Vec3>& inserted)
{
    std::vector<Vec3> loop, between;
    along = {0, 0};
    inserted.clear();
    for (std::size_t e = 0; e < f.points.size(); ++e) {
        const Vec3& a = f.points[e];
        const Vec3& b = f.points[(e + 1) % f.points.size()];
        // Each edge adds its start and then the corners between, but not its end, so the loop
        // keeps the face's order without repeating a corner.
        loop.push_back(a);
        index.Between(a, b, between);
        const auto pa = frame.At(a), pb = frame.At(b);
        along[std::fabs(pb[0] - pa[0]) >= std::fabs(pb[1] - pa[1]) ? 0 : 1] += static_cast<int>(between.size());
        loop.insert(loop.end(), between.begin(), between.end());
        inserted.insert(inserted.end(), between.begin(), between.end());
    }
    return loop;
}

bool Collinear(const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 d1 = Sub(b, a), d2 = Sub(c, a);
    const Vec3 cr = Cross(d1, d2);
    // Squared cross product against squared lengths: a sine below about 1e-9 counts as a line, and
    // the absolute term catches triangles with tiny or zero sides.
    return Dot(cr, cr) <= 1e-18 * Dot(d1, d1) * Dot(d2, d2) + 1e-12;
}

// A fan apex whose triangles are all proper, or -1.
int FanApex(const std::vector<Vec3>& loop)
{
    const int n = static_cast<int>(loop.size());
    for (int k = 0; k < n; ++k) {
        bool ok = true;
        // Example: a square 0 1 2 3 with M inserted on its first edge gives the loop 0 M 1 2 3.
        // Apex 0 fails on the flat triangle 0 M 1; apex M gives M 1 2, M 2 3 and M 3 0, so index 1
        // is returned.
        for (int i = 1; i < n - 1 && ok; ++i)
            ok = !Collinear(loop[static_cast<std::size_t>(k)], loop[static_cast<std::size_t>((k + i) % n)],
                            loop[static_cast<std::size_t>((k + i + 1) % n)]);
        if (ok)
            return k;
    }
    return -1;
}

// Cuts the face across the frame coordinate that carries more inserted corners, through the
// middle one of them (whole numbers on axis planes).
std::array<Face, 2> CutInTwo(const Face& f, const PlaneInfo& plane, const PlaneFrame& frame,
                             const std::array<int, 2>& along, const std::vector<Vec3>& inserted)
{
    const int k = along[0] >= along[1] ? 0 : 1;
    const std::array<double, 4> e = ExtentIn(frame, f.points);
    std::vector<double> coords;
    for (const Vec3& p : inserted)
        coords.push_back(frame.At(p)[static_cast<std::size_t>(k)]);
    std::sort(coords.begin(), coords.end());
    const double lo = e[static_cast<std::size_t>(k)], hi = e[static_cast<std::size_t>(k + 2)];
    // Inserted corners at 32, 64 and 96 give index 1, so the cut is at 64; without any, the face
    // is halved.
    double cut = coords.empty() ? (lo + hi) / 2 : coords[coords.size() / 2];
    // A cut on the face's own border would leave one side empty. The median can land there when
    // many inserted corners sit on the edges across k.
    if (cut <= lo + kOnEdge || cut >= hi - kOnEdge)
        cut = (lo + hi) / 2;
    PlaneInfo line;
    line.normal = k == 0 ? frame.u : frame.v;
    if (plane.axis >= 0) {
        line.axis = (plane.axis + 1 + k) % 3;
        line.sign = 1;
        // Axis planes are cut at whole numbers. With lo 0 and hi 3, a cut of 0.5 floors to 0,
        // which is the border, so ceil(1.5) = 2 is used.
        cut = std::floor(cut);
        if (cut <= lo)
            cut = std::ceil((lo + hi) / 2);
    }
    line.d = cut;
    std::array<Face, 2> halves{f, f};
    SplitPolygon(f.points, line, halves[0].points, halves[1].points);
    return halves;
}

} // namespace

// Works in rounds over all faces. A cut creates corners that neighbours may need on their edges,
// so after a round with any cut the outlines are thrown away and rebuilt from the new face list; a
// round without cuts ends it. `out` follows the order of the final faces and is incomplete when
// false is returned.
bool FinishPolygons(const std::vector<Face>& input, const PlaneTable& planes, std::vector<PolygonOutline>& out,
                    PolygonStats& stats, std::string& error)
{
    out.clear();
    stats = PolygonStats{};
    std::vector<Face> faces = input;
    std::vector<Vec3> inserted;
    for (int round = 0;; ++round) {
        if (round > 64) {
            error = "faces keep exceeding the vertex limit";
            return false;
        }
        const CornerIndex index(faces);
        std::vector<Face> next;
        bool cut = false;
        out.clear();
        // These two describe only the current round's outlines and restart with them;
        // vertexLimitCuts adds up over all rounds.
        stats.insertedPoints = stats.centreFans = 0;
        for (const Face& f : faces) {
            const PlaneInfo& plane = planes[f.plane];
            const PlaneFrame frame = FrameOf(plane);
            std::array<int, 2> along{};
            std::vector<Vec3> loop = Outline(f, frame, index, along, inserted);
            const int apex = FanApex(loop);
            // Without an apex the centre takes one more slot, so a loop may then hold one corner
            // fewer.
            const std::size_t limit = apex >= 0 ? kPolygonVertexSlots : kPolygonVertexSlots - 1;
            const bool tooBig = loop.size() > limit;
            const std::array<double, 4> e = ExtentIn(frame, f.points);
            const bool cuttable = e[2] - e[0] > 1 || e[3] - e[1] > 1;
            if (tooBig && cuttable) {
                for (const Face& half : CutInTwo(f, plane, frame, along, inserted))
                    if (half.points.size() >= 3)
                        next.push_back(half);
                ++stats.vertexLimitCuts;
                cut = true;
                continue;
            }
            if (tooBig) {
                error = "a face of one unit has more than 20 corners on its edges";
                return false;
            }
            next.push_back(f);
            stats.insertedPoints += loop.size() - f.points.size();
            PolygonOutline poly;
            poly.face = f;
            poly.points = loop;
            // Taken before the centre is appended, so n is also the centre's index below.
            const int n = static_cast<int>(loop.size());
            if (apex >= 0) {
                for (int i = 1; i < n - 1; ++i)
                    for (int k : {apex, (apex + i) % n, (apex + i + 1) % n})
                        poly.indices.push_back(static_cast<uint16_t>(k));
            } else {
                // The centre sees every edge segment as a proper triangle.
                ++stats.centreFans;
                Vec3 c{0, 0, 0};
                // The average of the face's own corners lies inside the convex face, off all its
                // edges.
                for (const Vec3& p : f.points)
                    c = geom::Add(c, p);
                poly.points.push_back(geom::Scale(c, 1.0 / static_cast<double>(f.points.size())));
                for (int i = 0; i < n; ++i)
                    for (int k : {n, i, (i + 1) % n})
                        poly.indices.push_back(static_cast<uint16_t>(k));
            }
            out.push_back(std::move(poly));
        }
        faces.swap(next);
        if (!cut)
            return true;
    }
}

} // namespace levelc
