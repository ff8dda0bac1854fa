// T-junction removal, the vertex limit and triangulation of the axis-aligned faces.

#include "tools/level/level_polygons.h"

#include "tools/level/compiled_level.h"

#include <algorithm>
#include <unordered_map>

namespace levelc {

namespace {

using Point = std::array<int, 3>;

// A line parallel to one axis: the axis and the two other coordinates.
uint64_t LineKey(int axis, const Point& p)
{
    const int f1 = p[(axis + 1) % 3 < (axis + 2) % 3 ? (axis + 1) % 3 : (axis + 2) % 3];
    const int f2 = p[(axis + 1) % 3 < (axis + 2) % 3 ? (axis + 2) % 3 : (axis + 1) % 3];
    return (static_cast<uint64_t>(axis) << 32) | (static_cast<uint64_t>(f1 + 32768) << 16) |
           static_cast<uint64_t>(f2 + 32768);
}

Point Corner(const FaceRect& r, int u, int v)
{
    Point p{};
    p[r.axis] = r.coord;
    p[AxisU(r.axis)] = u;
    p[AxisV(r.axis)] = v;
    return p;
}

class LineIndex {
public:
    explicit LineIndex(const std::vector<FaceRect>& rects)
    {
        for (const FaceRect& r : rects)
            for (int u : {r.lo[0], r.hi[0]})
                for (int v : {r.lo[1], r.hi[1]}) {
                    const Point p = Corner(r, u, v);
                    for (int axis = 0; axis < 3; ++axis)
                        lines_[LineKey(axis, p)].push_back(p[axis]);
                }
        for (auto& [key, values] : lines_) {
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
        }
    }

    // Coordinates along `axis` of the corners strictly between a and b on the line through p.
    void Between(int axis, const Point& p, int a, int b, std::vector<int>& out) const
    {
        out.clear();
        auto it = lines_.find(LineKey(axis, p));
        if (it == lines_.end())
            return;
        const int lo = std::min(a, b), hi = std::max(a, b);
        for (auto v = std::upper_bound(it->second.begin(), it->second.end(), lo); v != it->second.end() && *v < hi; ++v)
            out.push_back(*v);
        if (a > b)
            std::reverse(out.begin(), out.end());
    }

private:
    std::unordered_map<uint64_t, std::vector<int>> lines_;
};

// Boundary of the rectangle with every corner of a neighbour that lies on its edges, in the order
// that makes (p1 - p0) x (p2 - p0) point along the face normal.
std::vector<Point> Outline(const FaceRect& r, const LineIndex& index, std::array<int, 4>& extrasPerEdge)
{
    const int ua = AxisU(r.axis), va = AxisV(r.axis);
    const std::array<std::array<int, 2>, 4> corners{
        {{r.lo[0], r.lo[1]}, {r.hi[0], r.lo[1]}, {r.hi[0], r.hi[1]}, {r.lo[0], r.hi[1]}}};
    std::vector<Point> loop;
    std::vector<int> between;
    for (int e = 0; e < 4; ++e) {
        const auto& a = corners[static_cast<std::size_t>(e)];
        const auto& b = corners[static_cast<std::size_t>((e + 1) % 4)];
        const Point pa = Corner(r, a[0], a[1]);
        loop.push_back(pa);
        const bool alongU = a[1] == b[1];
        const int axis = alongU ? ua : va;
        index.Between(axis, pa, alongU ? a[0] : a[1], alongU ? b[0] : b[1], between);
        extrasPerEdge[static_cast<std::size_t>(e)] = static_cast<int>(between.size());
        for (int c : between) {
            Point p = pa;
            p[axis] = c;
            loop.push_back(p);
        }
    }
    if (r.sign < 0)
        std::reverse(loop.begin(), loop.end());
    return loop;
}

bool Collinear(const Point& a, const Point& b, const Point& c)
{
    const long long d1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const long long d2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return d1[1] * d2[2] - d1[2] * d2[1] == 0 && d1[2] * d2[0] - d1[0] * d2[2] == 0 &&
           d1[0] * d2[1] - d1[1] * d2[0] == 0;
}

// A fan apex whose triangles are all proper, or -1.
int FanApex(const std::vector<Point>& loop)
{
    const int n = static_cast<int>(loop.size());
    for (int k = 0; k < n; ++k) {
        bool ok = true;
        for (int i = 1; i < n - 1 && ok; ++i)
            ok = !Collinear(loop[static_cast<std::size_t>(k)], loop[static_cast<std::size_t>((k + i) % n)],
                            loop[static_cast<std::size_t>((k + i + 1) % n)]);
        if (ok)
            return k;
    }
    return -1;
}

// Cuts `r` through the middle of its inserted corners along the side that carries more of them.
std::array<FaceRect, 2> CutInTwo(const FaceRect& r, const std::array<int, 4>& extras, const LineIndex& index)
{
    // Edges 0 and 2 run along u, edges 1 and 3 along v.
    const int k = extras[0] + extras[2] >= extras[1] + extras[3] ? 0 : 1;
    std::vector<int> coords, between;
    const int axis = k == 0 ? AxisU(r.axis) : AxisV(r.axis);
    for (int side : {r.lo[1 - k], r.hi[1 - k]}) {
        const Point p = k == 0 ? Corner(r, r.lo[0], side) : Corner(r, side, r.lo[1]);
        index.Between(axis, p, r.lo[k], r.hi[k], between);
        coords.insert(coords.end(), between.begin(), between.end());
    }
    std::sort(coords.begin(), coords.end());
    const int cut = coords.empty() ? (r.lo[k] + r.hi[k]) / 2 : coords[coords.size() / 2];
    FaceRect a = r, b = r;
    a.hi[static_cast<std::size_t>(k)] = cut;
    b.lo[static_cast<std::size_t>(k)] = cut;
    return {a, b};
}

} // namespace

bool FinishPolygons(const std::vector<FaceRect>& input, std::vector<PolygonOutline>& out, PolygonStats& stats,
                    std::string& error)
{
    out.clear();
    stats = PolygonStats{};
    std::vector<FaceRect> rects = input;
    for (int round = 0;; ++round) {
        if (round > 64) {
            error = "faces keep exceeding the vertex limit";
            return false;
        }
        const LineIndex index(rects);
        std::vector<FaceRect> next;
        bool cut = false;
        out.clear();
        stats.insertedPoints = stats.centreFans = 0;
        for (const FaceRect& r : rects) {
            std::array<int, 4> extras{};
            std::vector<Point> loop = Outline(r, index, extras);
            const int apex = FanApex(loop);
            const std::size_t limit = apex >= 0 ? kPolygonVertexSlots : kPolygonVertexSlots - 1;
            const bool tooBig = loop.size() > limit;
            const bool cuttable = r.hi[0] - r.lo[0] > 1 || r.hi[1] - r.lo[1] > 1;
            if (tooBig && cuttable) {
                for (const FaceRect& half : CutInTwo(r, extras, index))
                    next.push_back(half);
                ++stats.vertexLimitCuts;
                cut = true;
                continue;
            }
            if (tooBig) {
                error = "a face of one unit has more than 20 corners on its edges";
                return false;
            }
            next.push_back(r);
            stats.insertedPoints += loop.size() - 4;
            PolygonOutline poly;
            poly.rect = r;
            for (const Point& p : loop)
                poly.points.push_back(
                    {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])});
            const int n = static_cast<int>(loop.size());
            if (apex >= 0) {
                for (int i = 1; i < n - 1; ++i)
                    for (int k : {apex, (apex + i) % n, (apex + i + 1) % n})
                        poly.indices.push_back(static_cast<uint16_t>(k));
            } else {
                // The centre sees every edge segment as a proper triangle.
                ++stats.centreFans;
                std::array<double, 3> c{};
                c[r.axis] = r.coord;
                c[AxisU(r.axis)] = (r.lo[0] + r.hi[0]) * 0.5;
                c[AxisV(r.axis)] = (r.lo[1] + r.hi[1]) * 0.5;
                poly.points.push_back(c);
                for (int i = 0; i < n; ++i)
                    for (int k : {n, i, (i + 1) % n})
                        poly.indices.push_back(static_cast<uint16_t>(k));
            }
            out.push_back(std::move(poly));
        }
        rects.swap(next);
        if (!cut)
            return true;
    }
}

} // namespace levelc
