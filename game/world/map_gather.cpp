// The per-frame gather of the visible level polygons into the dynamic buffers. The buffers act as
// rings: each frame appends behind the previous frame's data without waiting for the device
// (no-overwrite lock) and starts again at 0 with a discarding lock when the data would not fit, or
// always with fastLock off. Visibility is decided once per polygon in the counting pass; the frustum
// test is done once per leaf box.

#include "game/core/log.h"
#include "game/core/settings.h"
#include "game/world/map.h"

#include <algorithm>
#include <cstring>

namespace {

struct VisibilityTests {
    const uint8_t* pvsRow = nullptr;         // null: no PVS test
    const uint8_t* leafInFrustum = nullptr;  // null: no frustum test
    bool backface = false;
    bool everything = false;                 // camera outside every leaf
};

// `hidden`, `leaf`, the normal and the first vertex of a polygon, in the order of the tests.
inline bool Visible(bool hidden, uint16_t leaf, const float* normal, const float* point, const VisibilityTests& t,
                    double cx, double cy, double cz)
{
    if (hidden)
        return false;
    if (t.everything)
        return true;
    if (t.pvsRow && t.pvsRow[leaf] == 0)
        return false;
    if (t.backface) {
        const double side = (cx - double(point[0])) * double(normal[0]) + (cy - double(point[1])) * double(normal[1]) +
                            (cz - double(point[2])) * double(normal[2]);
        if (side < 0.0)
            return false;
    }
    if (t.leafInFrustum && t.leafInFrustum[leaf] == 0)
        return false;
    return true;
}

bool BoxMeetsFrustum(const LeafBox& box, const std::array<Plane, 6>& planes)
{
    for (const Plane& p : planes) {
        const float x = p.a > 0.0f ? box.min.x : box.max.x;
        const float y = p.b > 0.0f ? box.min.y : box.max.y;
        const float z = p.c > 0.0f ? box.min.z : box.max.z;
        if (p.a * x + p.b * y + p.c * z + p.d > 0.0f)
            return false;
    }
    return true;
}

// Writes the start of a run (visible) or the empty marker (negated start of the next run) for the
// indices from `from` up to `to` - 1, and the start of `to` itself.
inline void MarkRun(std::array<int32_t, kRunTableEntries>& runStart, std::array<int32_t, kRunTableEntries>& vertexStart,
                    int from, int to, int32_t indexPos, int32_t vertexPos)
{
    for (int i = from; i < to; ++i) {
        runStart[std::size_t(i)] = -indexPos;
        vertexStart[std::size_t(i)] = -vertexPos;
    }
    runStart[std::size_t(to)] = indexPos;
    vertexStart[std::size_t(to)] = vertexPos;
}

inline void CloseRuns(std::array<int32_t, kRunTableEntries>& runStart, std::array<int32_t, kRunTableEntries>& vertexStart,
                      int from, int last, int32_t indexPos, int32_t vertexPos)
{
    for (int i = from; i <= last; ++i) {
        runStart[std::size_t(i)] = -indexPos;
        vertexStart[std::size_t(i)] = -vertexPos;
    }
}

} // namespace

bool Map::PolygonVisible(const LevelPolygon& polygon, double cameraX, double cameraY, double cameraZ) const
{
    const SetupRecord& setup = Setup();
    VisibilityTests tests;
    const bool inTree = bspTree && currentLeaf >= 0 && uint32_t(currentLeaf) < bspTree->leafCount();
    tests.everything = !inTree;
    if (inTree && setup.pvsCulling)
        tests.pvsRow = bspTree->PvsRow(currentLeaf);
    tests.backface = setup.backfaceCulling != 0;
    const float point[3] = {polygon.vertices[0].x, polygon.vertices[0].y, polygon.vertices[0].z};
    if (!Visible((polygon.flags & kPolygonHidden) != 0, polygon.leaf, polygon.normal, point, tests, cameraX, cameraY,
                 cameraZ))
        return false;
    if (inTree && setup.frustumCulling && polygon.leaf < bspTree->leafCount())
        return BoxMeetsFrustum(bspTree->leafBox(polygon.leaf), bspTree->frustumPlanes);
    return true;
}

bool Map::LockForAppend(bool vertexBufferLock, uint32_t count, void** data)
{
    uint32_t& base = vertexBufferLock ? vertexAppendBase : indexAppendBase;
    const uint64_t element = vertexBufferLock ? kLevelVertexBytes : 2;
    const uint64_t capacity = vertexBufferLock ? kLevelVertexBufferBytes : kLevelIndexBufferBytes;
    uint32_t flags = gfx::LockNoOverwrite;
    if (!(Setup().fastLock && (uint64_t(base) + count) * element < capacity)) {
        base = 0;
        flags = gfx::LockDiscard;
    }
    const uint32_t offset = uint32_t(uint64_t(base) * element);
    const uint32_t size = uint32_t(uint64_t(count) * element);
    gfx::Result r = vertexBufferLock ? vertexBuffer->Lock(offset, size, data, flags)
                                     : indexBuffer->Lock(offset, size, data, flags);
    if (r != gfx::Result::Ok || !*data) {
        LogError(vertexBufferLock ? "Vertexbuffer nicht locked" : "Map Indexbuffer nicht locked");
        return false;
    }
    return true;
}

bool Map::GatherVisiblePolygons(double cx, double cy, double cz, const std::array<Plane, 6>& frustum)
{
    const bool dynamicVertices = layout_ == MapLayout::GatheredVertices || layout_ == MapLayout::GatheredIndexed;
    const bool indexed = layout_ != MapLayout::GatheredVertices;
    const bool staticVertices = !dynamicVertices;

    // 1. Behind the previous frame's data.
    if (layout_ == MapLayout::GatheredVertices) {
        vertexAppendBase += gatheredIndexCount;
    } else if (layout_ == MapLayout::GatheredIndexed) {
        vertexAppendBase += gatheredVertexCount;
        indexAppendBase += gatheredIndexCount;
    } else {
        indexAppendBase += gatheredIndexCount;
    }
    gatheredIndexCount = gatheredVertexCount = 0;
    if (!vertexBuffer || (indexed && !indexBuffer))
        return false; // the buffers' creation failed (logged there)

    // 2. Counting pass; the visibility of each polygon is kept for the fill pass.
    const SetupRecord& setup = Setup();
    VisibilityTests tests;
    const bool inTree = bspTree && currentLeaf >= 0 && uint32_t(currentLeaf) < bspTree->leafCount();
    tests.everything = !inTree;
    if (inTree) {
        if (setup.pvsCulling)
            tests.pvsRow = bspTree->PvsRow(currentLeaf);
        if (setup.frustumCulling) {
            leafInFrustum_.resize(bspTree->leafCount());
            for (uint32_t leaf = 0; leaf < bspTree->leafCount(); ++leaf)
                leafInFrustum_[leaf] = BoxMeetsFrustum(bspTree->leafBox(int32_t(leaf)), frustum) ? 1 : 0;
            tests.leafInFrustum = leafInFrustum_.data();
        }
    }
    tests.backface = setup.backfaceCulling != 0;
    visible_.resize(polygons.size());
    uint32_t visibleCount = 0;
    uint32_t indexTotal = 0, vertexTotal = 0;
    for (std::size_t i = 0; i < cull_.size(); ++i) {
        const CullRecord& c = cull_[i];
        if (Visible(c.hidden, c.leaf, c.normal, c.point, tests, cx, cy, cz)) {
            visible_[visibleCount++] = uint32_t(i);
            indexTotal += c.indexCount;
            vertexTotal += c.vertexCount;
        }
    }

    // 3. Locks.
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (dynamicVertices && !LockForAppend(true, layout_ == MapLayout::GatheredVertices ? indexTotal : vertexTotal, &vertexData))
        return false;
    if (indexed && !LockForAppend(false, indexTotal, &indexData)) {
        if (vertexData)
            vertexBuffer->Unlock();
        return false;
    }
    gatheredIndexCount = indexTotal;
    gatheredVertexCount = vertexTotal;

    // 4. Fill pass with the run tables.
    auto* vertexOut = static_cast<uint8_t*>(vertexData);
    auto* indexOut = static_cast<uint16_t*>(indexData);
    int32_t indexPos = 0, vertexPos = 0, vertexEnd = 0;
    int lastTexture = -1, lastLightmap = -1;
    for (uint32_t v = 0; v < visibleCount; ++v) {
        const LevelPolygon& p = polygons[visible_[v]];
        const int32_t staticPos = int32_t(staticStart_[visible_[v]]);
        const int32_t runVertex = staticVertices ? staticPos : vertexPos;
        if (p.lightmap != lastLightmap) {
            MarkRun(lightmapRunStart, lightmapVertexStart, lastLightmap + 1, p.lightmap, indexPos, runVertex);
            lastLightmap = p.lightmap;
        }
        if (p.texture != lastTexture) {
            MarkRun(textureRunStart, textureVertexStart, lastTexture + 1, p.texture, indexPos, runVertex);
            lastTexture = p.texture;
        }
        const int n = p.indexCount;
        switch (layout_) {
        case MapLayout::GatheredVertices: {
            uint8_t* out = vertexOut + std::size_t(indexPos) * kLevelVertexBytes;
            for (int k = 0; k < n; ++k)
                std::memcpy(out + std::size_t(k) * kLevelVertexBytes, &p.vertices[p.indices[k]], kLevelVertexBytes);
            break;
        }
        case MapLayout::GatheredIndexed:
            for (int k = 0; k < n; ++k)
                indexOut[indexPos + k] = uint16_t(p.indices[k] + vertexPos);
            std::memcpy(vertexOut + std::size_t(vertexPos) * kLevelVertexBytes, p.vertices,
                        std::size_t(p.vertexCount) * kLevelVertexBytes);
            break;
        case MapLayout::StaticIndexed:
        case MapLayout::StaticWithOwnIndex:
            for (int k = 0; k < n; ++k)
                indexOut[indexPos + k] = uint16_t(p.indices[k] + staticPos);
            break;
        }
        indexPos += n;
        vertexPos += p.vertexCount;
        vertexEnd = staticVertices ? staticPos + p.vertexCount : vertexPos;
    }

    // 5. Close the tables behind the last run.
    CloseRuns(textureRunStart, textureVertexStart, lastTexture + 1, int(textureCount), indexPos, vertexEnd);
    CloseRuns(lightmapRunStart, lightmapVertexStart, lastLightmap + 1, int(lightmapRuns_), indexPos, vertexEnd);

    // 6.
    if (vertexData)
        vertexBuffer->Unlock();
    if (indexData)
        indexBuffer->Unlock();
    return true;
}
