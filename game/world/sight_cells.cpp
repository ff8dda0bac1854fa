// The cells of the SightTree: a loose grid over the leaf boxes, each cell with the tree cut down
// to its box. Equal cut-down subtrees are kept once (nodes are interned by the node they stand
// for and their two children), and a subtree that the cut leaves as it was is the whole tree's.

#include "game/world/sight_tree.h"

#include "game/world/bsp_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// The finest stride tried; it is doubled until the grid has at most kMaxCells cells.
constexpr float kFirstStride = 64;
// How long a segment may be on each axis to fit in a cell.
constexpr float kReach = 128;
// What an open box is chosen for: segments that reach this far on each axis.
constexpr float kTypicalExtent = 16;
constexpr std::size_t kMaxCells = std::size_t(1) << 18;
// Open boxes are numbered in 16 bits; cells beyond get none.
constexpr int32_t kMaxOpenBox = 65535;
// Cells whose trees would take the node count past this keep no tree.
constexpr std::size_t kMaxNodes = std::size_t(1) << 18;
// No grid over leaf boxes beyond this distance from the level's origin.
constexpr float kMaxExtent = 1e6f;
// A leaf's box is tried this far inside its sides, where the walk's values are clear of the
// tolerance on every plane the leaf lies against.
constexpr float kInset = 0.05f;

// A cell serves the segments whose lesser corner lies in its first stride. How many of them an
// open box holds: the volume of those corners from which a segment of a typical extent on each
// axis stays in the box.
float AnchorsHeld(const SightTree::Box& cell, const SightTree::Box& box, float stride)
{
    const float lo[3] = {cell.lo.x, cell.lo.y, cell.lo.z}, boxLo[3] = {box.lo.x, box.lo.y, box.lo.z},
                boxHi[3] = {box.hi.x, box.hi.y, box.hi.z};
    float volume = 1;
    for (int a = 0; a < 3; ++a)
        volume *= std::max(0.0f, std::min(lo[a] + stride, boxHi[a] - kTypicalExtent) - std::max(lo[a], boxLo[a]));
    return volume;
}

// The leaf's box kInset inside its sides; false when nothing is left of it.
bool Inset(const LeafBox& b, SightTree::Box& box)
{
    box = {{b.min.x + kInset, b.min.y + kInset, b.min.z + kInset},
           {b.max.x - kInset, b.max.y - kInset, b.max.z - kInset}};
    return box.lo.x <= box.hi.x && box.lo.y <= box.hi.y && box.lo.z <= box.hi.z;
}

SightTree::LaneBox InLanes(const SightTree::Box& b) { return {SightPoint(b.lo), SightPoint(b.hi)}; }

} // namespace

class SightTree::Interned {
public:
    // The link of an equal node made before, or 0 with the key remembered for `Add`.
    int32_t Find(int32_t source, const int32_t child[2])
    {
        key_ = (uint64_t(uint32_t(source)) << 40) ^ (uint64_t(uint32_t(child[0])) << 20) ^ uint64_t(uint32_t(child[1]));
        const auto it = links_.find(key_);
        if (it == links_.end())
            return 0;
        for (const Entry& e : it->second)
            if (e.source == source && e.child[0] == child[0] && e.child[1] == child[1])
                return e.link;
        return 0;
    }
    void Add(int32_t source, const int32_t child[2], int32_t link)
    {
        links_[key_].push_back({source, {child[0], child[1]}, link});
    }

private:
    struct Entry {
        int32_t source;
        int32_t child[2];
        int32_t link;
    };
    uint64_t key_ = 0;
    std::unordered_map<uint64_t, std::vector<Entry>> links_;
};

int32_t SightTree::CutToBox(int32_t link, const Box& box, Interned& interned)
{
    for (;;) {
        if (link < 0)
            return link; // a leaf or a runaway index; solid space is never a link to follow
        const int side = BoxSide(link, box);
        const SightNode n = nodes_[std::size_t(SightLinkNode(link))];
        if (side == 1) {
            link = n.child[1];
        } else if (side == 0) {
            if (n.child[0] == kSightSolid)
                return kSightSolidCell;
            link = n.child[0];
        } else {
            break;
        }
    }
    // The plane may split a part in the cell: the node stays, with its children cut down.
    const int32_t index = SightLinkNode(link);
    const SightNode whole = nodes_[std::size_t(index)];
    SightNode cut = whole;
    for (int32_t& child : cut.child)
        if (child >= 0)
            child = CutToBox(child, box, interned);
    if (cut.child[0] == kSightNoCell || cut.child[1] == kSightNoCell)
        return kSightNoCell;
    if (cut.child[0] == whole.child[0] && cut.child[1] == whole.child[1])
        return link;
    if (const int32_t found = interned.Find(index, cut.child))
        return found;
    if (nodes_.size() >= kMaxNodes)
        return kSightNoCell;
    const int32_t made = int32_t(nodes_.size() << kSightNodeShift) | SightLinkSlot(link);
    nodes_.push_back(cut);
    source_.push_back(index);
    interned.Add(index, cut.child, made);
    return made;
}

void SightTree::BuildCells(std::span<const LeafBox> leaves)
{
    Vec3f lo = leaves[0].min, hi = leaves[0].max;
    for (const LeafBox& b : leaves) {
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
    }
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    for (float x : extent)
        if (!(x >= 0 && x <= kMaxExtent) || !(std::abs(lo.x) + std::abs(lo.y) + std::abs(lo.z) <= kMaxExtent))
            return; // no grid over boxes that are not numbers, inverted or beyond any level
    // Cells start every stride from a reach below the leaf boxes and span a stride and a reach: a
    // segment that starts in them and is no longer than the reach on any axis fits in the cell
    // of its lesser corner, even where it leaves the level.
    float stride = kFirstStride;
    for (;; stride *= 2) {
        std::size_t cells = 1;
        for (int a = 0; a < 3; ++a) {
            cells_[a] = uint32_t((extent[a] + kReach) / stride) + 1;
            cells *= cells_[a];
        }
        if (cells <= kMaxCells)
            break;
    }
    stride_ = SightVec{stride, stride, stride, 0};
    span_ = SightVec{stride + kReach, stride + kReach, stride + kReach, 0};
    inverseStride_ = SightSplat(1 / stride);
    for (int a = 0; a < 3; ++a)
        cellCounts_[a] = float(cells_[a]);
    origin_ = SightVec{lo.x - kReach, lo.y - kReach, lo.z - kReach, 1};
    FindOpenBoxes(leaves);
    cellEntries_.assign(std::size_t(cells_[0]) * cells_[1] * cells_[2], {kSightNoCell, 0});
    Interned interned;
    std::size_t cell = 0;
    for (uint32_t i = 0; i < cells_[0]; ++i)
        for (uint32_t j = 0; j < cells_[1]; ++j)
            for (uint32_t k = 0; k < cells_[2]; ++k, ++cell)
                cellEntries_[cell].link = CutToBox(links_[0], CellBounds(i, j, k), interned);
    ChooseOpenBoxes(leaves);
}

// Each cell takes the kOpenBoxes open boxes that hold most of the corners it serves, each of
// another leaf (AnchorsHeld): the leaf's whole inset box where every point of it descends into the leaf, else the part
// of it inside the cell where that holds.
void SightTree::ChooseOpenBoxes(std::span<const LeafBox> leaves)
{
    struct Choice {
        float volume = 0;
        int32_t box = 0; // into openBoxes_, or -1 - n for partial box n
    };
    std::vector<std::array<Choice, kOpenBoxes>> chosen(cellEntries_.size());
    std::vector<Box> partial;
    for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        Box o;
        if (!Inset(leaves[leaf], o))
            continue;
        const int32_t whole = openBoxes_[leaf + 1].lo[0] <= openBoxes_[leaf + 1].hi[0] ? int32_t(leaf + 1) : 0;
        // The cells whose first stride may hold corners it serves.
        int32_t first[3], last[3];
        const float l[3] = {o.lo.x, o.lo.y, o.lo.z}, h[3] = {o.hi.x, o.hi.y, o.hi.z};
        for (int a = 0; a < 3; ++a) {
            first[a] = std::max(int32_t(CellIndex(l[a] - stride_[a], a)), 0);
            last[a] = std::min(int32_t(CellIndex(h[a] - kTypicalExtent, a)), int32_t(cells_[a]) - 1);
        }
        for (uint32_t i = uint32_t(first[0]); int32_t(i) <= last[0]; ++i)
            for (uint32_t j = uint32_t(first[1]); int32_t(j) <= last[1]; ++j)
                for (uint32_t k = uint32_t(first[2]); int32_t(k) <= last[2]; ++k) {
                    const Box c = CellBounds(i, j, k);
                    const Box in{{std::max(c.lo.x, o.lo.x), std::max(c.lo.y, o.lo.y), std::max(c.lo.z, o.lo.z)},
                                 {std::min(c.hi.x, o.hi.x), std::min(c.hi.y, o.hi.y), std::min(c.hi.z, o.hi.z)}};
                    const float volume = AnchorsHeld(c, o, stride_[0]);
                    std::array<Choice, kOpenBoxes>& cell = chosen[(std::size_t(i) * cells_[1] + j) * cells_[2] + k];
                    if (!(volume > cell.back().volume))
                        continue;
                    Choice made{volume, whole};
                    if (!whole) {
                        if (!LeadsIntoOneLeaf(in))
                            continue;
                        made.box = -1 - int32_t(partial.size());
                        partial.push_back(in);
                    }
                    // Kept from the most corners held down.
                    std::size_t n = kOpenBoxes - 1;
                    for (; n > 0 && cell[n - 1].volume < volume; --n)
                        cell[n] = cell[n - 1];
                    cell[n] = made;
                }
    }
    // Only the partial boxes that stayed chosen are kept.
    std::vector<int32_t> kept(partial.size(), 0);
    for (std::size_t at = 0; at < chosen.size(); ++at)
        for (std::size_t n = 0; n < kOpenBoxes; ++n) {
            int32_t box = chosen[at][n].box;
            if (box < 0) {
                int32_t& index = kept[std::size_t(-1 - box)];
                if (!index && openBoxes_.size() <= kMaxOpenBox) {
                    index = int32_t(openBoxes_.size());
                    openBoxes_.push_back(InLanes(partial[std::size_t(-1 - box)]));
                }
                box = index;
            }
            cellEntries_[at].openBox[n] = uint16_t(box <= kMaxOpenBox ? box : 0);
        }
}

SightTree::Box SightTree::CellBounds(uint32_t i, uint32_t j, uint32_t k) const
{
    const LaneBox b = CellBox(SightMask{int32_t(i), int32_t(j), int32_t(k), 0});
    return {{b.lo[0], b.lo[1], b.lo[2]}, {b.hi[0], b.hi[1], b.hi[2]}};
}

bool SightTree::LeadsIntoOneLeaf(const Box& box) const
{
    for (int32_t link = links_[0];;) {
        const int side = BoxSide(link, box);
        if (side < 0)
            return false;
        link = nodes_[std::size_t(SightLinkNode(link))].child[side];
        if (link < 0)
            return link == kSightLeaf;
    }
}

void SightTree::FindOpenBoxes(std::span<const LeafBox> leaves)
{
    const Box none{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    openBoxes_.assign(1, InLanes(none));
    for (const LeafBox& b : leaves) {
        Box box;
        const bool sound = Inset(b, box);
        openBoxes_.push_back(InLanes(sound && LeadsIntoOneLeaf(box) ? box : none));
    }
}
