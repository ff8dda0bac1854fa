// The portals and the PVS of compiled parts. The portals found through the tree are exactly the
// faces that leaves share, found pair by pair. In a grid of rooms whose doors line up, a room
// sees the far room of its row but not the rooms off the line, both ways, even through chains
// of many portals; slots of any thinness and depth keep the room behind them visible; and the
// bytes do not depend on the thread count when the flows run in many batches.

#include "tests/levelc/level_fixtures.h"

#include "tools/level/level_bsp_query.h"
#include "tools/level/level_portals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

using namespace levelc;

namespace {

// Rooms of 512 x 288 x 512 on a 768 grid joined by corridors to their east and north
// neighbours, doors in line, a pillar in each room (as bench/level/grid-level writes them).
std::string GridSource(int columns, int rows)
{
    std::string text = "level 9\nluxel 64\n";
    auto box = [&](const char* op, int x0, int y0, int z0, int x1, int y1, int z1) {
        text += std::string(op) + " " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(z0) + " " +
                std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(z1) + "\n";
    };
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const int x = i * 768, z = j * 768;
            box("carve", x, 0, z, x + 512, 288, z + 512);
            if (i + 1 < columns)
                box("carve", x + 512, 0, z + 192, x + 768, 160, z + 320);
            if (j + 1 < rows)
                box("carve", x + 192, 0, z + 512, x + 320, 160, z + 768);
            box("solid", x + 96, 0, z + 96, x + 160, 288, z + 160);
            text += "light " + std::to_string(x + 256) + " 240 " + std::to_string(z + 256) + " 255 230 200 600\n";
        }
    return text + "start 300 0 300\ngoal 256 0 256\n";
}

IntBox ToIntBox(const ::LeafBox& b)
{
    IntBox r;
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = static_cast<int>(b.min[a]);
        r.hi[a] = static_cast<int>(b.max[a]);
    }
    return r;
}

// (lower leaf, higher leaf) -> the box of the face they share.
using SharedFaces = std::map<std::pair<int, int>, IntBox>;

SharedFaces FacesByPairs(const CompiledPart& part)
{
    SharedFaces faces;
    for (std::size_t i = 0; i < part.LeafCount(); ++i)
        for (std::size_t j = i + 1; j < part.LeafCount(); ++j) {
            const IntBox a = ToIntBox(part.leafBoxes[i]), b = ToIntBox(part.leafBoxes[j]);
            for (int axis = 0; axis < 3; ++axis) {
                if (a.hi[axis] != b.lo[axis] && b.hi[axis] != a.lo[axis])
                    continue;
                IntBox face;
                bool open = true;
                for (int k = 0; k < 3; ++k) {
                    face.lo[k] = std::max(a.lo[k], b.lo[k]);
                    face.hi[k] = std::min(a.hi[k], b.hi[k]);
                    open = open && (k == axis || face.hi[k] > face.lo[k]);
                }
                if (open)
                    faces[{static_cast<int>(i), static_cast<int>(j)}] = face;
            }
        }
    return faces;
}

SharedFaces FacesThroughTheTree(const CompiledPart& part)
{
    IntBox bounds{{-100000, -100000, -100000}, {100000, 100000, 100000}};
    SharedFaces faces;
    for (const LeafPortal& p : FindPortals(part.nodes, bounds)) {
        IntBox face{{1 << 30, 1 << 30, 1 << 30}, {-(1 << 30), -(1 << 30), -(1 << 30)}};
        for (int k = 0; k < p.winding.count; ++k)
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(p.winding.p[k][a], std::round(p.winding.p[k][a])) << "corners stay whole numbers";
                face.lo[a] = std::min(face.lo[a], static_cast<int>(p.winding.p[k][a]));
                face.hi[a] = std::max(face.hi[a], static_cast<int>(p.winding.p[k][a]));
            }
        // The plane faces from `back` into `front`.
        const ::LeafBox& front = part.leafBoxes[static_cast<std::size_t>(p.front)];
        const Vec3 centre{(front.min[0] + front.max[0]) / 2.0, (front.min[1] + front.max[1]) / 2.0,
                          (front.min[2] + front.max[2]) / 2.0};
        EXPECT_GT(p.plane.Value(centre), 0) << "portal " << p.front << " / " << p.back;
        const auto key = std::minmax(p.front, p.back);
        EXPECT_FALSE(faces.count(key)) << "two portals between leaves " << key.first << " and " << key.second;
        faces[key] = face;
    }
    return faces;
}

bool SameFace(const IntBox& a, const IntBox& b) { return a.lo == b.lo && a.hi == b.hi; }

TEST(LevelPvs, PortalsThroughTheTreeAreTheFacesLeavesShare)
{
    for (const std::string& source : {std::string(kBoxRoomSource), std::string(kBentCorridorSource),
                                      std::string(kThreeRoomsSource), GridSource(3, 2)}) {
        const CompiledPart part = CompileSource(source);
        const SharedFaces expected = FacesByPairs(part), found = FacesThroughTheTree(part);
        EXPECT_EQ(found.size(), expected.size());
        for (const auto& [pair, face] : expected) {
            const auto it = found.find(pair);
            ASSERT_NE(it, found.end()) << "no portal between leaves " << pair.first << " and " << pair.second;
            EXPECT_TRUE(SameFace(it->second, face)) << "leaves " << pair.first << " and " << pair.second;
        }
    }
}

int LeafAt(const CompiledPart& part, double x, double y, double z)
{
    const int leaf = FindLeafIn(part.nodes, {x, y, z});
    EXPECT_GE(leaf, 0) << x << " " << y << " " << z;
    return leaf;
}

TEST(LevelPvs, DoorsInLineShowTheFarRoomButNotTheRoomsOffTheLine)
{
    const CompiledPart part = CompileSource(GridSource(4, 3));
    ExpectSound(part);
    const int here = LeafAt(part, 300, 80, 256);
    struct Case {
        int column, row;
        double x, z; // in the room
        bool seen;
    };
    const Case cases[] = {
        {1, 0, 256, 256, true},
        {3, 0, 256, 256, true}, // along the row, through three corridors
        {0, 2, 256, 256, true}, // along the column
        {1, 1, 256, 256, false},
        {1, 1, 40, 40, false},
        {2, 1, 470, 470, false}, // off the lines
        {3, 2, 256, 256, false},
        {1, 2, 40, 470, false},
        // Off the line of the doors but in reach of lines through any two portals of the chain
        // (beside the last door, where the wall's edge splits the room).
        {3, 0, 50, 50, false},
        {2, 0, 256, 640, false},
    };
    for (const Case& c : cases) {
        const int there = LeafAt(part, c.column * 768 + c.x, 80, c.row * 768 + c.z);
        if (here < 0 || there < 0)
            continue;
        // A point off the line must not share its leaf with a seen point of its room.
        for (const Case& d : cases)
            if (!c.seen && d.seen && d.column == c.column && d.row == c.row) {
                EXPECT_NE(there, LeafAt(part, d.column * 768 + d.x, 80, d.row * 768 + d.z))
                    << "room " << c.column << "," << c.row;
            }
        EXPECT_EQ(part.PvsBit(std::size_t(here), std::size_t(there)), c.seen) << "room " << c.column << "," << c.row;
        EXPECT_EQ(part.PvsBit(std::size_t(there), std::size_t(here)), c.seen) << "room " << c.column << "," << c.row;
    }
}

TEST(LevelPvs, SlotsOfAnyThinnessShowTheRoomBehind)
{
    struct Slot {
        int height, depth;
    };
    for (const Slot s : {Slot{1, 16}, Slot{2, 16}, Slot{1, 128}, Slot{8, 256}}) {
        // Room A, a slot through a wall of `depth`, room B behind it, and room C beside B
        // behind a solid wall: A sees B through the slot and never C.
        const int b0 = 512 + s.depth;
        const std::string source = "level 7\ncarve 0 0 0 512 256 512\n"
                                   "carve 512 100 200 " +
                                   std::to_string(b0) + " " + std::to_string(100 + s.height) +
                                   " 300\n"
                                   "carve " +
                                   std::to_string(b0) + " 0 0 " + std::to_string(b0 + 512) +
                                   " 256 512\n"
                                   "carve " +
                                   std::to_string(b0) + " 0 576 " + std::to_string(b0 + 512) +
                                   " 256 1088\n"
                                   "carve " +
                                   std::to_string(b0 + 448) + " 0 512 " + std::to_string(b0 + 512) +
                                   " 128 576\n"
                                   "light 256 200 256 255 255 255 600\nstart 100 0 100\ngoal 300 0 100\n";
        const CompiledPart part = CompileSource(source);
        ExpectSound(part);
        const int a = LeafAt(part, 100, 100.5, 250), b = LeafAt(part, b0 + 300, 100.5, 250),
                  c = LeafAt(part, b0 + 100, 100, 900);
        if (a < 0 || b < 0 || c < 0)
            continue;
        EXPECT_TRUE(part.PvsBit(std::size_t(a), std::size_t(b)) && part.PvsBit(std::size_t(b), std::size_t(a)))
            << "slot " << s.height << " x " << s.depth;
        EXPECT_FALSE(part.PvsBit(std::size_t(a), std::size_t(c)) || part.PvsBit(std::size_t(c), std::size_t(a)))
            << "slot " << s.height << " x " << s.depth;
    }
}

TEST(LevelPvs, SameBytesForAnyThreadCountOverManyBatches)
{
    const std::string source = GridSource(4, 4);
    PartReport report;
    const CompiledPart one = CompileSource(source, 1, 1, &report);
    EXPECT_GT(report.portals * 2, 256u) << "the flows run in several batches";
    EXPECT_EQ(report.pvsCutShortPortals, 0u);
    for (int jobs : {2, 3, 8})
        EXPECT_EQ(CompileSource(source, 1, jobs).pvs, one.pvs) << jobs << " threads";
}

} // namespace
