// Building the solid-leaf BSP from convex faces. Axis-aligned faces have whole-number planes, so
// the cells stay boxes with whole-number corners.

#include "tools/level/level_bsp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace levelc {

namespace {

enum class Place { kFront, kBack, kOnSame, kOnOpposite, kSpan };

struct Child {
    bool leaf = false;
    int index = -1; // node or leaf index; -1 solid
};

class Builder {
public:
    Builder(BspBuild& out, PlaneTable& planes) : out_(out), planes_(planes) {}

    // `emptyCell`: the cell is known to be empty space (a part of a leaf being split at a
    // doorway), so no faces left means an empty leaf, not solid.
    Child Build(std::vector<int> set, const IntBox& cell, bool backBranch, bool emptyCell = false);

    std::string error;

private:
    Place Classify(const Face& f, int plane);
    bool ChooseSplitter(const std::vector<int>& set, const IntBox& cell, int& best);
    bool ChooseAxisSplitter(const std::vector<int>& set, int& best);
    bool ChooseSolidBackedSplitter(const std::vector<int>& set, int& best);
    bool ChooseCornerSplit(const std::vector<int>& set, const IntBox& cell, int& best);
    bool ChooseDoorwaySplit(const std::vector<int>& set, const IntBox& cell, int& best);
    bool OpeningBeyond(const std::vector<int>& set, const Face& f, int k, double at, double along0, double along1,
                       bool highEdge);
    long Score(const std::vector<int>& set, int plane, long* front = nullptr, long* back = nullptr);
    Child MakeLeaf(const std::vector<int>& set, const IntBox& cell, bool backBranch);
    BspNode NodeFor(int plane) const
    {
        const PlaneInfo& p = planes_[plane];
        BspNode n;
        n.plane = Plane{static_cast<float>(p.normal[0]), static_cast<float>(p.normal[1]),
                        static_cast<float>(p.normal[2]), static_cast<float>(-p.d)};
        return n;
    }
    const Face& F(int i) const { return out_.faces[static_cast<std::size_t>(i)]; }

    BspBuild& out_;
    PlaneTable& planes_;
};

Place Builder::Classify(const Face& f, int plane)
{
    if (f.plane == plane)
        return Place::kOnSame;
    const PlaneInfo& p = planes_[plane];
    switch (ClassifyPoints(f.points, p)) {
    case Side::kFront: return Place::kFront;
    case Side::kBack: return Place::kBack;
    case Side::kSpan: return Place::kSpan;
    case Side::kOn: break;
    }
    return geom::Dot(planes_[f.plane].normal, p.normal) > 0 ? Place::kOnSame : Place::kOnOpposite;
}

long Builder::Score(const std::vector<int>& set, int plane, long* frontOut, long* backOut)
{
    long front = 0, back = 0, spans = 0;
    for (int i : set) {
        switch (Classify(F(i), plane)) {
        case Place::kFront:
        case Place::kOnSame: ++front; break;
        case Place::kBack:
        case Place::kOnOpposite: ++back; break;
        case Place::kSpan: ++spans; break;
        }
    }
    if (frontOut)
        *frontOut = front + spans;
    if (backOut)
        *backOut = back + spans;
    return spans * 4 + std::labs(front - back);
}

bool Builder::ChooseAxisSplitter(const std::vector<int>& set, int& best)
{
    std::vector<int> candidates;
    for (int i : set) {
        const Face& f = F(i);
        if (!f.used && planes_[f.plane].axis >= 0 &&
            std::find(candidates.begin(), candidates.end(), f.plane) == candidates.end())
            candidates.push_back(f.plane);
    }
    if (candidates.empty())
        return false;
    // Scoring every candidate against every face is quadratic; a spread sample keeps big sets
    // fast and still finds good planes.
    constexpr std::size_t kMaxCandidates = 48;
    std::vector<int> tried;
    if (candidates.size() <= kMaxCandidates) {
        tried = candidates;
    } else {
        for (std::size_t k = 0; k < kMaxCandidates; ++k)
            tried.push_back(candidates[k * candidates.size() / kMaxCandidates]);
    }
    long bestScore = -1;
    for (int plane : tried) {
        const long score = Score(set, plane);
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            best = plane;
        }
    }
    return true;
}

// A slanted plane whose back holds no face of the cell: its back is solid.
bool Builder::ChooseSolidBackedSplitter(const std::vector<int>& set, int& best)
{
    std::vector<int> tried;
    for (int i : set) {
        const Face& f = F(i);
        if (f.used || std::find(tried.begin(), tried.end(), f.plane) != tried.end())
            continue;
        tried.push_back(f.plane);
        bool solidBack = true;
        for (int j : set) {
            const Place place = Classify(F(j), f.plane);
            if (place == Place::kBack || place == Place::kSpan || place == Place::kOnOpposite) {
                solidBack = false;
                break;
            }
        }
        if (solidBack) {
            best = f.plane;
            return true;
        }
    }
    return false;
}

// An axis-aligned plane through a corner of a slanted face that leaves faces on both sides.
bool Builder::ChooseCornerSplit(const std::vector<int>& set, const IntBox& cell, int& best)
{
    std::vector<int> candidates;
    for (int i : set) {
        const Face& f = F(i);
        if (f.used)
            continue;
        for (const Vec3& p : f.points)
            for (int axis = 0; axis < 3; ++axis) {
                const int c = static_cast<int>(std::lround(p[static_cast<std::size_t>(axis)]));
                if (c <= cell.lo[static_cast<std::size_t>(axis)] || c >= cell.hi[static_cast<std::size_t>(axis)])
                    continue;
                const int plane = planes_.Axis(axis, 1, c);
                if (std::find(candidates.begin(), candidates.end(), plane) == candidates.end())
                    candidates.push_back(plane);
            }
    }
    long bestScore = -1;
    for (int plane : candidates) {
        long front = 0, back = 0;
        const long score = Score(set, plane, &front, &back);
        if (front == 0 || back == 0)
            continue;
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            best = plane;
        }
    }
    return bestScore >= 0;
}

bool Builder::ChooseSplitter(const std::vector<int>& set, const IntBox& cell, int& best)
{
    // A slanted plane with solid behind it costs no leaf: its back is done at once.
    if (ChooseSolidBackedSplitter(set, best) || ChooseAxisSplitter(set, best))
        return true;
    if (std::none_of(set.begin(), set.end(), [&](int i) { return !F(i).used; }))
        return false;
    if (ChooseCornerSplit(set, cell, best))
        return true;
    if (error.empty()) {
        const Vec3& p = F(set.front()).points.front();
        error = "the slanted faces near (" + std::to_string(std::lround(p[0])) + " " +
                std::to_string(std::lround(p[1])) + " " + std::to_string(std::lround(p[2])) +
                ") cannot be cut into boxes with solid behind each slanted plane: two slanted faces meet in "
                "a ridge of solid that runs along no axis";
    }
    return false;
}

Child Builder::MakeLeaf(const std::vector<int>& set, const IntBox& cell, bool backBranch)
{
    const int leaf = static_cast<int>(out_.leafBoxes.size());
    out_.leafBoxes.push_back(cell);
    for (int i : set)
        out_.faces[static_cast<std::size_t>(i)].leaf = leaf;
    if (!backBranch)
        return Child{true, leaf};
    // Leaves hang on the front side only: a node on one of the leaf's own planes, whose front
    // holds the whole cell, carries it.
    int carrier = set.empty() ? planes_.Axis(0, 1, cell.lo[0]) : F(set[0]).plane;
    BspNode n = NodeFor(carrier);
    n.frontIsLeaf = 1;
    n.front = leaf;
    n.back = -1;
    out_.nodes.push_back(n);
    out_.nodePlanes.push_back(carrier);
    return Child{false, static_cast<int>(out_.nodes.size()) - 1};
}

// Does the plane of face `f` continue with no face of the same plane beyond its edge at frame
// coordinate k (0 u, 1 v) = `at`, over [along0, along1] of the other coordinate? Such an edge is
// the rim of an opening in the cell's boundary.
bool Builder::OpeningBeyond(const std::vector<int>& set, const Face& f, int k, double at, double along0, double along1,
                            bool highEdge)
{
    const PlaneFrame frame = FrameOf(planes_[f.plane]);
    const int o = 1 - k;
    std::vector<std::pair<double, double>> covered;
    for (int i : set) {
        const Face& q = F(i);
        if (q.plane != f.plane)
            continue;
        const std::array<double, 4> e = ExtentIn(frame, q.points);
        const double lo = e[static_cast<std::size_t>(k)], hi = e[static_cast<std::size_t>(k + 2)];
        const bool beyond = highEdge ? (lo <= at && hi > at) : (lo < at && hi >= at);
        const double olo = e[static_cast<std::size_t>(o)], ohi = e[static_cast<std::size_t>(o + 2)];
        if (!beyond || ohi <= along0 || olo >= along1)
            continue;
        covered.emplace_back(std::max(olo, along0), std::min(ohi, along1));
    }
    std::sort(covered.begin(), covered.end());
    double reach = along0;
    for (const auto& [lo, hi] : covered) {
        if (lo > reach + kPointOnPlane)
            return true;
        reach = std::max(reach, hi);
    }
    return reach < along1 - kPointOnPlane;
}

// An empty cell is split further along the rims of the openings in its boundary (doorways,
// the mouths of corridors, the edges of steps), so that leaves follow rooms and corridors and
// the portals between them are the openings themselves. The split that cuts fewest faces and
// leaves the most even halves is taken; halves thinner than kMinCellSide are not made (thin
// slabs beside small faces, such as a prism's narrow sides, add leaves the PVS pays for).
bool Builder::ChooseDoorwaySplit(const std::vector<int>& set, const IntBox& cell, int& best)
{
    constexpr int kMinCellSide = 64;
    struct Candidate {
        int axis, coord;
    };
    std::vector<Candidate> candidates;
    for (int i : set) {
        const Face& f = F(i);
        const PlaneInfo& plane = planes_[f.plane];
        if (plane.axis < 0)
            continue;
        const PlaneFrame frame = FrameOf(plane);
        const std::array<double, 4> e = ExtentIn(frame, f.points);
        for (std::size_t a = 0; a < f.points.size(); ++a) {
            const auto p = frame.At(f.points[a]);
            const auto q = frame.At(f.points[(a + 1) % f.points.size()]);
            for (int k = 0; k < 2; ++k) {
                const int o = 1 - k;
                if (std::fabs(p[static_cast<std::size_t>(k)] - q[static_cast<std::size_t>(k)]) > kPointOnPlane)
                    continue; // the edge does not run along the other coordinate
                const double at = p[static_cast<std::size_t>(k)];
                const int c = static_cast<int>(std::lround(at));
                const int axis = k == 0 ? (plane.axis + 1) % 3 : (plane.axis + 2) % 3;
                if (std::fabs(at - c) > kPointOnPlane || c - cell.lo[static_cast<std::size_t>(axis)] < kMinCellSide ||
                    cell.hi[static_cast<std::size_t>(axis)] - c < kMinCellSide)
                    continue;
                if (std::any_of(candidates.begin(), candidates.end(),
                                [&](const Candidate& e2) { return e2.axis == axis && e2.coord == c; }))
                    continue;
                const bool highEdge = std::fabs(at - e[static_cast<std::size_t>(k + 2)]) <= kPointOnPlane;
                const double a0 = std::min(p[static_cast<std::size_t>(o)], q[static_cast<std::size_t>(o)]);
                const double a1 = std::max(p[static_cast<std::size_t>(o)], q[static_cast<std::size_t>(o)]);
                if (OpeningBeyond(set, f, k, at, a0, a1, highEdge))
                    candidates.push_back({axis, c});
            }
        }
    }
    if (candidates.empty())
        return false;
    long bestCuts = -1, bestImbalance = 0;
    Candidate chosen{0, 0};
    for (const Candidate& c : candidates) {
        const int plane = planes_.Axis(c.axis, 1, c.coord);
        long cuts = 0;
        for (int i : set)
            cuts += Classify(F(i), plane) == Place::kSpan;
        const long imbalance = std::labs(2L * c.coord - cell.lo[static_cast<std::size_t>(c.axis)] -
                                         cell.hi[static_cast<std::size_t>(c.axis)]);
        const bool better = bestCuts < 0 || cuts < bestCuts || (cuts == bestCuts && imbalance < bestImbalance) ||
                            (cuts == bestCuts && imbalance == bestImbalance &&
                             (c.axis < chosen.axis || (c.axis == chosen.axis && c.coord < chosen.coord)));
        if (better) {
            bestCuts = cuts;
            bestImbalance = imbalance;
            chosen = c;
        }
    }
    best = planes_.Axis(chosen.axis, 1, chosen.coord);
    return true;
}

Child Builder::Build(std::vector<int> set, const IntBox& cell, bool backBranch, bool emptyCell)
{
    if (!error.empty())
        return Child{false, -1};
    if (set.empty() && !emptyCell)
        return Child{false, -1}; // solid
    int s = -1;
    if (emptyCell || !ChooseSplitter(set, cell, s)) {
        if (!error.empty())
            return Child{false, -1};
        // Every face lies on the cell's own planes: the cell is empty space, one leaf unless it
        // is split at the rims of its openings.
        if (!ChooseDoorwaySplit(set, cell, s))
            return MakeLeaf(set, cell, backBranch);
        emptyCell = true;
    }

    const int nodeIndex = static_cast<int>(out_.nodes.size());
    out_.nodes.push_back(NodeFor(s));
    out_.nodePlanes.push_back(s);
    const PlaneInfo splitter = planes_[s];
    std::vector<int> front, back;
    std::vector<Vec3> frontPart, backPart;
    for (int i : set) {
        switch (Classify(F(i), s)) {
        case Place::kFront: front.push_back(i); break;
        case Place::kBack: back.push_back(i); break;
        case Place::kOnSame:
            out_.faces[static_cast<std::size_t>(i)].used = true;
            front.push_back(i);
            break;
        case Place::kOnOpposite: back.push_back(i); break;
        case Place::kSpan: {
            SplitPolygon(F(i).points, splitter, frontPart, backPart);
            if (frontPart.empty() || backPart.empty()) { // a sliver within the tolerance
                (frontPart.empty() ? back : front).push_back(i);
                break;
            }
            Face other = F(i);
            other.points = backPart;
            out_.faces[static_cast<std::size_t>(i)].points = frontPart;
            out_.faces.push_back(std::move(other));
            front.push_back(i);
            back.push_back(static_cast<int>(out_.faces.size()) - 1);
            break;
        }
        }
    }
    set.clear();
    set.shrink_to_fit();
    IntBox frontCell = cell, backCell = cell;
    if (splitter.axis >= 0) {
        const std::size_t a = static_cast<std::size_t>(splitter.axis);
        const int coord = static_cast<int>(std::lround(splitter.d * splitter.sign));
        if (splitter.sign > 0) {
            frontCell.lo[a] = std::max(cell.lo[a], coord);
            backCell.hi[a] = std::min(cell.hi[a], coord);
        } else {
            frontCell.hi[a] = std::min(cell.hi[a], coord);
            backCell.lo[a] = std::max(cell.lo[a], coord);
        }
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

bool BuildBsp(const std::vector<Face>& faces, PlaneTable& planes, const IntBox& bounds, BspBuild& out,
              std::string& error)
{
    out = BspBuild{};
    if (faces.empty()) {
        error = "the part has no faces";
        return false;
    }
    out.faces = faces;
    for (Face& f : out.faces) {
        f.used = false;
        f.leaf = -1;
    }
    std::vector<int> all(out.faces.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    Builder builder(out, planes);
    const Child root = builder.Build(std::move(all), bounds, false);
    if (!builder.error.empty()) {
        error = builder.error;
        return false;
    }
    if (root.leaf || root.index != 0) {
        error = "the BSP has no root node";
        return false;
    }
    for (const Face& f : out.faces)
        if (f.leaf < 0) {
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
