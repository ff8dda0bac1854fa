// LineOfSight on a tree with sloped planes (a ramp, a tilted wall and one of an axis but not of
// unit length) gives, segment by segment, the same answer, blocking plane and working plane as
// the recursion written plainly, also for ends on the planes or a hair from them.

#include "game/world/bsp_tree.h"
#include "tests/world/plain_sight.h"
#include "tests/world/world_test.h"

#include <cmath>

namespace {

// A room 0 ... 512 on every axis. Above the ramp y = x / 2 the tilted wall parts leaf 0 from
// leaf 1, which ends at z = 100 (the plane 2z - 200); under the ramp leaf 2 lies in front of a
// second tilted plane.
std::vector<BspNode> SlopedRoom()
{
    return {
        {0, 1, -1, {1, 0, 0, 0}},
        {0, 2, -1, {-1, 0, 0, 512}},
        {0, 3, -1, {0, 1, 0, 0}},
        {0, 4, -1, {0, -1, 0, 512}},
        {0, 5, -1, {0, 0, 1, 0}},
        {0, 6, -1, {0, 0, -1, 512}},
        {0, 7, 8, {-0.4472136f, 0.8944272f, 0, 0}},
        {1, 0, 9, {0.48f, 0.6f, 0.64f, -400}},
        {1, 2, -1, {0.6f, 0, 0.8f, -300}},
        {1, 1, -1, {0, 0, 2, -200}},
    };
}

// A small box inside each leaf, so that the open boxes are tried too.
std::vector<LeafBox> SlopedRoomLeaves()
{
    return {{{80, 380, 430}, {120, 420, 470}}, {{40, 90, 140}, {60, 110, 160}}, {{380, 40, 280}, {420, 60, 320}}};
}

class SlopedSight : public WorldTest {
protected:
    Vec3f Anywhere() { return {-50 + 612 * Unit(), -50 + 612 * Unit(), -50 + 612 * Unit()}; }
    Vec3f Along(const Vec3f& s, float length)
    {
        const float z = 2 * Unit() - 1, phi = 6.2831853f * Unit(), r = std::sqrt(std::max(0.0f, 1 - z * z));
        return {s.x + r * std::cos(phi) * length, s.y + z * length, s.z + r * std::sin(phi) * length};
    }
    float Unit() { return float(random.Next()) / float(kRandMax); }

    Random15 random{2027};
};

TEST_F(SlopedSight, SameAnswersAndPlanesAsThePlainRecursion)
{
    const std::vector<BspNode> nodes = SlopedRoom();
    BspTree tree;
    ASSERT_TRUE(tree.Assign(nodes, SlopedRoomLeaves()));
    PlainSight plain(nodes);
    int blocked = 0, mismatches = 0;
    constexpr int kSegments = 20000;
    for (int i = 0; i < kSegments && mismatches < 10; ++i) {
        Vec3f s, e;
        switch (random.Next() % 3) {
        case 0: s = Anywhere(), e = Along(s, 100); break;
        case 1: s = Anywhere(), e = Anywhere(); break;
        default:
            s = OntoANodePlane(Anywhere(), nodes, random);
            e = OntoANodePlane(Along(s, 10 + 200 * Unit()), nodes, random);
            break;
        }
        const Vec3f o = random.Next() % 4 ? s : Anywhere();
        const bool expected = plain.Test(0, o, s, e);
        const bool free = tree.LineOfSight(0, o, s, e);
        blocked += !free;
        if (free != expected || !SameBits(tree.collisionPlane, plain.collisionPlane) ||
            !SameBits(tree.clipPlane, plain.clipPlane)) {
            ++mismatches;
            ADD_FAILURE() << s.x << " " << s.y << " " << s.z << " -> " << e.x << " " << e.y << " " << e.z << " from "
                          << o.x << " " << o.y << " " << o.z << ": " << free << " against " << expected;
        }
    }
    EXPECT_GT(blocked, kSegments / 10) << "the segments meet walls too";
    EXPECT_LT(blocked, kSegments * 9 / 10) << "and pass through open space";
}

TEST_F(SlopedSight, CoordinatesThatAreNotNumbersOrInfiniteAsThePlainRecursion)
{
    const std::vector<BspNode> nodes = SlopedRoom();
    BspTree tree;
    ASSERT_TRUE(tree.Assign(nodes, SlopedRoomLeaves()));
    PlainSight plain(nodes);
    const float inf = INFINITY, nan = NAN;
    const Vec3f open{100, 400, 450}, low{400, 50, 300};
    const std::pair<Vec3f, Vec3f> cases[] = {
        {open, {inf, 400, 450}},   {open, {-inf, 400, 450}},      {open, {100, inf, 450}}, {{100, 400, -inf}, open},
        {open, {nan, 400, 450}},   {{100, nan, 450}, low},        {{inf, inf, inf}, low},  {low, {nan, nan, nan}},
        {open, {1e30f, 400, 450}}, {{3e38f, 3e38f, 3e38f}, open},
    };
    for (const auto& [s, e] : cases) {
        const bool expected = plain.Test(0, s, s, e);
        EXPECT_EQ(tree.LineOfSight(0, s, s, e), expected)
            << s.x << " " << s.y << " " << s.z << " -> " << e.x << " " << e.y << " " << e.z;
        EXPECT_TRUE(SameBits(tree.collisionPlane, plain.collisionPlane));
        EXPECT_TRUE(SameBits(tree.clipPlane, plain.clipPlane));
    }
}

} // namespace
