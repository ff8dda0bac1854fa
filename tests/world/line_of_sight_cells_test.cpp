// LineOfSight where a part's crossing point falls far outside the segment: a segment nearly along
// a plane, one end a hair above -0.01 and the other a hair below, is split at the plane's zero
// far away, and that part meets walls the segment itself never comes near. The answer, blocking
// plane and working plane stay those of the recursion written plainly.

#include "game/world/bsp_tree.h"
#include "tests/world/plain_sight.h"
#include "tests/world/world_test.h"

namespace {

// A hall x -1000 ... 1000, y 0 ... 100, z 0 ... 2000, parted at x = 1 into leaf 1 (front) and
// leaf 0 (behind), each closed by its own chain of walls.
std::vector<BspNode> PartedHall()
{
    return {
        {0, 1, 6, {1, 0, 0, -1}},    {0, 2, -1, {-1, 0, 0, 1000}}, {0, 3, -1, {0, 1, 0, 0}},
        {0, 4, -1, {0, -1, 0, 100}}, {0, 5, -1, {0, 0, 1, 0}},     {1, 1, -1, {0, 0, -1, 2000}},
        {0, 7, -1, {1, 0, 0, 1000}}, {0, 8, -1, {0, 1, 0, 0}},     {0, 9, -1, {0, -1, 0, 100}},
        {0, 10, -1, {0, 0, 1, 0}},   {1, 0, -1, {0, 0, -1, 2000}},
    };
}

std::vector<LeafBox> PartedHallLeaves() { return {{{-1000, 0, 0}, {1, 100, 2000}}, {{1, 0, 0}, {1000, 100, 2000}}}; }

class FarCrossing : public WorldTest {
protected:
    void SetUp() override { ASSERT_TRUE(tree.Assign(nodes, PartedHallLeaves())); }
    void ExpectAsPlain(const Vec3f& s, const Vec3f& e, const Vec3f& o)
    {
        const bool expected = plain.Test(0, o, s, e);
        EXPECT_EQ(tree.LineOfSight(0, o, s, e), expected)
            << s.x << " " << s.y << " " << s.z << " -> " << e.x << " " << e.y << " " << e.z;
        EXPECT_TRUE(SameBits(tree.collisionPlane, plain.collisionPlane));
        EXPECT_TRUE(SameBits(tree.clipPlane, plain.clipPlane));
    }

    std::vector<BspNode> nodes = PartedHall();
    BspTree tree;
    PlainSight plain{nodes};
};

TEST_F(FarCrossing, PartBeyondTheSegmentMeetsTheFloorWall)
{
    // Values -0.00999 and -0.01001 at x = 1: the split lies about 500 lengths before the segment,
    // below z = 0. Both directions; in each the far part runs into the wall z = 0.
    const Vec3f a{0.99001f, 50, 1000}, b{0.98999f, 50, 1075};
    const Plane floorWall{0, 0, 1, 0};
    for (const auto& [s, e] : {std::pair{a, b}, std::pair{b, a}}) {
        EXPECT_FALSE(tree.LineOfSight(0, s, s, e));
        EXPECT_TRUE(SameBits(tree.collisionPlane, floorWall));
        ExpectAsPlain(s, e, s);
    }
}

TEST_F(FarCrossing, SegmentsAlongThePartingPlaneAsThePlainRecursion)
{
    // Ends within a few hundredths of x = 1, where the tolerance decides, in every direction.
    Random15 random{77};
    auto unit = [&] { return float(random.Next()) / float(kRandMax); };
    int blocked = 0;
    for (int i = 0; i < 4000; ++i) {
        const Vec3f s{1 + 0.04f * (unit() - 0.5f), 5 + 90 * unit(), 100 + 1800 * unit()};
        const Vec3f e{1 + 0.04f * (unit() - 0.5f), s.y + 60 * (unit() - 0.5f), s.z + 120 * (unit() - 0.5f)};
        blocked += !plain.Test(0, s, s, e);
        ExpectAsPlain(s, e, i % 3 ? s : e);
    }
    EXPECT_GT(blocked, 0) << "some far crossings meet a wall";
}

} // namespace
