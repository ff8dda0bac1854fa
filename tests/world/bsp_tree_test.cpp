/*
 * Checks the tree that divides a level into leaves and solid: finding the leaf of a point, lines
 * of sight, the table of which leaf sees which, and the view frustum. Trees come either from files
 * written by a level fixture and loaded by level numbers, or directly through Assign. Broken and
 * missing files must end in an empty tree with an error in the log. The sampling that improves the
 * visibility table draws from the shared game random generator, so those tests seed it first
 * wherever the draws matter.
 */
#include "common/random.h"
#include "game/world/bsp_tree.h"
#include "game/world/lights.h"
#include "platform/gfx/matrix.h"
#include "tests/world/level_fixture.h"
#include "tests/world/world_test.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

class BspTreeTest : public WorldTest {};

// The expected leaf is an index into the fixture's leaves, or -1 for a point in solid.
struct LeafCase {
    Vec3f point;
    int32_t leaf;
    const char* what;
};

TEST_F(BspTreeTest, FindLeafPlacesPointsInRoomsDoorAndSolid)
{
    const LevelFixture f = TwoRoomsFixture();
    BspTree tree;
    ASSERT_TRUE(tree.Assign(f.nodes, f.leaves));
    // The cases on the planes fix the rule for a distance of exactly zero: it counts as the front
    // side. So x = 0 is still in room A, and x = -0.001 is already in the wall.
    const LeafCase cases[] = {
        {{200, 100, 200}, 0, "inside room A"},
        {{450, 100, 200}, 1, "inside the door"},
        {{700, 100, 200}, 2, "inside room B"},
        {{450, 100, 50}, -1, "in the wall beside the door"},
        {{200, 400, 200}, -1, "above room A"},
        {{400, 100, 200}, 1, "on the splitting plane x = 400: the front side"},
        {{0, 100, 200}, 0, "on room A's wall plane x = 0: in front of it"},
        {{-0.001f, 100, 200}, -1, "just behind room A's wall plane"},
    };
    for (const LeafCase& c : cases)
        EXPECT_EQ(tree.FindLeaf(c.point), c.leaf) << c.what;
}

TEST_F(BspTreeTest, LoadsTreeBoxesAndPvsFromTheFiles)
{
    LevelFixture f = TwoRoomsFixture();
    // One byte for each pair, row by row with three to a row: leaf 0 and leaf 2 meet at byte 0 * 3
    // + 2, which is 0, so the two rooms do not see each other.
    f.pvs = std::vector<uint8_t>{1, 1, 0, 1, 1, 1, 0, 1, 1};
    f.Write(10, 2);
    BspTree tree(10, 2);
    EXPECT_EQ(tree.nodeCount(), int32_t(f.nodes.size()));
    EXPECT_EQ(tree.leafCount(), 3u);
    EXPECT_EQ(tree.leafBox(2).min.x, 500.0f);
    EXPECT_EQ(tree.leafBox(2).max.x, 900.0f);
    EXPECT_TRUE(tree.LeafSees(0, 1));
    EXPECT_FALSE(tree.LeafSees(0, 2));
    EXPECT_FALSE(tree.LeafSees(2, 0));
    EXPECT_TRUE(tree.LeafSees(2, 1));
    const std::string log = Log();
    EXPECT_NE(log.find("Laduju BSP strom..."), std::string::npos);
    EXPECT_NE(log.find("Nacitam ze souboru PVS..."), std::string::npos);
    EXPECT_NE(log.find("BSP strom naladovan... Pocet nodes: " + std::to_string(f.nodes.size()) + " leaves: 3"),
              std::string::npos);
}

TEST_F(BspTreeTest, MissingPvsFileWarnsAndSeesEverything)
{
    LevelFixture f = TwoRoomsFixture();
    // Without a table the fixture writes no PVS file, while the tree file is still there to load.
    f.pvs.reset();
    f.Write(1, 1);
    BspTree tree(1, 1);
    EXPECT_NE(Log().find("Warning: &nbsp;&nbsp;&nbsp;&nbsp;Chybi soubor PVS."), std::string::npos);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(tree.LeafSees(r, c)) << r << "," << c;
}

TEST_F(BspTreeTest, PvsFileOneByteShortLeavesTheLastPairVisible)
{
    LevelFixture f = TwoRoomsFixture();
    // Three leaves need nine bytes. With eight zeros read, only the ninth pair, leaf 2 with
    // itself, keeps its preset of visible, and the short file is not reported as a missing one.
    f.pvs = std::vector<uint8_t>(8, 0);
    f.Write(1, 1);
    BspTree tree(1, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(tree.LeafSees(r, c), r == 2 && c == 2) << r << "," << c;
    EXPECT_EQ(Log().find("Chybi soubor PVS"), std::string::npos);
}

// Builds the bytes of a tree file: two counts, the node records, then zeros for the leaf boxes.
// The counts are given apart from the list, so a header can claim more than the file holds.
std::vector<uint8_t> TreeFile(int32_t nodes, uint32_t leaves, const std::vector<BspNode>& list, std::size_t boxBytes)
{
    std::vector<uint8_t> out(8);
    std::memcpy(out.data(), &nodes, 4);
    std::memcpy(out.data() + 4, &leaves, 4);
    for (const BspNode& n : list) {
        // A record is 28 bytes: the flag in byte 0, three bytes of zero padding, two child indices
        // of 4 bytes each and a plane of 16.
        uint8_t rec[28] = {};
        rec[0] = n.frontIsLeaf;
        std::memcpy(rec + 4, &n.front, 4);
        std::memcpy(rec + 8, &n.back, 4);
        std::memcpy(rec + 12, &n.plane, 16);
        out.insert(out.end(), rec, rec + 28);
    }
    out.insert(out.end(), boxBytes, 0);
    return out;
}

// Every node gets the plane x = 0, since these files are to be refused for their links or sizes
// and not for their geometry.
BspNode Node(uint8_t frontIsLeaf, int32_t front, int32_t back) { return {frontIsLeaf, front, back, {1, 0, 0, 0}}; }

struct BrokenTree {
    const char* what;
    std::vector<uint8_t> bytes;
};

TEST_F(BspTreeTest, BrokenTreeFilesGiveAnEmptyTreeAndAnErrorRow)
{
    std::vector<BspNode> deep;
    // A straight chain, five nodes longer than the limit. The last one is turned into a proper end
    // at a leaf, so that its depth is the only thing wrong with it; otherwise it would point at a
    // node beyond the table.
    for (int i = 0; i < kMaxTreeDepth + 5; ++i)
        deep.push_back(Node(0, i + 1, -1));
    deep.back() = Node(1, 0, -1);
    // A leaf box takes 24 bytes, so 24 + 23 is one byte short of two boxes. Apart from its one
    // defect an entry is kept valid, so the error can be traced to what its name says.
    const BrokenTree cases[] = {
        {"header cut short", {1, 0, 0}},
        {"more nodes than the file holds", TreeFile(3, 1, {Node(1, 0, -1)}, 24)},
        {"leaf boxes cut short", TreeFile(1, 2, {Node(1, 0, -1)}, 24 + 23)},
        {"negative node count", TreeFile(-1, 1, {}, 24)},
        {"front leaf out of range", TreeFile(1, 1, {Node(1, 1, -1)}, 24)},
        {"front node out of range", TreeFile(2, 1, {Node(0, 2, -1), Node(1, 0, -1)}, 24)},
        {"back node out of range", TreeFile(2, 1, {Node(0, 1, 7), Node(1, 0, -1)}, 24)},
        {"back below -1", TreeFile(1, 1, {Node(1, 0, -2)}, 24)},
        {"a cycle back to the root", TreeFile(2, 1, {Node(0, 1, -1), Node(0, 0, -1)}, 24)},
        {"a node that is its own child", TreeFile(2, 1, {Node(0, 1, -1), Node(1, 0, 1)}, 24)},
        {"two parents share a node", TreeFile(3, 1, {Node(0, 1, 1), Node(0, 2, -1), Node(1, 0, -1)}, 24)},
        {"deeper than the limit", TreeFile(int32_t(deep.size()), 1, deep, 24)},
        {"absurd leaf count", TreeFile(0, kMaxLeaves + 1, {}, 0)},
    };
    for (const BrokenTree& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories("maps");
        WriteBinaryFile("maps/11bsptree.dat", c.bytes);
        // The visibility file is present and long enough for two leaves, so the error row comes
        // from the tree file alone.
        WriteBinaryFile("maps/11visibleset.dat", std::vector<uint8_t>(4, 1));
        // The log keeps growing through the loop and each case writes the same file name, so only
        // the difference shows that this case added exactly one row.
        const int errorsBefore = Count(Log(), "Error: Chyba - poskozeny soubor maps\\11bsptree.dat");
        BspTree tree(1, 1);
        EXPECT_EQ(tree.nodeCount(), 0);
        EXPECT_EQ(tree.leafCount(), 0u);
        EXPECT_EQ(tree.FindLeaf(0, 0, 0), -1);
        // With no nodes there is nothing to block a line, so sight is clear although no point has
        // a leaf.
        EXPECT_TRUE(tree.LineOfSight(0, {0, 0, 0}, {0, 0, 0}, {100, 0, 0}));
        EXPECT_EQ(Count(Log(), "Error: Chyba - poskozeny soubor maps\\11bsptree.dat"), errorsBefore + 1);
    }
}

TEST_F(BspTreeTest, NodesTheRootNeverReachesMayPointAnywhere)
{
    // The root splits at x = 0: open in front, behind it node 1 splits at x = -50 with solid
    // behind. Node 2 hangs from nothing and names children far outside the table.
    std::vector<BspNode> nodes = {{1, 0, 1, {1, 0, 0, 0}}, {1, 0, -1, {1, 0, 0, 50}}};
    BspTree plain;
    ASSERT_TRUE(plain.Assign(nodes, {{{-50, 0, 0}, {0, 10, 10}}}));
    // Both Assign calls must succeed: the checks follow the links from the root, so the children
    // 5000 and 70000 of an unreachable node do no harm.
    nodes.push_back({0, 5000, 70000, {0, 1, 0, 0}});
    BspTree withStray;
    ASSERT_TRUE(withStray.Assign(nodes, {{{-50, 0, 0}, {0, 10, 10}}}));
    // The first segment crosses x = 0 and ends in the open, the second goes on through x = -50
    // into solid, and the third lies in solid from the start.
    const std::pair<Vec3f, Vec3f> segments[] = {
        {{10, 1, 1}, {-20, 1, 1}}, {{10, 1, 1}, {-80, 1, 1}}, {{-60, 1, 1}, {-70, 2, 2}}};
    for (const auto& [s, e] : segments) {
        EXPECT_EQ(withStray.LineOfSight(0, s, s, e), plain.LineOfSight(0, s, s, e));
        // A line test also leaves behind the plane it met, so the stray node must not change that
        // either.
        EXPECT_EQ(withStray.collisionPlane.d, plain.collisionPlane.d);
    }
}

TEST_F(BspTreeTest, MissingTreeFileIsAnErrorAndAnEmptyTree)
{
    BspTree tree(3, 1);
    EXPECT_EQ(tree.FindLeaf(1, 2, 3), -1);
    EXPECT_NE(Log().find("Error: Chyba - nelze otevrit soubor maps\\31bsptree.dat"), std::string::npos);
}

TEST_F(BspTreeTest, SearchPathLongerThanHundredNodesWarnsAndCountsAsSolid)
{
    // A valid chain of 150 nodes, every plane facing +x, the leaf at its end.
    std::vector<BspNode> chain;
    // The point x = 5 is in front of every plane and would reach leaf 0 after 150 nodes. The tree
    // passes the checks of Assign, but the search gives up after a hundred nodes and answers -1.
    for (int i = 0; i < 150; ++i)
        chain.push_back({uint8_t(i == 149), i == 149 ? 0 : i + 1, -1, {1, 0, 0, 0}});
    BspTree tree;
    ASSERT_TRUE(tree.Assign(chain, {{{0, 0, 0}, {1, 1, 1}}}));
    EXPECT_EQ(tree.FindLeaf(5, 0, 0), -1);
    EXPECT_NE(Log().find("Chyba - zacykleni pri zjistovani aktualniho leafu!"), std::string::npos);
}

// Two rooms with a door and a third room C far away that nothing joins to the others.
LevelFixture ThreeRooms()
{
    LevelFixture f = TwoRoomsFixture();
    f.leaves.push_back({{1200, 0, 0}, {1600, 300, 400}});
    // The tree has to be built anew once a leaf is added, and the table grows to 4 * 4 = 16 bytes,
    // all zero so that every mark seen later was made by the test.
    f.BuildTree();
    f.pvs = std::vector<uint8_t>(16, 0);
    return f;
}

TEST_F(BspTreeTest, ImprovePvsMarksWhatTheEyeSeesBothWaysAndNothingElse)
{
    const LevelFixture f = ThreeRooms();
    f.Write(2, 1);
    BspTree tree(2, 1);
    // The sample points come from the shared generator; the seed makes the same points come up in
    // every run. The light table is left empty, so the marks come from sampling alone.
    GameRandom().Seed(7);
    LightTable lights;
    tree.ImprovePvs({200, 100, 200}, lights.Used());
    EXPECT_TRUE(tree.LeafSees(0, 0));
    EXPECT_TRUE(tree.LeafSees(0, 1));
    EXPECT_TRUE(tree.LeafSees(1, 0));
    EXPECT_TRUE(tree.LeafSees(0, 2)) << "room B is seen through the door";
    EXPECT_TRUE(tree.LeafSees(2, 0));
    EXPECT_FALSE(tree.LeafSees(0, 3)) << "room C is sealed off";
    EXPECT_FALSE(tree.LeafSees(3, 0));
    // The door and room B do see each other, but their pair stays 0 because the eye is in room A.
    EXPECT_FALSE(tree.LeafSees(1, 2)) << "only pairs with the eye's leaf change";
}

TEST_F(BspTreeTest, ImprovePvsAddsTheLightsSeenFromTheEye)
{
    const LevelFixture f = ThreeRooms();
    // Leaf boxes deep in solid: no random point is ever usable, so only the lights add pairs.
    std::vector<LeafBox> solidBoxes(f.leaves.size(), {{-5000, -5000, -5000}, {-4000, -4000, -4000}});
    BspTree tree;
    ASSERT_TRUE(tree.Assign(f.nodes, solidBoxes));
    tree.SetPvsBytes(std::vector<uint8_t>(16, 0));
    LightTable lights;
    // The last number is the leaf the light belongs to, and that is the leaf which gets marked.
    lights.lights[0] = {700, 250, 200, 1, 2};  // room B, seen through the door
    lights.lights[1] = {1400, 250, 200, 1, 3}; // room C, sealed off
    lights.lightCount = 2;
    tree.ImprovePvs({200, 100, 200}, lights.Used());
    EXPECT_TRUE(tree.LeafSees(0, 2));
    EXPECT_TRUE(tree.LeafSees(2, 0));
    EXPECT_FALSE(tree.LeafSees(0, 3));
    // Even the eye's own leaf stays unmarked, which proves that no sample point was used.
    EXPECT_FALSE(tree.LeafSees(0, 0));
}

TEST_F(BspTreeTest, ImprovePvsFromSolidChangesNothing)
{
    const LevelFixture f = ThreeRooms();
    BspTree tree;
    ASSERT_TRUE(tree.Assign(f.nodes, f.leaves));
    tree.SetPvsBytes(std::vector<uint8_t>(16, 0));
    LightTable lights;
    // The eye is in the wall beside the door and has no leaf, so there is no row or column to
    // write to.
    tree.ImprovePvs({450, 100, 50}, lights.Used());
    for (uint8_t b : tree.PvsBytes())
        EXPECT_EQ(b, 0);
}

// The "imp" sampling as the game describes it, every test made: the reference for the one that
// leaves out the tests whose answer cannot change the set.
void ImproveTestingAll(BspTree& tree, const Vec3f& eye, std::span<const Light> lights)
{
    const int32_t eyeLeaf = tree.FindLeaf(eye);
    auto mark = [&](int32_t leaf, const Vec3f& target) {
        // The line is tested before the eye's leaf is looked at. Swapping the two would skip the
        // test for an eye in solid and with it the planes and log rows that the test leaves
        // behind, which are compared below.
        if (tree.LineOfSight(0, eye, eye, target) && eyeLeaf != -1) {
            tree.SetLeafSees(eyeLeaf, leaf, true);
            tree.SetLeafSees(leaf, eyeLeaf, true);
        }
    };
    for (int pass = 0; pass < 80; ++pass) {
        for (uint32_t j = 0; j < tree.leafCount(); ++j) {
            const LeafBox& box = tree.leafBox(int32_t(j));
            Vec3f p;
            int draw = 0;
            for (; draw < 100; ++draw) {
                // A draw of 0 gives the lower edge and 32767 the upper one. Each try takes three
                // numbers in the order x, y, z; any other order would move the points and break
                // the comparison.
                p.x = box.min.x + float(GameRand()) * (box.max.x - box.min.x) / 32767.0f;
                p.y = box.min.y + float(GameRand()) * (box.max.y - box.min.y) / 32767.0f;
                p.z = box.min.z + float(GameRand()) * (box.max.z - box.min.z) / 32767.0f;
                if (tree.FindLeaf(p) == int32_t(j))
                    break;
            }
            // A point found on the last try, draw 99, is thrown away just like no point at all,
            // which ends the loop at 100. Draw 98 is the last that counts.
            if (draw < 99)
                mark(int32_t(j), p);
        }
    }
    for (const Light& light : lights)
        if (light.leaf > 0)
            mark(light.leaf, {light.x, light.y, light.z});
}

TEST_F(BspTreeTest, ImprovePvsEndsAsIfEveryTestWereMade)
{
    const LevelFixture f = ThreeRooms();
    struct Case {
        const char* what;
        std::vector<uint8_t> pvs;
        Vec3f eye;
        bool lights;
    };
    // The starting tables differ in how many tests can still change something. The value 2 counts
    // as visible but is not what a test writes, so skipping such a pair would leave a 2 where the
    // reference has a 1.
    const Case cases[] = {
        {"nothing marked", std::vector<uint8_t>(16, 0), {200, 100, 200}, true},
        {"everything marked: every test decided", std::vector<uint8_t>(16, 1), {200, 100, 200}, true},
        {"marked as 2, which a test would make 1", std::vector<uint8_t>(16, 2), {200, 100, 200}, false},
        {"some pairs marked one way only", {1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1}, {700, 100, 200}, true},
        {"the eye in solid", std::vector<uint8_t>(16, 0), {450, 100, 50}, true},
    };
    LightTable lights;
    lights.lights[0] = {700, 250, 200, 1, 2};  // room B, seen through the door
    lights.lights[1] = {200, 250, 200, 1, 40}; // a leaf beyond the tree
    lights.lights[2] = {1400, 250, 200, 1, 3}; // room C, sealed off: the last test is blocked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lights.lightCount = c.lights ? 3 : 0;
        BspTree improved, reference;
        ASSERT_TRUE(improved.Assign(f.nodes, f.leaves));
        ASSERT_TRUE(reference.Assign(f.nodes, f.leaves));
        improved.SetPvsBytes(c.pvs);
        reference.SetPvsBytes(c.pvs);
        // Both runs start from the same seed, so they draw the same points as long as they draw
        // equally often.
        GameRandom().Seed(11);
        const std::size_t logBefore = Log().size();
        ImproveTestingAll(reference, c.eye, lights.Used());
        const uint32_t randomAfter = GameRandom().State();
        const std::string referenceRows = Log().substr(logBefore);
        GameRandom().Seed(11);
        const std::size_t logMiddle = Log().size();
        improved.ImprovePvs(c.eye, lights.Used());
        // Equal states after the run mean that a skipped line test must still use up the random
        // numbers for its point.
        EXPECT_EQ(GameRandom().State(), randomAfter);
        EXPECT_EQ(Log().substr(logMiddle), referenceRows);
        EXPECT_TRUE(std::ranges::equal(improved.PvsBytes(), reference.PvsBytes()));
        // These planes are left over from line tests. A run that leaves out tests must still end
        // with the planes of the last one that would have set them, which is why the last light is
        // a blocked one.
        for (const auto& [got, want] : {std::pair{improved.collisionPlane, reference.collisionPlane},
                                        std::pair{improved.clipPlane, reference.clipPlane}})
            EXPECT_TRUE(got.a == want.a && got.b == want.b && got.c == want.c && got.d == want.d);
    }
}

TEST_F(BspTreeTest, SavedPvsReloadsByteForByte)
{
    const LevelFixture f = ThreeRooms();
    f.Write(4, 3);
    std::vector<uint8_t> improved;
    {
        BspTree tree(4, 3);
        GameRandom().Seed(3);
        LightTable lights;
        tree.ImprovePvs({700, 100, 200}, lights.Used());
        // Copied out because the tree is gone at the end of this block, so the reload can draw on
        // the file alone.
        improved.assign(tree.PvsBytes().begin(), tree.PvsBytes().end());
        ASSERT_TRUE(tree.SavePvs(4, 3));
    }
    EXPECT_EQ(ReadBinaryFile("maps/43visibleset.dat"), improved);
    BspTree reloaded(4, 3);
    EXPECT_EQ(std::vector<uint8_t>(reloaded.PvsBytes().begin(), reloaded.PvsBytes().end()), improved);
    // Guards the comparisons above: two tables of zeros would match even if nothing had been
    // improved or saved.
    EXPECT_NE(improved, std::vector<uint8_t>(16, 0));
}

TEST_F(BspTreeTest, FrustumPlanesFromTheCameraMatrices)
{
    namespace g = platform::gfx;
    const g::Matrix view = g::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // The angle is the vertical one, about 64 degrees, and the second number is width to height.
    // At a distance of 100 the view reaches about 63 up and 125 sideways, so the points at 500 are
    // well outside. The near plane is at 5 and the far one at 10000.
    const g::Matrix proj = g::MatrixPerspectiveFovLH(1.1219974f, 1.9946620f, 5.0f, 10000.0f);
    BspTree tree;
    tree.ExtractFrustumPlanes(&view.m[0][0], &proj.m[0][0]);
    struct Case {
        Vec3f p;
        bool inside;
        const char* what;
    } cases[] = {
        {{0, 0, 100}, true, "straight ahead"},          {{0, 0, -100}, false, "behind"},
        {{500, 0, 100}, false, "far to the right"},     {{0, 500, 100}, false, "far above"},
        {{0, 0, 20000}, false, "beyond the far plane"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.PointInFrustum(c.p.x, c.p.y, c.p.z), c.inside) << c.what;
    // All eight corners of this box are outside the view while its middle fills it, so testing the
    // corners one by one for being inside would give the wrong answer.
    EXPECT_TRUE(tree.BoxInFrustum({{-1000, -1000, 50}, {1000, 1000, 60}}));
    EXPECT_FALSE(tree.BoxInFrustum({{-10, -10, -60}, {10, 10, -50}}));
    EXPECT_TRUE(tree.BoxInFrustum({{-10, -10, -60}, {10, 10, 50}})) << "a box reaching into the view";
}

} // namespace
