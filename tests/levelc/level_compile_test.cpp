// The compiler on small sources, checked with the game's own BSP tree: the invariants, where
// points lie, segments through walls and doors, the PVS in both directions, lightmaps that show
// light and shadow, T-junctions and the vertex limit, and identical output for any thread count.

#include "tests/levelc/level_fixtures.h"

#include "game/world/bsp_tree.h"
#include "tools/level/level_check.h"
#include "tools/level/level_game_tree.h"
#include "tools/level/level_lighting.h"
#include "tools/level/level_source.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace levelc;

namespace {

// The compiled tree and PVS in the game's BspTree.
std::unique_ptr<BspTree> GameTree(const CompiledPart& part)
{
    auto tree = std::make_unique<BspTree>();
    const char* fault = nullptr;
    EXPECT_TRUE(AssignGameTree(part, *tree, &fault)) << (fault ? fault : "");
    return tree;
}

// Decoded brightness (0..1, green channel) of the lightmap at a point of an upward floor,
// as the add-signed-2x combiner shows it over a texture of average `albedo`.
double FloorResultAt(const CompiledPart& part, double x, double z, double albedo)
{
    for (const LevelPolygon& p : part.polygons) {
        if (p.normal[1] < 0.5 || std::fabs(p.vertices[0].y) > 0.01)
            continue;
        for (int t = 0; t < p.indexCount; t += 3) {
            const LevelVertex& a = p.vertices[p.indices[t]];
            const LevelVertex& b = p.vertices[p.indices[t + 1]];
            const LevelVertex& c = p.vertices[p.indices[t + 2]];
            const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
            const double wb = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
            const double wc = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
            if (wb < -1e-6 || wc < -1e-6 || wb + wc > 1 + 1e-6)
                continue;
            const double lu = a.lu + (b.lu - a.lu) * wb + (c.lu - a.lu) * wc;
            const double lv = a.lv + (b.lv - a.lv) * wb + (c.lv - a.lv) * wc;
            const int tx = static_cast<int>(lu * kLightmapSize), ty = static_cast<int>(lv * kLightmapSize);
            const double l = part.lightmaps[p.lightmap].At(tx, ty)[1] / 255.0;
            return std::clamp(2 * (albedo + l - 0.5), 0.0, 1.0);
        }
    }
    ADD_FAILURE() << "no floor at " << x << ", " << z;
    return 0;
}

TEST(LevelCompile, BoxRoomMeetsTheInvariantsAndLocatesPoints)
{
    const CompiledPart part = CompileSource(kBoxRoomSource);
    ExpectSound(part);
    auto tree = GameTree(part);
    struct Point {
        float x, y, z;
        bool inside;
    };
    const Point points[] = {
        {256, 128, 100, true},  {1, 1, 1, true},        {511, 255, 511, true},  {400, 0, 400, true}, // on the floor
        {192, 100, 192, false}, {256, -10, 256, false}, {600, 128, 256, false}, {256, 300, 256, false},
        {-1, 128, 256, false},
    };
    for (const Point& p : points)
        EXPECT_EQ(tree->FindLeaf(p.x, p.y, p.z) >= 0, p.inside) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(part.start, (std::array<int32_t, 3>{400, 0, 400}));
    EXPECT_EQ(part.goal, (std::array<int32_t, 3>{100, 90, 400})); // the goal is kept at eye height
    ASSERT_EQ(part.lights.size(), 1u);
    EXPECT_EQ(part.lights[0].flareType, 1);
}

TEST(LevelCompile, LightmapsShowLightAndTheShadowOfThePillar)
{
    const CompiledPart part = CompileSource(kBoxRoomSource);
    // The floor texture's average brightness; the lightmap is encoded against it.
    const double albedo = 0.43;
    const double lit = FloorResultAt(part, 400, 230, albedo);    // in plain view of the light
    const double shadow = FloorResultAt(part, 100, 100, albedo); // behind the pillar
    EXPECT_GT(lit, albedo * 1.2) << "a lit floor shows brighter than its texture";
    EXPECT_LT(shadow, albedo * 0.6) << "the shadow is dark";
    EXPECT_GT(lit, shadow * 2);
    EXPECT_LT(lit, 0.99) << "no blow-out near the light";
}

TEST(LevelCompile, EncodingShowsTheWantedBrightness)
{
    struct Case {
        double albedo, exposure, expected;
    };
    const Case cases[] = {{0.4, 1.0, 0.4},    {0.5, 1.0, 0.5}, {0.3, 2.0, 0.6},
                          {0.45, 0.5, 0.225}, {0.5, 0.0, 0.0}, {0.2, 0.0, 0.0}};
    for (const Case& c : cases) {
        const double l = EncodeLuxel(c.albedo, c.exposure) / 255.0;
        EXPECT_NEAR(std::max(0.0, 2 * (c.albedo + l - 0.5)), c.expected, 2.5 / 255) << c.albedo << " " << c.exposure;
    }
}

TEST(LevelCompile, BentCorridorBlocksWallsAndSeesThroughDoors)
{
    const CompiledPart part = CompileSource(kBentCorridorSource);
    ExpectSound(part);
    auto tree = GameTree(part);
    const Vec3f roomA{256, 100, 256}, roomB{1100, 150, 1300}, corridor{600, 80, 256}, bend{960, 80, 700};
    struct Segment {
        Vec3f from, to;
        bool free;
    };
    const Segment segments[] = {
        {roomA, {700, 80, 256}, true},           // through the door into the corridor
        {roomA, {256, 100, -100}, false},        // through the south wall
        {roomA, roomB, false},                   // through the rock between the rooms
        {{960, 80, 300}, {960, 80, 1100}, true}, // along the bend into room B
        {corridor, {700, 200, 256}, false},      // through the corridor's low ceiling
    };
    for (const Segment& s : segments)
        EXPECT_EQ(tree->LineOfSight(0, s.from, s.from, s.to), s.free)
            << s.from.x << "," << s.from.y << "," << s.from.z << " -> " << s.to.x << "," << s.to.y << "," << s.to.z;

    const int32_t a = tree->FindLeaf(roomA), b = tree->FindLeaf(roomB), c = tree->FindLeaf(corridor),
                  d = tree->FindLeaf(bend);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    ASSERT_GE(d, 0);
    // Visible pairs are visible both ways.
    EXPECT_TRUE(tree->LeafSees(a, c) && tree->LeafSees(c, a));
    EXPECT_TRUE(tree->LeafSees(b, d) && tree->LeafSees(d, b));
    EXPECT_TRUE(tree->LeafSees(c, d) && tree->LeafSees(d, c));
    // Around the bend the far rooms see nothing of each other, from anywhere.
    for (const Vec3f& p : {Vec3f{100, 50, 100}, Vec3f{450, 200, 450}, Vec3f{250, 20, 250}, Vec3f{500, 100, 30}})
        for (const Vec3f& q : {roomB, Vec3f{800, 50, 1500}, Vec3f{1250, 200, 1050}}) {
            const int32_t la = tree->FindLeaf(p), lb = tree->FindLeaf(q);
            ASSERT_GE(la, 0);
            ASSERT_GE(lb, 0);
            EXPECT_FALSE(tree->LeafSees(la, lb)) << p.x << "," << p.y << "," << p.z;
            EXPECT_FALSE(tree->LeafSees(lb, la)) << q.x << "," << q.y << "," << q.z;
        }
}

TEST(LevelCompile, ThinSlotStillShowsTheRoomBehind)
{
    // Two rooms behind a 16-unit wall with a slot 2 units high: the thin leaf of the slot must
    // not hide the far room.
    const CompiledPart part = CompileSource(R"(level 7
carve 0 0 0 512 256 512
carve 512 100 200 528 102 300
carve 528 0 0 1040 256 512
light 256 200 256 255 255 255 600
start 100 0 100
goal 800 0 100
)");
    ExpectSound(part);
    auto tree = GameTree(part);
    const int32_t a = tree->FindLeaf(100, 101, 250), b = tree->FindLeaf(900, 101, 250);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(tree->LeafSees(a, b));
    EXPECT_TRUE(tree->LeafSees(b, a));
}

TEST(LevelCompile, ManyNeighboursOnOneEdgeStayWithinTheVertexLimit)
{
    // Sixteen blocks against one wall put 32 corners on its lower edge.
    std::string text = "level 6\ncarve 0 0 0 1024 256 512\n";
    for (int i = 0; i < 16; ++i)
        text += "solid " + std::to_string(16 + i * 64) + " 0 480 " + std::to_string(48 + i * 64) + " 40 512\n";
    text += "light 512 200 256 255 255 255 900\nstart 100 0 100\ngoal 900 0 100\n";
    PartReport report;
    const CompiledPart part = CompileSource(text, 1, 0, &report);
    ExpectSound(part);
    EXPECT_GT(report.tjunctionPoints, 0u);
    for (const LevelPolygon& p : part.polygons) {
        EXPECT_LE(p.vertexCount, kPolygonVertexSlots);
        EXPECT_LE(p.indexCount, kPolygonIndexSlots);
    }
}

TEST(LevelCompile, LeavesFollowRoomsAndCorridors)
{
    for (const char* text : {kBentCorridorSource, kThreeRoomsSource}) {
        LevelSource source;
        std::string error;
        ASSERT_TRUE(ParseLevelSource(text, "test.lvl", source, error)) << error;
        const CompiledPart part = CompileSource(text);
        ExpectSound(part);
        // Each leaf lies inside one carved box: no leaf reaches from a room into a corridor.
        for (std::size_t i = 0; i < part.LeafCount(); ++i) {
            const LeafBox& leaf = part.leafBoxes[i];
            bool inside = false;
            for (const BoxOp& op : source.ops) {
                bool in = op.carve;
                for (int a = 0; a < 3; ++a)
                    in = in && leaf.min[a] >= op.lo[a] && leaf.max[a] <= op.hi[a];
                inside = inside || in;
            }
            EXPECT_TRUE(inside) << "leaf " << i << ": " << leaf.min[0] << "," << leaf.min[1] << "," << leaf.min[2]
                                << " .. " << leaf.max[0] << "," << leaf.max[1] << "," << leaf.max[2];
        }
    }
    // No line through the narrow corridor reaches the door of room C, so nothing of room C is
    // in the PVS of any leaf of room A, both ways; room B is.
    const CompiledPart part = CompileSource(kThreeRoomsSource);
    auto tree = GameTree(part);
    const Vec3f roomA[] = {{256, 128, 256}, {480, 100, 256}, {480, 20, 250}, {20, 240, 20}, {500, 120, 500}};
    const Vec3f roomC[] = {{1280, 128, 1024}, {1040, 20, 780}, {1140, 150, 790}, {1520, 240, 1270}};
    for (const Vec3f& p : roomA) {
        const int32_t a = tree->FindLeaf(p);
        ASSERT_GE(a, 0);
        EXPECT_TRUE(tree->LeafSees(a, tree->FindLeaf(1040, 60, 256)));
        for (const Vec3f& q : roomC) {
            const int32_t c = tree->FindLeaf(q);
            ASSERT_GE(c, 0);
            EXPECT_FALSE(tree->LeafSees(a, c) || tree->LeafSees(c, a))
                << p.x << "," << p.y << "," << p.z << " and " << q.x << "," << q.y << "," << q.z;
        }
    }
}

TEST(LevelCompile, SameBytesForAnyThreadCount)
{
    const CompiledPart one = CompileSource(kBentCorridorSource, 1, 1);
    const CompiledPart four = CompileSource(kBentCorridorSource, 1, 4);
    EXPECT_EQ(LevelFileBytes(one), LevelFileBytes(four));
    EXPECT_EQ(BspFileBytes(one), BspFileBytes(four));
    EXPECT_EQ(one.pvs, four.pvs);
    EXPECT_EQ(LightmapFileBytes(one.lightmaps), LightmapFileBytes(four.lightmaps));
    EXPECT_EQ(LightFileBytes(one.lights), LightFileBytes(four.lights));
}

TEST(LevelCompile, PartsShareTheOperationsOutsideTheirBlocks)
{
    const char* source = R"(level 5
carve 0 0 0 512 256 512          # the junction room, in both parts
part 1
carve -1024 0 0 0 256 512
start -900 0 256
goal 256 0 256
endpart
part 2
carve 512 0 0 1536 256 512
start -300 0 256                 # behind the player: the no-return circle
goal 1400 0 256
endpart
)";
    const CompiledPart first = CompileSource(source, 1);
    const CompiledPart second = CompileSource(source, 2);
    ExpectSound(first);
    ExpectSound(second);
    auto t1 = GameTree(first), t2 = GameTree(second);
    EXPECT_GE(t1->FindLeaf(256, 100, 256), 0);
    EXPECT_GE(t2->FindLeaf(256, 100, 256), 0); // the goal of part 1 lies in part 2
    EXPECT_GE(t1->FindLeaf(-500, 100, 256), 0);
    EXPECT_LT(t2->FindLeaf(-500, 100, 256), 0);
    EXPECT_LT(t1->FindLeaf(1000, 100, 256), 0);
    EXPECT_GE(t2->FindLeaf(1000, 100, 256), 0);
}

} // namespace
