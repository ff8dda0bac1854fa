/*
 * Puts a list of level objects into the two shared dynamic buffers and draws them. The sizes of
 * the whole list are added up first, so one lock per buffer covers it; the vertices and rebased
 * indices then go in object after object, and the draw loop walks the list again in the same
 * order. The cursors in ObjectWorld tie the steps together: the lock may reset them to 0, the
 * stream set-up and the draw calls read them as the start of the block, and they move on only
 * after the last draw.
 */
#include "game/objects/object_draw.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/objects/behaviour_math.h"
#include "game/objects/object_visibility.h"

#include <cmath>
#include <cstring>

namespace gfx = platform::gfx;

namespace {

// About half of pi. The angles are subtracted from it, so a vertex at angle 0 on an object with no
// turn and heading 0 lies along +x.
constexpr float kQuarterTurn = 1.57f;

struct OutputVertex {
    float x, y, z, u, v;
};
// The stream stride and the buffer sizes use kObjectVertexBytes, so a padded or longer struct
// would misplace the vertices after the first.
static_assert(sizeof(OutputVertex) == kObjectVertexBytes);

// Counts and the cursor are in elements, not bytes. The cursor changes here only on a discard;
// moving it past the new block is left to the caller, once its draws are issued.
template <typename Buffer>
bool LockAtCursor(Buffer& buffer, uint32_t& cursor, uint32_t count, uint32_t elementBytes, uint32_t capacityBytes,
                  void** data)
{
    uint32_t flags = gfx::LockNoOverwrite;
    // A block ending exactly at the capacity also discards: cursor 65000 plus 535 vertices of 20
    // bytes gives 1310700, the full size, and restarts at 0. The sum is 64 bits wide so that the
    // product cannot wrap.
    if ((uint64_t(cursor) + count) * elementBytes >= capacityBytes || !Setup().meshFastLock) {
        cursor = 0;
        flags = gfx::LockDiscard;
    }
    return buffer.Lock(cursor * elementBytes, count * elementBytes, data, flags) == gfx::Result::Ok;
}

// Where the vertices of one object go: its position and turn and the blend between two phases.
struct ObjectPlacement {
    float x, y, z;
    float turned; // added to every vertex angle
    float blend;  // 0 ... 100: the share of the current phase
};

// Turns, blends and places `count` vertices; `sin` and `cos` are table lookups or exact. The
// placement is held in locals: the stores to `out` could otherwise alias the object's floats.
template <typename Sine, typename Cosine>
void PlaceVertices(const ModelVertex* pq, const ModelVertex* pc, const ModelVertex* p0, std::size_t count,
                   ObjectPlacement p, OutputVertex* out, Sine sin, Cosine cos)
{
    const float f = p.blend;
    for (std::size_t i = 0; i < count; ++i) {
        const ModelVertex& vq = pq[i];
        const ModelVertex& vc = pc[i];
        const float aq = vq.angle + p.turned, ac = vc.angle + p.turned;
        OutputVertex& v = out[i];
        // The two phases are blended after the rotation, as positions and not as angles, so angles
        // on either side of a full turn cause no jump. With f = 25, radii 10 and 20 and both sines
        // 1, the offset is 0.01 * (75 * 10 + 25 * 20) = 12.5.
        v.x = p.x + 0.01f * ((100 - f) * vq.radius * sin(aq) + f * vc.radius * sin(ac));
        v.y = p.y + 0.01f * ((100 - f) * vq.height + f * vc.height);
        v.z = p.z + 0.01f * ((100 - f) * vq.radius * cos(aq) + f * vc.radius * cos(ac));
        // Texture coordinates come from phase 0 whichever phases are blended.
        v.u = p0[i].u;
        v.v = p0[i].v;
    }
}

void WriteObject(const Engine& e, LevelObject& o, const ModelSlot& m, OutputVertex* out, uint16_t* indices,
                 uint32_t firstVertex)
{
    // The step's turn is applied in proportion to the time passed: 250 ms into a 1000 ms step with
    // a turn of 1.2 gives 0.3. A step without duration takes the whole turn at once, which also
    // avoids dividing by zero.
    const float t = o.stepDuration != 0 ? float(o.stepTime) * o.turn / float(o.stepDuration) : o.turn;
    PhaseBlend b = CurrentPhaseBlend(o, m);
    if (b.moving)
        o.phase = b.current;
    // A phase number the model does not have falls back to phase 0, so the vertex pointers below
    // stay within the model's phases.
    const std::size_t q = b.previous < m.phaseCount ? b.previous : 0;
    const std::size_t c = b.current < m.phaseCount ? b.current : 0;
    const ObjectPlacement p{o.positionX, o.positionY, o.positionZ, kQuarterTurn - t - o.heading,
                            b.moving ? b.blend : 0.0f};
    const ModelVertex* pq = m.phases[q].data();
    const ModelVertex* pc = m.phases[c].data();
    const ModelVertex* p0 = m.phases[0].data();
    // The sine and cosine of the vertex rotation: table lookups with meshFastLock, exact otherwise.
    if (Setup().meshFastLock) {
        const AngleTable& sine = e.sinTable;
        const AngleTable& cosine = e.cosTable;
        PlaceVertices(
            pq, pc, p0, m.vertexCount, p, out, [&sine](float a) { return TableLookup(sine, a); },
            [&cosine](float a) { return TableLookup(cosine, a); });
    } else {
        PlaceVertices(
            pq, pc, p0, m.vertexCount, p, out, [](float a) { return std::sin(a); },
            [](float a) { return std::cos(a); });
    }
    // In locals too: the 16-bit stores could alias the model's count, or its indices (the locked
    // buffer never holds them).
    const uint16_t* __restrict source = m.indices.data();
    // Indices are rebased to the start of the locked block, not of the buffer: if 300 vertices
    // precede this object, its index 5 becomes 305. The vertex cursor is added by the base given
    // to SetIndices.
    uint16_t* __restrict target = indices;
    const std::size_t indexCount = m.indexCount;
    for (std::size_t i = 0; i < indexCount; ++i)
        target[i] = static_cast<uint16_t>(source[i] + firstVertex);
}

} // namespace

// Each buffer decides for itself whether to append or discard, so one may restart at 0 while the
// other goes on.
bool LockObjectBuffers(ObjectWorld& w, uint32_t vertices, uint32_t indices, void** vertexData, void** indexData)
{
    if (!LockAtCursor(*w.vertexBuffer, w.vertexCursor, vertices, kObjectVertexBytes,
                      kObjectBufferVertices * kObjectVertexBytes, vertexData)) {
        LogError("Vertexbuffer nicht locked");
        return false;
    }
    if (!LockAtCursor(*w.indexBuffer, w.indexCursor, indices, 2, kObjectBufferIndices * 2, indexData)) {
        w.vertexBuffer->Unlock();
        LogError("Mesh Indexbuffer nicht locked");
        return false;
    }
    return true;
}

void SetObjectStreams(Engine& e)
{
    gfx::Device& device = *e.gfx.device;
    ObjectWorld& w = e.objects;
    device.SetStreamSource(0, w.vertexBuffer.get(), kObjectVertexBytes);
    device.SetVertexFormat(gfx::kFvfMesh);
    // Call this after the lock, which may have reset the vertex cursor, and before the cursor
    // advances; otherwise the indices would address another block.
    device.SetIndices(w.indexBuffer.get(), w.vertexCursor);
    device.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaTexture);
    device.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopSelectArg1);
}

uint32_t DrawObjectList(Engine& e, std::span<const uint16_t> list)
{
    ObjectWorld& w = e.objects;
    if (list.empty() || !w.vertexBuffer || !w.indexBuffer || !e.gfx.device)
        return 0;
    uint32_t n = 0, k = 0;
    for (uint16_t i : list) {
        const ModelSlot& m = w.models[w.objects[i].model];
        n += m.vertexCount;
        k += m.indexCount;
    }
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!LockObjectBuffers(w, n, k, &vertexData, &indexData))
        return 0;
    auto* vertices = static_cast<OutputVertex*>(vertexData);
    auto* indices = static_cast<uint16_t*>(indexData);
    uint32_t vertexBase = 0, indexBase = 0;
    for (uint16_t i : list) {
        LevelObject& o = w.objects[i];
        const ModelSlot& m = w.models[o.model];
        WriteObject(e, o, m, vertices + vertexBase, indices + indexBase, vertexBase);
        vertexBase += m.vertexCount;
        indexBase += m.indexCount;
    }
    // Both buffers have to be unlocked before anything is drawn from them.
    w.vertexBuffer->Unlock();
    w.indexBuffer->Unlock();

    gfx::Device& device = *e.gfx.device;
    SetObjectStreams(e);
    // The offsets start over and must grow exactly as in the writing loop, since they are how a
    // draw finds its object's data.
    vertexBase = indexBase = 0;
    for (std::size_t place = 0; place < list.size(); ++place) {
        const LevelObject& o = w.objects[list[place]];
        const ModelSlot& m = w.models[o.model];
        const ModelTextures& t = w.textures[o.model];
        device.SetTexture(0, o.alt ? t.alternative.get() : t.main.get());
        // The factor lies just above one third, so cutting off the fraction still gives 12
        // triangles for 36 indices.
        auto triangles = static_cast<uint32_t>(m.indexCount * 0.33333334f);
        // The vertex range is relative to the base set in SetObjectStreams, while the start index
        // counts from the beginning of the index buffer and therefore needs the cursor added.
        if (device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, vertexBase, m.vertexCount,
                                        w.indexCursor + indexBase, triangles) != gfx::Result::Ok)
            LogWarning("Nezdarilo se vykresleni polygonu %d. ze %d viditelnych objektu.", int(place), int(list.size()));
        vertexBase += m.vertexCount;
        indexBase += m.indexCount;
    }
    w.vertexCursor += n;
    w.indexCursor += k;
    return k / 3;
}

// Stage 0 and the vertex format must match what SetObjectStreams sets on the device; change the
// two together.
gfx::DrawSetup ObjectDrawSetup(BlendFactors blend, bool depthTest)
{
    gfx::DrawSetup s;
    s.fvf = gfx::kFvfMesh;
    s.alphaBlend = true;
    s.srcBlend = blend.source;
    s.destBlend = blend.destination;
    s.depthTest = depthTest;
    s.stages[0].colorArg1 = gfx::TaTexture;
    s.stages[0].colorOp = gfx::TopSelectArg1;
    return s;
}

void AppendObjectDrawSetups(const ObjectWorld& w, std::vector<gfx::DrawSetup>& setups)
{
    // One set-up is enough for all models because their draws differ only in the texture.
    gfx::DrawSetup s = ObjectDrawSetup(BlendAfterLevelPasses(), true);
    for (const ModelTextures& t : w.textures) {
        s.stages[0].textures.push_back(t.main.get());
        s.stages[0].textures.push_back(t.alternative.get());
    }
    setups.push_back(s);
}
