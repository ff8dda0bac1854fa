/*
 * Checks two parts of the collision code against a box room: whether a line from one point to
 * another is free, and where a player who moved into something is put back. SegmentClear gives its
 * answer as a bool and leaves the blocking plane in the tree's collisionPlane, so a test must look
 * at that plane before its next query. ResolvePlayerCollision corrects the position in place and
 * can reset the walk time. Objects are passed in through a CollisionScene together with the
 * current part, while the room's walls come from the tree.
 */
#include "game/world/bsp_tree.h"
#include "game/world/collision.h"
#include "tests/world/level_fixture.h"
#include "tests/world/world_test.h"

#include <vector>

namespace {

// Compares exactly, which works because the expected planes have small whole coefficients. The
// sign counts too: a plane facing the other way does not match.
bool SamePlane(const Plane& p, const Plane& q) { return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d; }

// GoogleTest builds a new fixture for each test, so a collisionPlane left by one test is not seen
// by the next.
class CollisionTest : public WorldTest {
protected:
    CollisionTest() { tree.Assign(room.nodes, room.leaves); }
    LevelFixture room = BoxRoomFixture();
    BspTree tree;
};

// A crate standing at (256, 0, 256) in part 1: x and z in (226, 286), y in (0, 80).
ObjectBox Crate(uint8_t vanish, int32_t life, int32_t part = 1) { return {256, 0, 256, 30, 80, part, life, vanish}; }

TEST_F(CollisionTest, ObjectBoxesBlockByVanishKindLifeAndPart)
{
    struct Case {
        const char* what;
        ObjectBox box;
        bool blocks;
    } cases[] = {
        {"vanish 3 (a pick-up) never blocks", Crate(3, 100), false},
        {"vanish 1 blocks while alive", Crate(1, 5), true},
        {"vanish 1 dead does not block", Crate(1, 0), false},
        {"vanish 2 blocks while alive", Crate(2, 1), true},
        {"vanish 2 dead does not block", Crate(2, 0), false},
        {"vanish 0 blocks even with life 0", Crate(0, 0), true},
        {"an object of another part", Crate(0, 100, 2), false},
    };
    // Runs through the middle of the crate at half its height and ends before the room's +x wall
    // at 512, so only the object can block it.
    const Vec3f s{100, 40, 256}, e{400, 40, 256};
    for (const Case& c : cases) {
        std::vector<ObjectBox> objects{c.box};
        CollisionScene scene{tree, objects, 1};
        EXPECT_EQ(SegmentClear(scene, s, e, -1), !c.blocks) << c.what;
    }
}

TEST_F(CollisionTest, FaceCrossingsMustBeStrictlyInsideSegmentAndFace)
{
    // The crate's faces lie at x 226 and 286 and its top at y 80. Touching a face with an end of
    // the segment, or running along an edge, leaves the way free; at y 79.9 the same line is
    // blocked.
    std::vector<ObjectBox> objects{Crate(0, 1)};
    CollisionScene scene{tree, objects, 1};
    struct Case {
        const char* what;
        Vec3f from, to;
        bool free;
    } cases[] = {
        {"ends exactly on the -x face (t = 1)", {100, 40, 256}, {226, 40, 256}, true},
        {"starts exactly on the +x face (t = 0), going away", {286, 40, 256}, {400, 40, 256}, true},
        {"grazes the top edge of the -x face", {100, 80, 256}, {400, 80, 256}, true},
        {"grazes a vertical edge", {100, 40, 226}, {400, 40, 226}, true},
        {"passes just inside the edge", {100, 79.9f, 256}, {400, 79.9f, 256}, false},
        {"comes down through the top", {256, 200, 256}, {256, 40, 256}, false},
        {"passes above", {100, 81, 256}, {400, 81, 256}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentClear(scene, c.from, c.to, -1), c.free) << c.what;
}

TEST_F(CollisionTest, KeepsTheFaceCrossedFarthestFromTheStart)
{
    // The second box spans x 380 to 420, behind the crate on the same line.
    std::vector<ObjectBox> objects{Crate(0, 1), {400, 0, 256, 20, 80, 1, 1, 0}};
    CollisionScene scene{tree, objects, 1};
    ASSERT_FALSE(SegmentClear(scene, {100, 40, 256}, {500, 40, 256}, -1));
    // Faces crossed: crate -x (226), crate +x (286), second box -x (380), +x (420): the last wins.
    EXPECT_TRUE(SamePlane(tree.collisionPlane, Plane{1, 0, 0, -400 - 20}));
    // Ends between the boxes, so only 226 and 286 are crossed and the crate's far face is kept.
    ASSERT_FALSE(SegmentClear(scene, {100, 40, 256}, {300, 40, 256}, -1));
    EXPECT_TRUE(SamePlane(tree.collisionPlane, Plane{1, 0, 0, -256 - 30}));
    // Straight down from y 200 to 40 only the top at 80 is crossed, since the end is still inside
    // the crate.
    ASSERT_FALSE(SegmentClear(scene, {256, 200, 256}, {256, 40, 256}, -1));
    EXPECT_TRUE(SamePlane(tree.collisionPlane, Plane{0, 1, 0, -0 - 80}));
}

TEST_F(CollisionTest, SkippedObjectIsNotSeenAndWallsComeFirst)
{
    std::vector<ObjectBox> objects{Crate(0, 1)};
    CollisionScene scene{tree, objects, 1};
    // The last argument is the index of the object to leave out. The crate is object 0, so 0 frees
    // the way, while 1 names no object here and the crate still blocks.
    EXPECT_TRUE(SegmentClear(scene, {100, 40, 256}, {400, 40, 256}, 0));
    EXPECT_FALSE(SegmentClear(scene, {100, 40, 256}, {400, 40, 256}, 1));
    // Through the crate and on through the room's +x wall: the wall's plane is reported.
    ASSERT_FALSE(SegmentClear(scene, {100, 40, 256}, {600, 40, 256}, -1));
    EXPECT_TRUE(SamePlane(tree.collisionPlane, Plane{-1, 0, 0, 512}));
}

TEST_F(CollisionTest, PlayerSlidesAlongAWallAndStopsOnTheFloor)
{
    CollisionScene scene{tree, {}, 1};
    const double none[3] = {0, 0, 0};
    {
        // The move ends 88 beyond the wall at x 512 and also goes 44 along z. Only the x part may
        // be corrected.
        double previous[3] = {256, 50, 256};
        double position[3] = {600, 50, 300};
        uint32_t walkTimeMs = 700;
        EXPECT_TRUE(ResolvePlayerCollision(scene, position, previous, none, false, walkTimeMs));
        // The push is a little longer than the depth: 88 * 1.02 = 89.76 puts the player at 510.24,
        // inside the room and not on the plane itself.
        EXPECT_NEAR(position[0], 600 - 88 * 1.02, 1e-3) << "pushed back along the wall's normal";
        EXPECT_EQ(position[1], 50);
        EXPECT_EQ(position[2], 300) << "the slide along the wall is kept";
        EXPECT_EQ(walkTimeMs, 0u) << "a steep plane stops the walk";
    }
    {
        double previous[3] = {256, 10, 256};
        double position[3] = {256, -20, 256};
        uint32_t walkTimeMs = 700;
        EXPECT_TRUE(ResolvePlayerCollision(scene, position, previous, none, true, walkTimeMs));
        // 20 below the floor is raised by 20.2, which leaves the player 0.2 above it.
        EXPECT_NEAR(position[1], 20 * 1.01 - 20, 1e-4);
        EXPECT_EQ(walkTimeMs, 700u) << "the floor is not steep";
    }
    {
        // The probe offset moves both ends: feet 90 below the eye cross the floor.
        const double feet[3] = {0, -90, 0};
        // The eye goes from 100 to 80 and stays above the floor, but the feet go from 10 to -10.
        // Without the offset this move would hit nothing.
        double previous[3] = {256, 100, 256};
        double position[3] = {256, 80, 256};
        uint32_t walkTimeMs = 0;
        EXPECT_TRUE(ResolvePlayerCollision(scene, position, previous, feet, true, walkTimeMs));
        EXPECT_GT(position[1] - 90, 0.0);
    }
}

// Both ends lie outside the room, at x -50 and -10, so no plane is crossed on the way. With no
// plane to push along, the call returns false and leaves the position as it was.
TEST_F(CollisionTest, MoveThatStartsInSolidStaysBlockedAndUnmoved)
{
    CollisionScene scene{tree, {}, 1};
    const double none[3] = {0, 0, 0};
    double previous[3] = {-50, 50, 256};
    double position[3] = {-10, 50, 256};
    uint32_t walkTimeMs = 5;
    EXPECT_FALSE(ResolvePlayerCollision(scene, position, previous, none, false, walkTimeMs));
    EXPECT_TRUE(tree.collisionPlane.IsZero());
    EXPECT_EQ(position[0], -10);
    EXPECT_EQ(position[2], 256);
}

TEST_F(CollisionTest, PushOutOfAnObjectBox)
{
    std::vector<ObjectBox> objects{Crate(0, 1)};
    CollisionScene scene{tree, objects, 1};
    const double none[3] = {0, 0, 0};
    double previous[3] = {100, 40, 256};
    // 14 past the crate's -x face at 226. The end is inside the crate, so that is the only face
    // crossed and the push leads back the way the player came.
    double position[3] = {240, 40, 256};
    uint32_t walkTimeMs = 0;
    EXPECT_TRUE(ResolvePlayerCollision(scene, position, previous, none, false, walkTimeMs));
    EXPECT_LT(position[0], 226.0);
}

} // namespace
