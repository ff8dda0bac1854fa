// The gathered stream byte for byte against a plain model built from the polygons: polygons of
// every size from 3 to 20 vertices, runs of accepted polygons that cross the gather's 64-polygon
// words, hidden and back-facing polygons between them, a texture with nothing visible. Also: no
// byte outside the locked range is written.

#include "tests/world/map_test.h"

#include <algorithm>
#include <cstring>

namespace {

namespace gfx = platform::gfx;
using gfx::CallKind;

constexpr int kPolygons = 150;

// Polygon i: a fan of 3 + (7 i mod 18) vertices on the floor (facing up) or, for some, on the
// ceiling facing up too (so the camera between them is behind it); every vertex distinct.
LevelFixture MixedFixture()
{
    LevelFixture f;
    f.textureNames = {"t0", "t1", "t2", "t3", "t4", "t5"};
    f.leaves = {{{0, 0, 0}, {4000, 400, 4000}}};
    f.BuildTree();
    f.pvs = std::vector<uint8_t>{1};
    for (int i = 0; i < kPolygons; ++i) {
        const uint16_t texture = uint16_t(i / 30);                 // 0 ... 4
        const uint16_t lightmap = uint16_t(i / 40);                // 0 ... 3
        const bool backFacing = (i >= 60 && i < 90) || i % 5 == 3; // texture 2 has nothing visible
        const float y = backFacing ? 300.0f : 0.0f;
        std::vector<LevelVertex> vertices;
        const int n = 3 + (7 * i) % 18;
        for (int k = 0; k < n; ++k)
            vertices.push_back({float(i * 20 + k), y, float(k), float(i), float(k), float(i) / 8, float(k) / 8});
        LevelPolygon& p = f.AddFan(vertices, {0, 1, 0}, texture, lightmap, 0);
        if (i % 11 == 7)
            p.flags = kPolygonHidden;
    }
    for (int l = 0; l < 4; ++l)
        f.AddLightmap({uint8_t(100 + l), 0, 0});
    return f;
}

std::array<Plane, 6> AllInside()
{
    std::array<Plane, 6> planes;
    planes.fill(Plane{0, 0, 0, -1});
    return planes;
}

// What one gather must write and record, built polygon by polygon from the rule.
struct Expected {
    std::vector<uint8_t> vertexBytes;
    std::vector<uint16_t> indices;
    std::vector<int32_t> textureRunStart, textureVertexStart, lightmapRunStart, lightmapVertexStart;
};

Expected Model(const Map& map, MapLayout layout, double cx, double cy, double cz)
{
    Expected e;
    struct Accepted {
        const LevelPolygon* p;
        int32_t indexPos, vertexPos; // run positions as the tables count them
    };
    std::vector<Accepted> accepted;
    int32_t indexPos = 0, vertexPos = 0, staticPos = 0, vertexEnd = 0;
    for (const LevelPolygon& p : map.polygons) {
        if (map.PolygonVisible(p, cx, cy, cz)) {
            const bool staticVertices = layout == MapLayout::StaticIndexed || layout == MapLayout::StaticWithOwnIndex;
            accepted.push_back({&p, indexPos, staticVertices ? staticPos : vertexPos});
            for (int k = 0; k < p.indexCount; ++k) {
                const uint16_t index = p.indices[k];
                if (layout == MapLayout::GatheredVertices) {
                    const auto* v = reinterpret_cast<const uint8_t*>(&p.vertices[index]);
                    e.vertexBytes.insert(e.vertexBytes.end(), v, v + kLevelVertexBytes);
                } else {
                    e.indices.push_back(uint16_t(index + (staticVertices ? staticPos : vertexPos)));
                }
            }
            if (layout == MapLayout::GatheredIndexed) {
                const auto* v = reinterpret_cast<const uint8_t*>(p.vertices);
                e.vertexBytes.insert(e.vertexBytes.end(), v, v + std::size_t(p.vertexCount) * kLevelVertexBytes);
            }
            indexPos += p.indexCount;
            vertexPos += p.vertexCount;
            vertexEnd = staticVertices ? staticPos + p.vertexCount : vertexPos;
        }
        staticPos += p.vertexCount;
    }
    // Entry i: the start of the first accepted polygon of index i, or the negated start of the
    // next index that has one (the totals when none follows).
    auto table = [&](uint32_t entries, auto key, std::vector<int32_t>& run, std::vector<int32_t>& vertex) {
        for (uint32_t i = 0; i <= entries; ++i) {
            auto it = std::find_if(accepted.begin(), accepted.end(), [&](const Accepted& a) { return key(*a.p) >= i; });
            if (it == accepted.end()) {
                run.push_back(-indexPos);
                vertex.push_back(-vertexEnd);
            } else if (key(*it->p) == i) {
                run.push_back(it->indexPos);
                vertex.push_back(it->vertexPos);
            } else {
                run.push_back(-it->indexPos);
                vertex.push_back(-it->vertexPos);
            }
        }
    };
    table(
        map.textureCount, [](const LevelPolygon& p) { return uint32_t(p.texture); }, e.textureRunStart,
        e.textureVertexStart);
    table(
        map.lightmapRunCount(), [](const LevelPolygon& p) { return uint32_t(p.lightmap); }, e.lightmapRunStart,
        e.lightmapVertexStart);
    return e;
}

struct LayoutCase {
    const char* name;
    uint8_t dynamicVertexBuffer, dynamicIndexBuffer;
};

const LayoutCase kLayouts[] = {
    {"non-indexed", 1, 0},
    {"indexed, dynamic vertices", 1, 1},
    {"indexed, static vertices", 0, 1},
    {"static vertices, no dynamic buffer", 0, 0},
};

class MapGatherTest : public MapTest {
protected:
    // Fills the whole buffer with `fill` through a lock of our own.
    template <class Buffer>
    static void Paint(Buffer* buffer, uint32_t bytes, uint8_t fill)
    {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, bytes, &data, 0), gfx::Result::Ok);
        std::memset(data, fill, bytes);
        buffer->Unlock();
    }
    // Offset and size of the last lock of the kind since ClearCalls.
    std::pair<uint32_t, uint32_t> LastLock(CallKind kind) const
    {
        std::pair<uint32_t, uint32_t> lock{0, 0};
        for (const auto& c : device->calls())
            if (c.kind == kind)
                lock = {c.args[0], c.args[1]};
        return lock;
    }
    // Every byte of `contents` from `from` on still holds `fill`.
    static bool UntouchedFrom(std::span<const uint8_t> contents, std::size_t from, uint8_t fill)
    {
        return std::all_of(contents.begin() + std::ptrdiff_t(std::min(from, contents.size())), contents.end(),
                           [fill](uint8_t b) { return b == fill; });
    }
};

TEST_F(MapGatherTest, StreamAndRunTablesMatchThePolygonsInEveryLayout)
{
    const double cx = 1500, cy = 150, cz = 10;
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        ::Setup().dynamicVertexBuffer = layout.dynamicVertexBuffer;
        ::Setup().dynamicIndexBuffer = layout.dynamicIndexBuffer;
        Load(MixedFixture());
        ASSERT_EQ(map->rejectedPolygonCount(), 0u);
        map->currentLeaf = 0;
        map->bspTree->frustumPlanes = AllInside();
        const MapLayout mapLayout = map->layout();
        const Expected e = Model(*map, mapLayout, cx, cy, cz);
        ASSERT_FALSE(e.textureRunStart.empty());
        EXPECT_LT(e.textureRunStart[2], 0) << "texture 2 is only on back faces";

        const bool dynamicVertices =
            mapLayout == MapLayout::GatheredVertices || mapLayout == MapLayout::GatheredIndexed;
        if (dynamicVertices)
            Paint(map->vertexBuffer.get(), kLevelVertexBufferBytes, 0xA5);
        if (map->indexBuffer)
            Paint(map->indexBuffer.get(), kLevelIndexBufferBytes, 0xA5);
        // Two frames: the first discards and starts at 0, the second appends behind it.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            device->ClearCalls();
            ASSERT_TRUE(map->GatherVisiblePolygons(cx, cy, cz, AllInside()));
            EXPECT_EQ(std::vector<int32_t>(map->textureRunStart.begin(),
                                           map->textureRunStart.begin() + e.textureRunStart.size()),
                      e.textureRunStart);
            EXPECT_EQ(std::vector<int32_t>(map->textureVertexStart.begin(),
                                           map->textureVertexStart.begin() + e.textureVertexStart.size()),
                      e.textureVertexStart);
            EXPECT_EQ(std::vector<int32_t>(map->lightmapRunStart.begin(),
                                           map->lightmapRunStart.begin() + e.lightmapRunStart.size()),
                      e.lightmapRunStart);
            EXPECT_EQ(std::vector<int32_t>(map->lightmapVertexStart.begin(),
                                           map->lightmapVertexStart.begin() + e.lightmapVertexStart.size()),
                      e.lightmapVertexStart);
            if (dynamicVertices) {
                const auto [offset, size] = LastLock(CallKind::LockVertexBuffer);
                ASSERT_EQ(size, e.vertexBytes.size());
                const auto vb = gfx::RecordingDevice::Contents(map->vertexBuffer.get());
                EXPECT_EQ(std::memcmp(vb.data() + offset, e.vertexBytes.data(), size), 0);
                EXPECT_TRUE(UntouchedFrom(vb, std::size_t(offset) + size, 0xA5)) << "vertices written past the lock";
            }
            if (map->indexBuffer) {
                const auto [offset, size] = LastLock(CallKind::LockIndexBuffer);
                ASSERT_EQ(size, e.indices.size() * 2);
                const auto ib = gfx::RecordingDevice::Contents(map->indexBuffer.get());
                EXPECT_EQ(std::memcmp(ib.data() + offset, e.indices.data(), size), 0);
                EXPECT_TRUE(UntouchedFrom(ib, std::size_t(offset) + size, 0xA5)) << "indices written past the lock";
            }
        }
    }
}

} // namespace
