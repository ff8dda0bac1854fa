// The compiler on small sources, checked with the game's own BSP tree: the invariants, where
// points lie, segments through walls and doors, the PVS in both directions, lightmaps that show
// light and shadow, T-junctions and the vertex limit, and identical output for any thread count.

#include "tests/levelc/level_fixtures.h"

#include "game/world/bsp_tree.h"
#include "tools/level/level_check.h"
#include "tools/level/level_game_tree.h"
#include "tools/level/level_lighting.h"
#include "tools/level/level_source.h"
#include "tools/level/level_textures.h"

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

// The lightmap's value (0..1, green channel, filtered as the game samples the page) at point q of
// the polygon whose plane holds it and whose normal is nearest `normal`; the polygon in `found`.
double LightmapAt(const CompiledPart& part, const std::array<double, 3>& q, const std::array<double, 3>& normal,
                  const LevelPolygon** found = nullptr)
{
    for (const LevelPolygon& p : part.polygons) {
        const double n[3] = {p.normal[0], p.normal[1], p.normal[2]};
        if (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] < 0.99)
            continue;
        const LevelVertex& v0 = p.vertices[0];
        if (std::fabs(n[0] * (q[0] - v0.x) + n[1] * (q[1] - v0.y) + n[2] * (q[2] - v0.z)) > 0.5)
            continue;
        // Barycentric coordinates in the plane of the two axes the normal leans on least.
        const int drop = std::fabs(n[0]) > std::fabs(n[1]) ? (std::fabs(n[0]) > std::fabs(n[2]) ? 0 : 2)
                                                           : (std::fabs(n[1]) > std::fabs(n[2]) ? 1 : 2);
        const int a0 = drop == 0 ? 1 : 0, a1 = drop == 2 ? 1 : 2;
        auto c = [](const LevelVertex& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
        for (int t = 0; t < p.indexCount; t += 3) {
            const LevelVertex& a = p.vertices[p.indices[t]];
            const LevelVertex& b = p.vertices[p.indices[t + 1]];
            const LevelVertex& d = p.vertices[p.indices[t + 2]];
            const double det =
                (c(b, a0) - c(a, a0)) * (c(d, a1) - c(a, a1)) - (c(d, a0) - c(a, a0)) * (c(b, a1) - c(a, a1));
            if (std::fabs(det) < 1e-9)
                continue;
            const double wb =
                ((q[a0] - c(a, a0)) * (c(d, a1) - c(a, a1)) - (c(d, a0) - c(a, a0)) * (q[a1] - c(a, a1))) / det;
            const double wc =
                ((c(b, a0) - c(a, a0)) * (q[a1] - c(a, a1)) - (q[a0] - c(a, a0)) * (c(b, a1) - c(a, a1))) / det;
            if (wb < -1e-6 || wc < -1e-6 || wb + wc > 1 + 1e-6)
                continue;
            const double lu = a.lu + (b.lu - a.lu) * wb + (d.lu - a.lu) * wc;
            const double lv = a.lv + (b.lv - a.lv) * wb + (d.lv - a.lv) * wc;
            const double fx = lu * kLightmapSize - 0.5, fy = lv * kLightmapSize - 0.5;
            const int tx = static_cast<int>(std::floor(fx)), ty = static_cast<int>(std::floor(fy));
            const double sx = fx - tx, sy = fy - ty;
            auto texel = [&](int x, int y) { return part.lightmaps[p.lightmap].At(x, y)[1] / 255.0; };
            if (found)
                *found = &p;
            return (texel(tx, ty) * (1 - sx) + texel(tx + 1, ty) * sx) * (1 - sy) +
                   (texel(tx, ty + 1) * (1 - sx) + texel(tx + 1, ty + 1) * sx) * sy;
        }
    }
    ADD_FAILURE() << "no polygon at " << q[0] << ", " << q[1] << ", " << q[2];
    return 0;
}

// Decoded brightness (0..1) of the lightmap at a point of an upward floor at height 0, as the
// add-signed-2x combiner shows it over a texture of average `albedo`.
double FloorResultAt(const CompiledPart& part, double x, double z, double albedo)
{
    return std::clamp(2 * (albedo + LightmapAt(part, {x, 0, z}, {0, 1, 0}) - 0.5), 0.0, 1.0);
}

// The light the lightmap carries at q (1: the texture as painted), decoded against the average of
// the polygon's own texture.
double ExposureAt(const CompiledPart& part, const std::array<double, 3>& q, const std::array<double, 3>& normal)
{
    const LevelPolygon* p = nullptr;
    const double l = LightmapAt(part, q, normal, &p);
    if (!p)
        return 0;
    const double b = MakeProceduralTexture(part.textureNames[p->texture]).mean[1];
    return (2 * l - 1 + 2 * b) / b;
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

TEST(LevelCompile, SlopesAndPrismsMeetTheInvariantsAndLocatePoints)
{
    const CompiledPart part = CompileSource(kSlopesSource);
    ExpectSound(part);
    std::size_t slanted = 0;
    for (const LevelPolygon& p : part.polygons)
        slanted +=
            std::fabs(p.normal[0]) < 0.999f && std::fabs(p.normal[1]) < 0.999f && std::fabs(p.normal[2]) < 0.999f;
    EXPECT_GE(slanted, 10u) << "the ramp, the ceiling's slope, the pillar's and the room's slanted sides";
    auto tree = GameTree(part);
    struct Point {
        const char* what;
        float x, y, z;
        bool inside;
    };
    const Point points[] = {
        {"over the ramp's middle", 448, 66, 320, true},
        {"in the ramp", 448, 62, 320, false},
        {"under the sloped ceiling", 768, 382, 600, true},
        {"in the sloped ceiling", 768, 386, 600, false},
        {"high at the east wall", 1000, 440, 600, true},
        {"in the pillar", 830, 100, 270, false},
        {"outside the pillar's slanted corner", 765, 100, 205, true},
        {"in the hexagonal room", 1408, 100, 384, true},
        {"past the room's slanted wall", 1160, 100, 136, false},
        {"on the platform", 448, 130, 600, true},
    };
    for (const Point& p : points)
        EXPECT_EQ(tree->FindLeaf(p.x, p.y, p.z) >= 0, p.inside) << p.what;
    // Leaf boxes stay whole-numbered boxes that do not overlap: the PVS joins leaves by them.
    for (std::size_t a = 0; a < part.LeafCount(); ++a) {
        const LeafBox& A = part.leafBoxes[a];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(A.min[k], std::round(A.min[k]));
            EXPECT_EQ(A.max[k], std::round(A.max[k]));
        }
        for (std::size_t b = a + 1; b < part.LeafCount(); ++b) {
            const LeafBox& B = part.leafBoxes[b];
            bool overlap = true;
            for (int k = 0; k < 3; ++k)
                overlap &= A.min[k] < B.max[k] && B.min[k] < A.max[k];
            EXPECT_FALSE(overlap) << "leaves " << a << " and " << b;
        }
    }
}

TEST(LevelCompile, LightmapsOfSlopesShowNoSeamAtTheirJoints)
{
    const CompiledPart part = CompileSource(kSlopesSource);
    const double up = 1 / std::sqrt(1 + 1.0 / 9), along = std::sqrt(1 - up * up);
    const double ceilingDown = 1 / std::sqrt(1 + 1.0 / 16), ceilingAlong = std::sqrt(1 - ceilingDown * ceilingDown);
    // Each joint: a point on either face 2 units from the joint, and one 24 units further in.
    struct Joint {
        const char* what;
        std::array<double, 3> a, aInner, aNormal, b, bInner, bNormal;
        bool nearlyFlat = true; // the faces meet at a shallow angle and so take the same light
    };
    std::vector<Joint> joints;
    for (double x : {300.0, 420.0, 560.0}) {
        joints.push_back({"floor and the ramp's foot",
                          {x, 0, 126},
                          {x, 0, 102},
                          {0, 1, 0},
                          {x, 2 / 3.0, 130},
                          {x, 26 / 3.0, 154},
                          {0, up, -along}});
        joints.push_back({"the ramp's top and the platform",
                          {x, 128 - 2 / 3.0, 510},
                          {x, 128 - 26 / 3.0, 486},
                          {0, up, -along},
                          {x, 128, 514},
                          {x, 128, 538},
                          {0, 1, 0}});
    }
    for (double z : {420.0, 600.0, 700.0})
        joints.push_back({"the flat ceiling and its slope",
                          {510, 320, z},
                          {486, 320, z},
                          {0, -1, 0},
                          {514, 320.5, z},
                          {538, 326.5, z},
                          {ceilingAlong, -ceilingDown, 0}});
    // The north wall's top edge climbs under the slope: its lightmap's grid reaches past it.
    for (double x : {600.0, 768.0, 950.0}) {
        const double y = 320 + (x - 512) / 4;
        joints.push_back({"the north wall and the sloped ceiling",
                          {x, y - 2, 768},
                          {x, y - 26, 768},
                          {0, 0, -1},
                          {x, y, 766},
                          {x, y, 742},
                          {ceilingAlong, -ceilingDown, 0},
                          false});
    }
    for (const Joint& j : joints) {
        SCOPED_TRACE(j.what);
        const double a = ExposureAt(part, j.a, j.aNormal), ai = ExposureAt(part, j.aInner, j.aNormal);
        const double b = ExposureAt(part, j.b, j.bNormal), bi = ExposureAt(part, j.bInner, j.bNormal);
        EXPECT_GT(a, 0.8 * ai) << "no dark seam on the first face";
        EXPECT_GT(b, 0.8 * bi) << "no dark seam on the second face";
        if (j.nearlyFlat) {
            EXPECT_NEAR(a / b, 1.0, 0.25) << "the two faces meet at the same brightness";
        }
    }
}

TEST(LevelCompile, ARidgeAlongAnAxisIsCutThereAndADiagonalOneIsRefused)
{
    // Two ramps back to back: their ridge runs along z, where the cells are cut.
    const CompiledPart ridge = CompileSource("level 7\ncarve 0 0 0 1024 400 1024\n"
                                             "solid wedge +x 256 0 256 512 128 768\n"
                                             "solid wedge -x 512 0 256 768 128 768\n"
                                             "light 512 300 512 255 255 255 900\nstart 100 0 100\ngoal 900 0 900\n");
    ExpectSound(ridge);
    // Two sloped ceilings crossing: they meet in a ridge along the diagonal.
    LevelSource source;
    std::string error;
    ASSERT_TRUE(ParseLevelSource("level 6\ncarve 0 0 0 1024 200 1024\n"
                                 "carve wedge +x 256 200 256 768 328 768\ncarve wedge +z 256 200 256 768 328 768\n"
                                 "start 100 0 100\ngoal 900 0 900\n",
                                 "t", source, error));
    CompiledPart out;
    PartReport report;
    EXPECT_FALSE(CompileLevelPart(source, 1, CompileOptions{}, out, report, error));
    EXPECT_NE(error.find("a ridge of solid that runs along no axis"), std::string::npos) << error;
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
