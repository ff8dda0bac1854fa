// Portal flow with separating-plane clipping. Windings are small convex polygons on the stack;
// every clip keeps a little margin so that rounding can only keep more, never less.

#include "tools/level/level_pvs.h"

#include "tools/level/level_parallel.h"

#include <atomic>
#include <cmath>

namespace levelc {

namespace {

using V3 = std::array<double, 3>;

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct PlaneD {
    V3 n{};
    double d = 0; // value of p: n.p - d
    double Value(const V3& p) const { return Dot(n, p) - d; }
    PlaneD Flipped() const { return {{-n[0], -n[1], -n[2]}, -d}; }
};

constexpr int kMaxPoints = 40;
constexpr double kOn = 1e-6;        // classification tolerance on unit planes
constexpr double kClipMargin = 0.01; // world units kept beyond each separating plane

struct Winding {
    int count = 0;
    V3 p[kMaxPoints];
};

struct Portal {
    int to = 0;
    PlaneD plane; // normal points into `to`
    Winding winding;
};

// Keeps the part of `in` whose value (plus margin) is >= 0. False when nothing of positive
// extent is left on the kept side.
bool Clip(const Winding& in, const PlaneD& plane, double margin, Winding& out)
{
    double v[kMaxPoints];
    bool anyInside = false, anyOutside = false;
    for (int i = 0; i < in.count; ++i) {
        v[i] = plane.Value(in.p[i]) + margin;
        anyInside |= v[i] > kOn;
        anyOutside |= v[i] < -kOn;
    }
    if (!anyInside)
        return false;
    if (!anyOutside) {
        out = in;
        return true;
    }
    Winding w;
    for (int i = 0; i < in.count; ++i) {
        const int j = (i + 1) % in.count;
        if (v[i] >= -kOn) {
            if (w.count == kMaxPoints) {
                out = in; // too many points to represent: keep everything (only ever more)
                return true;
            }
            w.p[w.count++] = in.p[i];
        }
        if ((v[i] > kOn && v[j] < -kOn) || (v[i] < -kOn && v[j] > kOn)) {
            if (w.count == kMaxPoints) {
                out = in;
                return true;
            }
            const double t = v[i] / (v[i] - v[j]);
            const V3& a = in.p[i];
            const V3& b = in.p[j];
            w.p[w.count++] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
        }
    }
    if (w.count < 3)
        return false;
    out = w;
    return true;
}

// Clips `target` to the side of every plane through an edge of `source` and a point of `pass`
// that has `source` wholly on one side and `pass` wholly on the other. With `flip` the target is
// kept on the source's side instead (used with source and pass exchanged).
bool ClipToSeparators(const Winding& source, const Winding& pass, Winding& target, bool flip)
{
    for (int i = 0; i < source.count; ++i) {
        const int l = (i + 1) % source.count;
        const V3 edge = Sub(source.p[l], source.p[i]);
        for (int j = 0; j < pass.count; ++j) {
            V3 n = Cross(edge, Sub(pass.p[j], source.p[i]));
            const double len = std::sqrt(Dot(n, n));
            if (len < 1e-9)
                continue;
            n = {n[0] / len, n[1] / len, n[2] / len};
            PlaneD plane{n, Dot(n, pass.p[j])};
            // Which side holds the source?
            int sourceSide = 0;
            for (int k = 0; k < source.count && sourceSide == 0; ++k) {
                const double d = plane.Value(source.p[k]);
                if (d < -kOn)
                    sourceSide = -1;
                else if (d > kOn)
                    sourceSide = 1;
            }
            if (sourceSide == 0)
                continue; // the plane holds the source portal
            if (sourceSide > 0)
                plane = plane.Flipped();
            // Now the source is on the negative side; the pass must be wholly on the positive one.
            bool separates = true, anyPositive = false;
            for (int k = 0; k < source.count && separates; ++k)
                separates = plane.Value(source.p[k]) <= kOn;
            for (int k = 0; k < pass.count && separates; ++k) {
                const double d = plane.Value(pass.p[k]);
                separates = d >= -kOn;
                anyPositive |= d > kOn;
            }
            if (!separates || !anyPositive)
                continue;
            if (flip)
                plane = plane.Flipped();
            Winding clipped;
            if (!Clip(target, plane, kClipMargin, clipped))
                return false;
            target = clipped;
        }
    }
    return true;
}

struct LeafPortals {
    std::vector<Portal> out;
};

class Flow {
public:
    Flow(const std::vector<LeafPortals>& leaves, std::vector<uint8_t>& row, uint64_t budget)
        : leaves_(leaves), row_(row), onPath_(leaves.size(), 0), budget_(budget)
    {
    }

    // False when the work limit was hit.
    bool FromLeaf(int leaf)
    {
        row_[static_cast<std::size_t>(leaf)] = 1;
        onPath_[static_cast<std::size_t>(leaf)] = 1;
        for (const Portal& p : leaves_[static_cast<std::size_t>(leaf)].out) {
            row_[static_cast<std::size_t>(p.to)] = 1;
            Step(p.to, p.winding, nullptr, p.plane);
            if (exhausted_)
                return false;
        }
        return true;
    }

    uint64_t steps() const { return steps_; }

private:
    void Step(int leaf, const Winding& source, const Winding* previousPass, const PlaneD& basePlane)
    {
        if (++steps_ > budget_) {
            exhausted_ = true;
            return;
        }
        row_[static_cast<std::size_t>(leaf)] = 1;
        onPath_[static_cast<std::size_t>(leaf)] = 1;
        for (const Portal& p : leaves_[static_cast<std::size_t>(leaf)].out) {
            if (onPath_[static_cast<std::size_t>(p.to)] || exhausted_)
                continue;
            Winding pass, src;
            if (!Clip(p.winding, basePlane, 0.0, pass))
                continue; // behind the source portal
            if (!Clip(source, p.plane.Flipped(), 0.0, src))
                continue; // no part of the source lies before this portal
            if (previousPass) {
                if (!ClipToSeparators(src, *previousPass, pass, false))
                    continue;
                if (!ClipToSeparators(*previousPass, src, pass, true))
                    continue;
            }
            Step(p.to, src, &pass, basePlane);
        }
        onPath_[static_cast<std::size_t>(leaf)] = 0;
    }

    const std::vector<LeafPortals>& leaves_;
    std::vector<uint8_t>& row_;
    std::vector<uint8_t> onPath_;
    uint64_t budget_;
    uint64_t steps_ = 0;
    bool exhausted_ = false;
};

std::vector<LeafPortals> FindPortals(const std::vector<IntBox>& boxes, std::size_t& count)
{
    std::vector<LeafPortals> leaves(boxes.size());
    count = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const IntBox& a = boxes[i];
            const IntBox& b = boxes[j];
            for (int axis = 0; axis < 3; ++axis) {
                const bool aBelow = a.hi[axis] == b.lo[axis];
                const bool bBelow = b.hi[axis] == a.lo[axis];
                if (!aBelow && !bBelow)
                    continue;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const int u0 = std::max(a.lo[u], b.lo[u]), u1 = std::min(a.hi[u], b.hi[u]);
                const int v0 = std::max(a.lo[v], b.lo[v]), v1 = std::min(a.hi[v], b.hi[v]);
                if (u1 <= u0 || v1 <= v0)
                    continue;
                const double c = aBelow ? a.hi[axis] : a.lo[axis];
                Winding w;
                w.count = 4;
                const double uv[4][2] = {{double(u0), double(v0)}, {double(u1), double(v0)},
                                         {double(u1), double(v1)}, {double(u0), double(v1)}};
                for (int k = 0; k < 4; ++k) {
                    w.p[k][axis] = c;
                    w.p[k][u] = uv[k][0];
                    w.p[k][v] = uv[k][1];
                }
                PlaneD up;
                up.n[axis] = 1;
                up.d = c;
                // From the lower box to the upper one the normal is +axis.
                Portal lowToHigh{aBelow ? static_cast<int>(j) : static_cast<int>(i), up, w};
                Portal highToLow{aBelow ? static_cast<int>(i) : static_cast<int>(j), up.Flipped(), w};
                leaves[aBelow ? i : j].out.push_back(lowToHigh);
                leaves[aBelow ? j : i].out.push_back(highToLow);
                ++count;
            }
        }
    return leaves;
}

void Flood(const std::vector<LeafPortals>& leaves, int start, std::vector<uint8_t>& row)
{
    std::vector<int> stack{start};
    row[static_cast<std::size_t>(start)] = 1;
    while (!stack.empty()) {
        const int l = stack.back();
        stack.pop_back();
        for (const Portal& p : leaves[static_cast<std::size_t>(l)].out)
            if (!row[static_cast<std::size_t>(p.to)]) {
                row[static_cast<std::size_t>(p.to)] = 1;
                stack.push_back(p.to);
            }
    }
}

} // namespace

std::vector<uint8_t> ComputePvs(const std::vector<IntBox>& boxes, int jobs, PvsStats& stats)
{
    stats = PvsStats{};
    const std::size_t n = boxes.size();
    const std::vector<LeafPortals> leaves = FindPortals(boxes, stats.portals);
    std::vector<uint8_t> pvs(n * n, 0);
    std::atomic<std::size_t> fallbacks{0};
    std::atomic<uint64_t> steps{0};
    constexpr uint64_t kBudget = 4'000'000;
    ParallelFor(n, jobs, [&](std::size_t leaf) {
        std::vector<uint8_t> row(n, 0);
        Flow flow(leaves, row, kBudget);
        if (!flow.FromLeaf(static_cast<int>(leaf))) {
            std::fill(row.begin(), row.end(), 0);
            Flood(leaves, static_cast<int>(leaf), row);
            ++fallbacks;
        }
        steps += flow.steps();
        std::copy(row.begin(), row.end(), pvs.begin() + static_cast<std::ptrdiff_t>(leaf * n));
    });
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) {
            const uint8_t v = pvs[a * n + b] | pvs[b * n + a];
            pvs[a * n + b] = pvs[b * n + a] = v;
        }
    stats.fallbackLeaves = fallbacks;
    stats.flowSteps = steps;
    return pvs;
}

} // namespace levelc
