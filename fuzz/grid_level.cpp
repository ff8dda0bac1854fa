/*
 * Builds a square grid of rooms in row-major order, so leaf = row * cells + column, and the later
 * steps recover row and column from that number. Faces are added per leaf, then sorted and built
 * into a tree. Visibility comes from grid distance alone.
 */
#include "fuzz/grid_level.h"

#include <cstdlib>

namespace fuzz {

LevelFixture GridFixture(int cells)
{
    LevelFixture f;
    f.textureNames = {"floor", "wall", "ceiling"};
    constexpr float kSize = 200, kHeight = 300;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
            f.leaves.push_back({{float(column) * kSize, 0, float(row) * kSize},
                                {float(column + 1) * kSize, kHeight, float(row + 1) * kSize}});
    // The leaf number has 16 bits, so cells can be at most 255.
    for (uint16_t leaf = 0; leaf < f.leaves.size(); ++leaf) {
        const LeafBox& box = f.leaves[leaf];
        // The last sign faces into the room: +1 up from the floor, -1 down from the ceiling.
        f.AddFace({1, box.min.y, box.min.x, box.max.x, box.min.z, box.max.z, +1}, 0, 0, leaf);
        f.AddFace({1, box.max.y, box.min.x, box.max.x, box.min.z, box.max.z, -1}, 2, 1, leaf);
        const int row = leaf / cells, column = leaf % cells;
        if (column == 0)
            f.AddFace({0, box.min.x, box.min.y, box.max.y, box.min.z, box.max.z, +1}, 1, 1, leaf);
        if (column == cells - 1)
            f.AddFace({0, box.max.x, box.min.y, box.max.y, box.min.z, box.max.z, -1}, 1, 1, leaf);
        if (row == 0)
            f.AddFace({2, box.min.z, box.min.x, box.max.x, box.min.y, box.max.y, +1}, 1, 1, leaf);
        if (row == cells - 1)
            f.AddFace({2, box.max.z, box.min.x, box.max.x, box.min.y, box.max.y, -1}, 1, 1, leaf);
    }
    f.SortPolygons();
    f.BuildTree();
    const std::size_t leaves = f.leaves.size();
    f.pvs = std::vector<uint8_t>(leaves * leaves, 0);
    for (std::size_t from = 0; from < leaves; ++from)
        for (std::size_t to = 0; to < leaves; ++to) {
            // Adjacent numbers need not be neighbours: with 8 cells, leaves 7 and 8 are 7 columns
            // apart and get 0.
            const int dr = int(from) / cells - int(to) / cells, dc = int(from) % cells - int(to) % cells;
            (*f.pvs)[from * leaves + to] = std::abs(dr) <= 2 && std::abs(dc) <= 2 ? 1 : 0;
        }
    f.AddLightmap({100, 100, 100});
    f.AddLightmap({180, 180, 180});
    f.start = {100, 0, 100};
    f.goal = {cells * 200 - 100, 0, cells * 200 - 100};
    // The last light is inside the grid only from 8 cells up: 1500 / 200 gives column 7.
    f.lights = {{2, 100, 250, 100}, {1, 700, 250, 300}, {1, 1500, 250, 1500}};
    return f;
}

} // namespace fuzz
