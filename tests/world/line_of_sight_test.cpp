#include "game/world/bsp_tree.h"
#include "tests/world/level_fixture.h"
#include "tests/world/world_test.h"

namespace {

class LineOfSightTest : public WorldTest {
protected:
    void Use(const LevelFixture& f) { ASSERT_TRUE(tree.Assign(f.nodes, f.leaves)); }
    BspTree tree;
};

bool SamePlane(const Plane& p, const Plane& q) { return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d; }

struct SightCase {
    const char* what;
    Vec3f from, to;
    bool free;
};

TEST_F(LineOfSightTest, SegmentsThroughRoomsDoorAndWalls)
{
    Use(TwoRoomsFixture());
    const SightCase cases[] = {
        {"within room A", {50, 50, 50}, {350, 250, 350}, true},
        {"room A to room B through the door", {200, 100, 200}, {700, 100, 200}, true},
        {"room A to room B through the wall", {200, 100, 50}, {700, 100, 50}, false},
        {"room A into the door's side wall", {200, 100, 200}, {450, 100, 100}, false},
        {"over the door's top into room B", {200, 250, 200}, {700, 250, 200}, false},
        {"lying on the floor plane (front leaf)", {50, 0, 50}, {350, 0, 350}, true},
        {"lying on the door's floor plane", {420, 0, 200}, {480, 0, 200}, true},
        {"starting in solid", {-50, 100, 200}, {200, 100, 200}, false},
        {"wholly in solid", {-50, 100, 200}, {-10, 100, 200}, false},
        {"a point", {200, 100, 200}, {200, 100, 200}, true},
    };
    for (const SightCase& c : cases) {
        EXPECT_EQ(tree.LineOfSight(0, c.from, c.from, c.to), c.free) << c.what;
        EXPECT_EQ(tree.LineOfSight(0, c.to, c.to, c.from), c.free) << c.what << " (reversed)";
    }
}

TEST_F(LineOfSightTest, ToleranceOfMinusOneHundredthDecidesSpanningOrBehind)
{
    Use(BoxRoomFixture());
    const Plane floor{0, 1, 0, 0};
    const Plane none{};
    struct Case {
        const char* what;
        float fromY, toY;
        bool free;
        Plane blocking;
    } cases[] = {
        {"end 0.005 below the floor counts as in front", 100, -0.005f, true, none},
        {"end exactly 0.01 below spans the floor: its plane blocks", 100, -0.01f, false, floor},
        {"end 0.02 below spans the floor", 100, -0.02f, false, floor},
        {"from solid to exactly -0.01: spanning, the floor blocks", -5, -0.01f, false, floor},
        {"from solid to -0.02: both behind, no plane found", -5, -0.02f, false, none},
    };
    for (const Case& c : cases) {
        const Vec3f s{256, c.fromY, 256}, e{256, c.toY, 256};
        EXPECT_EQ(tree.LineOfSight(0, s, s, e), c.free) << c.what;
        if (!c.free) {
            const Plane& got = tree.collisionPlane;
            EXPECT_TRUE(SamePlane(got, c.blocking))
                << c.what << ": got " << got.a << " " << got.b << " " << got.c << " " << got.d;
        }
    }
}

TEST_F(LineOfSightTest, BlockedAtASplitKeepsTheSplittingPlaneAndOriginDoesNotChangeTheAnswer)
{
    Use(TwoRoomsFixture());
    const Vec3f s{200, 100, 50}, e{700, 100, 50};
    ASSERT_FALSE(tree.LineOfSight(0, s, s, e));
    // The part behind x = 400 is free in room A; the front part dies in the wall of the door cell,
    // wholly behind its side plane, so the plane of the last split (x = 500) is kept.
    EXPECT_TRUE(SamePlane(tree.collisionPlane, Plane{1, 0, 0, -500}));
    EXPECT_FALSE(tree.LineOfSight(0, e, s, e));
    EXPECT_TRUE(tree.LineOfSight(0, e, Vec3f{200, 100, 200}, Vec3f{700, 100, 200}));
    // A free test leaves the working plane as it found it at the root: cleared.
    EXPECT_TRUE(tree.clipPlane.IsZero());
}

TEST_F(LineOfSightTest, RunawayNodeIndexWarnsAndBlocks)
{
    Use(BoxRoomFixture());
    EXPECT_FALSE(tree.LineOfSight(100001, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}));
    EXPECT_NE(Log().find("Chyba - pravdepodobne zacykleni ve volani funkce LineOfSight"), std::string::npos);
}

TEST_F(LineOfSightTest, DebugRowsOnlyWhenAsked)
{
    Use(BoxRoomFixture());
    tree.LineOfSight(0, {10, 10, 10}, {10, 10, 10}, {20, 20, 20});
    EXPECT_EQ(Log().find("test start"), std::string::npos);
    tree.LineOfSight(0, {256, 100, 256}, {256, 100, 256}, {256, -50, 256}, true);
    const std::string log = Log();
    EXPECT_NE(log.find("test start"), std::string::npos);
    EXPECT_NE(log.find("Testuju 256.00, 100.00, 256.00  --->  256.00, -50.00, 256.00"), std::string::npos);
}

TEST_F(LineOfSightTest, DeepValidTreeRecursesWithoutTrouble)
{
    // Splits at x = 1, 2, ... D nested one inside the other (front = the next split), each with
    // an open cell behind it: a segment along x crosses every split, one recursion level each.
    const int depth = kMaxTreeDepth - 2;
    std::vector<BspNode> nodes;
    for (int i = 0; i < depth; ++i) {
        const bool last = i + 1 == depth;
        nodes.push_back({uint8_t(last), last ? 0 : 2 * i + 2, 2 * i + 1, {1, 0, 0, -float(i + 1)}});
        nodes.push_back({1, 0, -1, {0, 0, 0, 1}}); // open cell: every point in front
    }
    ASSERT_TRUE(tree.Assign(nodes, {{{0, 0, 0}, {1, 1, 1}}}));
    EXPECT_TRUE(tree.LineOfSight(0, {0, 0, 0}, {0, 0, 0}, {float(depth + 1), 0, 0}));
    // The cell behind the middle split turned solid (its plane puts everything behind it).
    nodes[std::size_t(2 * (depth / 2) + 1)].plane = {0, 0, 0, -1};
    ASSERT_TRUE(tree.Assign(nodes, {{{0, 0, 0}, {1, 1, 1}}}));
    EXPECT_FALSE(tree.LineOfSight(0, {0, 0, 0}, {0, 0, 0}, {float(depth + 1), 0, 0}));
}

} // namespace
