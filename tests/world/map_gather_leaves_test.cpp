// Which polygons the gather takes when leaves fail the PVS or the frustum: the index stream of the
// static layout (every accepted polygon's indices at its static position, in file order) against
// PolygonVisible, for polygons grouped by leaf as level files have them and for polygons whose
// leaves are scattered, with hidden and back-facing polygons among them and runs crossing the
// gather's 64-polygon words. The other layouts must take the same polygons.

#include "tests/world/map_test.h"

#include <cstring>

namespace {

constexpr int kLeaves = 6;
constexpr int kPolygons = 230;

// Six cells of 500 along x; polygon i is a quad on the floor of its leaf (facing up), or for some
// above the camera (facing up too, so seen from behind).
LevelFixture LeavesFixture(bool grouped)
{
    LevelFixture f;
    f.textureNames = {"t0", "t1", "t2"};
    for (int l = 0; l < kLeaves; ++l)
        f.leaves.push_back({{l * 500.0f, 0, 0}, {(l + 1) * 500.0f, 400, 500}});
    f.BuildTree();
    f.pvs = std::vector<uint8_t>(kLeaves * kLeaves, 1);
    (*f.pvs)[2 * kLeaves + 4] = 0; // from leaf 2, leaf 4 is hidden by the PVS
    for (int i = 0; i < kPolygons; ++i) {
        const int leaf = grouped ? i * kLeaves / kPolygons : (i * 7) % kLeaves;
        const uint16_t texture = uint16_t(i * 3 / kPolygons);
        const float x = leaf * 500.0f + float(i % 40) * 10, y = i % 9 == 4 ? 350.0f : 0.0f;
        std::vector<LevelVertex> vertices = {
            {x, y, 10, 0, 0, 0, 0}, {x + 5, y, 10, 1, 0, 1, 0}, {x + 5, y, 20, 1, 1, 1, 1}, {x, y, 20, 0, 1, 0, 1}};
        LevelPolygon& p = f.AddFan(vertices, {0, 1, 0}, texture, texture, uint16_t(leaf));
        if (i % 13 == 6)
            p.flags = kPolygonHidden;
    }
    for (int l = 0; l < 3; ++l)
        f.AddLightmap({uint8_t(100 + l), 0, 0});
    return f;
}

// Outside is a . p + d > 0: the half space beyond x (at 2600 leaf 5 lies wholly beyond it).
std::array<Plane, 6> CutAtX(float x)
{
    std::array<Plane, 6> planes;
    planes.fill(Plane{0, 0, 0, -1});
    planes[0] = Plane{1, 0, 0, -x};
    return planes;
}

class MapGatherLeavesTest : public MapTest {};

TEST_F(MapGatherLeavesTest, PolygonsOfFailingLeavesAreLeftOutGroupedOrScattered)
{
    const double cx = 1200, cy = 150, cz = 15;
    const std::array<Plane, 6> frustum = CutAtX(2600);
    struct Case {
        const char* name;
        bool grouped;
        uint8_t pvs, frustum;
    };
    const Case cases[] = {{"grouped, PVS and frustum", true, 1, 1}, {"grouped, PVS only", true, 1, 0},
                          {"grouped, frustum only", true, 0, 1},    {"scattered, PVS and frustum", false, 1, 1},
                          {"scattered, frustum only", false, 0, 1}, {"grouped, no leaf tests", true, 0, 0}};
    const uint8_t layouts[][2] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& layout : layouts) {
            SCOPED_TRACE(int(layout[0]) * 2 + layout[1]);
            ::Setup().pvsCulling = c.pvs;
            ::Setup().frustumCulling = c.frustum;
            ::Setup().dynamicVertexBuffer = layout[0];
            ::Setup().dynamicIndexBuffer = layout[1];
            Load(LeavesFixture(c.grouped));
            ASSERT_EQ(map->rejectedPolygonCount(), 0u);
            map->currentLeaf = 2;
            map->bspTree->frustumPlanes = frustum;

            std::vector<uint16_t> expected;
            uint32_t staticPos = 0, vertices = 0, leftOutByLeaf = 0;
            for (const LevelPolygon& p : map->polygons) {
                if (map->PolygonVisible(p, cx, cy, cz)) {
                    for (int k = 0; k < p.indexCount; ++k)
                        expected.push_back(uint16_t(p.indices[k] + staticPos));
                    vertices += p.vertexCount;
                } else if (!(p.flags & kPolygonHidden) && (p.leaf == 4 || p.leaf == 5)) {
                    ++leftOutByLeaf;
                }
                staticPos += p.vertexCount;
            }
            if (c.pvs || c.frustum) {
                EXPECT_GT(leftOutByLeaf, 0u) << "the case culls no leaf";
            }

            device->ClearCalls();
            ASSERT_TRUE(map->GatherVisiblePolygons(cx, cy, cz, frustum));
            EXPECT_EQ(map->gatheredIndexCount, expected.size());
            if (map->layout() == MapLayout::GatheredIndexed) {
                EXPECT_EQ(map->gatheredVertexCount, vertices);
            }
            if (map->layout() == MapLayout::StaticIndexed) {
                uint32_t offset = 0;
                for (const auto& call : device->calls())
                    if (call.kind == platform::gfx::CallKind::LockIndexBuffer)
                        offset = call.args[0];
                const auto ib = platform::gfx::RecordingDevice::Contents(map->indexBuffer.get());
                ASSERT_GE(ib.size(), offset + expected.size() * 2);
                EXPECT_EQ(std::memcmp(ib.data() + offset, expected.data(), expected.size() * 2), 0);
            }
        }
    }
}

} // namespace
