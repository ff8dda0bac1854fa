/*
 * Creates, drops and recreates the dynamic vertex and index buffers that the objects share. They
 * live in the default pool and must be gone before a device reset, so RegisterObjectBuffers gives
 * the device's resource list hooks to release and restore them. Freeing and releasing both end in
 * DropBuffers, and creation fills in only what is absent.
 */
#include "game/objects/object_buffers.h"

#include "game/base/log.h"
#include "game/core/engine.h"

namespace gfx = platform::gfx;

namespace {

void DropBuffers(ObjectWorld& w, gfx::Device* device)
{
    if (device) {
        // The device holds plain pointers to what is bound; unbind before the buffers go.
        if (w.indexBuffer)
            device->SetIndices(nullptr, 0);
        if (w.vertexBuffer)
            device->SetStreamSource(0, nullptr, 0);
    }
    w.indexBuffer.reset();
    w.vertexBuffer.reset();
}

} // namespace

bool CreateObjectBuffers(Engine& e)
{
    ObjectWorld& w = e.objects;
    if (w.vertexBuffer && w.indexBuffer) {
        LogInfo("Vertex a Index Buffer byly uz vytvoreny drive.");
        return true;
    }
    if (!e.gfx.device)
        return false;
    gfx::Device& device = *e.gfx.device;
    const uint32_t usage = gfx::UsageDynamic | gfx::UsageWriteOnly;
    if (!w.vertexBuffer) {
        LogInfo("Vytvarim Vertex Buffer pro objekty.");
        if (device.CreateVertexBuffer(kObjectBufferVertices * kObjectVertexBytes, usage, gfx::kFvfMesh,
                                      gfx::Pool::Default, &w.vertexBuffer) != gfx::Result::Ok) {
            w.vertexBuffer.reset();
            LogError("Nepodarilo se vytvorit Vertex buffer pro objekty.");
            return false;
        }
    }
    LogInfo("Vytvarim Index Buffer pro objekty");
    // Two bytes for each 16-bit index. A failure here keeps the vertex buffer, so a later call
    // tries only the index buffer again.
    if (device.CreateIndexBuffer(kObjectBufferIndices * 2, usage, gfx::Format::Index16, gfx::Pool::Default,
                                 &w.indexBuffer) != gfx::Result::Ok) {
        w.indexBuffer.reset();
        LogError("Nepodarilo se vytvorit Index buffer pro objekty.");
        return false;
    }
    // New buffers hold no data, so no earlier write position may carry over.
    w.vertexCursor = kObjectCursorPastEnd;
    w.indexCursor = kObjectCursorPastEnd;
    return true;
}

void ReleaseObjectBuffers(Engine& e)
{
    // Buffers left from before the meshes switch went off would block the reset: they go too.
    if (Setup().meshes)
        LogDetail("Uvolnuju buffery meshe...");
    DropBuffers(e.objects, e.gfx.device.get());
}

void RestoreObjectBuffers(Engine& e)
{
    // With meshes off, the buffers stay released after a reset.
    if (Setup().meshes)
        CreateObjectBuffers(e);
}

void RegisterObjectBuffers(Engine& e)
{
    DeviceResourceHooks hooks;
    // Either buffer alone is enough to need releasing.
    hooks.exists = [&e] { return e.objects.vertexBuffer != nullptr || e.objects.indexBuffer != nullptr; };
    // The hooks keep a reference to the engine, which must outlive their registration.
    hooks.release = [&e] { ReleaseObjectBuffers(e); };
    hooks.restore = [&e] { RestoreObjectBuffers(e); };
    e.gfx.resources.Register(DeviceResourceSlot::Objects, std::move(hooks));
}

void FreeObjectBuffers(Engine& e) { DropBuffers(e.objects, e.gfx.device.get()); }
