// Portal flow with separating-plane clipping over bit sets of portals. Windings are small convex
// polygons; every separating clip keeps a little margin so that rounding can only keep more.

#include "tools/level/level_pvs.h"

#include "tools/level/level_parallel.h"
#include "tools/level/level_portals.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <numeric>

namespace levelc {

namespace {

constexpr double kClipMargin = 0.01;        // world units kept beyond each separating plane
constexpr uint64_t kStepBudget = 2'000'000; // chain steps of one portal's flow
// Portals whose flows run side by side; the later ones use the finished results of the earlier
// batches. A fixed size keeps the result independent of the thread count.
constexpr std::size_t kBatch = 64;

// One way through a portal.
struct VisPortal {
    int from = 0, leaf = 0; // out of `from` into `leaf`
    PlaneD plane;           // normal points into `leaf`
    Winding winding;
};

struct PortalGraph {
    std::vector<VisPortal> portals;
    std::vector<std::vector<int>> out; // per leaf: the portals that lead out of it
};

PortalGraph BuildGraph(const std::vector<LeafPortal>& found, std::size_t leafCount)
{
    PortalGraph g;
    g.out.resize(leafCount);
    for (const LeafPortal& p : found) {
        g.out[static_cast<std::size_t>(p.back)].push_back(static_cast<int>(g.portals.size()));
        g.portals.push_back({p.back, p.front, p.plane, p.winding});
        g.out[static_cast<std::size_t>(p.front)].push_back(static_cast<int>(g.portals.size()));
        g.portals.push_back({p.front, p.back, p.plane.Flipped(), p.winding});
    }
    return g;
}

// One bit per portal, `words` words per row.
class BitRows {
public:
    BitRows(std::size_t rows, std::size_t words) : words_(words), bits_(rows * words, 0) {}
    uint64_t* Row(std::size_t r) { return bits_.data() + r * words_; }
    const uint64_t* Row(std::size_t r) const { return bits_.data() + r * words_; }
    std::size_t words() const { return words_; }

private:
    std::size_t words_;
    std::vector<uint64_t> bits_;
};

bool Has(const uint64_t* row, int i) { return (row[i >> 6] >> (i & 63)) & 1; }
void Set(uint64_t* row, int i) { row[i >> 6] |= uint64_t(1) << (i & 63); }

// The planes that separate two windings: each passes through an edge of one and a corner of
// the other, with the first wholly on one side and the second wholly on the other. Every line
// through both windings stays within them, so whatever lies beyond can be cut to their side.
class Separators {
public:
    // The planes of `source` and `pass`, both ways round, facing where lines through `source`
    // and then `pass` go on.
    void Find(const Winding& source, const Winding& pass)
    {
        planes_.clear();
        Add(source, pass, false);
        Add(pass, source, true);
    }

    // Cuts `target` to the side of every plane; false when nothing is left.
    bool Clip(Winding& target) const
    {
        for (const PlaneD& plane : planes_)
            if (!ClipWinding(target, plane, kClipMargin, target))
                return false;
        return true;
    }

private:
    // Planes through an edge of `a` and a corner of `b` with `a` wholly on one side and `b`
    // wholly on the other, facing away from `a` (towards `a` with `flip`, when `a` is the pass).
    void Add(const Winding& a, const Winding& b, bool flip)
    {
        for (int i = 0; i < a.count; ++i) {
            const int l = i + 1 == a.count ? 0 : i + 1;
            const Vec3 edge = Sub(a.p[l], a.p[i]);
            for (int j = 0; j < b.count; ++j) {
                Vec3 n = Cross(edge, Sub(b.p[j], a.p[i]));
                const double len2 = Dot(n, n);
                if (len2 < 1e-18)
                    continue;
                const double scale = 1 / std::sqrt(len2);
                n = {n[0] * scale, n[1] * scale, n[2] * scale};
                PlaneD plane{n, Dot(n, b.p[j])};
                bool aBehind = false, aInFront = false;
                for (int k = 0; k < a.count; ++k) {
                    const double d = plane.Value(a.p[k]);
                    aBehind |= d < -kOnPlane;
                    aInFront |= d > kOnPlane;
                }
                if (aBehind == aInFront)
                    continue; // the plane holds `a`, or cuts it
                if (aInFront)
                    plane = plane.Flipped();
                // `a` is on the negative side; `b` must be wholly on the positive one.
                bool separates = true, anyPositive = false;
                for (int k = 0; k < b.count && separates; ++k) {
                    const double d = plane.Value(b.p[k]);
                    separates = d >= -kOnPlane;
                    anyPositive |= d > kOnPlane;
                }
                if (separates && anyPositive)
                    planes_.push_back(flip ? plane.Flipped() : plane);
            }
        }
    }

    std::vector<PlaneD> planes_;
};

bool WhollyBehind(const Winding& w, const PlaneD& plane)
{
    for (int i = 0; i < w.count; ++i)
        if (plane.Value(w.p[i]) > kOnPlane)
            return false;
    return true;
}

// The portals that a line through `base` might reach: a flood through the portals that have a
// part in front of `base` while `base` has a part behind them, and that a line through `base`
// and the portal the flood came through can reach.
void MightSee(const PortalGraph& g, int base, uint64_t* row)
{
    const VisPortal& b = g.portals[static_cast<std::size_t>(base)];
    std::vector<int> stack;
    Separators separators;
    auto reach = [&](int via, int leaf) {
        if (via >= 0)
            separators.Find(b.winding, g.portals[static_cast<std::size_t>(via)].winding);
        for (int q : g.out[static_cast<std::size_t>(leaf)]) {
            if (Has(row, q))
                continue;
            const VisPortal& p = g.portals[static_cast<std::size_t>(q)];
            Winding target;
            if (!ClipWinding(p.winding, b.plane, 0, target) || WhollyBehind(b.winding, p.plane.Flipped()))
                continue;
            if (via >= 0 && !separators.Clip(target))
                continue;
            Set(row, q);
            stack.push_back(q);
        }
    };
    reach(-1, b.leaf);
    while (!stack.empty()) {
        const int via = stack.back();
        stack.pop_back();
        reach(via, g.portals[static_cast<std::size_t>(via)].leaf);
    }
}

// What the portals before have found: a portal whose flow is done sees no more than its result,
// any other no more than its might-see set.
struct FlowKnowledge {
    const PortalGraph& graph;
    const BitRows& might;
    const BitRows& vis;
    const std::vector<uint8_t>& done;
    // The words of each might-see row that hold any bit.
    const std::vector<std::pair<std::size_t, std::size_t>>& span;
};

class PortalFlow {
public:
    explicit PortalFlow(const FlowKnowledge& k) : k_(k), onPath_(k.graph.out.size(), 0) {}

    // Fills `visRow` with the portals that lines through `base` reach. False when the work
    // limit was hit; `visRow` then holds the might-see set.
    bool Run(int base, uint64_t* visRow)
    {
        const VisPortal& b = k_.graph.portals[static_cast<std::size_t>(base)];
        base_ = &b;
        visRow_ = visRow;
        std::tie(lo_, hi_) = k_.span[static_cast<std::size_t>(base)];
        const uint64_t* might = k_.might.Row(static_cast<std::size_t>(base));
        if (frames_.empty())
            frames_.emplace_back(k_.might.words());
        Frame& head = frames_[0];
        head.source = b.winding;
        std::copy(might + lo_, might + hi_, head.might.begin() + static_cast<std::ptrdiff_t>(lo_));
        onPath_[static_cast<std::size_t>(b.from)] = 1;
        Step(b.leaf, 0);
        onPath_[static_cast<std::size_t>(b.from)] = 0;
        if (exhausted_)
            std::copy(might, might + k_.might.words(), visRow);
        return !exhausted_;
    }

    uint64_t steps() const { return steps_; }

private:
    struct Frame {
        explicit Frame(std::size_t words) : might(words, 0) {}
        Winding source, pass;
        std::vector<uint64_t> might;
        Separators separators;
    };

    // Follows the chain on from `leaf`; frames_[depth] holds the chain so far.
    void Step(int leaf, std::size_t depth)
    {
        if (++steps_ > kStepBudget) {
            exhausted_ = true;
            return;
        }
        if (frames_.size() == depth + 1)
            frames_.emplace_back(k_.might.words());
        Frame& prev = frames_[depth];
        Frame& next = frames_[depth + 1];
        bool separatorsFound = false; // prev.separators of prev.source and prev.pass
        onPath_[static_cast<std::size_t>(leaf)] = 1;
        for (int q : k_.graph.out[static_cast<std::size_t>(leaf)]) {
            if (exhausted_)
                break;
            const std::size_t word = static_cast<std::size_t>(q) >> 6;
            if (word < lo_ || word >= hi_ || !Has(prev.might.data(), q))
                continue;
            const VisPortal& p = k_.graph.portals[static_cast<std::size_t>(q)];
            if (onPath_[static_cast<std::size_t>(p.leaf)])
                continue;
            if (!NarrowMight(prev, q, next) && Has(visRow_, q))
                continue; // nothing new beyond this portal
            if (!ClipWinding(p.winding, base_->plane, 0, next.pass))
                continue; // behind the source portal
            const bool sourceWhole = WhollyBehind(prev.source, p.plane);
            if (sourceWhole)
                next.source = prev.source;
            else if (!ClipWinding(prev.source, p.plane.Flipped(), 0, next.source))
                continue; // no part of the source lies before this portal
            if (depth > 0) {
                // The planes of the whole source serve every portal that does not cut it.
                if (sourceWhole && !separatorsFound) {
                    prev.separators.Find(prev.source, prev.pass);
                    separatorsFound = true;
                }
                if (!sourceWhole)
                    next.separators.Find(next.source, prev.pass);
                if (!(sourceWhole ? prev.separators : next.separators).Clip(next.pass))
                    continue;
            }
            Set(visRow_, q);
            Step(p.leaf, depth + 1);
        }
        onPath_[static_cast<std::size_t>(leaf)] = 0;
    }

    // next.might = what the chain might still see beyond portal q. True when that holds a
    // portal the flow has not reached yet.
    bool NarrowMight(const Frame& prev, int q, Frame& next) const
    {
        const std::size_t qi = static_cast<std::size_t>(q);
        const uint64_t* test = k_.done[qi] ? k_.vis.Row(qi) : k_.might.Row(qi);
        uint64_t more = 0;
        for (std::size_t w = lo_; w < hi_; ++w) {
            next.might[w] = prev.might[w] & test[w];
            more |= next.might[w] & ~visRow_[w];
        }
        return more != 0;
    }

    const FlowKnowledge& k_;
    std::vector<uint8_t> onPath_;
    std::deque<Frame> frames_; // stable references while the chain grows
    const VisPortal* base_ = nullptr;
    uint64_t* visRow_ = nullptr;
    std::size_t lo_ = 0, hi_ = 0;
    uint64_t steps_ = 0;
    bool exhausted_ = false;
};

IntBox BoundsOf(const std::vector<IntBox>& leaves)
{
    IntBox b = leaves.front();
    for (const IntBox& l : leaves)
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min(b.lo[a], l.lo[a]);
            b.hi[a] = std::max(b.hi[a], l.hi[a]);
        }
    for (int a = 0; a < 3; ++a) {
        b.lo[a] -= 1;
        b.hi[a] += 1;
    }
    return b;
}

} // namespace

std::vector<uint8_t> ComputePvs(const std::vector<BspNode>& nodes, const std::vector<IntBox>& leaves, int jobs,
                                PvsStats& stats)
{
    stats = PvsStats{};
    const std::size_t n = leaves.size();
    std::vector<uint8_t> pvs(n * n, 0);
    if (n == 0)
        return pvs;
    const std::vector<LeafPortal> found = FindPortals(nodes, BoundsOf(leaves));
    stats.portals = found.size();
    const PortalGraph graph = BuildGraph(found, n);
    const std::size_t count = graph.portals.size();
    const std::size_t words = (count + 63) / 64;

    BitRows might(count, words), vis(count, words);
    std::vector<std::pair<std::size_t, std::size_t>> span(count, {0, 0});
    std::vector<std::size_t> mightCount(count, 0);
    ParallelFor(count, jobs, [&](std::size_t p) {
        uint64_t* row = might.Row(p);
        MightSee(graph, static_cast<int>(p), row);
        std::size_t lo = words, hi = 0, bits = 0;
        for (std::size_t w = 0; w < words; ++w)
            if (row[w]) {
                lo = std::min(lo, w);
                hi = w + 1;
                bits += static_cast<std::size_t>(std::popcount(row[w]));
            }
        span[p] = {std::min(lo, hi), hi};
        mightCount[p] = bits;
    });

    // Cheapest first, so that the costly flows can stop early on the finished results.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return mightCount[std::size_t(a)] < mightCount[std::size_t(b)]; });
    std::vector<uint8_t> done(count, 0);
    const FlowKnowledge knowledge{graph, might, vis, done, span};
    std::atomic<std::size_t> cutShort{0};
    std::atomic<uint64_t> steps{0};
    for (std::size_t first = 0; first < count; first += kBatch) {
        const std::size_t last = std::min(count, first + kBatch);
        ParallelFor(last - first, jobs, [&](std::size_t i) {
            const std::size_t p = static_cast<std::size_t>(order[first + i]);
            PortalFlow flow(knowledge);
            if (!flow.Run(static_cast<int>(p), vis.Row(p)))
                ++cutShort;
            steps += flow.steps();
        });
        for (std::size_t i = first; i < last; ++i)
            done[static_cast<std::size_t>(order[i])] = 1;
    }

    ParallelFor(n, jobs, [&](std::size_t leaf) {
        uint8_t* row = pvs.data() + leaf * n;
        row[leaf] = 1;
        for (int p : graph.out[leaf]) {
            row[static_cast<std::size_t>(graph.portals[static_cast<std::size_t>(p)].leaf)] = 1;
            const uint64_t* bits = vis.Row(static_cast<std::size_t>(p));
            for (std::size_t w = 0; w < words; ++w)
                for (uint64_t v = bits[w]; v; v &= v - 1) {
                    const std::size_t q = w * 64 + static_cast<std::size_t>(std::countr_zero(v));
                    row[static_cast<std::size_t>(graph.portals[q].leaf)] = 1;
                }
        }
    });
    // Each way round the flow keeps every leaf that can be seen, and sight goes both ways: a pair
    // stays only when the flows from both of its leaves kept it.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) {
            const uint8_t v = pvs[a * n + b] & pvs[b * n + a];
            pvs[a * n + b] = pvs[b * n + a] = v;
        }
    stats.cutShortPortals = cutShort;
    stats.flowSteps = steps;
    return pvs;
}

} // namespace levelc
