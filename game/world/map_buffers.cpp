// The level's vertex and index buffers (default pool: released before and recreated after a
// device reset). The layout is taken from the settings when the buffers are created and kept
// until they are created again, so a console change of the settings never meets buffers of
// another layout.

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/world/map.h"

#include <cstring>

namespace {

bool HasDynamicVertices(MapLayout layout)
{
    return layout == MapLayout::GatheredVertices || layout == MapLayout::GatheredIndexed;
}

bool HasIndexBuffer(MapLayout layout) { return layout != MapLayout::GatheredVertices; }

} // namespace

bool Map::CreateMapVertexBuffer()
{
    const SetupRecord& setup = Setup();
    layout_ = MapLayoutFor(setup.dynamicVertexBuffer != 0, setup.dynamicIndexBuffer != 0);
    const bool dynamic = HasDynamicVertices(layout_);
    const uint32_t usage = gfx::UsageWriteOnly | (dynamic ? gfx::UsageDynamic : 0u);
    vertexBuffer.reset();
    if (!device ||
        device->CreateVertexBuffer(kLevelVertexBufferBytes, usage, gfx::kFvfLevel, gfx::Pool::Default, &vertexBuffer) !=
            gfx::Result::Ok ||
        !vertexBuffer) {
        vertexBuffer.reset();
        LogError("Nepodarilo se vytvorit vertex buffer.");
        return false;
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vertex buffer vytvoren.");
    if (dynamic)
        return true;
    void* data = nullptr;
    if (vertexCount > 0 &&
        (vertexBuffer->Lock(0, vertexCount * uint32_t(kLevelVertexBytes), &data, 0) != gfx::Result::Ok || !data)) {
        LogError("Vertexbuffer nicht locked");
        return false;
    }
    // Every polygon's vertices, hidden ones included, polygon 0 first. The load checks keep the
    // sum equal to vertexCount.
    uint32_t copied = 0;
    auto* out = static_cast<uint8_t*>(data);
    for (const LevelPolygon& p : polygons) {
        if (p.vertexCount == 0)
            continue;
        std::memcpy(out + std::size_t(copied) * kLevelVertexBytes, p.vertices, p.vertexCount * kLevelVertexBytes);
        copied += p.vertexCount;
    }
    if (vertexCount > 0)
        vertexBuffer->Unlock();
    LogInfo("%d vertexu do bufferu vyplneno.", int(copied));
    return true;
}

bool Map::CreateMapIndexBuffer()
{
    indexBuffer.reset();
    if (!HasIndexBuffer(layout_))
        return true;
    if (!device ||
        device->CreateIndexBuffer(kLevelIndexBufferBytes, gfx::UsageDynamic | gfx::UsageWriteOnly, gfx::Format::Index16,
                                  gfx::Pool::Default, &indexBuffer) != gfx::Result::Ok ||
        !indexBuffer) {
        indexBuffer.reset();
        LogError("Nepodarilo se vytvorit index buffer.");
        return false;
    }
    return true;
}

void Map::ReleaseMapBuffers()
{
    LogDetail("Uvolnuju buffery mapy...");
    if (device) {
        device->SetStreamSource(0, nullptr, 0);
        device->SetIndices(nullptr, 0);
    }
    indexBuffer.reset();
    vertexBuffer.reset();
}

bool Map::RestoreMapBuffers()
{
    bool ok = true;
    if (!CreateMapVertexBuffer()) {
        LogError("Chyba pri obnovovani vertex bufferu!");
        ok = false;
    }
    if (!CreateMapIndexBuffer()) {
        LogError("Chyba pri obnovovani index bufferu!");
        ok = false;
    }
    vertexAppendBase = indexAppendBase = kAppendBaseAfterReset;
    // The gathered stream went with the old buffers.
    gatheredIndexCount = gatheredVertexCount = 0;
    return ok;
}
