// The game's LineOfSight on every compiled part of the demo episode gives, segment by segment,
// the same answer, the same blocking plane and the same working plane as the recursion written
// plainly: on segments from open points, segments from anywhere (solid too) to anywhere, and
// segments whose ends lie on the tree's planes or a hair from them, where the -0.01 tolerance
// decides.

#include "tests/levelc/level_fixtures.h"

#include "common/byte_reader.h"
#include "common/random.h"
#include "common/regular_file.h"
#include "game/world/bsp_tree.h"
#include "tools/level/level_game_tree.h"
#include "tools/level/level_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

using namespace levelc;

namespace {

// The recursion as its steps read, one call per node visited.
class ReferenceSight {
public:
    explicit ReferenceSight(std::span<const BspNode> nodes) : nodes_(nodes) {}

    bool Test(int32_t node, const Vec3f& o, const Vec3f& s, const Vec3f& e)
    {
        if (node == 0)
            collisionPlane = clipPlane = Plane{};
        const BspNode& n = nodes_[std::size_t(node)];
        const float ds = n.plane.ValueAt(s), de = n.plane.ValueAt(e);
        if (ds > -0.01f && de > -0.01f)
            return n.frontIsLeaf || Test(n.front, o, s, e);
        if (ds < -0.01f && de < -0.01f) {
            if (n.back >= 0)
                return Test(n.back, o, s, e);
            if (collisionPlane.IsZero() || std::abs(collisionPlane.ValueAt(o)) > std::abs(clipPlane.ValueAt(o)))
                collisionPlane = clipPlane;
            return false;
        }
        if (n.back < 0) {
            collisionPlane = n.plane;
            return false;
        }
        const Plane saved = clipPlane;
        clipPlane = n.plane;
        const Plane& p = n.plane;
        const float t =
            -(p.a * s.x + p.b * s.y + p.c * s.z + p.d) / (p.a * (e.x - s.x) + p.b * (e.y - s.y) + p.c * (e.z - s.z));
        const Vec3f i{s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
        const bool startsInFront = ds > -0.01f && de < -0.01f;
        if (n.frontIsLeaf) {
            if (!(startsInFront ? Test(n.back, o, i, e) : Test(n.back, o, s, i)))
                return false;
        } else if (!Test(startsInFront ? n.front : n.back, o, s, i) ||
                   !Test(startsInFront ? n.back : n.front, o, i, e)) {
            return false;
        }
        clipPlane = saved;
        return true;
    }

    Plane collisionPlane, clipPlane;

private:
    std::span<const BspNode> nodes_;
};

bool SameBits(const Plane& p, const Plane& q) { return std::memcmp(&p, &q, sizeof p) == 0; }

struct Bounds {
    Vec3f lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
};

class SegmentMaker {
public:
    SegmentMaker(const BspTree& tree, const Bounds& b) : tree_(tree), b_(b) {}

    Vec3f Anywhere()
    {
        constexpr float kOutside = 64;
        return {b_.lo.x - kOutside + Unit() * (b_.hi.x - b_.lo.x + 2 * kOutside),
                b_.lo.y - kOutside + Unit() * (b_.hi.y - b_.lo.y + 2 * kOutside),
                b_.lo.z - kOutside + Unit() * (b_.hi.z - b_.lo.z + 2 * kOutside)};
    }
    Vec3f Open()
    {
        for (;;) {
            const Vec3f p = Anywhere();
            if (tree_.FindLeaf(p) >= 0)
                return p;
        }
    }
    Vec3f Along(const Vec3f& s, float length)
    {
        const float z = 2 * Unit() - 1, phi = 6.2831853f * Unit(), r = std::sqrt(std::max(0.0f, 1 - z * z));
        return {s.x + r * std::cos(phi) * length, s.y + z * length, s.z + r * std::sin(phi) * length};
    }
    // A point moved onto the plane of a random node, or a hair from it.
    Vec3f OntoAPlane(Vec3f p)
    {
        static constexpr float kOffsets[] = {0, -0.01f, 0.01f, -0.005f, -0.015f, -0.02f, 0.005f};
        const Plane& plane = tree_.nodes()[std::size_t(random_.Next()) % tree_.nodes().size()].plane;
        const float offset = kOffsets[random_.Next() % 7];
        // Axial planes of the compiler: a*x + d = offset.
        float* axis[3] = {&p.x, &p.y, &p.z};
        const float n[3] = {plane.a, plane.b, plane.c};
        for (int k = 0; k < 3; ++k)
            if (n[k] != 0)
                *axis[k] = (offset - plane.d) / n[k];
        return p;
    }
    float Unit() { return float(random_.Next()) / float(kRandMax); }
    int Kind(int kinds) { return random_.Next() % kinds; }

private:
    const BspTree& tree_;
    Bounds b_;
    Random15 random_{12345};
};

TEST(DemoLineOfSight, SameAnswersAndPlanesAsThePlainRecursion)
{
    for (int level = 1; level <= 3; ++level) {
        const std::string path =
            std::string(BREZAL_SOURCE_DIR) + "/content/levels/level" + std::to_string(level) + ".lvl";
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
            ReferenceSight reference(tree.nodes());
            int blocked = 0, mismatches = 0;
            constexpr int kSegments = 40000;
            for (int i = 0; i < kSegments && mismatches < 10; ++i) {
                Vec3f s, e, o;
                switch (make.Kind(4)) {
                case 0: s = make.Open(), e = make.Along(s, 100); break;
                case 1: s = make.Anywhere(), e = make.Anywhere(); break;
                case 2:
                    s = make.OntoAPlane(make.Open()), e = make.OntoAPlane(make.Along(s, 10 + 300 * make.Unit()));
                    break;
                default: s = make.Open(), e = make.Kind(8) ? make.Along(s, 500) : s; break;
                }
                o = make.Kind(4) ? s : make.Open();
                const bool expected = reference.Test(0, o, s, e);
                const bool free = tree.LineOfSight(0, o, s, e);
                blocked += !free;
                if (free != expected || !SameBits(tree.collisionPlane, reference.collisionPlane) ||
                    !SameBits(tree.clipPlane, reference.clipPlane)) {
                    ++mismatches;
                    ADD_FAILURE() << "level " << level << " part " << partNumber << ": " << s.x << " " << s.y << " "
                                  << s.z << " -> " << e.x << " " << e.y << " " << e.z << " from " << o.x << " " << o.y
                                  << " " << o.z << ": " << free << " against " << expected;
                }
            }
            EXPECT_GT(blocked, kSegments / 10) << "the segments meet walls too";
            EXPECT_LT(blocked, kSegments * 9 / 10) << "and pass through open space";
        }
    }
}

} // namespace
