// Building the solid-leaf BSP from axis-aligned faces; all arithmetic is on integers.

#include "tools/level/level_bsp.h"

#include <algorithm>
#include <cstdlib>

namespace levelc {

namespace {

struct Splitter {
    int axis = 0, coord = 0, sign = 1;
};

enum class Side { kFront, kBack, kOnSame, kOnOpposite, kSpan };

Side Classify(const FaceRect& r, const Splitter& s)
{
    if (r.axis == s.axis) {
        if (r.coord == s.coord)
            return r.sign == s.sign ? Side::kOnSame : Side::kOnOpposite;
        return s.sign * (r.coord - s.coord) > 0 ? Side::kFront : Side::kBack;
    }
    const int k = s.axis == AxisU(r.axis) ? 0 : 1;
    const int lo = r.lo[k], hi = r.hi[k];
    if (s.sign > 0) {
        if (lo >= s.coord)
            return Side::kFront;
        if (hi <= s.coord)
            return Side::kBack;
    } else {
        if (hi <= s.coord)
            return Side::kFront;
        if (lo >= s.coord)
            return Side::kBack;
    }
    return Side::kSpan;
}

struct Child {
    bool leaf = false;
    int index = -1; // node or leaf index; -1 solid
};

class Builder {
public:
    explicit Builder(BspBuild& out) : out_(out) {}

    // `emptyCell`: the cell is known to be empty space (a part of a leaf being split at a
    // doorway), so no faces left means an empty leaf, not solid.
    Child Build(std::vector<int> set, const IntBox& cell, bool backBranch, bool emptyCell = false);

private:
    bool ChooseSplitter(const std::vector<int>& set, Splitter& best) const;
    bool ChooseDoorwaySplit(const std::vector<int>& set, const IntBox& cell, Splitter& best) const;
    bool OpeningBeyond(const std::vector<int>& set, const FaceRect& r, int k, bool highEdge) const;
    Child MakeLeaf(const std::vector<int>& set, const IntBox& cell, bool backBranch);
    BspNode NodeFor(const Splitter& s) const
    {
        Vec3f normal;
        normal[s.axis] = static_cast<float>(s.sign);
        BspNode n;
        n.plane = Plane{normal.x, normal.y, normal.z, static_cast<float>(-s.sign * s.coord)};
        return n;
    }

    BspBuild& out_;
};

bool Builder::ChooseSplitter(const std::vector<int>& set, Splitter& best) const
{
    std::vector<Splitter> candidates;
    for (int i : set) {
        const FaceRect& r = out_.rects[static_cast<std::size_t>(i)];
        if (r.used)
            continue;
        Splitter s{r.axis, r.coord, r.sign};
        if (std::none_of(candidates.begin(), candidates.end(),
                         [&](const Splitter& c) { return c.axis == s.axis && c.coord == s.coord && c.sign == s.sign; }))
            candidates.push_back(s);
    }
    if (candidates.empty())
        return false;
    // Scoring every candidate against every face is quadratic; a spread sample keeps big sets
    // fast and still finds good planes.
    constexpr std::size_t kMaxCandidates = 48;
    std::vector<Splitter> tried;
    if (candidates.size() <= kMaxCandidates) {
        tried = candidates;
    } else {
        for (std::size_t k = 0; k < kMaxCandidates; ++k)
            tried.push_back(candidates[k * candidates.size() / kMaxCandidates]);
    }
    long bestScore = -1;
    for (const Splitter& s : tried) {
        long front = 0, back = 0, spans = 0;
        for (int i : set) {
            switch (Classify(out_.rects[static_cast<std::size_t>(i)], s)) {
            case Side::kFront:
            case Side::kOnSame: ++front; break;
            case Side::kBack:
            case Side::kOnOpposite: ++back; break;
            case Side::kSpan: ++spans; break;
            }
        }
        const long score = spans * 4 + std::labs(front - back);
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return true;
}

Child Builder::MakeLeaf(const std::vector<int>& set, const IntBox& cell, bool backBranch)
{
    const int leaf = static_cast<int>(out_.leafBoxes.size());
    out_.leafBoxes.push_back(cell);
    for (int i : set)
        out_.rects[static_cast<std::size_t>(i)].leaf = leaf;
    if (!backBranch)
        return Child{true, leaf};
    // Leaves hang on the front side only: a node on one of the leaf's own planes, whose front
    // holds the whole cell, carries it.
    Splitter carrier{0, cell.lo[0], 1};
    if (!set.empty()) {
        const FaceRect& r = out_.rects[static_cast<std::size_t>(set[0])];
        carrier = {r.axis, r.coord, r.sign};
    }
    BspNode n = NodeFor(carrier);
    n.frontIsLeaf = 1;
    n.front = leaf;
    n.back = -1;
    out_.nodes.push_back(n);
    return Child{false, static_cast<int>(out_.nodes.size()) - 1};
}

// Does the plane of face `r` continue with no face of the same plane beyond its edge (edge of
// the span on axis AxisU/AxisV(r.axis) selected by k, at its high or low end)? Such an edge is
// the rim of an opening in the cell's boundary.
bool Builder::OpeningBeyond(const std::vector<int>& set, const FaceRect& r, int k, bool highEdge) const
{
    const int c = highEdge ? r.hi[k] : r.lo[k];
    const int o = 1 - k;
    // The parts of [r.lo[o], r.hi[o]] that faces of the same plane cover just beyond the edge.
    std::vector<std::pair<int, int>> covered;
    for (int i : set) {
        const FaceRect& q = out_.rects[static_cast<std::size_t>(i)];
        if (q.axis != r.axis || q.coord != r.coord || q.sign != r.sign)
            continue;
        const bool beyond = highEdge ? (q.lo[k] <= c && q.hi[k] > c) : (q.lo[k] < c && q.hi[k] >= c);
        if (!beyond || q.hi[o] <= r.lo[o] || q.lo[o] >= r.hi[o])
            continue;
        covered.emplace_back(std::max(q.lo[o], r.lo[o]), std::min(q.hi[o], r.hi[o]));
    }
    std::sort(covered.begin(), covered.end());
    int reach = r.lo[o];
    for (const auto& [lo, hi] : covered) {
        if (lo > reach)
            return true;
        reach = std::max(reach, hi);
    }
    return reach < r.hi[o];
}

// An empty cell is split further along the rims of the openings in its boundary (doorways,
// the mouths of corridors, the edges of steps), so that leaves follow rooms and corridors and
// the portals between them are the openings themselves. The split that cuts fewest faces and
// leaves the most even halves is taken; halves thinner than kMinCellSide are not made.
bool Builder::ChooseDoorwaySplit(const std::vector<int>& set, const IntBox& cell, Splitter& best) const
{
    constexpr int kMinCellSide = 32;
    std::vector<Splitter> candidates;
    for (int i : set) {
        const FaceRect& r = out_.rects[static_cast<std::size_t>(i)];
        for (int k = 0; k < 2; ++k) {
            const int axis = k == 0 ? AxisU(r.axis) : AxisV(r.axis);
            for (bool highEdge : {false, true}) {
                const int c = highEdge ? r.hi[k] : r.lo[k];
                if (c - cell.lo[axis] < kMinCellSide || cell.hi[axis] - c < kMinCellSide)
                    continue;
                const Splitter s{axis, c, 1};
                if (std::any_of(candidates.begin(), candidates.end(),
                                [&](const Splitter& e) { return e.axis == s.axis && e.coord == s.coord; }))
                    continue;
                if (OpeningBeyond(set, r, k, highEdge))
                    candidates.push_back(s);
            }
        }
    }
    if (candidates.empty())
        return false;
    long bestCuts = -1, bestImbalance = 0;
    for (const Splitter& s : candidates) {
        long cuts = 0;
        for (int i : set)
            cuts += Classify(out_.rects[static_cast<std::size_t>(i)], s) == Side::kSpan;
        const long imbalance = std::labs(2L * s.coord - cell.lo[s.axis] - cell.hi[s.axis]);
        const bool better = bestCuts < 0 || cuts < bestCuts || (cuts == bestCuts && imbalance < bestImbalance) ||
                            (cuts == bestCuts && imbalance == bestImbalance &&
                             (s.axis < best.axis || (s.axis == best.axis && s.coord < best.coord)));
        if (better) {
            bestCuts = cuts;
            bestImbalance = imbalance;
            best = s;
        }
    }
    return true;
}

Child Builder::Build(std::vector<int> set, const IntBox& cell, bool backBranch, bool emptyCell)
{
    if (set.empty() && !emptyCell)
        return Child{false, -1}; // solid
    Splitter s;
    if (emptyCell || !ChooseSplitter(set, s)) {
        // Every face lies on the cell's own planes: the cell is empty space, one leaf unless it
        // is split at the rims of its openings.
        if (!ChooseDoorwaySplit(set, cell, s))
            return MakeLeaf(set, cell, backBranch);
        emptyCell = true;
    }

    const int nodeIndex = static_cast<int>(out_.nodes.size());
    out_.nodes.push_back(NodeFor(s));
    std::vector<int> front, back;
    for (int i : set) {
        FaceRect& r = out_.rects[static_cast<std::size_t>(i)];
        switch (Classify(r, s)) {
        case Side::kFront: front.push_back(i); break;
        case Side::kBack: back.push_back(i); break;
        case Side::kOnSame:
            r.used = true;
            front.push_back(i);
            break;
        case Side::kOnOpposite: back.push_back(i); break;
        case Side::kSpan: {
            const int k = s.axis == AxisU(r.axis) ? 0 : 1;
            FaceRect low = r, high = r;
            low.hi[k] = s.coord;
            high.lo[k] = s.coord;
            // `r` may move when rects grows.
            out_.rects[static_cast<std::size_t>(i)] = low;
            out_.rects.push_back(high);
            const int hi = static_cast<int>(out_.rects.size()) - 1;
            (s.sign > 0 ? back : front).push_back(i);
            (s.sign > 0 ? front : back).push_back(hi);
            break;
        }
        }
    }
    set.clear();
    set.shrink_to_fit();
    IntBox frontCell = cell, backCell = cell;
    if (s.sign > 0) {
        frontCell.lo[s.axis] = std::max(cell.lo[s.axis], s.coord);
        backCell.hi[s.axis] = std::min(cell.hi[s.axis], s.coord);
    } else {
        frontCell.hi[s.axis] = std::min(cell.hi[s.axis], s.coord);
        backCell.lo[s.axis] = std::max(cell.lo[s.axis], s.coord);
    }
    const Child f = Build(std::move(front), frontCell, false, emptyCell);
    const Child b = Build(std::move(back), backCell, true, emptyCell);
    BspNode& n = out_.nodes[static_cast<std::size_t>(nodeIndex)];
    n.frontIsLeaf = f.leaf ? 1 : 0;
    n.front = f.index;
    n.back = b.index;
    return Child{false, nodeIndex};
}

} // namespace

bool BuildBsp(const std::vector<FaceRect>& rects, const IntBox& bounds, BspBuild& out, std::string& error)
{
    out = BspBuild{};
    if (rects.empty()) {
        error = "the part has no faces";
        return false;
    }
    out.rects = rects;
    for (FaceRect& r : out.rects) {
        r.used = false;
        r.leaf = -1;
    }
    std::vector<int> all(out.rects.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    Builder builder(out);
    const Child root = builder.Build(std::move(all), bounds, false);
    if (root.leaf || root.index != 0) {
        error = "the BSP has no root node";
        return false;
    }
    for (const FaceRect& r : out.rects)
        if (r.leaf < 0) {
            error = "a face was left without a leaf";
            return false;
        }
    if (out.leafBoxes.size() > 65535) {
        error = "more than 65535 leaves";
        return false;
    }
    return true;
}

} // namespace levelc
