// The game's LineOfSight on every compiled part of the demo episode gives, segment by segment,
// the same answer, the same blocking plane and the same working plane as the recursion written
// plainly: on segments from open points, segments from anywhere (solid too) to anywhere, and
// segments whose ends lie on the tree's planes or a hair from them, where the -0.01 tolerance
// decides.

#include "tests/levelc/level_fixtures.h"
#include "tests/world/plain_sight.h"

#include "common/byte_reader.h"
#include "common/random.h"
#include "common/regular_file.h"
#include "game/world/bsp_tree.h"
#include "tools/level/level_game_tree.h"
#include "tools/level/level_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>

using namespace levelc;

namespace {

// Starts inside out, with lo above hi, so the first box taken in replaces both corners.
struct Bounds {
    Vec3f lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
};

// Makes the random points and segments for one part. It holds a reference to the tree, which must
// outlive it. The fixed seed gives the same segments on each run, so a reported mismatch can be
// repeated.
class SegmentMaker {
public:
    SegmentMaker(const BspTree& tree, const Bounds& b) : tree_(tree), b_(b) {}

    // A point in the bounds widened by 64 units on each side, so it may lie outside the level:
    // bounds of 0 ... 100 give -64 ... 164. The braces fix the order of the draws as x, y, z.
    Vec3f Anywhere()
    {
        constexpr float kOutside = 64;
        return {b_.lo.x - kOutside + Unit() * (b_.hi.x - b_.lo.x + 2 * kOutside),
                b_.lo.y - kOutside + Unit() * (b_.hi.y - b_.lo.y + 2 * kOutside),
                b_.lo.z - kOutside + Unit() * (b_.hi.z - b_.lo.z + 2 * kOutside)};
    }
    // Draws until a point falls into a leaf; FindLeaf gives a negative number elsewhere. This
    // would not end for a tree without open space.
    Vec3f Open()
    {
        for (;;) {
            const Vec3f p = Anywhere();
            if (tree_.FindLeaf(p) >= 0)
                return p;
        }
    }
    // The end of a segment of the given length in an evenly spread direction: a uniform height z
    // on the unit sphere and a uniform angle around it. With z = 0.6 the horizontal radius is 0.8.
    // The max keeps rounding from passing a negative number to the square root.
    Vec3f Along(const Vec3f& s, float length)
    {
        const float z = 2 * Unit() - 1, phi = 6.2831853f * Unit(), r = std::sqrt(std::max(0.0f, 1 - z * z));
        return {s.x + r * std::cos(phi) * length, s.y + z * length, s.z + r * std::sin(phi) * length};
    }
    Vec3f OntoAPlane(const Vec3f& p) { return OntoANodePlane(p, tree_.nodes(), random_); }
    float Unit() { return float(random_.Next()) / float(kRandMax); }
    int Kind(int kinds) { return random_.Next() % kinds; }

private:
    const BspTree& tree_;
    Bounds b_;
    Random15 random_{12345};
};

TEST(DemoLineOfSight, SameAnswersAndPlanesAsThePlainRecursion)
{
    int levels = 0;
    // The levels are numbered without gaps, so the first missing file ends the loop.
    for (int level = 1;; ++level) {
        const std::string path =
            std::string(BREZAL_SOURCE_DIR) + "/content/levels/level" + std::to_string(level) + ".lvl";
        if (!std::filesystem::exists(path))
            break; // every level of the episode, 1 ... N
        ++levels;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes, 16u << 20)) << path;
        const std::string text(bytes.begin(), bytes.end());
        LevelSource source;
        std::string error;
        ASSERT_TRUE(ParseLevelSource(text, path, source, error)) << error;
        for (int partNumber = 1; partNumber <= int(source.parts.size()); ++partNumber) {
            const CompiledPart part = CompileSource(text, partNumber);
            BspTree tree;
            ASSERT_TRUE(AssignGameTree(part, tree));
            Bounds bounds;
            for (const ::LeafBox& b : part.leafBoxes) {
                bounds.lo = {std::min(bounds.lo.x, b.min[0]), std::min(bounds.lo.y, b.min[1]),
                             std::min(bounds.lo.z, b.min[2])};
                bounds.hi = {std::max(bounds.hi.x, b.max[0]), std::max(bounds.hi.y, b.max[1]),
                             std::max(bounds.hi.z, b.max[2])};
            }
            SegmentMaker make(tree, bounds);
            PlainSight reference(tree.nodes());
            int blocked = 0, mismatches = 0;
            constexpr int kSegments = 40000;
            // Stops after 10 mismatches, so one mistake in the walk does not print thousands of
            // failures.
            for (int i = 0; i < kSegments && mismatches < 10; ++i) {
                Vec3f s, e, o;
                // Four kinds in about equal shares: short from the open, anywhere to anywhere,
                // both ends moved onto planes, and long from the open. One in eight of the last
                // kind has no length at all.
                switch (make.Kind(4)) {
                case 0: s = make.Open(), e = make.Along(s, 100); break;
                case 1: s = make.Anywhere(), e = make.Anywhere(); break;
                case 2:
                    s = make.OntoAPlane(make.Open()), e = make.OntoAPlane(make.Along(s, 10 + 300 * make.Unit()));
                    break;
                default: s = make.Open(), e = make.Kind(8) ? make.Along(s, 500) : s; break;
                }
                // In about a quarter of the cases the origin is a point other than the segment's
                // start, so mixing up the two arguments would show.
                o = make.Kind(4) ? s : make.Open();
                const bool expected = reference.Test(0, o, s, e);
                const bool free = tree.LineOfSight(0, o, s, e);
                blocked += !free;
                // The planes are compared for free segments too. Both sides keep them as members
                // from call to call, so a plane left over from an earlier segment must match as
                // well.
                if (free != expected || !SameBits(tree.collisionPlane, reference.collisionPlane) ||
                    !SameBits(tree.clipPlane, reference.clipPlane)) {
                    ++mismatches;
                    ADD_FAILURE() << "level " << level << " part " << partNumber << ": " << s.x << " " << s.y << " "
                                  << s.z << " -> " << e.x << " " << e.y << " " << e.z << " from " << o.x << " " << o.y
                                  << " " << o.z << ": " << free << " against " << expected;
                }
            }
            // The blocked share must lie between 4000 and 36000 of 40000; agreement on segments
            // that all end the same way would prove little.
            EXPECT_GT(blocked, kSegments / 10) << "the segments meet walls too";
            EXPECT_LT(blocked, kSegments * 9 / 10) << "and pass through open space";
        }
    }
    // Keeps the test from passing without having compared anything when the level files are not
    // found.
    EXPECT_GE(levels, 3);
}

} // namespace
