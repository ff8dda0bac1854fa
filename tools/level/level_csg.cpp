// The box CSG on the grid of all box coordinates: every grid cell lies wholly inside or outside
// each box, so the last operation that covers a cell decides whether it is empty.

#include "tools/level/level_csg.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace levelc {

namespace {

struct Grid {
    std::array<std::vector<int>, 3> coords; // sorted distinct box coordinates per axis
    std::array<int, 3> cells{};             // cells per axis
    std::vector<int> lastOp;                // per cell: index of the last op covering it, -1 none

    std::size_t Index(int i, int j, int k) const
    {
        return static_cast<std::size_t>(i) + static_cast<std::size_t>(cells[0]) *
                                                 (static_cast<std::size_t>(j) + static_cast<std::size_t>(cells[1]) * k);
    }
    int IndexOf(int axis, int value) const
    {
        return static_cast<int>(std::lower_bound(coords[axis].begin(), coords[axis].end(), value) -
                                coords[axis].begin());
    }
};

using GroupKey = std::tuple<int, int, int, int>; // axis, plane index, sign, material

int MaterialIndex(std::vector<FaceTexture>& materials, const FaceTexture& tex)
{
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i] == tex)
            return static_cast<int>(i);
    materials.push_back(tex);
    return static_cast<int>(materials.size()) - 1;
}

// Greedy joining of the cells of one plane and material into rectangles.
void JoinCells(const Grid& grid, const GroupKey& key, const std::vector<std::pair<int, int>>& cells, int maxExtent,
               std::vector<FaceRect>& out)
{
    const auto [axis, plane, sign, material] = key;
    const int ua = AxisU(axis), va = AxisV(axis);
    int u0 = cells[0].first, u1 = u0, v0 = cells[0].second, v1 = v0;
    for (auto [u, v] : cells) {
        u0 = std::min(u0, u), u1 = std::max(u1, u);
        v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    const int w = u1 - u0 + 1, h = v1 - v0 + 1;
    std::vector<uint8_t> open(static_cast<std::size_t>(w) * h, 0);
    for (auto [u, v] : cells)
        open[static_cast<std::size_t>(v - v0) * w + (u - u0)] = 1;
    auto at = [&](int u, int v) -> uint8_t& { return open[static_cast<std::size_t>(v) * w + u]; };
    const auto& cu = grid.coords[ua];
    const auto& cv = grid.coords[va];
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            if (!at(u, v))
                continue;
            int ue = u + 1;
            while (ue < w && at(ue, v) && cu[u0 + ue + 1] - cu[u0 + u] <= maxExtent)
                ++ue;
            int ve = v + 1;
            while (ve < h && cv[v0 + ve + 1] - cv[v0 + v] <= maxExtent) {
                bool full = true;
                for (int x = u; x < ue && full; ++x)
                    full = at(x, ve) != 0;
                if (!full)
                    break;
                ++ve;
            }
            for (int y = v; y < ve; ++y)
                for (int x = u; x < ue; ++x)
                    at(x, y) = 0;
            FaceRect r;
            r.axis = axis;
            r.coord = grid.coords[axis][plane];
            r.sign = sign;
            r.lo = {cu[u0 + u], cv[v0 + v]};
            r.hi = {cu[u0 + ue], cv[v0 + ve]};
            r.material = material;
            out.push_back(r);
        }
}

} // namespace

bool BuildCsgFaces(const std::vector<BoxOp>& ops, int maxExtent, CsgResult& out, std::string& error)
{
    out = CsgResult{};
    if (ops.empty() || std::none_of(ops.begin(), ops.end(), [](const BoxOp& op) { return op.carve; })) {
        error = "the part carves no space";
        return false;
    }
    Grid grid;
    out.bounds.lo = ops[0].lo;
    out.bounds.hi = ops[0].hi;
    for (const BoxOp& op : ops)
        for (int a = 0; a < 3; ++a) {
            grid.coords[a].push_back(op.lo[a]);
            grid.coords[a].push_back(op.hi[a]);
            out.bounds.lo[a] = std::min(out.bounds.lo[a], op.lo[a]);
            out.bounds.hi[a] = std::max(out.bounds.hi[a], op.hi[a]);
        }
    for (int a = 0; a < 3; ++a) {
        auto& c = grid.coords[a];
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        grid.cells[a] = static_cast<int>(c.size()) - 1;
    }
    out.cellCount = static_cast<std::size_t>(grid.cells[0]) * grid.cells[1] * grid.cells[2];
    if (out.cellCount > 60'000'000) {
        error = "too many distinct box coordinates (the CSG grid would exceed 60 million cells)";
        return false;
    }
    grid.lastOp.assign(out.cellCount, -1);
    for (std::size_t n = 0; n < ops.size(); ++n) {
        const BoxOp& op = ops[n];
        std::array<int, 3> a{}, b{};
        for (int k = 0; k < 3; ++k) {
            a[k] = grid.IndexOf(k, op.lo[k]);
            b[k] = grid.IndexOf(k, op.hi[k]);
        }
        for (int k = a[2]; k < b[2]; ++k)
            for (int j = a[1]; j < b[1]; ++j)
                for (int i = a[0]; i < b[0]; ++i)
                    grid.lastOp[grid.Index(i, j, k)] = static_cast<int>(n);
    }
    auto empty = [&](int op) { return op >= 0 && ops[static_cast<std::size_t>(op)].carve; };

    std::map<GroupKey, std::vector<std::pair<int, int>>> groups;
    for (int axis = 0; axis < 3; ++axis) {
        const int ua = AxisU(axis), va = AxisV(axis);
        for (int p = 0; p <= grid.cells[axis]; ++p)
            for (int v = 0; v < grid.cells[va]; ++v)
                for (int u = 0; u < grid.cells[ua]; ++u) {
                    auto cellOp = [&](int along) {
                        if (along < 0 || along >= grid.cells[axis])
                            return -1;
                        std::array<int, 3> c{};
                        c[axis] = along, c[ua] = u, c[va] = v;
                        return grid.lastOp[grid.Index(c[0], c[1], c[2])];
                    };
                    const int before = cellOp(p - 1), after = cellOp(p);
                    if (empty(before) == empty(after))
                        continue;
                    ++out.faceCells;
                    const int sign = empty(after) ? 1 : -1; // the normal points into the empty cell
                    const int emptyOp = empty(after) ? after : before;
                    const int solidOp = empty(after) ? before : after;
                    int face;
                    const BoxOp* owner;
                    if (solidOp > emptyOp) { // a solid box put back: its own outer face
                        owner = &ops[static_cast<std::size_t>(solidOp)];
                        face = axis * 2 + (sign > 0 ? 1 : 0);
                    } else { // the wall of a carved room: the box face behind the normal
                        owner = &ops[static_cast<std::size_t>(emptyOp)];
                        face = axis * 2 + (sign > 0 ? 0 : 1);
                    }
                    const int material = MaterialIndex(out.materials, owner->faces[static_cast<std::size_t>(face)]);
                    groups[{axis, p, sign, material}].emplace_back(u, v);
                }
    }
    std::vector<FaceRect> joined;
    for (const auto& [key, cells] : groups)
        JoinCells(grid, key, cells, maxExtent, joined);
    // A single grid cell may still be larger than maxExtent: cut it into equal pieces.
    for (const FaceRect& r : joined) {
        const int nu = (r.hi[0] - r.lo[0] + maxExtent - 1) / maxExtent;
        const int nv = (r.hi[1] - r.lo[1] + maxExtent - 1) / maxExtent;
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                FaceRect piece = r;
                piece.lo[0] = r.lo[0] + (r.hi[0] - r.lo[0]) * i / nu;
                piece.hi[0] = r.lo[0] + (r.hi[0] - r.lo[0]) * (i + 1) / nu;
                piece.lo[1] = r.lo[1] + (r.hi[1] - r.lo[1]) * j / nv;
                piece.hi[1] = r.lo[1] + (r.hi[1] - r.lo[1]) * (j + 1) / nv;
                out.rects.push_back(piece);
            }
    }
    return true;
}

} // namespace levelc
